// The tunnel painter over a recording canvas: the frame values, the visible runs of a ring, the
// order of the layers in a frame of a flown scene, and the haze, walls, rails and solids at the
// values where they change.

#include "app/visualizer/tunnel_painter/recording_canvas.h"
#include "app/visualizer/tunnel/solid_mesh.h"
#include "app/visualizer/tunnel_painter/tunnel_look.h"
#include "app/visualizer/tunnel_painter/tunnel_painter.h"
#include "app/visualizer/tunnel/tunnel_scene.h"
#include "tests/app/visualizer/tunnel/tunnel_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>

namespace {

using app::RecordingCanvas;
using app::TunnelPainter;
using Kind = RecordingCanvas::Kind;

// One letter per call: R background, H additive circle, F normal circle, T additive triangles,
// W normal triangles, S stroke, P additive fill, N normal fill.
std::string letters(const RecordingCanvas& canvas) {
    std::string out;
    for (const auto& call : canvas.calls()) {
        const bool plus = call.paint.blend == app::TunnelBlend::plus;
        switch (call.kind) {
        case Kind::fillRect: out += 'R'; break;
        case Kind::fillCircle: out += plus ? 'H' : 'F'; break;
        case Kind::triangles: out += plus ? 'T' : 'W'; break;
        case Kind::strokePath: out += 'S'; break;
        case Kind::fillPath: out += plus ? 'P' : 'N'; break;
        }
    }
    return out;
}

// A ring of n points at depth z around the axis, radius r, in camera coordinates.
std::vector<double> ringAt(int n, double r, const std::function<double(int)>& depth) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * app::tunnel::pi * i / n;
        v.insert(v.end(), {r * std::cos(a), r * std::sin(a), depth(i)});
    }
    return v;
}

std::unique_ptr<app::TunnelScene> flownScene(int setting = 3, double seconds = 43) {
    auto scene = std::make_unique<app::TunnelScene>(20260, 7000);
    scene->speedSetting = setting;
    kstest::SyntheticTrack track;
    track.seconds = 90;
    scene->timeline = kstest::dropTimeline(track);
    kstest::ScriptedPlayer player(*scene);
    player.play(0, seconds);
    return scene;
}

TEST(TunnelPainter, FrameValuesFollowTheCanvasAndNothingIsDrawnWithoutArea) {
    app::TunnelScene scene(1, 100);
    TunnelPainter painter;
    RecordingCanvas canvas;
    painter.paint(canvas, {0, 300}, scene);
    painter.paint(canvas, {300, -1}, scene);
    EXPECT_TRUE(canvas.calls().empty());
    painter.setUp({300, 300}, scene);
    EXPECT_DOUBLE_EQ(painter.frame().G, 186);
    EXPECT_DOUBLE_EQ(painter.frame().H, 1.0 / 3);
    EXPECT_DOUBLE_EQ(painter.frame().D, 0.5 * std::sqrt(2.0) * 300);
    EXPECT_TRUE(std::isfinite(painter.frame().galaxy.x()) && std::isfinite(painter.frame().galaxy.y()));
}

