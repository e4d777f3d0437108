// The collapsed player's rules over the real stores: the layout of its pane area, its pane stack
// (root panes, back, the album page that is not stacked twice), its menu and its search scope.
#include "app/start/store_tree.h"
#include "app/ui/collapsed/collapsed_layout.h"
#include "app/ui/collapsed/collapsed_player.h"
#include "app/ui/collapsed/compact_menus.h"
#include "app/ui/collapsed/compact_navigator.h"
#include "app/ui/fx/models/record_maps.h"
#include "tests/app/ui/library/pages_fixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using kstest::runUntil;

namespace {

// `left` is the expected width of the left column, 0 when the layout is narrow.
struct LayoutCase {
    double width;
    bool wide;
    double left;
};

class CollapsedLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CollapsedLayoutTable, wideFrom660WithTheLeftColumnKeptBetween320And440) {
    const LayoutCase c = GetParam();
    const app::CollapsedLayout layout = app::CollapsedLayout::of(c.width);
    EXPECT_EQ(layout.wide, c.wide) << c.width;
    EXPECT_DOUBLE_EQ(layout.leftWidth, c.left) << c.width;
    // A wide layout loses one more pixel between the columns: 800 gives 800 - 360 - 1 = 439. A
    // narrow one gives its whole width to the pane.
    EXPECT_DOUBLE_EQ(layout.paneWidth, c.wide ? c.width - c.left - 1 : c.width) << c.width;
}

// 659 and 660 lie on both sides of the switch. 660 and 700 are held at the lower limit of 320,
// 2000 at the upper limit of 440, and 800 falls between them with 360, which is 45 % of the width.
INSTANTIATE_TEST_SUITE_P(Widths, CollapsedLayoutTable,
                         ::testing::Values(LayoutCase{659, false, 0}, LayoutCase{660, true, 320}, LayoutCase{700, true, 320},
                                           LayoutCase{800, true, 360}, LayoutCase{2000, true, 440},
                                           LayoutCase{360, false, 0}));

// The player over the real stores of a state with one server ("Music", "Audiobooks").
struct Player : kstest::PagesState {
    app::StoreTree tree;
    // Declared after the tree, so it is destroyed first, while the tree and the stores of the base
    // still exist.
    app::CollapsedPlayerModel model;

    // The tree is filled before the model receives it, and start() comes after both, so the model
    // starts with its stores at hand.
    Player() {
        tree.give(QStringLiteral("AppSettings"), &settings);
        tree.give(QStringLiteral("AppState"), state.get());
        tree.give(QStringLiteral("LibraryFilter"), filter.get());
        tree.give(QStringLiteral("PlaylistsStore"), playlists.get());
        tree.give(QStringLiteral("RatingsStore"), &ratings);
        tree.give(QStringLiteral("TurnedOff"), turnedOff.get());
        tree.give(QStringLiteral("SavedRadios"), radios.get());
        model.setStores(&tree);
        model.start(false);
    }
    app::CompactNavigator& pane() { return *model.navigator(); }
    // The menu is asked for anew on each call, so the labels show the state at that moment.
    // Dividers become a dash, which lets tests compare their places too.
    QStringList labels() {
        QStringList shown;
        for (const app::FxMenuEntry& entry : model.menuEntries())
            shown << (entry.divider ? QStringLiteral("—") : entry.label);
        return shown;
    }
    // Returns a copy of the first entry with this label, also taken from a freshly built menu.
    // Without a match it is nullopt, so a caller may use -> directly only where the label is sure
    // to be in the menu.
    std::optional<app::FxMenuEntry> entry(const QString& label) {
        for (const app::FxMenuEntry& each : model.menuEntries())
            if (each.label == label) return each;
        return std::nullopt;
    }
    // The root pane comes first and the page on top last.
    QStringList titles() {
        QStringList names;
        for (const QVariantMap& page : pane().pages()) names << page.value(QStringLiteral("title")).toString();
        return names;
    }
    // 900 and 400 lie on both sides of the 660 px switch. The wait is there because wide() need
    // not have changed when layoutPanes() returns.
    void makeWide(bool wide) {
        model.layoutPanes(wide ? 900 : 400, 640);
        ASSERT_TRUE(runUntil([&] { return model.wide() == wide; }));
    }
};

