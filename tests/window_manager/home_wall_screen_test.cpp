// The home page's wall of covers over the real program, drawn through OpenGL (llvmpipe) as on a
// desktop, where the shell's cards keep their still pictures: a folder library whose albums have
// covers of their own, the library shell on the home page. The covers are drawn over the pages
// card's still picture, where the wall lies on the page, also once the page scrolls; a swap fades
// in steps of a fixed rate, and ends at once when the window is hidden.
#include "app/ui/fx/frames/live_window.h"
#include "app/ui/fx/frames/live_window_place.h"
#include "app/ui/library/common/collage.h"
#include "tests/support/folder_library.h"
#include "tests/support/program_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/swapped_frames.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include "tests/support/app_qml_plugin.h"

using namespace std::chrono_literals;
using kstest::QmlScene;
using kstest::runUntil;

namespace {

std::vector<kstest::FixtureAlbum> coveredAlbums() {
    std::vector<kstest::FixtureAlbum> albums;
    for (int i = 0; i < 40; ++i) {
        kstest::FixtureAlbum album;
        album.artist = QStringLiteral("Artist %1").arg(i / 4 + 1);
        album.title = QStringLiteral("Album %1").arg(i + 1);
        album.year = 1970 + i;
        album.cover = QColor::fromHsv((i * 47) % 360, 180, 200).rgb() & 0xffffff;
        album.tracks = {QStringLiteral("One")};
        albums.push_back(album);
    }
    return albums;
}

struct HomeWindow {
    kstest::ProgramWorld world;
    std::unique_ptr<QmlScene> scene;

    HomeWindow() {
        const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
        kstest::makeFolderLibrary(music, coveredAlbums());
        world.addFolder(music);
        scene = world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1280, 800));
        // The pointer rests on the hero, where the wall draws in the main window.
        pointAtHero();
    }
    void pointAtHero() { scene->mouseMove(scene->centreOf(scene->item(QStringLiteral("homeHero")))); }
    // The pointer over the sidebar, away from the hero.
    void pointAway() { scene->mouseMove(scene->centreOf(scene->item(QStringLiteral("sidebarCard")))); }
    app::LiveWindowPlace* place() const { return qobject_cast<app::LiveWindowPlace*>(drawing()); }
    bool painted() const { return scene->item(QStringLiteral("pagesCard"))->property("painted").toBool(); }
    app::Collage* wall() const {
        QObject* page = scene->item(QStringLiteral("homeHero"))->property("page").value<QObject*>();
        return page ? qobject_cast<app::Collage*>(page->property("wall").value<QObject*>()) : nullptr;
    }
    QQuickItem* drawing() const { return scene->item(QStringLiteral("heroLiveWall")); }
    // The tiles of the wall's drawing in its own window.
    QList<QQuickItem*> ownTiles() const {
        QList<QQuickItem*> tiles;
        QList<QQuickItem*> todo{place()->content()};
        while (!todo.isEmpty()) {
            QQuickItem* at = todo.takeLast();
            if (at->objectName() == QLatin1String("homeWallTile")) tiles << at;
            todo.append(at->childItems());
        }
        return tiles;
    }
    // The tiles under `within` that are shown, by their cell.
    static QHash<QPair<int, int>, QQuickItem*> tilesIn(QQuickItem* within) {
        QHash<QPair<int, int>, QQuickItem*> tiles;
        QList<QQuickItem*> todo{within};
        while (!todo.isEmpty()) {
            QQuickItem* at = todo.takeLast();
            if (!at->isVisible()) continue;
            if (at->objectName() == QLatin1String("homeWallTile"))
                tiles.insert({at->property("column").toInt(), at->property("row").toInt()}, at);
            todo.append(at->childItems());
        }
        return tiles;
    }
    int coversShown() const {
        int shown = 0;
        for (QQuickItem* tile : tilesIn(drawing()))
            if (QQuickItem* art = kstest::itemNamed(tile, QStringLiteral("wallTileArt")); art && art->property("showing").toBool()) ++shown;
        return shown;
    }
    // The tiles whose covers are fading.
    QList<QQuickItem*> fading() const {
        QList<QQuickItem*> out;
        for (QQuickItem* tile : scene->items(QStringLiteral("homeWallTile")))
            if (tile->property("fade").toDouble() < 1) out << tile;
        return out;
    }
};