TEST(TunnelPainter, RunsKeepTheVisiblePiecesOfARing) {
    app::TunnelScene scene(1, 100);
    TunnelPainter painter;
    painter.setUp({300, 300}, scene);
    const int n = 8;
    std::vector<TunnelPainter::Run> runs;
    {
        SCOPED_TRACE("wholly in front: one closed run of n + 1 points");
        const auto v = ringAt(n, 2, [](int) { return 5.0; });
        EXPECT_TRUE(painter.runs(v, n, nullptr, runs));
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].size(), size_t(n + 1));
        EXPECT_EQ(runs[0].front(), runs[0].back());
        const auto path = painter.outline(v, n, nullptr);
        ASSERT_TRUE(path);
        EXPECT_TRUE(path->pieces[0].closed);
    }
    {
        SCOPED_TRACE("crossing the near plane, through vertex 0: one open run ending at depth 0.2");
        // Vertices 3..5 lie behind the camera; vertex 0 is in front.
        const auto v = ringAt(n, 2, [](int i) { return i >= 3 && i <= 5 ? -1.0 : 1.0; });
        EXPECT_FALSE(painter.runs(v, n, nullptr, runs));
        ASSERT_EQ(runs.size(), 1u);
        // Edge 2→3 is cut at depth 0.2: its last point is vertex 2 moved 0.4 of the way to 3.
        const double t = (0.2 - 1.0) / (-1.0 - 1.0);
        const double x = 2 * std::cos(2 * app::tunnel::pi * 2 / n) * (1 - t) + 2 * std::cos(2 * app::tunnel::pi * 3 / n) * t;
        EXPECT_NEAR(runs[0].back().x(), x * 186 / 0.2, 1e-6);
        const auto path = painter.outline(v, n, nullptr);
        ASSERT_TRUE(path);
        EXPECT_FALSE(path->pieces[0].closed);
    }
    {
        SCOPED_TRACE("wholly behind");
        const auto v = ringAt(n, 2, [](int) { return 0.1; });
        EXPECT_FALSE(painter.runs(v, n, nullptr, runs));
        EXPECT_TRUE(runs.empty());
        EXPECT_FALSE(painter.outline(v, n, nullptr));
    }
    const auto front = ringAt(n, 2, [](int) { return 5.0; });
    {
        SCOPED_TRACE("all cut");
        const std::vector<double> mask(size_t(n), -1);
        EXPECT_FALSE(painter.runs(front, n, &mask, runs));
        EXPECT_TRUE(runs.empty());
    }
    {
        SCOPED_TRACE("one vertex cut: its two edges end at the crossings");
        std::vector<double> mask(size_t(n), 1);
        mask[4] = -1; // crossings half way along edges 3→4 and 4→5
        EXPECT_FALSE(painter.runs(front, n, &mask, runs));
        ASSERT_EQ(runs.size(), 1u);
        // From half way along 4→5 round through vertex 0 to half way along 3→4: 9 points.
        EXPECT_EQ(runs[0].size(), 9u);
        const auto mid = [&](int a, int b) {
            return QPointF((front[3 * a] + front[3 * b]) / 2, (front[3 * a + 1] + front[3 * b + 1]) / 2) * (186 / 5.0);
        };
        EXPECT_NEAR(runs[0].front().x(), mid(4, 5).x(), 1e-9);
        EXPECT_NEAR(runs[0].back().y(), mid(3, 4).y(), 1e-9);
    }
}

TEST(TunnelPainter, TintMovesOutOfGreenAndPalesWithHush) {
    app::TunnelScene scene(1, 100);
    scene.inkSaturation = 0.8;
    TunnelPainter painter;
    painter.setUp({300, 300}, scene);
    const QColor pale = painter.tint(200, 0.95, 1);
    EXPECT_NEAR(pale.hslSaturationF(), 0.6, 0.01);
    EXPECT_NEAR(pale.lightnessF(), 1, 0.01);
    // Pure green loses all saturation.
    EXPECT_NEAR(painter.tint(120, 0.5).hslSaturationF(), 0, 0.01);
}

TEST(TunnelPainter, AFrameDrawsItsLayersInOrder) {
    auto scene = flownScene(5);
    ASSERT_GT(scene->rings.size(), 3u);
    ASSERT_GT(scene->starCount, 0);
    // A beat ring ahead and a solid 30 units ahead, so that both passes have something.
    scene->ringPulses.push_back({scene->distance + 20, 0, 1, 1, false});
    scene->solids.push_back({0, scene->clock + 30 / scene->speed, scene->time - 5, 0.5, 0.3, 0.3, 0.4, 20});
    TunnelPainter painter;
    RecordingCanvas canvas;
    painter.paint(canvas, {640, 360}, *scene);
    const std::string order = letters(canvas);
    SCOPED_TRACE(order);
    // Background, haze, five fog lobes, star glows and lines, streaks, arms, walls and their edges,
    // rails, rings and solids (strokes and fills), beat rings, bars and specks.
    EXPECT_TRUE(std::regex_match(order, std::regex("RHF{5}H{0,10}T*W*T*[SPNH]+T*")));
    EXPECT_EQ(canvas.saveDepth(), 0);
    // The five fog lobes each sit in their own rotated and stretched frame.
    int lobes = 0;
    for (const auto& call : canvas.calls())
        if (call.kind == Kind::fillCircle && call.paint.blend == app::TunnelBlend::normal) {
            EXPECT_FALSE(call.transform.isIdentity());
            ++lobes;
        }
    EXPECT_EQ(lobes, 5);
    // The batch is empty between frames.
    EXPECT_EQ(painter.lines().vertexCount(), 0);
}

TEST(TunnelPainter, HazeGrowsAndBrightensWithTheFlash) {
    for (const double flash : {0.0, 1.0}) {
        SCOPED_TRACE(flash);
        app::TunnelScene scene(1, 100);
        scene.beatFlash = flash;
        scene.volume = 1;
        TunnelPainter painter;
        RecordingCanvas canvas;
        painter.paint(canvas, {400, 300}, scene);
        const auto& haze = canvas.calls()[1];
        ASSERT_EQ(haze.kind, Kind::fillCircle);
        EXPECT_NEAR(haze.radius, 0.85 * 300 * (1 + 0.05 * flash), 1e-9);
        EXPECT_NEAR(haze.paint.gradient->colours[0].alphaF(), 0.27 + 0.22 * flash, 0.003);
    }
}