// Makes a bare record that is not added to the server, so a page opened with it has just this id
// and title to go by.
ks::Album album(const QString& id, const QString& title) {
    ks::Album made;
    made.id = id;
    made.title = title;
    return made;
}

} // namespace

TEST(CollapsedPlayer, startsOnNowPlayingAndBackThereDoesNothing) {
    Player p;
    EXPECT_TRUE(p.model.onNowPlaying());
    EXPECT_EQ(p.titles(), QStringList{QStringLiteral("Now playing")});
    // False says that there was nothing to leave, so a caller can tell that the step back was not
    // used.
    EXPECT_FALSE(p.model.back());
    EXPECT_EQ(p.pane().depth(), 1);
}

TEST(CollapsedPlayer, escapeStepsFromAPageToTheLyricsAndThenToNowPlaying) {
    Player p;
    p.model.toggleLyrics(true);
    // The search palette opened an album above the lyrics pane.
    p.model.openFromSearch({}, app::albumMap(album(QStringLiteral("s~a1"), QStringLiteral("Tidewater"))), {});
    // Lyrics is the root and the album lies above it. The first step back removes the album, the
    // second changes the root to now playing, and the third finds nothing to do.
    EXPECT_EQ(p.titles(), (QStringList{QStringLiteral("Lyrics"), QStringLiteral("Tidewater")}));

    EXPECT_TRUE(p.model.back());
    EXPECT_EQ(p.titles(), QStringList{QStringLiteral("Lyrics")});
    EXPECT_TRUE(p.model.lyricsShown());
    EXPECT_TRUE(p.model.back());
    EXPECT_TRUE(p.model.onNowPlaying());
    EXPECT_FALSE(p.model.back());
}

TEST(CollapsedPlayer, lyricsToggleTwiceReturnsAndOnlyTheKeyAsksForFocus) {
    Player p;
    // The spy is connected before the first toggle, so its count covers the whole test: 0 after
    // the toggles with false, 1 after showPane().
    QSignalSpy focus(&p.model, &app::CollapsedPlayerModel::lyricsFocusRequested);
    p.model.toggleLyrics(false);
    EXPECT_TRUE(p.model.lyricsShown());
    EXPECT_EQ(focus.count(), 0);
    p.model.toggleLyrics(false);
    EXPECT_TRUE(p.model.onNowPlaying());
    p.model.showPane(QStringLiteral("lyrics"));
    EXPECT_TRUE(p.model.lyricsShown());
    EXPECT_EQ(focus.count(), 1);
    // The request for focus travels in two ways, as the signal and as `takeFocus` in the
    // properties of the page on top.
    EXPECT_TRUE(p.pane().top().value(QStringLiteral("properties")).toMap().value(QStringLiteral("takeFocus")).toBool());
}

TEST(CollapsedPlayer, aNewRootThrowsAwayEveryPageOfTheOldStack) {
    Player p;
    p.model.openSection(QStringLiteral("albums"));
    p.pane().openAlbum(album(QStringLiteral("s~a1"), QStringLiteral("Tidewater")));
    // A title made of spaces counts as blank and is replaced by "Unknown album".
    p.pane().openAlbum(album(QStringLiteral("s~a2"), QStringLiteral("   ")));
    EXPECT_EQ(p.titles(), (QStringList{QStringLiteral("Albums"), QStringLiteral("Tidewater"), QStringLiteral("Unknown album")}));
    // Changing the root leaves one page of the three, so no step back can return to the albums.
    p.model.showHistory();
    EXPECT_EQ(p.titles(), QStringList{QStringLiteral("History")});
    EXPECT_EQ(p.model.title(), QStringLiteral("History"));
}