QRectF sceneBox(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// Where the wall can be seen: inside the hero's border, right of the part that the card's colour
// covers whole (the first 38 % of the wall's width).
QRectF wallSeenIn(const QQuickItem* hero) {
    const qreal from = std::floor(1 + (hero->width() - 2) * 0.38);
    return hero->mapRectToScene(QRectF(from, 1, hero->width() - 1 - from, hero->height() - 2));
}

void expectSameBox(const QRectF& seen, const QRectF& wanted) {
    EXPECT_NEAR(seen.left(), wanted.left(), 0.01);
    EXPECT_NEAR(seen.top(), wanted.top(), 0.01);
    EXPECT_NEAR(seen.right(), wanted.right(), 0.01);
    EXPECT_NEAR(seen.bottom(), wanted.bottom(), 0.01);
}

bool layered(const QQuickItem* item) {
    for (; item; item = item->parentItem()) {
        const QObject* layer = item->property("layer").value<QObject*>();
        if (layer && layer->property("enabled").toBool()) return true;
    }
    return false;
}

// Each tile of the drawing lies on its cell's tile in the page, which takes the clicks.
void expectTilesOnTheirCells(const HomeWindow& home, QQuickItem* page) {
    const auto drawn = HomeWindow::tilesIn(home.drawing());
    const auto placed = HomeWindow::tilesIn(page);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_EQ(drawn.size(), placed.size());
    for (auto it = drawn.cbegin(); it != drawn.cend(); ++it) {
        const QQuickItem* there = placed.value(it.key());
        ASSERT_NE(there, nullptr) << "cell " << it.key().first << "," << it.key().second;
        const QPointF a = it.value()->mapToScene({0, 0}), b = there->mapToScene({0, 0});
        EXPECT_NEAR(a.x(), b.x(), 0.01);
        EXPECT_NEAR(a.y(), b.y(), 0.01);
    }
}

TEST(HomeWallOnADesktop, theCoversAreDrawnOverThePagesStillPictureOnTheWallsPlaceAsThePageScrolls) {
    HomeWindow home;
    if (!home.painted()) GTEST_SKIP() << "this renderer keeps no still pictures";
    ASSERT_TRUE(runUntil([&] { return home.drawing() && home.drawing()->isVisible() && home.coversShown() >= 12; }, 30s));
    QQuickItem* card = home.scene->item(QStringLiteral("pagesCard"));
    QQuickItem* live = kstest::itemNamed(card, QStringLiteral("shellCardLive"));
    QQuickItem* hero = home.scene->item(QStringLiteral("homeHero"));
    QQuickItem* wallInPage = kstest::itemNamed(hero, QStringLiteral("homeWall"));
    ASSERT_NE(live, nullptr);
    ASSERT_NE(wallInPage, nullptr);

    // A frame of a fade leaves the page's picture as it is: the covers lie outside it.
    EXPECT_TRUE(live->isAncestorOf(home.drawing()));
    EXPECT_FALSE(layered(home.drawing()));
    EXPECT_TRUE(runUntil([&] { return layered(hero); }, 3s)) << "the page is not one still picture once its size holds";
    for (QQuickItem* tile : HomeWindow::tilesIn(wallInPage))
        EXPECT_FALSE(kstest::itemNamed(tile, QStringLiteral("wallTileArt"))->isVisible()) << "a cover in the page's picture";

    // On the part of the wall that can be seen, and cover by cover on the cells.
    const QRectF inside = wallSeenIn(hero);
    expectSameBox(sceneBox(home.drawing()), inside);
    expectTilesOnTheirCells(home, wallInPage);

    // Scrolled by 60 px, the wall goes up with the page and is cut at the top of the page's view.
    // While the page moves, the card draws it straight and the wall with it; once the page stands
    // still, the wall is drawn over the card's still picture again.
    QQuickItem* scroll = home.scene->item(QStringLiteral("homeScroll"));
    scroll->setProperty("contentY", 60.0);
    home.scene->waitForFrame();
    EXPECT_FALSE(home.drawing()->isVisible()) << "the wall was drawn over a page that moves";
    EXPECT_FALSE(layered(hero)) << "the page's still picture was made again while it moves";
    ASSERT_TRUE(runUntil([&] { return home.drawing()->isVisible() && layered(hero); }, 3s))
        << "the wall did not come back over the still picture once the page stood still";
    const QRectF view = sceneBox(scroll);
    const QRectF moved = wallSeenIn(hero);
    EXPECT_NEAR(moved.top(), inside.top() - 60, 0.01);
    expectSameBox(sceneBox(home.drawing()), moved & view);
    expectTilesOnTheirCells(home, wallInPage);

    // Scrolled out of sight, the wall stops changing.
    scroll->setProperty("contentY", 600.0);
    ASSERT_TRUE(runUntil([&] { return !home.wall()->shown(); }, 5s));
    scroll->setProperty("contentY", 0.0);
    ASSERT_TRUE(runUntil([&] { return home.wall()->shown() && home.drawing()->isVisible(); }, 5s));
    expectSameBox(sceneBox(home.drawing()), inside);
}

TEST(HomeWallOnADesktop, betweenFadesTheWallIsOneStillPictureThatShowsTheCoverTheLastFadeBrought) {
    HomeWindow home;
    if (!home.painted()) GTEST_SKIP() << "this renderer keeps no still pictures";
    ASSERT_TRUE(runUntil([&] { return home.drawing() && home.drawing()->isVisible() && home.coversShown() >= 12 && home.fading().isEmpty(); }, 30s));
    ASSERT_FALSE(home.drawing()->childItems().isEmpty());
    QObject* layer = home.drawing()->childItems().first()->property("layer").value<QObject*>();
    ASSERT_NE(layer, nullptr);
    const auto still = [layer] { return layer->property("enabled").toBool(); };
    EXPECT_TRUE(still()) << "between fades the wall is one still picture";

    // A cell on the hero's right part, where the shade over the covers is lightest.
    QQuickItem* hero = home.scene->item(QStringLiteral("homeHero"));
    const QRectF shown = sceneBox(home.drawing());
    QQuickItem* tile = nullptr;
    app::WallCell cell;
    const auto drawn = HomeWindow::tilesIn(home.drawing());
    for (auto it = drawn.cbegin(); !tile && it != drawn.cend(); ++it) {
        const QPointF centre = sceneBox(it.value()).center();
        if (centre.x() > hero->mapToScene({hero->width() * 0.8, 0}).x() && shown.contains(QRectF(centre - QPointF(30, 30), QSizeF(60, 60)))) {
            tile = it.value();
            cell = app::WallCell{it.key().first, it.key().second};
        }
    }
    ASSERT_NE(tile, nullptr) << "no cover shows on the hero's right part";
    const auto onScreen = [&] {
        home.scene->waitForFrame();
        return home.scene->grab().pixelColor(tile->mapToScene({tile->width() / 2, tile->height() / 2}).toPoint());
    };
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 28 && std::abs(a.green() - b.green()) <= 28 && std::abs(a.blue() - b.blue()) <= 28;
    };
    const auto coverOf = [&] {
        const std::optional<ks::Album> album = home.wall()->pickAt(cell);
        const int index = album ? album->title.mid(QStringLiteral("Album ").size()).toInt() - 1 : 0;
        return QColor::fromHsv((index * 47) % 360, 180, 200);
    };

    // Two of the fixture's albums can have nearly the same colour: the cell takes other covers
    // until the new one can be told from the one it showed.
    QColor before, cover;
    for (int tries = 0; tries < 6 && (tries == 0 || near(before, cover)); ++tries) {
        before = onScreen();
        home.wall()->replace(cell);
        ASSERT_TRUE(home.fading().contains(tile)) << "the cell fades to its new cover";
        EXPECT_FALSE(still()) << "a fade draws the covers straight into each frame";
        ASSERT_TRUE(runUntil([&] { return home.fading().isEmpty(); }, 5s));
        EXPECT_TRUE(still());
        cover = coverOf();
    }
    ASSERT_FALSE(near(before, cover)) << "the cell kept taking covers of the colour it showed";

    // The picture is made again once the fade ends: it shows the new cover, not the old one.
    const QColor after = onScreen();
    EXPECT_TRUE(near(after, cover)) << "on screen " << qPrintable(after.name()) << ", the new cover " << qPrintable(cover.name())
                                    << ", before the swap " << qPrintable(before.name());
}