TEST(TunnelPainter, WallPanelsOpenAtTheirOwnThresholds) {
    EXPECT_NEAR(TunnelPainter::wallThresholdOf(0, 0), 0.496, 1e-12);
    EXPECT_NEAR(TunnelPainter::wallThresholdOf(0, 1), 0.053, 1e-12);
    EXPECT_NEAR(TunnelPainter::wallThresholdOf(1, 0), 0.530, 1e-12);
}

TEST(TunnelPainter, RailsNeedMoreThanThreeRingsAndPulsesShowWithoutRails) {
    auto scene = flownScene(3, 2);
    ASSERT_GT(scene->rings.size(), 3u);
    const auto trianglesOf = [](const RecordingCanvas& canvas) {
        long long n = 0;
        for (const auto& call : canvas.calls())
            if (call.kind == Kind::triangles) n += call.vertexCount;
        return n;
    };
    const auto paintOnly = [&](app::TunnelScene& s) {
        // Rails alone: nothing else in the batched layers.
        s.starCount = 0;
        s.streaks.clear();
        s.particles.clear();
        s.rainbowBars.clear();
        s.armRings.clear();
        s.presenceLevel = 1;
        TunnelPainter painter;
        RecordingCanvas canvas;
        painter.paint(canvas, {640, 360}, s);
        return trianglesOf(canvas);
    };
    scene->railPulses.clear();
    scene->railsLevel = 0;
    const long long nothing = paintOnly(*scene);
    scene->railsLevel = 1;
    const long long railed = paintOnly(*scene);
    EXPECT_GT(railed, nothing);
    // A pulse with the rails off still draws.
    scene->railsLevel = 0;
    // One on every rail: some are switched off in this stretch.
    for (int rail = 0; rail < 16; ++rail) scene->railPulses.push_back({scene->distance + 8, rail, 1, 1, false});
    const long long pulsed = paintOnly(*scene);
    EXPECT_GT(pulsed, nothing);
    // Three rings or fewer: no rails and no pulse.
    scene->rings.resize(3);
    scene->railsLevel = 1;
    const long long few = paintOnly(*scene);
    EXPECT_LE(few, nothing);
}

TEST(TunnelSolids, TheNearFaceOfTheMonolithIsAllThatShows) {
    app::TunnelScene scene(1, 100);
    TunnelPainter painter;
    painter.setUp({300, 300}, scene);
    const auto& monolith = app::SolidMesh::all()[0];
    {
        RecordingCanvas canvas;
        painter.solid(canvas, monolith, 0, 0, 10, 1, 0, 0, 0, 200, 0.9, 1, 0);
        std::vector<const RecordingCanvas::Call*> fills;
        for (const auto& call : canvas.calls())
            if (call.kind == Kind::fillPath) fills.push_back(&call);
        ASSERT_EQ(fills.size(), 1u);
        // The fill lies 0.1012 of the way from the background to the face colour.
        const QColor face = painter.tint(200, 0.4, 0);
        const QColor background = QColor::fromRgba(TunnelPainter::background);
        EXPECT_NEAR(fills[0]->paint.colour.redF(), background.redF() + (face.redF() - background.redF()) * 0.1012, 0.002);
        EXPECT_NEAR(fills[0]->paint.colour.blueF(), background.blueF() + (face.blueF() - background.blueF()) * 0.1012, 0.002);
        // One part: its edges are stroked once after the fills, plus the halo.
        EXPECT_EQ(canvas.calls().front().kind, Kind::fillCircle);
        EXPECT_EQ(canvas.calls()[2].kind, Kind::strokePath);
    }
    {
        RecordingCanvas canvas;
        painter.solid(canvas, monolith, 0, 0, 10, 1, 0, 0, 0, 200, 0.9, 0.019, 0);
        EXPECT_TRUE(canvas.calls().empty());
        // Reaching nearer than 0.3 with one vertex: nothing at all.
        painter.solid(canvas, monolith, 0, 0, 0.29 + 0.90914, 1, 0, 0, 0, 200, 0.9, 1, 0);
        EXPECT_TRUE(canvas.calls().empty());
    }
}

} // namespace

