// The sidebar's open meters over the real program on a desktop, drawn through OpenGL (llvmpipe):
// while a track plays and nothing of the window lies over them, they draw in a native window of
// their own laid over their place, and the main window draws none of their frames; hovering the
// foot, a menu over them, or rows of the sidebar behind them (which show through the foot) give
// the drawing back to the main window, and it comes up again once they are clear.
#include "app/ui/fx/frames/live_window.h"
#include "app/visualizer/sidebar/analyzer_meters_view.h"
#include "app/visualizer/sidebar/sidebar_analyzer_item.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/program_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/swapped_frames.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

using namespace std::chrono_literals;
using kstest::QmlScene;
using kstest::runUntil;

namespace {

// An album without covers (the home page then has no wall whose fades draw frames), whose tracks
// click at 150 beats a minute so that the bars rise and fall, and last long enough that the seek
// bar's fill moves by a pixel only now and then.
void makeClickAlbum(const QString& folder) {
    std::vector<std::pair<QString, kstest::FixtureSound>> files;
    for (int t = 1; t <= 2; ++t) {
        kstest::FixtureSound sound;
        sound.durationMs = 8 * 60'000;
        sound.signal = kstest::clickTrackSignal(150);
        sound.tags = {{QStringLiteral("title"), {QStringLiteral("Beat %1").arg(t)}},
                      {QStringLiteral("artist"), {QStringLiteral("Drummer")}},
                      {QStringLiteral("albumartist"), {QStringLiteral("Drummer")}},
                      {QStringLiteral("album"), {QStringLiteral("Clicks")}},
                      {QStringLiteral("tracknumber"), {QString::number(t)}}};
        files.emplace_back(QStringLiteral("Drummer/Clicks/0%1 Beat %1.flac").arg(t), std::move(sound));
    }
    kstest::AudioFixtures::makeAll(folder, files);
}

QRectF sceneBox(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

struct PlayingShell {
    kstest::ProgramWorld world;
    std::unique_ptr<QmlScene> scene;

    PlayingShell() {
        const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
        makeClickAlbum(music);
        world.addFolder(music);
        scene = world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1280, 800));
        world.playAlbum(QStringLiteral("Clicks"));
    }
    app::SpectrumAnalyzerView* meters() const {
        return qobject_cast<app::SpectrumAnalyzerView*>(scene->item(QStringLiteral("spectrumAnalyzer")));
    }
    bool own() const { return meters() && meters()->up(); }
    // The pointer over the pages, away from the sidebar's foot.
    void pointerAway() { scene->mouseMove(scene->centreOf(scene->item(QStringLiteral("pagesCard")))); }
    // Whether `held` stays true for `span`.
    static bool holds(const std::function<bool()>& held, std::chrono::milliseconds span) {
        return !runUntil([&] { return !held(); }, span);
    }
};

// The shell playing with the pointer away from the foot, once the open meters are up in their
// own window.
class SidebarMetersOnADesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (shell.scene->window().rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            GTEST_SKIP() << "the software renderer draws the meters in the main window";
        ASSERT_TRUE(runUntil([&] { return shell.meters() != nullptr; }, 10s));
        shell.pointerAway();
        ASSERT_TRUE(runUntil([&] { return shell.own(); }, 10s)) << "the open meters did not come up in a window of their own";
    }
    PlayingShell shell;
};

TEST_F(SidebarMetersOnADesktop, whileTheyPlayWithNothingOverThemTheyDrawInAWindowOfTheirOwnAndTheMainWindowDrawsNoneOfTheirFrames) {

    app::SpectrumAnalyzerView& meters = *shell.meters();
    QQuickWindow* own = meters.liveWindow().window();
    ASSERT_NE(own, nullptr);
    QQuickWindow& main = shell.scene->window();
    EXPECT_TRUE(own->isVisible());
    EXPECT_EQ(own->parent(), &main) << "a child window of the main window, which moves with it";
    EXPECT_TRUE(own->flags() & Qt::WindowTransparentForInput) << "the pointer goes through to the foot";
    EXPECT_TRUE(own->flags() & Qt::WindowDoesNotAcceptFocus);

    // On the meters' place, within the sidebar card's 1 px border, on whole pixels.
    const QRectF place = sceneBox(&meters);
    const QRectF card = sceneBox(shell.scene->item(QStringLiteral("sidebarCard"))).adjusted(1, 1, -1, -1);
    const QRectF inside = place & card;
    const QRect at = own->geometry();
    EXPECT_TRUE(inside.contains(QRectF(at))) << "the window reaches outside the meters or over the card's border";
    EXPECT_LE(inside.width() - at.width(), 2.0);
    EXPECT_LE(inside.height() - at.height(), 2.0);
    EXPECT_FALSE(own->mask().isEmpty()) << "the card's rounded corners are left out";

    // The drawing is in the window of its own alone: the main window's copy is hidden and
    // measures nothing, so nothing of it asks the main window for frames.
    ASSERT_NE(meters.ownDrawing(), nullptr);
    EXPECT_EQ(meters.ownDrawing()->window(), own);
    EXPECT_FALSE(meters.drawing()->isVisible());

    // Once the start of playback has settled (the player bar's badges and the queue's pin come in),
    // the bars' frames are the own window's, and the main window draws only what else changes
    // (the seek bar, the times).
    kstest::SwappedFrames ownFrames(*own), mainFrames(main);
    ASSERT_TRUE(mainFrames.settle(2, 15s)) << "the main window kept drawing after playback started";
    ownFrames.reset();
    runUntil([] { return false; }, 2s);
    ASSERT_TRUE(shell.own()) << "the meters left their window while nothing moved over them";
    EXPECT_GE(ownFrames.count(), 20) << "the bars hardly moved";
    EXPECT_LE(mainFrames.count() * 4, ownFrames.count())
        << "the main window drew " << mainFrames.count() << " frames to the meters' " << ownFrames.count();

    // The bars show on the screen at the meters' place: something there is not the bare panel.
    const QPoint origin = own->mapToGlobal(QPoint(0, 0));
    const QColor panel = meters.fill();
    const auto barsShow = [&] {
        const QImage seen = QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), at.width(), at.height()).toImage();
        int lit = 0;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x) {
                const QColor c = seen.pixelColor(x, y);
                if (std::abs(c.red() - panel.red()) + std::abs(c.green() - panel.green()) + std::abs(c.blue() - panel.blue()) > 90) ++lit;
            }
        return lit > 40;
    };
    EXPECT_TRUE(runUntil(barsShow, 5s)) << "no bars on the screen where the meters are";
}