TEST(HomeWallOnADesktop, aSwapFadesInStepsOfAFixedRateAndEndsAtOnceWhenTheWindowIsHidden) {
    HomeWindow home;
    // Where the card keeps a still picture, once the wall is drawn in its live slot: a fade in the
    // page ends where the wall moves there (the scan's spinner stops, the card is still again).
    ASSERT_TRUE(runUntil([&] {
        return home.wall() && home.wall()->shown() && !HomeWindow::tilesIn(home.scene->root()).isEmpty() &&
               (!home.painted() || (home.drawing() && home.drawing()->isVisible()));
    }, 30s));
    QQuickWindow& window = home.scene->window();
    // Between the wall's own swaps (every 4 s), one made here. The wall has more cells than the
    // fixture has albums, so a swap can give a cell the cover it shows: swapped until one fades.
    const auto swapUntilOneFades = [&] {
        for (int tries = 0; tries < 10 && home.fading().isEmpty(); ++tries) home.wall()->swapOne();
    };
    ASSERT_TRUE(runUntil([&] { return home.fading().isEmpty(); }, 5s));
    swapUntilOneFades();
    const QList<QQuickItem*> swapped = home.fading();
    ASSERT_EQ(swapped.size(), 1) << "the swap fades one cover";
    QQuickItem* coming = kstest::itemNamed(swapped.first(), QStringLiteral("wallTileArt"));
    ASSERT_NE(coming, nullptr);
    int steps = 0;
    QObject::connect(coming, &QQuickItem::opacityChanged, coming, [&steps] { ++steps; });
    QElapsedTimer fade;
    fade.start();
    ASSERT_TRUE(runUntil([&] { return home.fading().isEmpty(); }, 5s));
    // 900 ms in steps of 50 ms, whatever the display could draw: about 19 values, and on a busy
    // machine a few more were seen (up to 24), while a fade stepped by the frames of a 60 Hz
    // display takes 50 or more.
    EXPECT_GE(fade.elapsed(), 850);
    EXPECT_LE(steps, 30) << "the new cover took " << steps << " steps to come in";
    EXPECT_GE(steps, 3);
    EXPECT_DOUBLE_EQ(coming->opacity(), 1.0);

    // Hidden in the middle of a fade, the tile shows its new cover at once and nothing ticks on.
    ASSERT_TRUE(runUntil([&] { return home.fading().isEmpty(); }, 5s));
    swapUntilOneFades();
    ASSERT_FALSE(home.fading().isEmpty());
    kstest::runUntil([] { return false; }, 150ms);
    window.hide();
    ASSERT_TRUE(runUntil([&] { return !home.wall()->shown(); }, 5s));
    EXPECT_TRUE(home.fading().isEmpty());
    for (QQuickItem* tile : home.scene->items(QStringLiteral("homeWallTile")))
        EXPECT_EQ(tile->property("leavingAddress").toString(), QString());
    window.show();
}