namespace {

TEST(TunnelPainter, ARainbowPassageAtAJunctionDrawsEveryLayerWithValidTriangles) {
    auto scene = std::make_unique<app::TunnelScene>(20260, 7000);
    scene->speedSetting = 5;
    kstest::SyntheticTrack track;
    track.seconds = 300;
    scene->timeline = kstest::dropTimeline(track);
    kstest::ScriptedPlayer player(*scene);
    player.play(0, 40.5);
    scene->rainbowUntil = std::numeric_limits<double>::infinity();
    double position = player.position;
    for (int i = 0; i < 60 * 60 && scene->armRings.empty(); ++i, position += 1.0 / 60)
        scene->advance(position, false, 1.0 / 60);
    ASSERT_FALSE(scene->armRings.empty());
    ASSERT_FALSE(scene->rainbowBars.empty());
    TunnelPainter painter;
    RecordingCanvas canvas;
    // Two frames: what one leaves in the scratch lists must not leak into the next.
    for (int frame = 0; frame < 2; ++frame) {
        canvas.clear();
        painter.paint(canvas, {1280, 720}, *scene);
        scene->advance(position += 1.0 / 60, false, 1.0 / 60);
    }
    int triangleLists = 0;
    for (const auto& call : canvas.calls()) {
        if (call.kind != Kind::triangles) continue;
        ++triangleLists;
        ASSERT_EQ(call.indexCount % 3, 0);
        for (const std::uint16_t i : call.indices) ASSERT_LT(int(i), call.vertexCount);
    }
    EXPECT_GE(triangleLists, 5);
}

} // namespace

namespace {

// A scene whose camera sits at the origin looking down +z, with `count` stars of one kind ahead.
std::unique_ptr<app::TunnelScene> starField(int count, int kind) {
    auto scene = std::make_unique<app::TunnelScene>(1, 100);
    scene->speed = 0;
    scene->starCount = count;
    for (int i = 0; i < count; ++i) {
        scene->starPositions[3 * size_t(i)] = -3 + 0.5 * i;
        scene->starPositions[3 * size_t(i) + 1] = 0.7;
        scene->starPositions[3 * size_t(i) + 2] = 12;
        scene->starAttributes[4 * size_t(i)] = kind;
        scene->starAttributes[4 * size_t(i) + 1] = 1;
        scene->starAttributes[4 * size_t(i) + 2] = 0.05;
        scene->starAttributes[4 * size_t(i) + 3] = 200;
    }
    return scene;
}

// The circles and triangles the star layer drew: the calls after the five fog lobes up to the
// first batch drawn.
std::pair<int, int> starCalls(const RecordingCanvas& canvas) {
    int glows = 0, vertices = 0;
    size_t i = 7; // background, haze, five lobes
    for (; i < canvas.calls().size() && canvas.calls()[i].kind == Kind::fillCircle; ++i) ++glows;
    if (i < canvas.calls().size() && canvas.calls()[i].kind == Kind::triangles) vertices = canvas.calls()[i].vertexCount;
    return {glows, vertices};
}

TEST(TunnelPainter, BrightStarsGlowTenAtMostAndSplitIntoChannelsAtSpeed) {
    {
        auto scene = starField(12, 3);
        TunnelPainter painter;
        RecordingCanvas canvas;
        painter.paint(canvas, {900, 900}, *scene);
        const auto [glows, vertices] = starCalls(canvas);
        // The eleventh and twelfth get their lines but no glow.
        EXPECT_EQ(glows, 10);
        EXPECT_GT(vertices, 0);
    }
    int plain = 0;
    for (const double fast : {0.02, 0.025}) {
        SCOPED_TRACE(fast);
        auto scene = starField(4, 2);
        scene->fastLevel = fast;
        TunnelPainter painter;
        RecordingCanvas canvas;
        painter.paint(canvas, {900, 900}, *scene);
        const auto [glows, vertices] = starCalls(canvas);
        EXPECT_EQ(glows, 0);
        if (fast < 0.025) plain = vertices;
        else EXPECT_EQ(vertices, 3 * plain) << "a red, a green and a blue copy of every line";
    }
    EXPECT_GT(plain, 0);
}

} // namespace

namespace {

TEST(TunnelPainter, EchoesTrailTheThreeNearestRingsAtTheFastestSetting) {
    auto scene = flownScene(5);
    scene->fastestLevel = 1;
    scene->rainbow = 0;
    TunnelPainter painter;
    RecordingCanvas canvas;
    painter.paint(canvas, {1280, 720}, *scene);
    // An echo stroke holds four scaled copies of a ring's outline; a ring's own strokes hold one.
    int echoes = 0, rings = 0;
    for (const auto& call : canvas.calls()) {
        if (call.kind != Kind::strokePath) continue;
        if (call.path.pieces.size() == 4 && call.path.pieces[0].closed) ++echoes;
        else if (call.path.pieces.size() == 1 && call.path.pieces[0].closed) ++rings;
    }
    EXPECT_GT(rings, 3 * 3);
    EXPECT_EQ(echoes, 3 * 2);
    scene->fastestLevel = 0.005;
    canvas.clear();
    painter.paint(canvas, {1280, 720}, *scene);
    for (const auto& call : canvas.calls())
        if (call.kind == Kind::strokePath) EXPECT_NE(call.path.pieces.size(), 4u);
}

} // namespace