TEST(CollapsedPlayer, goingToTheAlbumOnTopRevealsInsteadOfStackingAgain) {
    Player p;
    QSignalSpy reveals(&p.pane(), &app::CompactNavigator::revealRequested);
    const ks::Album tidewater = album(QStringLiteral("s~a1"), QStringLiteral("Tidewater"));
    // The first call pushes the page, giving depth 2, and sends no reveal. The second finds the
    // same album on top, keeps the depth and sends the new track's id, s~t2, in the signal.
    p.pane().goToAlbum(tidewater, QStringLiteral("s~t1"));
    p.pane().goToAlbum(tidewater, QStringLiteral("s~t2"));
    EXPECT_EQ(p.pane().depth(), 2);
    ASSERT_EQ(reveals.count(), 1);
    EXPECT_EQ(reveals.at(0).at(0).toString(), QStringLiteral("s~t2"));

    // With another page on top, a new album page is pushed.
    p.pane().openArtist(ks::Artist{.id = QStringLiteral("s~r1"), .name = QStringLiteral("Harbour")});
    // The album on top is what counts, not the whole stack: Tidewater is already there below
    // Harbour and is still pushed a second time, which makes four pages.
    p.pane().goToAlbum(tidewater);
    EXPECT_EQ(p.titles(), (QStringList{QStringLiteral("Now playing"), QStringLiteral("Tidewater"), QStringLiteral("Harbour"),
                                       QStringLiteral("Tidewater")}));
}

TEST(CollapsedPlayer, theQueueShowsBesideOrUnderNowPlayingWhenThereIsRoom) {
    Player p;
    // Narrow and too short for the queue under the cover: a pane of its own.
    p.model.layoutPanes(360, 600);
    // The width stays at 360 for this step and the next, so the height alone, 600 against 640,
    // decides whether the queue gets its own pane.
    p.model.showQueue();
    EXPECT_EQ(p.titles(), QStringList{QStringLiteral("Queue")});
    // Tall enough: now playing shows it, and no queue pane is made.
    p.model.layoutPanes(360, 640);
    // The queue pane from the step before is still the root, so this call has to replace it with
    // now playing.
    p.model.showQueue();
    EXPECT_TRUE(p.model.onNowPlaying());
    // Wide: the root page shows the queue beside now playing.
    p.model.layoutPanes(360, 600);
    p.makeWide(true);
    // Moves away from now playing first; otherwise the check after showQueue() would hold even if
    // that call did nothing.
    p.model.showHistory();
    p.model.showQueue();
    EXPECT_TRUE(p.model.onNowPlaying());
}

TEST(CollapsedPlayer, theWideMenuHasNoNowPlayingAndMarksTheQueue) {
    Player p;
    p.makeWide(false);
    EXPECT_EQ(p.labels().mid(0, 5), (QStringList{QStringLiteral("Now playing"), QStringLiteral("Queue"), QStringLiteral("History"),
                                                 QStringLiteral("Lyrics"), QStringLiteral("Shuffle everything")}));
    // In the narrow layout now playing and the queue are separate panes, so the root marks just
    // one of them.
    EXPECT_TRUE(p.entry(QStringLiteral("Now playing"))->checked);
    EXPECT_FALSE(p.entry(QStringLiteral("Queue"))->checked);
    // "Settings…" only while someone opens the settings.
    EXPECT_EQ(p.labels().mid(p.labels().size() - 2), (QStringList{QStringLiteral("—"), QStringLiteral("Full library")}));
    // The property is set by name. With a wrong name QObject would make a dynamic property, the
    // menu would not change and the next check would fail.
    p.model.setProperty("settingsAvailable", true);
    EXPECT_EQ(p.labels().mid(p.labels().size() - 2),
              (QStringList{QStringLiteral("Settings…"), QStringLiteral("Full library")}));

    p.makeWide(true);
    EXPECT_FALSE(p.labels().contains(QStringLiteral("Now playing")));
    // The root is still now playing, but its page shows the queue when wide, so the mark moves to
    // "Queue".
    EXPECT_TRUE(p.entry(QStringLiteral("Queue"))->checked);

    // The mark follows the root pane: a library section takes it from "Queue", although the layout
    // is still wide.
    p.model.openSection(QStringLiteral("artists"));
    EXPECT_TRUE(p.entry(QStringLiteral("Artists"))->checked);
    EXPECT_FALSE(p.entry(QStringLiteral("Queue"))->checked);
    // Tapping an entry goes through its own callback and replaces the root, so "Artists" does not
    // stay underneath.
    p.entry(QStringLiteral("Genres"))->onTap();
    EXPECT_EQ(p.titles(), QStringList{QStringLiteral("Genres")});
}

