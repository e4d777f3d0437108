// The radios, home and recent albums pages as QML draws them over their real view-models and a
// real app state: what shows, what a click does, and what a second visit to home shows at once.
// Each scene is saved under build/screenshots/.
#include "app/ui/fx/art/fx_art_images.h"
#include "app/ui/library/home/home_memory.h"
#include "app/ui/library/radios/radio_cards.h"
#include "app/ui/shell/frame/shell_navigator.h"

#include "tests/app/ui/library/pages_fixture.h"
#include "tests/app/ui/library/page_scene.h"
#include "tests/support/qml_scene.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

using kstest::QmlScene;
using kstest::runUntil;

namespace {

using kstest::PageScene;

// Each test gets its own PagesState and navigator. A test fills them through radio(), library() or
// the server, then builds a page with show(), waits with runUntil() until the page has drawn what
// it needs, and finds items by object name. Data is put in place before show(), so the page meets
// it on its first load. Scenes are locals of the test body and so go away before the members they
// point at.
class PagesScreenTest : public ::testing::Test {
protected:
    // Wraps the named screen in a one-page document sized to the window. `extra` lands inside the
    // page's braces, so it can set further properties, such as kind: "added" for the recent albums
    // page. The last arg() call fills %3 and %4 in one pass, so a percent sign in `screen` is
    // never taken for a marker.
    PageScene show(const QString& screen, QSize size, const QString& extra = {}) {
        const QString qml = QStringLiteral("import QtQuick\nimport Kestrand\nRectangle {\n color: Fx.base\n width: %1; height: %2\n"
                                           " %3 { objectName: \"page\"; anchors.fill: parent; pages: testPages; navigator: testNavigator; %4 }\n}\n")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(screen, extra);
        PageScene scene(new QmlScene(qml, size, [this](QQmlEngine& engine) {
            app::FxArtImages::shared().install(engine);
            // The names must match the ones the QML text above binds to. The engine takes no
            // ownership of these objects; they stay the fixture's.
            engine.rootContext()->setContextProperty(QStringLiteral("testPages"), s.pages.get());
            engine.rootContext()->setContextProperty(QStringLiteral("testNavigator"), &navigator);
        }));
        scene->root()->setSize(size);
        return scene;
    }
    // Every item drawn inside `item`, however deep.
    static QList<QQuickItem*> within(QQuickItem* item) {
        QList<QQuickItem*> out;
        // A child comes before its own descendants, and `item` itself is left out. Hidden items
        // are included, so callers that care must test isVisible() themselves.
        for (QQuickItem* child : item->childItems()) out << child << within(child);
        return out;
    }
    // Saves the scene once no picture in it is still loading or fading in, so the shot shows the
    // covers and no load ends after the window is gone.
    static constexpr int imageReady = 1;   // Image.Ready
    static constexpr int imageLoading = 2; // Image.Loading
    // The tree is walked afresh on every poll, so pictures created late are waited for too. A
    // timeout fails the test without ending it, and the scene is still saved to show what was
    // stuck.
    static void settleAndSave(QmlScene& scene, const QString& name) {
        EXPECT_TRUE(runUntil([&] {
            for (QQuickItem* item : within(scene.root())) {
                // The class is matched by name because Qt keeps QQuickImageBase out of its public
                // headers. Only the loading state holds the wait back: an image with no source or
                // a failed one passes, so broken covers do not stall it.
                if (item->inherits("QQuickImageBase") && item->property("status").toInt() == imageLoading) return false;
                if (item->objectName() == QLatin1String("artImage") && item->property("status").toInt() == imageReady && item->opacity() < 1)
                    return false;
                // A radio's third reports its fade through its own properties. One that is not
                // showing is skipped, since its cover may never arrive.
                if (item->objectName() == QLatin1String("radioThird") && item->property("showing").toBool() &&
                    item->property("pictureOpacity").toDouble() < 1)
                    return false;
            }
            return true;
        })) << "the pictures load";
        scene.waitForFrame();
        scene.save(name);
    }
    // isVisible() also takes hidden ancestors into account, but not scrolling: an item outside the
    // window still counts as shown.
    static QList<QQuickItem*> shown(const QmlScene& scene, const QString& name) {
        QList<QQuickItem*> out;
        for (QQuickItem* item : scene.items(name))
            if (item->isVisible()) out << item;
        return out;
    }
    // Keeps a genre radio, then hands it one track per cover and sets its pin. The returned copy
    // is taken before those last two steps, so it does not carry their results.
    app::SavedRadio radio(const QString& name, const QStringList& covers, bool pinned, std::optional<QString> thumb = {}) {
        // Moves the test clock on so that no two radios are kept at the same reading.
        s.clock.advance(1000);
        ks::RadioSeed seed = ks::RadioSeed::genre(name);
        if (thumb) seed.thumb = QStringLiteral("sa~") + *thumb;
        app::SavedRadio kept = s.radios->keep(s.combined, seed).first;
        QList<std::pair<QString, ks::Track>> entries;
        for (const QString& cover : covers) {
            ks::Track track;
            // Each cover gets a track and an album of its own, so no two covers share an album.
            // "c-a" gives the track "sa~t-c-a", the album "sa~album-c-a" and the thumb "sa~c-a".
            track.id = QStringLiteral("sa~t-") + cover;
            track.albumId = QStringLiteral("sa~album-") + cover;
            track.thumb = QStringLiteral("sa~") + cover;
            // Entries go by the name the store gave back, not by the argument: a radio made from
            // "Jazz" is called "Jazz radio".
            entries.append({kept.name, track});
        }
        s.radios->takeCovers(entries);
        s.radios->setPinned(kept.id, pinned);
        return kept;
    }
    // Adds albums al1 to alN with one track each, their times rising by 1000 ms, so the highest
    // number is the latest. Even ones also get a play time: library(24) leaves 12 played albums,
    // library(14) leaves 7. Album 3 has the title too long for its card.
    void library(int albums) {
        for (int i = 1; i <= albums; ++i) {
            s.album(QStringLiteral("al%1").arg(i), i == 3 ? QStringLiteral("A very long album title that goes on and on past the card") : QStringLiteral("Album %1").arg(i),
                    1'700'000'000'000 + i * 1000);
            // The play time below goes to the last track on the server, so it must directly follow
            // the call that adds this album's track.
            s.trackOf(QStringLiteral("al%1").arg(i), QStringLiteral("t%1").arg(i));
            // Every other album has been played.
            if (i % 2 == 0) s.server().allTracks.last().lastPlayed = ks::timeFromEpochMs(1'710'000'000'000 + i * 1000);
        }
    }

