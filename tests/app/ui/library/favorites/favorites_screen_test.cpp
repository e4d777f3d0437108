// The starred page as the navigator shows it, in a real window over a real app state, filter,
// settings and turned-off items with a fake source: the loading indicator while it looks for its
// first tab, the tab it opens on, each tab as a list and as a grid, the tab switch, and the
// empty tabs. The names hold a 300-character title, right-to-left text and text that looks like
// markup.
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/library/favorites/favorite_albums_tab.h"
#include "app/ui/library/favorites/favorite_artists_tab.h"
#include "app/ui/library/favorites/favorite_tracks_tab.h"
#include "app/ui/library/favorites/favorites_page.h"

#include "tests/app/ui/library/listings/listing_pages_fixture.h"
#include "tests/support/qml_scene.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QTest>
#include "tests/support/app_qml_plugin.h"

using namespace app;
using kstest::QmlScene;
using kstest::runUntil;

namespace {

// The phrase is 26 characters long, so twelve repeats give 312 and the cut leaves exactly 300,
// ending in the middle of a word.
const QString longTitle = QStringLiteral("A very long starred title ").repeated(12).left(300);
const QString rtlName = QStringLiteral("فرقة الليل");
// Drawn as rich text this would lose its tags and turn the entity into a bare ampersand; drawn as
// plain text it shows every character.
const QString markup = QStringLiteral("<b>not bold</b> &amp; plain");

// Two names here tie the scene to `open()`: it sets `testPages` on the root context and finds the
// screen by the object name "screen". A change to either has to be made in both places.
const QString favoritesScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: Fx.base
    FavoritesScreen { objectName: "screen"; anchors.fill: parent; pages: testPages }
}
)");