TEST(CollapsedPlayer, theLibrariesEntryCountsTheSelectedOnes) {
    Player p;
    // Two libraries, all selected: the entry, without a count.
    ASSERT_TRUE(p.entry(QStringLiteral("Libraries")));
    EXPECT_EQ(p.entry(QStringLiteral("Libraries"))->trailingText, QString());

    p.server().libraryList.append(ks::Library{QStringLiteral("3"), QStringLiteral("Live")});
    // This copy keeps all three libraries for use below, even after the server's own list has been
    // cut to one.
    const QList<ks::Library> all = p.state->library()->libraries();
    ASSERT_EQ(all.size(), 3);
    // With everything selected, a toggle takes the library out: 3 - 1 = 2, so the entry reads "2
    // of 3".
    p.filter->toggle(all.at(1), all);
    EXPECT_EQ(p.entry(QStringLiteral("Libraries"))->trailingText, QStringLiteral("2 of 3"));
    EXPECT_TRUE(p.entry(QStringLiteral("Libraries"))->submenu);

    // One library: no entry at all.
    p.server().libraryList = {all.at(0)};
    // Undoes the toggle, so that the missing entry comes from there being a single library and not
    // from a leftover selection.
    p.filter->selectAll();
    EXPECT_FALSE(p.entry(QStringLiteral("Libraries")));
}

TEST(CollapsedPlayer, theLibrariesCountReadsSelectedOfAll) {
    EXPECT_EQ(app::CollapsedPlayerModel::librariesCount(2, 3), QStringLiteral("2 of 3"));
    // A full selection gives an empty text, which is why the entry shows no count at first.
    EXPECT_EQ(app::CollapsedPlayerModel::librariesCount(3, 3), QString());
}

TEST(CollapsedPlayer, theSearchScopeFollowsTheRootOnlyWhenScoped) {
    // `root` brings the player to a root pane and `scoped` is the search scope expected there.
    struct Case {
        std::function<void(app::CollapsedPlayerModel&)> root;
        QString scoped;
    };
    ks::Playlist mix;
    mix.id = QStringLiteral("s~p1");
    mix.title = QStringLiteral("Mix");
    // Now playing, lyrics, history, home, genres and favorites have no scope of their own and
    // search everything. The playlist stays last, because the requests after the loop are made
    // from the root it leaves.
    const QList<Case> cases{
        {[](auto& m) { m.showNowPlaying(); }, QStringLiteral("all")},
        {[](auto& m) { m.toggleLyrics(); }, QStringLiteral("all")},
        {[](auto& m) { m.showHistory(); }, QStringLiteral("all")},
        {[](auto& m) { m.openSection(QStringLiteral("home")); }, QStringLiteral("all")},
        {[](auto& m) { m.openSection(QStringLiteral("genres")); }, QStringLiteral("all")},
        {[](auto& m) { m.openSection(QStringLiteral("favorites")); }, QStringLiteral("all")},
        {[](auto& m) { m.openSection(QStringLiteral("albums")); }, QStringLiteral("albums")},
        {[](auto& m) { m.openSection(QStringLiteral("artists")); }, QStringLiteral("artists")},
        {[](auto& m) { m.openSection(QStringLiteral("composers")); }, QStringLiteral("composers")},
        {[](auto& m) { m.openSection(QStringLiteral("tracks")); }, QStringLiteral("tracks")},
        {[](auto& m) { m.openSection(QStringLiteral("radios")); }, QStringLiteral("radios")},
        {[](auto& m) { m.openSection(QStringLiteral("books")); }, QStringLiteral("books")},
        {[mix](auto& m) { m.openPlaylist(mix); }, QStringLiteral("playlists")},
    };
    Player p;
    // Connected before the loop, so the count of 2 below also shows that asking for searchScope()
    // sends no request.
    QSignalSpy asked(&p.model, &app::CollapsedPlayerModel::searchRequested);
    for (const Case& c : cases) {
        // One player goes through all cases, each root replacing the one before.
        c.root(p.model);
        EXPECT_EQ(p.model.searchScope(true), c.scoped) << p.model.title().toStdString();
        EXPECT_EQ(p.model.searchScope(false), QStringLiteral("all"));
    }
    // The shell's "library.search" asks with the root's scope; the bar's button with everything.
    p.model.showPane(QStringLiteral("search"));
    p.model.openSearch(false);
    ASSERT_EQ(asked.count(), 2);
    // The root is still the playlist from the last case, so the scoped request carries
    // "playlists".
    EXPECT_EQ(asked.at(0).at(0).toString(), QStringLiteral("playlists"));
    EXPECT_EQ(asked.at(1).at(0).toString(), QStringLiteral("all"));
}