TEST_F(SidebarMetersOnADesktop, hoveringTheFootOrAMenuOverTheMetersGivesTheDrawingBackToTheMainWindowUntilTheyAreClear) {
    app::SpectrumAnalyzerView& meters = *shell.meters();
    QQuickWindow* own = meters.liveWindow().window();
    const auto mainDraws = [&] {
        return !meters.up() && meters.drawing()->isVisible() && meters.drawing()->analyzer() != nullptr;
    };

    // Over the foot the buttons and the shade show over the bars, so the main window draws them
    // all; the own window goes once the main window has drawn the bars again.
    shell.scene->mouseMove(shell.scene->centreOf(&meters));
    ASSERT_TRUE(runUntil(mainDraws, 5s)) << "the meters kept their window under the foot's buttons";
    EXPECT_TRUE(runUntil([&] { return !own->isVisible(); }, 5s));
    EXPECT_TRUE(shell.scene->item(QStringLiteral("footButtons"))->isVisible());

    shell.pointerAway();
    ASSERT_TRUE(runUntil([&] { return shell.own() && own->isVisible() && !meters.drawing()->isVisible(); }, 5s))
        << "the meters did not come back to their window once the pointer left the foot";

    // The meters' menu, opened over them by a right-click, keeps them in the main window while the
    // pointer is on the menu, off the foot.
    const QPointF middle = shell.scene->centreOf(&meters);
    shell.scene->mousePress(middle, Qt::RightButton);
    shell.scene->mouseRelease(middle, Qt::RightButton);
    ASSERT_TRUE(runUntil([&] {
        const QList<QQuickItem*> lines = shell.scene->items(QStringLiteral("menuLine"));
        return !lines.isEmpty() && lines.first()->isVisible();
    }, 5s)) << "no menu opened";
    QQuickItem* line = shell.scene->items(QStringLiteral("menuLine")).first();
    ASSERT_TRUE(sceneBox(line).united(sceneBox(line->parentItem())).intersects(sceneBox(&meters))) << "the menu opened away from the meters";
    shell.scene->mouseMove(shell.scene->centreOf(line));
    EXPECT_TRUE(runUntil(mainDraws, 5s));
    EXPECT_TRUE(PlayingShell::holds(mainDraws, 600ms)) << "the meters came up over their open menu";

    shell.scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] {
        const QList<QQuickItem*> lines = shell.scene->items(QStringLiteral("menuLine"));
        return lines.isEmpty() || !lines.first()->isVisible();
    }, 5s)) << "Escape left the menu open";
    shell.pointerAway();
    EXPECT_TRUE(runUntil([&] { return shell.own() && own->isVisible(); }, 5s)) << "the meters stayed in the main window after the menu closed";
}

TEST_F(SidebarMetersOnADesktop, rowsOfTheSidebarBehindTheMetersKeepThemInTheMainWindowWhereTheRowsShowThroughTheFoot) {
    app::SpectrumAnalyzerView& meters = *shell.meters();

    // A lower window brings the sidebar's last rows behind the open meters (the scene's root takes
    // the window's size as the program's does).
    QQuickWindow& window = shell.scene->window();
    const auto resize = [&](int height) {
        window.resize(1280, height);
        shell.scene->root()->setSize(QSizeF(1280, height));
    };
    resize(540);
    QQuickItem* lastRow = shell.scene->item(QStringLiteral("noPlaylists"));
    ASSERT_NE(lastRow, nullptr);
    ASSERT_TRUE(runUntil([&] { return window.height() == 540 && sceneBox(lastRow).bottom() > sceneBox(&meters).top(); }, 5s))
        << "the sidebar's rows stayed clear of the meters: the window is " << window.height() << " px high, the last row ends at "
        << sceneBox(lastRow).bottom() << " and the meters start at " << sceneBox(&meters).top();
    EXPECT_TRUE(runUntil([&] { return !meters.up() && meters.drawing()->isVisible(); }, 5s))
        << "the meters kept their own window over rows that show through the foot";
    EXPECT_TRUE(PlayingShell::holds([&] { return !meters.up(); }, 600ms));

    resize(800);
    EXPECT_TRUE(runUntil([&] { return shell.own() && !meters.drawing()->isVisible(); }, 5s))
        << "the meters did not come back to their window once the rows were clear of them";
}

} // namespace