TEST(HomeWallOnADesktop, withThePointerAwayTheWallFadesInAWindowOfItsOwnAndTheMainWindowDrawsNoneOfItsFrames) {
    HomeWindow home;
    if (!home.painted()) GTEST_SKIP() << "this renderer keeps no still pictures";
    ASSERT_TRUE(runUntil([&] { return home.place() && home.place()->isVisible() && home.wall() && home.wall()->shown(); }, 30s));
    home.pointAway();
    app::LiveWindowPlace& place = *home.place();
    ASSERT_TRUE(runUntil([&] { return place.up(); }, 10s)) << "the wall did not come up in a window of its own";
    QQuickWindow* own = place.liveWindow().window();
    ASSERT_NE(own, nullptr);
    QQuickWindow& main = home.scene->window();
    EXPECT_EQ(own->parent(), &main);
    EXPECT_TRUE(own->flags() & Qt::WindowTransparentForInput);

    // On the part of the wall that can be seen, on whole pixels, its rounded corners left out.
    QQuickItem* hero = home.scene->item(QStringLiteral("homeHero"));
    const QRectF inside = wallSeenIn(hero);
    const QRect at = own->geometry();
    EXPECT_TRUE(inside.contains(QRectF(at)));
    EXPECT_LE(inside.width() - at.width(), 2.0);
    EXPECT_LE(inside.height() - at.height(), 2.0);
    EXPECT_FALSE(own->mask().isEmpty());
    // The drawing in the main window stands still and hidden.
    QQuickItem* here = home.scene->item(QStringLiteral("heroLiveWallHere"));
    ASSERT_NE(here, nullptr);
    EXPECT_FALSE(here->isVisible());

    // A swap fades the cover of the own window's drawing, and its frames are that window's.
    ASSERT_TRUE(runUntil([&] { return home.fading().isEmpty(); }, 5s));
    const auto ownFading = [&] {
        int fading = 0;
        for (QQuickItem* tile : home.ownTiles()) fading += tile->property("fading").toBool() ? 1 : 0;
        return fading;
    };
    ASSERT_TRUE(runUntil([&] { return ownFading() == 0; }, 5s));
    // Once the shell's own first moves have settled (the scroll bar's thumb, the queue's pin).
    kstest::SwappedFrames ownFrames(*own), mainFrames(main);
    ASSERT_TRUE(mainFrames.settle(1, 15s)) << "the main window kept drawing";
    ASSERT_TRUE(runUntil([&] { return ownFading() == 0; }, 5s));
    ownFrames.reset();
    mainFrames.reset();
    // A swap can give a cell the cover it shows (more cells than albums): swapped until one fades.
    for (int tries = 0; tries < 10 && ownFading() == 0; ++tries) home.wall()->swapOne();
    EXPECT_EQ(ownFading(), 1) << "the own window's drawing did not fade the swap";
    EXPECT_TRUE(home.fading().isEmpty()) << "the main window's drawing faded as well";
    ASSERT_TRUE(runUntil([&] { return ownFading() == 0; }, 5s));
    EXPECT_GE(ownFrames.count(), 8) << "the fade took " << ownFrames.count() << " frames of the own window";
    // The main window draws the swap of its still drawings (a frame or two), not the fade's steps.
    EXPECT_LE(mainFrames.count() * 3, ownFrames.count())
        << "the main window drew " << mainFrames.count() << " frames during the fade, the own window " << ownFrames.count();

    // The covers show on the screen at the wall's place: its right part is not the bare card.
    const QPoint origin = own->mapToGlobal(QPoint(at.width() / 2, 0));
    const QImage seen = QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), at.width() / 2, at.height()).toImage();
    const QColor card = place.fill();
    int lit = 0;
    for (int y = 0; y < seen.height(); y += 2)
        for (int x = 0; x < seen.width(); x += 2) {
            const QColor c = seen.pixelColor(x, y);
            if (std::abs(c.red() - card.red()) + std::abs(c.green() - card.green()) + std::abs(c.blue() - card.blue()) > 90) ++lit;
        }
    EXPECT_GT(lit, seen.width() * seen.height() / 16) << "no covers on the screen where the wall is";

    // On the hero the pointer gives the drawing back to the main window.
    home.pointAtHero();
    EXPECT_TRUE(runUntil([&] { return !place.up() && here->isVisible(); }, 5s));
    EXPECT_TRUE(runUntil([&] { return !own->isVisible(); }, 5s));

    // So do the keys on one of its pills, whose focus ring shows in the main window; once Tab
    // takes them on, the wall comes up again.
    home.pointAway();
    ASSERT_TRUE(runUntil([&] { return place.up(); }, 5s));
    QQuickItem* shuffle = home.scene->item(QStringLiteral("heroShuffle"));
    ASSERT_NE(shuffle, nullptr);
    for (int tabs = 0; tabs < 60 && !shuffle->property("focused").toBool(); ++tabs) home.scene->keyClick(Qt::Key_Tab);
    ASSERT_TRUE(shuffle->property("focused").toBool()) << "Tab never reached the hero's first pill";
    EXPECT_TRUE(runUntil([&] { return !place.up() && here->isVisible(); }, 5s)) << "the wall kept its window over a focused pill";
    const auto inHero = [&] {
        for (QQuickItem* at = home.scene->window().activeFocusItem(); at; at = at->parentItem())
            if (at == hero) return true;
        return false;
    };
    for (int tabs = 0; tabs < 4 && inHero(); ++tabs) home.scene->keyClick(Qt::Key_Tab);
    ASSERT_FALSE(inHero()) << "Tab stayed in the hero";
    EXPECT_TRUE(runUntil([&] { return place.up(); }, 5s)) << "the wall did not come back once the keys left the hero";
}