namespace {

// Does for any list of entries what Player::labels() does for the player's own menu, with the same
// dash for a divider.
QStringList labelsOf(const QList<app::FxMenuEntry>& entries) {
    QStringList labels;
    for (const app::FxMenuEntry& entry : entries) labels << (entry.divider ? QStringLiteral("—") : entry.label);
    return labels;
}

} // namespace

TEST(CompactMenus, aTrackMenuQueuesAndOpensCompactPagesOnThePanes) {
    Player p;
    ks::Track track;
    track.id = QStringLiteral("s~t1");
    track.title = QStringLiteral("Low Tide");
    track.albumId = QStringLiteral("s~a1");
    track.albumTitle = QStringLiteral("Tidewater");
    track.artistName = QStringLiteral("Harbour");
    const QList<app::FxMenuEntry> menu = app::compactTrackMenu(p.pages->context(), &p.pane(), track);
    const QStringList labels = labelsOf(menu);
    ASSERT_GE(labels.size(), 5);
    EXPECT_EQ(labels.mid(0, 4), (QStringList{QStringLiteral("Play next"), QStringLiteral("Add to queue"), QStringLiteral("—"),
                                             QStringLiteral("Start radio")}));
    EXPECT_FALSE(labels.contains(QStringLiteral("Add to playlist")));
    EXPECT_FALSE(labels.contains(QStringLiteral("Edit metadata…")));
    // Without a tail the menu must not end on a divider.
    EXPECT_NE(labels.last(), QStringLiteral("—"));
    // If the entry were missing, nothing would be tapped and the stack would keep one page, which
    // the next check catches. The expected title is the track's albumTitle.
    for (const app::FxMenuEntry& entry : menu)
        if (entry.label == QLatin1String("Go to album")) entry.onTap();
    EXPECT_EQ(p.titles(), (QStringList{QStringLiteral("Now playing"), QStringLiteral("Tidewater")}));

    // A tail comes last after a divider.
    const QList<app::FxMenuEntry> withTail = app::compactTrackMenu(
        p.pages->context(), &p.pane(), track, {}, {app::FxMenuEntry{.label = QStringLiteral("Remove from queue")}});
    EXPECT_EQ(labelsOf(withTail).mid(labelsOf(withTail).size() - 2),
              (QStringList{QStringLiteral("—"), QStringLiteral("Remove from queue")}));
}

TEST(CompactMenus, aComposerRowHasNeitherRadioNorTurnOffAndAnArtistRowHasBoth) {
    Player p;
    // An empty loader is enough, since the test reads the labels and taps no entry.
    const app::TrackLoader none = []() -> QCoro::Task<QList<ks::Track>> { co_return {}; };
    const QStringList composer = labelsOf(app::compactPlayMenu(p.pages->context(), none, QStringLiteral("Clara")));
    // The whole list is compared, so any further entry in a menu built without options would fail
    // here.
    EXPECT_EQ(composer, (QStringList{QStringLiteral("Play"), QStringLiteral("Shuffle"), QStringLiteral("—"),
                                     QStringLiteral("Play next"), QStringLiteral("Add to queue")}));
    ks::Artist artist{.id = QStringLiteral("s~r1"), .name = QStringLiteral("Harbour")};
    // `item` names what can be turned off and `radio` where a radio starts from. The composer's
    // menu above was given neither.
    const app::CompactPlayMenu options{
        .item = app::OffItem{.kind = ks::ItemKind::artist, .id = artist.id, .name = artist.name},
        .radio = ks::RadioSeed::artist(artist)};
    const QStringList labels = labelsOf(app::compactPlayMenu(p.pages->context(), none, artist.name, options));
    EXPECT_EQ(labels.mid(0, 3), (QStringList{QStringLiteral("Play"), QStringLiteral("Shuffle"), QStringLiteral("Start radio")}));
    EXPECT_EQ(labels.at(labels.size() - 2), QStringLiteral("—"));
    // Just the first word is checked, so the rest of the label may vary.
    EXPECT_TRUE(labels.last().startsWith(QStringLiteral("Turn ")));
}
