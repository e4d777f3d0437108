// The line batch: the triangles of each shape, its caps, sealing at 60,000 vertices, growth of
// its buffers and drawing every sealed list once with the group's paint.

#include "app/visualizer/tunnel_painter/line_batch.h"
#include "app/visualizer/tunnel_painter/recording_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using app::LineBatch;
using app::RecordingCanvas;

const QColor batchWhite(255, 255, 255);

// The x range of what one drawn list holds.
std::pair<float, float> xRange(const RecordingCanvas::Call& call) {
    float low = 1e9f, high = -1e9f;
    for (size_t i = 0; i < call.xy.size(); i += 2) {
        low = std::min(low, call.xy[i]);
        high = std::max(high, call.xy[i]);
    }
    return {low, high};
}

RecordingCanvas::Call drawnOnce(LineBatch& batch) {
    RecordingCanvas canvas;
    batch.draw(canvas, {app::TunnelBlend::plus, {}, {}, 1});
    EXPECT_EQ(canvas.calls().size(), 1u);
    return canvas.calls().empty() ? RecordingCanvas::Call{} : canvas.calls().front();
}

TEST(LineBatch, ShapesAddTheirVerticesAndIndices) {
    struct Case {
        const char* name;
        void (*add)(LineBatch&);
        int vertices;
        int indices;
    };
    static const std::vector<double> triangle{0, 0, 10, 0, 5, 8};
    static const std::vector<std::int32_t> twoColours{-1, -1};
    const Case cases[] = {
        {"line, square ends", [](LineBatch& b) { b.line(0, 0, 10, 0, batchWhite, 4, false); }, 4, 6},
        {"line, round at width 3", [](LineBatch& b) { b.line(0, 0, 10, 0, batchWhite, 3); }, 10, 24},
        {"line, round below 3", [](LineBatch& b) { b.line(0, 0, 10, 0, batchWhite, 2.9); }, 8, 18},
        {"round dot", [](LineBatch& b) { b.line(5, 5, 5, 5, batchWhite, 6); }, 10, 24},
        {"loop of 3", [](LineBatch& b) { b.loop(triangle, 3, 2, batchWhite); }, 6, 18},
        {"strip of 2, wide caps", [](LineBatch& b) { b.strip(triangle, twoColours, 2, 4); }, 10, 24},
        {"ribbon of 2", [](LineBatch& b) { b.ribbon(triangle, triangle, twoColours, 2); }, 4, 6},
        // Nothing at all for degenerate input.
        {"zero-length square line", [](LineBatch& b) { b.line(1, 1, 1, 1, batchWhite, 4, false); }, 0, 0},
        {"zero width", [](LineBatch& b) { b.line(0, 0, 10, 0, batchWhite, 0); }, 0, 0},
        {"faint colour", [](LineBatch& b) { b.line(0, 0, 10, 0, QColor(255, 255, 255, 0), 3); }, 0, 0},
        {"loop of 2", [](LineBatch& b) { b.loop(triangle, 2, 2, batchWhite); }, 0, 0},
        {"strip of 1", [](LineBatch& b) { b.strip(triangle, twoColours, 1, 2); }, 0, 0},
        {"ribbon of 1", [](LineBatch& b) { b.ribbon(triangle, triangle, twoColours, 1); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineBatch batch;
        c.add(batch);
        EXPECT_EQ(batch.vertexCount(), c.vertices);
        EXPECT_EQ(batch.indexCount(), c.indices);
    }
}

TEST(LineBatch, CapsReachHalfTheWidthBeyondTheEnds) {
    {
        // Square caps below width 3: 1.45 beyond each end of a 2.9 wide line.
        LineBatch batch;
        batch.line(0, 0, 10, 0, batchWhite, 2.9);
        const auto [low, high] = xRange(drawnOnce(batch));
        EXPECT_NEAR(low, -1.45, 1e-5);
        EXPECT_NEAR(high, 11.45, 1e-5);
    }
    {
        // A round dot of width 6 is an octagon-like shape of diameter 6.
        LineBatch batch;
        batch.line(5, 5, 5, 5, batchWhite, 6);
        const auto call = drawnOnce(batch);
        const auto [low, high] = xRange(call);
        EXPECT_NEAR(high - low, 6, 1e-5);
        for (const std::uint16_t i : call.indices) EXPECT_LT(i, call.argb.size());
    }
}

TEST(LineBatch, AStripShadesBetweenItsPointsAndItsCapsKeepTheirEndsColour) {
    LineBatch batch;
    const std::vector<double> points{0, 0, 10, 0};
    const std::int32_t red = LineBatch::argbOf(QColor(255, 0, 0)), blue = LineBatch::argbOf(QColor(0, 0, 255));
    batch.strip(points, std::vector<std::int32_t>{red, blue}, 2, 4);
    const auto call = drawnOnce(batch);
    ASSERT_EQ(call.argb.size(), 10u);
    for (size_t i = 0; i < call.argb.size(); ++i) {
        // Every vertex beyond x = 5 belongs to the far end and has its colour.
        EXPECT_EQ(call.argb[i], call.xy[2 * i] > 5 ? blue : red) << i;
    }
}

TEST(LineBatch, SealsBeforeAShapeThatWouldPassSixtyThousandVertices) {
    const std::vector<double> points(2 * 10, 1.0);
    const std::vector<std::int32_t> colours(10, -1);
    const auto fillTo = [&](LineBatch& batch, int vertices) {
        // Ribbons of 10 points add 20 vertices each.
        for (int added = 0; added < vertices; added += 20) batch.ribbon(points, points, colours, 10);
    };
    {
        LineBatch batch;
        fillTo(batch, 59980);
        batch.ribbon(points, points, colours, 5); // 10 more: 59,990
        ASSERT_EQ(batch.vertexCount(), 59990);
        batch.ribbon(points, points, colours, 10); // needs 20: sealed first
        EXPECT_EQ(batch.sealedCount(), 1);
        EXPECT_EQ(batch.vertexCount(), 20);
        RecordingCanvas canvas;
        batch.draw(canvas, {});
        ASSERT_EQ(canvas.calls().size(), 2u);
        EXPECT_EQ(canvas.calls()[0].vertexCount, 59990);
        EXPECT_EQ(canvas.calls()[1].vertexCount, 20);
        // The second list starts again at vertex 0.
        EXPECT_EQ(*std::max_element(canvas.calls()[1].indices.begin(), canvas.calls()[1].indices.end()), 19);
    }
    {
        LineBatch batch;
        fillTo(batch, 59980);
        batch.ribbon(points, points, colours, 5);
        batch.ribbon(points, points, colours, 5); // needs 10: exactly 60,000, nothing sealed
        EXPECT_EQ(batch.sealedCount(), 0);
        EXPECT_EQ(batch.vertexCount(), 60000);
    }
}

TEST(LineBatch, BuffersGrowToWhatALongStripAsksAndAreKeptAfterDrawing) {
    LineBatch batch;
    EXPECT_EQ(batch.xyCapacity(), 8192u);
    EXPECT_EQ(batch.argbCapacity(), 4096u);
    EXPECT_EQ(batch.indexCapacity(), 12288u);
    std::vector<double> points;
    for (int i = 0; i < 5000; ++i) {
        points.push_back(i);
        points.push_back(std::sin(i * 0.01));
    }
    const std::vector<std::int32_t> colours(5000, -1);
    batch.strip(points, colours, 5000, 2);
    EXPECT_EQ(batch.xyCapacity(), 20012u);
    EXPECT_EQ(batch.argbCapacity(), 10006u);
    EXPECT_EQ(batch.indexCapacity(), 30012u);
    RecordingCanvas canvas;
    batch.draw(canvas, {});
    EXPECT_EQ(batch.vertexCount(), 0);
    EXPECT_EQ(batch.xyCapacity(), 20012u);
    // The same strip again grows nothing, the sealed copy's storage included.
    const int growths = batch.growths();
    batch.strip(points, colours, 5000, 2);
    batch.draw(canvas, {});
    EXPECT_EQ(batch.growths(), growths);
    // Nor does a larger group sealed later into the list that a smaller one used before (as a
    // frame's groups take turns in the same lists): only the open buffers grow for it.
    for (int k = 0; k < 3; ++k) batch.strip(points, colours, 5000, 2);
    const int opened = batch.growths();
    EXPECT_GT(opened, growths);
    batch.draw(canvas, {});
    EXPECT_EQ(batch.growths(), opened) << "the sealed list grew";
}

TEST(LineBatch, DrawsEachSealedListOnceWithThePaintAndNothingWhenEmpty) {
    LineBatch batch;
    RecordingCanvas canvas;
    batch.draw(canvas, {});
    EXPECT_TRUE(canvas.calls().empty());
    batch.line(0, 0, 1, 1, batchWhite, 2);
    batch.draw(canvas, {app::TunnelBlend::plus, {}, {}, 1});
    ASSERT_EQ(canvas.calls().size(), 1u);
    EXPECT_EQ(canvas.calls()[0].paint.blend, app::TunnelBlend::plus);
    batch.draw(canvas, {});
    EXPECT_EQ(canvas.calls().size(), 1u);
    EXPECT_EQ(batch.sealedCount(), 0);
}

} // namespace