class FavoritesScreenTest : public kstest::ListingPagesTest {
protected:
    // Makes six albums, six artists and twelve tracks, two for each album. The artist names are
    // shifted against the titles, by one for albums and by two for tracks, and wrap round: album
    // 5, "Cleo", gets name 0, the 300-character one. So the difficult names turn up both as titles
    // and as artists.
    void SetUp() override {
        const QStringList names{longTitle, rtlName, markup, QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Cleo")};
        for (int i = 0; i < names.size(); ++i) {
            ks::Album made = album(QStringLiteral("al%1").arg(i), names[(i + 1) % names.size()], 1990 + i);
            made.title = names[i];
            made.sortTitle = names[i];
            backend_->allAlbums.append(made);
            backend_->allArtists.append(artist(names[i]));
            for (int j = 0; j < 2; ++j) {
                ks::Track track;
                track.id = QStringLiteral("t%1%2").arg(i).arg(j);
                // The first track of each album carries the difficult name, the second a plain one
                // such as "Song 3".
                track.title = j == 0 ? names[i] : QStringLiteral("Song %1").arg(i);
                track.artistName = names[(i + 2) % names.size()];
                track.albumId = made.id;
                track.albumTitle = made.title;
                // Lengths run from 200 seconds for album 0 to 245 for album 5.
                track.duration = std::chrono::milliseconds(200000 + i * 9000);
                track.library = ks::Library{QStringLiteral("1"), QStringLiteral("Music")};
                backend_->allTracks.append(track);
            }
        }
    }
    // The order matters. The menu host is shared and not part of the scene, so an open menu is
    // closed first; the scene goes next because its screen was given a pointer to `pages()`, and
    // only then does the base class clean up.
    void TearDown() override {
        FxMenuHost::instance().closeCurrent();
        scene_.reset();
        ListingPagesTest::TearDown();
    }

    // The text is compared whole and not as a prefix of the ids: "al", "ar" and "t" star every
    // album, artist or track, and anything else stars nothing. Calls add up, so a test can star
    // two kinds.
    void star(const QString& prefix) {
        for (const ks::Album& each : backend_->allAlbums)
            if (prefix == QStringLiteral("al")) backend_->favoriteIds.insert(each.id);
        for (const ks::Artist& each : backend_->allArtists)
            if (prefix == QStringLiteral("ar")) backend_->favoriteIds.insert(each.id);
        for (const ks::Track& each : backend_->allTracks)
            if (prefix == QStringLiteral("t")) backend_->favoriteIds.insert(each.id);
    }

    // The page belongs to the screen inside `scene_`, so callers only borrow it, and it is gone
    // once `scene_` is reset or replaced. The EXPECT records a null page but still returns it,
    // which is why each test asserts on the result again.
    FavoritesPage* open(QSize size = QSize(1100, 720)) {
        scene_ = std::make_unique<QmlScene>(favoritesScene, size, [this](QQmlEngine& engine) {
            engine.rootContext()->setContextProperty(QStringLiteral("testPages"), &pages());
        });
        auto* page = qobject_cast<FavoritesPage*>(scene_->item(QStringLiteral("screen"))->property("page").value<QObject*>());
        EXPECT_NE(page, nullptr);
        return page;
    }
    // Rows and cards share one object name, so this looks through all of them. `isVisible()` is
    // also false when a parent is hidden, so items of a hidden tab are passed over. Gives null
    // when none shows.
    QQuickItem* visibleItem(const QString& name) {
        for (QQuickItem* each : scene_->items(name))
            if (each->isVisible()) return each;
        return nullptr;
    }
    // Waits until the named item shows and the frame with it is drawn.
    bool shows(const QString& name) {
        const bool shown = runUntil([&] { return visibleItem(name) != nullptr; });
        if (shown) scene_->waitForFrame();
        return shown;
    }
    // Names are joined and not returned at the first hit: two chosen segments would give
    // "tracksalbums". Comparing with a single name therefore also checks that no other segment is
    // chosen, and an empty string means that none is.
    QString chosenSegment() {
        QString chosen;
        for (const QString& name : {QStringLiteral("tracks"), QStringLiteral("albums"), QStringLiteral("artists")}) {
            QQuickItem* segment = scene_->item(QStringLiteral("starredTab_") + name);
            if (segment && segment->property("chosen").toBool()) chosen += name;
        }
        return chosen;
    }
    void tap(const QString& name) {
        QQuickItem* target = visibleItem(name);
        // A failed ASSERT leaves only this helper; the calling test goes on to its next line,
        // usually a `shows()` that then fails too.
        ASSERT_NE(target, nullptr) << name.toStdString();
        const QPoint at = scene_->centreOf(target).toPoint();
        QTest::mouseMove(&scene_->window(), at);
        QTest::mouseClick(&scene_->window(), Qt::LeftButton, Qt::NoModifier, at);
    }

    std::unique_ptr<QmlScene> scene_;
};

TEST_F(FavoritesScreenTest, showsLoadingUntilTheFirstTabIsFoundThenOpensOnArtistsWhenOnlyArtistsAreStarred) {
    star(QStringLiteral("ar"));
    // Answers are held before the page opens, since otherwise the search for the first tab could
    // end before the loading indicator is seen.
    backend_->holdAnswers();
    FavoritesPage* page = open();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(shows(QStringLiteral("starredChoosing")));
    EXPECT_EQ(chosenSegment(), QString());
    EXPECT_NE(visibleItem(QStringLiteral("starredPlayAll")), nullptr);
    EXPECT_NE(visibleItem(QStringLiteral("starredShuffle")), nullptr);
    backend_->releaseAnswers();

    ASSERT_TRUE(shows(QStringLiteral("starredArtistTile")));
    EXPECT_EQ(chosenSegment(), QStringLiteral("artists"));
    EXPECT_EQ(scene_->items(QStringLiteral("starredArtistTile")).size(), 6);
    // Two libraries: the library line shows.
    EXPECT_TRUE(page->showLibrary());
    scene_->save(QStringLiteral("starred_artists_list"));

    tap(QStringLiteral("viewToggleGrid"));
    ASSERT_TRUE(shows(QStringLiteral("starredArtistCard")));
    EXPECT_TRUE(page->grid());
    for (QQuickItem* card : scene_->items(QStringLiteral("starredArtistCard")))
        EXPECT_EQ(card->property("subtitle").toString(), QStringLiteral("Music"));
    scene_->save(QStringLiteral("starred_artists_grid"));

    // A turned-off artist dims on its card without a new read.
    const int before = int(backend_->callsTo(QStringLiteral("favoriteArtists")).size());
    // The id has the "s1~" in front that the app's ids carry, unlike the raw ids `star()` puts
    // into the source.
    turnedOff_->set({OffItem{ks::ItemKind::artist, QStringLiteral("s1~ar-ana"), QStringLiteral("Ana")}}, true);
    // Waits for exactly one dimmed card, so dimming all six would fail as surely as dimming none.
    ASSERT_TRUE(runUntil([&] {
        int off = 0;
        for (QQuickItem* card : scene_->items(QStringLiteral("starredArtistCard"))) off += card->property("off").toBool() ? 1 : 0;
        return off == 1;
    }));
    EXPECT_EQ(backend_->callsTo(QStringLiteral("favoriteArtists")).size(), before);

    // The albums tab has none.
    tap(QStringLiteral("starredTab_albums"));
    ASSERT_TRUE(shows(QStringLiteral("starredAlbumsEmpty")));
    EXPECT_EQ(chosenSegment(), QStringLiteral("albums"));
    EXPECT_EQ(visibleItem(QStringLiteral("starredAlbumsEmpty"))->property("hint").toString(),
              QStringLiteral("Rate an album on its page and it shows up here."));
}

TEST_F(FavoritesScreenTest, tracksTabAsRowsUnderItsHeadingsThenTheAlbumsAsAListAndAGrid) {
    star(QStringLiteral("t"));
    star(QStringLiteral("al"));
    FavoritesPage* page = open();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(shows(QStringLiteral("trackTile")));
    // The first tile can show before the rest exist, so this waits for all twelve, two for each of
    // six albums. The extra frame after it makes sure that the saved picture has them.
    ASSERT_TRUE(runUntil([&] { return scene_->items(QStringLiteral("trackTile")).size() == 12; }));
    scene_->waitForFrame();
    EXPECT_EQ(chosenSegment(), QStringLiteral("tracks"));
    EXPECT_NE(visibleItem(QStringLiteral("starredTrackHeadings")), nullptr);
    // The headings draw the line under the header.
    EXPECT_FALSE(page->divider());
    scene_->save(QStringLiteral("starred_tracks_list"));

    tap(QStringLiteral("starredTab_albums"));
    ASSERT_TRUE(shows(QStringLiteral("starredAlbumList")));
    EXPECT_EQ(page->albums()->count(), 6);
    scene_->save(QStringLiteral("starred_albums_list"));

    tap(QStringLiteral("viewToggleGrid"));
    ASSERT_TRUE(shows(QStringLiteral("starredAlbumGrid")));
    scene_->save(QStringLiteral("starred_albums_grid"));

    // The grid choice is every tab's.
    tap(QStringLiteral("starredTab_tracks"));
    ASSERT_TRUE(shows(QStringLiteral("trackCard")));
    scene_->save(QStringLiteral("starred_tracks_grid"));
}

TEST_F(FavoritesScreenTest, nothingStarredOpensOnTracksWithItsEmptyState) {
    FavoritesPage* page = open(QSize(900, 600));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(shows(QStringLiteral("starredTracksEmpty")));
    EXPECT_EQ(chosenSegment(), QStringLiteral("tracks"));
    QQuickItem* empty = visibleItem(QStringLiteral("starredTracksEmpty"));
    EXPECT_EQ(empty->property("title").toString(), QStringLiteral("No starred tracks yet"));
    EXPECT_EQ(empty->property("hint").toString(),
              QStringLiteral("Rate a track with the stars, or press L while it plays to give it five."));
    scene_->save(QStringLiteral("starred_empty"));

    tap(QStringLiteral("starredTab_artists"));
    ASSERT_TRUE(shows(QStringLiteral("starredArtistsEmpty")));
    EXPECT_EQ(visibleItem(QStringLiteral("starredArtistsEmpty"))->property("title").toString(),
              QStringLiteral("No starred artists yet"));
}

TEST_F(FavoritesScreenTest, aFailingTabShowsItsErrorAndTheSwitchStaysUsable) {
    // Albums are starred, yet the page has to open on tracks: a failed read does not count as an
    // empty tab, so the search stops there and the error is shown instead of being skipped.
    star(QStringLiteral("al"));
    backend_->failOn(QStringLiteral("favoriteTracks"), QStringLiteral("The server did not answer."));
    // A narrow window: the header's actions go under the title.
    FavoritesPage* page = open(QSize(560, 560));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(shows(QStringLiteral("filteredError")));
    EXPECT_EQ(chosenSegment(), QStringLiteral("tracks"));
    scene_->save(QStringLiteral("starred_tracks_failed"));
    // Only the tracks read was told to fail, so the albums tab can still load its own list.
    tap(QStringLiteral("starredTab_albums"));
    ASSERT_TRUE(shows(QStringLiteral("starredAlbumList")));
}

} // namespace