    kstest::PagesState s;
    app::ShellNavigator navigator;
};

// The seven radios cover the kinds of art (a seed picture, one cover, three covers, three covers
// named as broken, none at all) and three awkward names: very long without a space, right to left,
// and one holding markup. The names are there for the saved pictures; the assertions only count
// those cards.
TEST_F(PagesScreenTest, radiosShowTheirArtByCoversAndAClickSelectsWhileASecondStarts) {
    radio(QStringLiteral("Jazz"), {}, true, QStringLiteral("seed-jazz"));
    radio(QStringLiteral("Blues"), {QStringLiteral("c-one")}, false);
    radio(QStringLiteral("Ambient"), {QStringLiteral("c-a"), QStringLiteral("c-b"), QStringLiteral("c-c")}, true);
    radio(QStringLiteral("Broken covers"), {QStringLiteral("broken-1"), QStringLiteral("broken-2"), QStringLiteral("broken-3")}, false);
    radio(QString(300, QChar(u'w')), {}, false);
    radio(QStringLiteral("موسيقى هادئة"), {}, false);
    radio(QStringLiteral("<b>not bold</b>"), {}, false);
    auto scene = show(QStringLiteral("RadiosScreen"), QSize(1100, 760));
    ASSERT_TRUE(runUntil([&] { return shown(*scene, QStringLiteral("radioCard")).size() == 7; }));
    EXPECT_EQ(scene->property(QStringLiteral("pageCount"), "text").toString(), QStringLiteral("7"));

    // Cards come in name order; each shows one picture or three bands by its covers.
    QHash<QString, QQuickItem*> byName;
    // Looking cards up by name keeps the checks below free of their order. The keys are full names
    // such as "Blues radio"; an unknown one gives null, which within() cannot take.
    for (QQuickItem* card : shown(*scene, QStringLiteral("radioCard"))) byName.insert(card->property("radio").toMap().value("name").toString(), card);
    const auto thirds = [](QQuickItem* card) {
        for (QQuickItem* child : within(card))
            if (child->objectName() == QLatin1String("radioArtThirds")) return child->isVisible();
        return false;
    };
    EXPECT_FALSE(thirds(byName.value(QStringLiteral("Jazz radio"))));
    EXPECT_FALSE(thirds(byName.value(QStringLiteral("Blues radio"))));
    EXPECT_TRUE(thirds(byName.value(QStringLiteral("Ambient radio"))));
    // Covers load asynchronously, so a card can have its three bands in place before any of them
    // has a picture to show.
    ASSERT_TRUE(runUntil([&] {
        int showing = 0;
        for (QQuickItem* child : within(byName.value(QStringLiteral("Ambient radio"))))
            if (child->objectName() == QLatin1String("radioThird") && child->property("showing").toBool()) ++showing;
        return showing == 3;
    })) << "the three covers load";
    ASSERT_TRUE(runUntil([&] {
        // Both kinds of lone picture, the seed's thumb and a single cover, are drawn by the same
        // item.
        for (const QString& name : {QStringLiteral("Jazz radio"), QStringLiteral("Blues radio")})
            for (QQuickItem* child : within(byName.value(name)))
                if (child->objectName() == QLatin1String("radioArtSingle") && !child->property("showing").toBool()) return false;
        return true;
    })) << "the seed's picture and the single cover load";
    // Pinned cards show their pin without hovering.
    const auto pinShown = [](QQuickItem* card) {
        for (QQuickItem* child : within(card))
            if (child->objectName() == QLatin1String("radioCardPin")) return child->isVisible();
        return false;
    };
    EXPECT_TRUE(pinShown(byName.value(QStringLiteral("Jazz radio"))));
    EXPECT_FALSE(pinShown(byName.value(QStringLiteral("Blues radio"))));
    scene->waitForFrame();
    settleAndSave(*scene, QStringLiteral("radios_grid_1100x760"));

    // One click frames the card; a second one 400 ms later only selects again; a quick one starts it.
    QQuickItem* blues = byName.value(QStringLiteral("Blues radio"));
    scene->click(scene->pointOf(blues, {40, 40}));
    EXPECT_EQ(blues->property("selected").toBool(), true);
    // The test clock sets the gap, so no real time has to pass. 400 is too slow to pair with the
    // first click, so this click must count as a new first one: the third comes 100 after it and
    // 500 after the very first, and still starts the radio.
    s.clock.advance(400);
    scene->click(scene->pointOf(blues, {40, 40}));
    EXPECT_TRUE(s.toasts.isEmpty());
    s.clock.advance(100);
    scene->click(scene->pointOf(blues, {40, 40}));
    ASSERT_TRUE(runUntil([&] { return !s.toasts.isEmpty(); }));
    EXPECT_EQ(s.toasts.first(), QStringLiteral("Starting Blues radio…"));

    // The list view, chosen in the header and kept.
    scene->click(scene->centreOf(scene->item(QStringLiteral("viewToggleList"))));
    ASSERT_TRUE(runUntil([&] { return shown(*scene, QStringLiteral("radioRow")).size() == 7; }));
    scene->waitForFrame();
    settleAndSave(*scene, QStringLiteral("radios_list_1100x760"));
}

TEST_F(PagesScreenTest, withoutRadiosThePageSaysHowToMakeOne) {
    auto scene = show(QStringLiteral("RadiosScreen"), QSize(900, 600));
    ASSERT_TRUE(runUntil([&] { return !shown(*scene, QStringLiteral("radiosEmpty")).isEmpty(); }));
    // The count stays in the item tree without radios and is only hidden, so it can be looked up
    // here without a null check.
    EXPECT_FALSE(scene->item(QStringLiteral("pageCount"))->isVisible());
    scene->waitForFrame();
    settleAndSave(*scene, QStringLiteral("radios_empty_900x600"));
}

TEST_F(PagesScreenTest, homeShowsTheWallAndRowsAndAComebackDrawsThemAtOnce) {
    library(24);
    ks::Playlist mix{.id = QStringLiteral("p1"), .title = QStringLiteral("Road trip"), .thumb = QStringLiteral("pl-cover"), .trackCount = 4};
    s.server().allPlaylists.append(mix);
    // The playlist was put straight on the server, so the store has to load before the page can
    // show it.
    kstest::runTask(s.playlists->load(s.combined, true));
    radio(QStringLiteral("Ambient"), {QStringLiteral("c-a"), QStringLiteral("c-b"), QStringLiteral("c-c")}, true);
    radio(QStringLiteral("Jazz"), {}, true, QStringLiteral("seed-jazz"));
    {
        // The scope destroys this scene before the second visit. Whatever the next page draws at
        // once must then come from state that outlives a page.
        auto scene = show(QStringLiteral("HomeScreen"), QSize(1200, 900));
        ASSERT_TRUE(runUntil([&] { return shown(*scene, QStringLiteral("homeAlbumCard")).size() >= 18 && !shown(*scene, QStringLiteral("homeWallTile")).isEmpty(); }));
        QQuickItem* hero = scene->item(QStringLiteral("homeHero"));
        EXPECT_GE(hero->height(), 224);
        // The card leaves 64 of the page's width free: 1200 - 64 = 1136.
        EXPECT_EQ(hero->width(), 1200 - 64);
        EXPECT_EQ(scene->property(QStringLiteral("heroTotal"), "text").toString(), QStringLiteral("24"));
        EXPECT_EQ(scene->property(QStringLiteral("heroFrom"), "text").toString(), QStringLiteral(" · from Music and Audiobooks"));
        // Tiles lie on the card at a slant and reach past its edges.
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (QQuickItem* tile : shown(*scene, QStringLiteral("homeWallTile"))) {
            const QRectF box = tile->mapRectToItem(hero, QRectF(0, 0, tile->width(), tile->height()));
            left = std::min(left, box.left());
            right = std::max(right, box.right());
            top = std::min(top, box.top());
            bottom = std::max(bottom, box.bottom());
        }
        EXPECT_LT(left, 0);
        EXPECT_GT(right, hero->width());
        EXPECT_LT(top, 0);
        EXPECT_GT(bottom, hero->height());
        EXPECT_EQ(shown(*scene, QStringLiteral("homePlaylistCard")).size(), 1);
        EXPECT_EQ(shown(*scene, QStringLiteral("homeRadioCard")).size(), 2);
        // A condition that is never true makes this a plain pause with the event loop running; its
        // result is ignored on purpose.
        runUntil([] { return false; }, std::chrono::milliseconds(300));
        settleAndSave(*scene, QStringLiteral("home_1200x900"));
    }

    // Coming back: the first frame already holds the rows and the wall, and nothing is asked.
    s.server().clearCalls();
    auto again = show(QStringLiteral("HomeScreen"), QSize(1200, 900));
    // These checks deliberately do not wait. Polling here would also pass for a page that fills
    // itself in later.
    EXPECT_GE(shown(*again, QStringLiteral("homeAlbumCard")).size(), 18) << "three rows of cards";
    EXPECT_FALSE(shown(*again, QStringLiteral("homeWallTile")).isEmpty());
    EXPECT_TRUE(shown(*again, QStringLiteral("homeRowLoading")).isEmpty());
    // Gives a late request time to show up before the list of calls is expected to be empty.
    runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(s.server().calls().isEmpty());

    // "See all" opens the recent albums page on the navigator.
    navigator.start(app::NavSection::home);
    QQuickItem* seeAll = again->item(QStringLiteral("seeAllPlayed"));
    ASSERT_NE(seeAll, nullptr);
    QQuickItem* scroll = again->item(QStringLiteral("homeScroll"));
    // Scrolls to the very end so that the link lies inside the window, where a click can reach it.
    // The lower bound of 0 covers content shorter than the view. The click point is worked out
    // only after this move.
    scroll->setProperty("contentY", std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height()));
    again->waitForFrame();
    settleAndSave(*again, QStringLiteral("home_rows_1200x900"));
    again->click(again->centreOf(seeAll));
    EXPECT_EQ(navigator.top().value("type"), QStringLiteral("RecentAlbumsScreen"));
    EXPECT_EQ(navigator.top().value("properties").toMap().value("kind"), QStringLiteral("played"));
}

