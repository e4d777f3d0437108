// The tunnel view's own rules without a window: its frame steps, the detail that follows the
// frame timings, pointer steering, and the ink taken from real covers through the palette.

#include "app/ui/fx/art/art_palette.h"
#include "app/visualizer/tunnel_painter/tunnel_view.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

using app::TunnelView;
using namespace std::chrono_literals;

TunnelView::FrameTiming costing(double ms) { return {0, ms * 1000, 0, ms * 500}; }

TEST(TunnelView, TheFirstTickIsAFrameAndAStallCountsAsATenthOfASecond) {
    TunnelView view;
    const double before = view.scene().time;
    view.tick(5000000us);
    EXPECT_NEAR(view.scene().time - before, 1.0 / 60, 1e-12);
    view.tick(7000000us);
    EXPECT_NEAR(view.scene().time - before, 1.0 / 60 + 0.1, 1e-12);
    view.tick(7000100us);
    EXPECT_NEAR(view.scene().time - before, 1.0 / 60 + 0.1 + 0.0005, 1e-12);
}

TEST(TunnelView, DetailFollowsTheFrameCosts) {
    // Batches in turn on one view, each with the target it leaves.
    struct Step {
        const char* name;
        std::vector<double> costs;
        double expected;
    };
    const Step steps[] = {
        {"a mean of 5 ms cannot pass 1", {5, 5}, 1},
        {"a mean of 22 ms halves", {20, 24}, 0.5},
        {"stalls are left out", {300, 400}, 0.5},
        {"between the two it stays", {10}, 0.5},
        {"a stall does not weigh in the mean", {300, 22}, 0.25},
        {"not below 0.2", {22}, 0.2},
        {"a mean of 5 ms grows by 4 %", {5}, 0.208},
        {"a mean of 15 ms shrinks in proportion", {15}, 0.208 * 11 / 15 < 0.2 ? 0.2 : 0.208 * 11 / 15},
    };
    TunnelView view;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::vector<TunnelView::FrameTiming> batch;
        for (const double ms : step.costs) batch.push_back(costing(ms));
        view.frameTimings(batch);
        EXPECT_NEAR(view.detailTarget(), step.expected, 1e-9);
    }
    TunnelView other;
    other.frameTimings({costing(15)});
    EXPECT_NEAR(other.detailTarget(), 11.0 / 15, 1e-9);
    // The scene's detail follows the target at 0.25 a second down and 0.1 up.
    EXPECT_DOUBLE_EQ(TunnelView::slewDetail(1, 0.2, 0.1), 0.975);
    EXPECT_DOUBLE_EQ(TunnelView::slewDetail(0.5, 1, 1), 0.6);
    EXPECT_DOUBLE_EQ(TunnelView::slewDetail(0.5, 0.51, 1), 0.51);
}

TEST(TunnelView, ThePointerSteersOnlyWhenAskedAndMovesOfAPixelOrMore) {
    EXPECT_EQ(TunnelView::pointerSteer({0, 0}, {400, 200}), QPointF(-1, 1));
    EXPECT_EQ(TunnelView::pointerSteer({400, 200}, {400, 200}), QPointF(1, -1));
    EXPECT_EQ(TunnelView::pointerSteer({900, -50}, {400, 200}), QPointF(1, 1));
    EXPECT_EQ(TunnelView::pointerSteer({10, 10}, {0, 200}), QPointF(0, 0));

    TunnelView view;
    view.pointer({0, 0}, {400, 200});
    EXPECT_EQ(view.scene().pointerX, 0);
    EXPECT_EQ(view.scene().sincePointer, 99);
    view.setMouse(true);
    view.pointer({100, 50}, {400, 200});
    EXPECT_DOUBLE_EQ(view.scene().pointerX, -0.5);
    EXPECT_DOUBLE_EQ(view.scene().pointerY, 0.5);
    view.pointer({100.5, 50.5}, {400, 200}); // under a pixel away: ignored
    EXPECT_DOUBLE_EQ(view.scene().pointerX, -0.5);
    view.pointer({0, 0}, {400, 200});
    EXPECT_DOUBLE_EQ(view.scene().pointerX, -1);
    EXPECT_DOUBLE_EQ(view.scene().pointerY, 1);
}

QList<QColor> coverPalette(const QString& path) {
    QFuture<QList<QColor>> future = app::ArtPalette::of(QUrl::fromLocalFile(path));
    if (!kstest::runUntil([&] { return future.isFinished(); }, 10s)) {
        ADD_FAILURE() << "no palette for " << path.toStdString();
        return {};
    }
    return future.result();
}

