// The player bar's seek row over the real program on a desktop, drawn through OpenGL (llvmpipe):
// while a track plays and the pointer is away, the row draws in a native window of its own over
// its place, and the main window draws none of its frames while the fill and the times move;
// the pointer on the row gives the drawing back to the main window, where it is hovered, pressed
// and dragged as before, and it comes up again once the pointer has left. While the window is
// resized the row stays in the main window, and comes up once the size holds.
#include "app/state/app_settings.h"
#include "app/ui/fx/frames/live_window.h"
#include "app/ui/fx/frames/live_window_place.h"
#include "app/ui/fx/pages/elastic_track.h"
#include "app/start/composition.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/program_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/swapped_frames.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QQuickWindow>

using namespace std::chrono_literals;
using kstest::QmlScene;
using kstest::runUntil;

namespace {

// An album without covers (no wall on the home page) of tracks short enough that the fill moves
// by a pixel several times a second.
void makeShortAlbum(const QString& folder) {
    std::vector<std::pair<QString, kstest::FixtureSound>> files;
    for (int t = 1; t <= 2; ++t) {
        kstest::FixtureSound sound;
        sound.durationMs = 90'000;
        sound.signal = kstest::clickTrackSignal(120);
        sound.tags = {{QStringLiteral("title"), {QStringLiteral("Short %1").arg(t)}},
                      {QStringLiteral("artist"), {QStringLiteral("Drummer")}},
                      {QStringLiteral("albumartist"), {QStringLiteral("Drummer")}},
                      {QStringLiteral("album"), {QStringLiteral("Shorts")}},
                      {QStringLiteral("tracknumber"), {QString::number(t)}}};
        files.emplace_back(QStringLiteral("Drummer/Shorts/0%1 Short %1.flac").arg(t), std::move(sound));
    }
    kstest::AudioFixtures::makeAll(folder, files);
}

QRectF sceneBox(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

QString textOf(const QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

double fillEndOf(const QQuickItem* track) {
    const auto* elastic = qobject_cast<const app::ElasticTrack*>(track);
    return elastic ? elastic->shape().value(QStringLiteral("fillEnd")).toDouble() : -1;
}

// The shell playing with the sidebar's meters closed, the pointer over the pages, once the seek
// row is up in its own window.
class SeekRowOnADesktop : public ::testing::Test {
protected:
    void SetUp() override {
        const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
        makeShortAlbum(music);
        world.addFolder(music);
        kstest::runTask(world.composition().settings().setAnalyzerOpen(false), 10s);
        scene = world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1280, 800));
        if (scene->window().rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            GTEST_SKIP() << "the software renderer draws the seek row in the main window";
        world.playAlbum(QStringLiteral("Shorts"));
        ASSERT_TRUE(runUntil([&] { return place() != nullptr; }, 10s));
        pointerAway();
        ASSERT_TRUE(runUntil([&] { return place()->up(); }, 10s)) << "the seek row did not come up in a window of its own";
    }

    app::LiveWindowPlace* place() const {
        return qobject_cast<app::LiveWindowPlace*>(scene->item(QStringLiteral("seekRowPlace")));
    }
    QQuickItem* here() const { return scene->item(QStringLiteral("seekRowHere")); }
    QQuickItem* own(const char* name) const { return kstest::itemNamed(place()->content(), QLatin1String(name)); }
    void pointerAway() { scene->mouseMove(scene->centreOf(scene->item(QStringLiteral("pagesCard")))); }

    kstest::ProgramWorld world;
    std::unique_ptr<QmlScene> scene;
};

TEST_F(SeekRowOnADesktop, whileATrackPlaysWithThePointerAwayTheRowDrawsInAWindowOfItsOwnAndTheMainWindowDrawsNoneOfItsFrames) {
    app::LiveWindowPlace& row = *place();
    QQuickWindow* ownWindow = row.liveWindow().window();
    ASSERT_NE(ownWindow, nullptr);
    QQuickWindow& main = scene->window();
    EXPECT_TRUE(ownWindow->isVisible());
    EXPECT_EQ(ownWindow->parent(), &main);
    EXPECT_TRUE(ownWindow->flags() & Qt::WindowTransparentForInput) << "the pointer goes through to the bar";
    EXPECT_TRUE(sceneBox(&row).contains(QRectF(ownWindow->geometry()))) << "the window reaches outside the row";
    EXPECT_LE(row.width() - ownWindow->width(), 2.0);

    // The main window's copy stays where it is, to take the pointer, but unseen.
    ASSERT_NE(here(), nullptr);
    EXPECT_TRUE(here()->isVisible());
    EXPECT_EQ(here()->opacity(), 0.0);

    // Once the start of playback has settled, the fill's and the times' frames are the own
    // window's, and the main window's copy stays as it was.
    kstest::SwappedFrames ownFrames(*ownWindow), mainFrames(main);
    ASSERT_TRUE(mainFrames.settle(1, 15s)) << "the main window kept drawing after playback started";
    ownFrames.reset();
    const QString hereElapsed = textOf(scene->item(QStringLiteral("elapsedTime")));
    const QString ownElapsed = textOf(own("elapsedTime"));
    const double ownFill = fillEndOf(own("seekTrack"));
    runUntil([] { return false; }, 3s);
    ASSERT_TRUE(row.up()) << "the row left its window while nothing moved over it";
    EXPECT_NE(textOf(own("elapsedTime")), ownElapsed) << "the own window's time stood still";
    EXPECT_GT(fillEndOf(own("seekTrack")), ownFill) << "the own window's fill stood still";
    EXPECT_GE(ownFrames.count(), 3);
    EXPECT_EQ(textOf(scene->item(QStringLiteral("elapsedTime"))), hereElapsed);
    EXPECT_LE(mainFrames.count(), 1) << "the main window drew " << mainFrames.count() << " frames to the row's " << ownFrames.count();
}

TEST_F(SeekRowOnADesktop, thePointerOnTheRowGivesTheDrawingBackWhereAPressSeeksAndItComesUpAgainOnceThePointerLeaves) {
    app::LiveWindowPlace& row = *place();
    QQuickWindow* ownWindow = row.liveWindow().window();
    QQuickItem* bar = scene->item(QStringLiteral("seekBar"));
    ASSERT_NE(bar, nullptr);

    // Over the row the main window's copy shows again with the time of the moment, and the rail
    // thickens there under the pointer.
    scene->mouseMove(scene->centreOf(bar));
    ASSERT_TRUE(runUntil([&] { return !row.up() && here()->opacity() == 1.0; }, 5s)) << "the row kept its window under the pointer";
    EXPECT_TRUE(runUntil([&] { return !ownWindow->isVisible(); }, 5s));
    EXPECT_TRUE(runUntil([&] { return textOf(scene->item(QStringLiteral("elapsedTime"))) == textOf(own("elapsedTime")); }, 3s))
        << "the main window's copy shows " << textOf(scene->item(QStringLiteral("elapsedTime"))).toStdString() << ", its own window " << textOf(own("elapsedTime")).toStdString();
    EXPECT_TRUE(runUntil([&] { return bar->property("elastic").value<QObject*>()->property("grow").toDouble() > 0; }, 3s));

    // A press at three quarters of the bar seeks there.
    const QRectF box = sceneBox(bar);
    const QPointF threeQuarters(box.left() + 0.75 * box.width(), box.center().y());
    scene->mouseMove(threeQuarters);
    scene->mousePress(threeQuarters);
    scene->mouseRelease(threeQuarters);
    ASSERT_TRUE(runUntil([&] { return bar->property("value").toDouble() > 0.7; }, 5s)) << "the press did not seek";

    // With the pointer away, the row comes up again, showing the place it was sent to.
    pointerAway();
    ASSERT_TRUE(runUntil([&] { return row.up() && ownWindow->isVisible() && here()->opacity() == 0.0; }, 5s))
        << "the row did not come back to its window once the pointer left";
    EXPECT_GT(fillEndOf(own("seekTrack")) / own("seekTrack")->width(), 0.7);
}

TEST_F(SeekRowOnADesktop, whileTheWindowIsResizedTheRowStaysInTheMainWindowAndComesUpAtItsNewPlaceOnceTheSizeHolds) {
    app::LiveWindowPlace& row = *place();
    QQuickWindow& window = scene->window();
    // The scene's root takes the window's size as the program's does; the centre block moves
    // with the width. The row waits for its place to hold still; a step that a busy machine kept longer than that
    // may rightly bring it up, so such a run proves nothing about the steps.
    bool cameUp = false;
    bool aStepOutlastedTheWait = false;
    const QMetaObject::Connection watching = QObject::connect(&row, &app::LiveWindowPlace::upChanged, [&] { cameUp |= row.up(); });
    QElapsedTimer sinceTheStep;
    for (int step = 1; step <= 15; ++step) {
        window.resize(1280 - 6 * step, 800);
        scene->root()->setSize(QSizeF(1280 - 6 * step, 800));
        sinceTheStep.start();
        runUntil([] { return false; }, 60ms);
        aStepOutlastedTheWait |= sinceTheStep.elapsed() >= app::LiveWindow::settleMs - 50;
    }
    QObject::disconnect(watching);
    if (!aStepOutlastedTheWait) {
        EXPECT_FALSE(cameUp) << "the row came up in its own window between two steps of the resize";
        EXPECT_FALSE(row.up());
        EXPECT_EQ(here()->opacity(), 1.0);
    }

    ASSERT_TRUE(runUntil([&] { return row.up(); }, 5s)) << "the row did not come up once the size held";
    QQuickWindow* ownWindow = row.liveWindow().window();
    EXPECT_TRUE(sceneBox(&row).contains(QRectF(ownWindow->geometry()))) << "the window stayed where the row was";
    EXPECT_LE(row.width() - ownWindow->width(), 2.0);
}

} // namespace