TEST(HomeWallOnADesktop, whileTheWindowIsResizedThePageIsDrawnStraightIntoTheWindowAndIsOneStillPictureAgainOnceTheSizeHolds) {
    HomeWindow home;
    if (!home.painted()) GTEST_SKIP() << "this renderer keeps no still pictures";
    QQuickItem* hero = home.scene->item(QStringLiteral("homeHero"));
    ASSERT_TRUE(runUntil([&] { return layered(hero); }, 10s));

    // A still picture made again at each step would be copied only once. The card waits 300 ms
    // for the size to hold; a step that a busy machine kept longer than that may rightly find the
    // picture back, so only the steps that came sooner count.
    QQuickWindow& window = home.scene->window();
    bool stillDuringTheSteps = false;
    int countedSteps = 0;
    QElapsedTimer sinceTheStep;
    // The wall is drawn in the page meanwhile, not a second time over it in the card's live slot.
    QQuickItem* wallInPage = kstest::itemNamed(hero, QStringLiteral("homeWall"));
    ASSERT_NE(wallInPage, nullptr);
    const auto coversInPage = [&] {
        for (QQuickItem* tile : HomeWindow::tilesIn(wallInPage))
            if (kstest::itemNamed(tile, QStringLiteral("wallTileArt"))->isVisible()) return true;
        return false;
    };
    bool drawnTwice = false;
    for (int step = 1; step <= 10; ++step) {
        window.resize(1280 - 8 * step, 800);
        home.scene->root()->setSize(QSizeF(1280 - 8 * step, 800));
        sinceTheStep.start();
        runUntil([] { return false; }, 50ms);
        if (step > 1 && sinceTheStep.elapsed() < 250) {
            stillDuringTheSteps |= layered(hero);
            drawnTwice |= home.drawing()->isVisible() || !coversInPage();
            ++countedSteps;
        }
    }
    EXPECT_GT(countedSteps, 0) << "no step of the resize came within the card's wait";
    EXPECT_FALSE(stillDuringTheSteps) << "the page's still picture was made again at a step of the resize";
    EXPECT_FALSE(drawnTwice) << "the wall was drawn in the card's live slot at a step of the resize";
    EXPECT_TRUE(home.scene->item(QStringLiteral("pagesCard"))->property("resizing").toBool());
    EXPECT_TRUE(runUntil([&] { return layered(hero); }, 3s)) << "the page did not become one still picture once the size held";
    EXPECT_TRUE(runUntil([&] { return home.drawing()->isVisible() && !coversInPage(); }, 3s))
        << "the wall did not go back to the live slot once the size held";
}

} // namespace