TEST(TunnelView, InkComesFromTheCoversMostVividColour) {
    QTemporaryDir dir;
    const auto cover = [&](const char* name, const std::function<void(QPainter&)>& draw) {
        QImage image(200, 200, QImage::Format_RGB32);
        QPainter p(&image);
        draw(p);
        p.end();
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(image.save(path));
        return path;
    };
    const QString coloured = cover("coloured.png", [](QPainter& p) {
        p.fillRect(0, 0, 200, 200, QColor(0x20, 0x20, 0x28));
        p.fillRect(0, 100, 200, 100, QColor(0xE6, 0x39, 0x46));
    });
    const QString grey = cover("grey.png", [](QPainter& p) {
        p.fillRect(0, 0, 200, 200, QColor(0x80, 0x80, 0x80));
        p.fillRect(0, 0, 100, 200, QColor(0x20, 0x20, 0x20));
    });
    const QString muted = cover("muted.png", [](QPainter& p) { p.fillRect(0, 0, 200, 200, QColor(0x8A, 0x7A, 0x6A)); });

    const auto colouredInk = TunnelView::vivid(coverPalette(coloured));
    ASSERT_TRUE(colouredInk);
    EXPECT_NEAR(colouredInk->hslHueF() * 360, QColor(0xE6, 0x39, 0x46).hslHueF() * 360, 3);
    EXPECT_NEAR(colouredInk->lightnessF(), 0.66, 0.01);
    // A grey cover has no colour worth the name: the default ink.
    EXPECT_FALSE(TunnelView::vivid(coverPalette(grey)));
    // A muted but coloured one is raised to a saturation of at least 0.65.
    const auto mutedInk = TunnelView::vivid(coverPalette(muted));
    ASSERT_TRUE(mutedInk);
    EXPECT_GE(mutedInk->hslSaturationF(), 0.64);

    // Before any tick the default ink moves the scene at once; its saturation never eases below 0.7.
    TunnelView view;
    view.setReduceMotion(false);
    EXPECT_EQ(view.ink().rgba(), TunnelView::defaultInk);
    EXPECT_NEAR(view.scene().inkHue, QColor::fromRgba(TunnelView::defaultInk).hslHueF() * 360, 1e-3);
    EXPECT_GE(view.scene().inkSaturation, 0.7);
}

} // namespace

namespace {

ks::Track trackOf(const char* id) {
    ks::Track track;
    track.id = QString::fromLatin1(id);
    return track;
}

TEST(TunnelView, ATrackChangeResyncsOnceAndTheSameCoverKeepsTheInk) {
    QTemporaryDir dir;
    const auto coverFile = [&](const char* name, QColor colour) {
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(image.save(path));
        return QUrl::fromLocalFile(path);
    };
    const QUrl red = coverFile("red.png", QColor(0xD0, 0x30, 0x30));
    const QUrl blue = coverFile("blue.png", QColor(0x30, 0x50, 0xD0));
    TunnelView view;
    view.artFor = [&](const ks::Track& track) -> std::optional<QUrl> {
        if (track.id == QStringLiteral("c")) return blue;
        return red; // a and b share their album's cover
    };
    const double dt = 1.0 / 60;
    app::TunnelScene& scene = view.scene();
    const auto at = [](int frame) { return std::chrono::microseconds(1000000 + frame * 16667); };

    view.step(at(0), trackOf("a"), 10);
    EXPECT_DOUBLE_EQ(scene.clockOffset, scene.clock - 10);
    const double offset = scene.clockOffset;
    // A small jump of the same track is followed, not resynced.
    view.step(at(1), trackOf("a"), 10.3 + dt);
    EXPECT_DOUBLE_EQ(scene.clockOffset, offset);
    // The next track takes a new offset, once.
    view.step(at(2), trackOf("b"), 10.6 + 2 * dt);
    EXPECT_DOUBLE_EQ(scene.clockOffset, scene.clock - (10.6 + 2 * dt));
    const double next = scene.clockOffset;
    view.step(at(3), trackOf("b"), 10.9 + 3 * dt);
    EXPECT_DOUBLE_EQ(scene.clockOffset, next);

    // One palette for the cover of a and b, and the ink it gives.
    EXPECT_EQ(view.paletteLookups(), 1);
    ASSERT_TRUE(kstest::runUntil([&] { return view.ink().rgba() != TunnelView::defaultInk; }, 10s));
    EXPECT_NEAR(view.ink().hslHueF() * 360, 0, 3);
    const QRgb redInk = view.ink().rgba();
    view.step(at(4), trackOf("c"), 1);
    EXPECT_EQ(view.paletteLookups(), 2);
    ASSERT_TRUE(kstest::runUntil([&] { return view.ink().rgba() != redInk; }, 10s));
    EXPECT_NEAR(view.ink().hslHueF() * 360, QColor(0x30, 0x50, 0xD0).hslHueF() * 360, 3);
    // The scene's hue eases towards the ink, the shorter way round.
    const double before = scene.inkHue;
    view.step(at(5), trackOf("c"), 1 + dt);
    EXPECT_NE(scene.inkHue, before);

    // Nothing playing: unsynced, and the default ink again.
    view.step(at(6), std::nullopt, std::nullopt);
    EXPECT_FALSE(scene.synced);
    EXPECT_EQ(view.ink().rgba(), TunnelView::defaultInk);
}

} // namespace