// A home row from the keyboard: Tab reaches the first row of albums on its first card with the
// ring, the page showing the row; Right and End move the current card along the strip, which
// scrolls to show it; Enter opens the current album as a click does.
TEST_F(PagesScreenTest, aHomeRowIsReachedByTabMovedByRightAndEndAndOpensItsAlbumByEnter) {
    library(24);
    auto scene = show(QStringLiteral("HomeScreen"), QSize(1000, 600));
    ASSERT_TRUE(runUntil([&] { return shown(*scene, QStringLiteral("homeAlbumCard")).size() >= 10; }));
    scene->waitForFrame();
    QQuickItem* row = shown(*scene, QStringLiteral("homeAlbumCards")).value(0);
    ASSERT_NE(row, nullptr);
    // The number of Tab presses depends on what precedes the row, so the loop stops at the row
    // itself; the limit of 30 makes a row out of reach fail rather than hang.
    for (int i = 0; i < 30 && !row->hasActiveFocus(); ++i) scene->keyClick(Qt::Key_Tab);
    ASSERT_TRUE(row->hasActiveFocus()) << "Tab never reached the first row of albums";
    const auto current = [&] { return row->property("currentIndex").toInt(); };
    EXPECT_EQ(current(), 0);
    QQuickItem* scroll = scene->item(QStringLiteral("homeScroll"));
    // Mapping into the scroll view, not its content, already accounts for the scroll position, so
    // 0 and the view's height are the visible edges. Half a pixel is allowed for rounding.
    const auto rowShown = [&] {
        const QRectF box = row->mapRectToItem(scroll, QRectF(0, 0, row->width(), row->height()));
        return box.top() >= -0.5 && box.bottom() <= scroll->height() + 0.5;
    };
    scene->waitForFrame();
    EXPECT_TRUE(rowShown()) << "the page hides the row the keys are in";

    const int count = row->property("count").toInt();
    // With more than five cards, End has to jump well past the cards the arrow keys visit.
    ASSERT_GT(count, 5);
    // Each step starts where the one before ended: from 0, Right gives 1 and then 2, Left returns
    // to 1, Down leaves it at 1, and End goes to the last index.
    const QList<std::pair<int, int>> steps = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1},
                                              {Qt::Key_Down, 1}, {Qt::Key_End, count - 1}};
    for (const auto& [key, expected] : steps) {
        scene->keyClick(key);
        EXPECT_EQ(current(), expected) << "after the key " << key;
    }
    scene->waitForFrame();
    QQuickItem* card = row->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(card, nullptr);
    // Measured in the row's coordinates, so a last card the strip had not scrolled to would end
    // beyond the row's width.
    const QRectF box = card->mapRectToItem(row, QRectF(0, 0, card->width(), card->height()));
    EXPECT_GE(box.left(), -0.5);
    EXPECT_LE(box.right(), row->width() + 0.5) << "the strip shows its last card";
    QQuickItem* ring = row->findChild<QQuickItem*>(QStringLiteral("currentCardRing"));
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    // The ring and the card may have different parents, so their corners are compared in scene
    // coordinates.
    EXPECT_EQ(ring->mapToScene({0, 0}), card->mapToScene({0, 0}));

    // Cleared so that the single entry expected below can only come from the Enter key. The
    // current card is still the last one, reached by End.
    s.opened.clear();
    scene->keyClick(Qt::Key_Return);
    ASSERT_EQ(s.opened.size(), 1);
    EXPECT_EQ(s.opened.first(), card->property("album").toMap().value(QStringLiteral("id")).toString());
}

TEST_F(PagesScreenTest, aHomeOfAnEmptyLibrarySaysSoInItsRows) {
    auto scene = show(QStringLiteral("HomeScreen"), QSize(1000, 700));
    ASSERT_TRUE(runUntil([&] { return shown(*scene, QStringLiteral("homeRowMessage")).size() == 3; }));
    // The wall may be missing or merely hidden; the null test has to come first.
    EXPECT_TRUE(scene->item(QStringLiteral("homeWall")) == nullptr || !scene->item(QStringLiteral("homeWall"))->isVisible());
    EXPECT_FALSE(scene->property(QStringLiteral("heroShuffle"), "actionable").toBool());
    scene->waitForFrame();
    settleAndSave(*scene, QStringLiteral("home_empty_1000x700"));
}

TEST_F(PagesScreenTest, recentAlbumsShowAGridUnderTheirPlayControls) {
    library(14);
    // The page takes its list from `kind`; the second half of the test opens the same screen with
    // "played".
    auto scene = show(QStringLiteral("RecentAlbumsScreen"), QSize(1100, 760), QStringLiteral("kind: \"added\""));
    // The grid may not exist on the first polls, so it is tested for null before its visibility.
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("recentGrid")) && scene->item(QStringLiteral("recentGrid"))->isVisible(); }));
    EXPECT_EQ(scene->property(QStringLiteral("pageTitle"), "text").toString(), QStringLiteral("Recently added"));
    EXPECT_EQ(scene->property(QStringLiteral("pageCount"), "text").toString(), QStringLiteral("14"));
    EXPECT_TRUE(scene->item(QStringLiteral("actionAddToPlaylist"))->isVisible());
    EXPECT_TRUE(scene->property(QStringLiteral("actionPlay"), "actionable").toBool());
    runUntil([] { return false; }, std::chrono::milliseconds(300));
    settleAndSave(*scene, QStringLiteral("recent_added_1100x760"));

    // Nothing played: the page says so and offers nothing to play.
    scene.reset();
    // library() gave play times to the even albums only; clearing every track leaves none played,
    // while the 14 albums themselves remain.
    for (ks::Track& track : s.server().allTracks) track.lastPlayed.reset();
    auto played = show(QStringLiteral("RecentAlbumsScreen"), QSize(900, 600), QStringLiteral("kind: \"played\""));
    ASSERT_TRUE(runUntil([&] { return !shown(*played, QStringLiteral("recentEmpty")).isEmpty(); }));
    EXPECT_FALSE(played->property(QStringLiteral("actionPlay"), "actionable").toBool());
    played->waitForFrame();
    settleAndSave(*played, QStringLiteral("recent_played_empty_900x600"));
}

} // namespace
