/*
 * One fake source with four playlists, a preferences file and a hand-driven clock show how
 * PlaylistsStore arranges, hides and deletes playlists. load takes the playlists from the combined
 * backend and puts them in the saved order, and reorder writes that order back to the preferences.
 * deleteLater hides a playlist at once, but the source is asked only when the clock reaches five
 * seconds or something commits the delete earlier. What the store has learned of the contents
 * answers which playlists hold given tracks and which show for a choice of libraries.
 */
#include "app/state/playlists_store.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/preferences.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

using app::CombinedBackend;
using app::PlaylistsStore;
using app::Preferences;
using kstest::runTask;

namespace {

ks::Playlist named(const QString& id, const QString& title) {
    return ks::Playlist{.id = id, .title = title};
}

QStringList titlesOf(const QList<ks::Playlist>& playlists) {
    QStringList titles;
    for (const ks::Playlist& playlist : playlists) titles.append(playlist.title);
    return titles;
}

class PlaylistsFixture : public testing::Test {
protected:
    // The source knows its playlists as a to d; through combined their ids are f~a to f~d.
    PlaylistsFixture() {
        folders->allPlaylists = {named(QStringLiteral("a"), QStringLiteral("a")), named(QStringLiteral("b"), QStringLiteral("b")),
                                 named(QStringLiteral("c"), QStringLiteral("c")), named(QStringLiteral("d"), QStringLiteral("d"))};
        combined.setSources(folders.get(), {});
        // The filter key ends the name of the preference that holds the order, here
        // playlists.order.folders.
        combined.setFilterKey(QStringLiteral("folders"));
    }

    QStringList loadedTitles() { return titlesOf(runTask(store.load(combined, true))); }
    std::optional<QStringList> storedOrder() { return preferences.getStringList(QStringLiteral("playlists.order.folders")); }

    // The order of these members matters: the store uses the preferences and the clock, and the
    // preferences file lies in the support folder, so each is made before its user and destroyed
    // after it.
    kstest::TempAppSupport support;
    Preferences preferences{support.filePath(QStringLiteral("preferences.json"))};
    kstest::FakeClock clock;
    std::unique_ptr<kstest::FakeBackend> folders = kstest::sourceWithLibrary(QStringLiteral("fold"), QStringLiteral("Folders"));
    CombinedBackend combined;
    PlaylistsStore store{&preferences, clock};
};

} // namespace

TEST_F(PlaylistsFixture, theSavedOrderPutsNewPlaylistsFirstAndAToZDropsTheKey) {
    runTask(preferences.setStringList(QStringLiteral("playlists.order.folders"), {"f~c", "f~a", "f~gone"}));
    // b and d are not in the saved order, so they come first, A to Z, followed by c and a. f~gone
    // matches no playlist and is not shown.
    EXPECT_EQ(loadedTitles(), (QStringList{"b", "d", "c", "a"}));

    // Ids of arranged playlists only, each once, take the places of the dragged ones.
    store.reorder({"f~a", "f~nope", "f~b", "f~a"});
    // The unknown id and the repeated a are ignored, which leaves a and b. They stood in places 3
    // and 0 of b, d, c, a; now a takes place 0 and b place 3, while d and c stay put.
    EXPECT_EQ(titlesOf(store.visible()), (QStringList{"a", "d", "c", "b"}));
    // f~gone is still stored, behind the playlists that exist.
    EXPECT_EQ(storedOrder(), (QStringList{"f~a", "f~d", "f~c", "f~b", "f~gone"}));

    int notified = 0;
    QObject::connect(&store, &PlaylistsStore::changed, [&] { ++notified; });
    store.reorder({"f~a", "f~d"}); // the order it has: nothing
    EXPECT_EQ(notified, 0);
    store.reorder({"f~a", "f~b", "f~c", "f~d"});
    EXPECT_EQ(titlesOf(store.visible()), (QStringList{"a", "b", "c", "d"}));
    // The new order is plain A to Z, so the key is removed instead of being stored, and f~gone
    // goes with it.
    EXPECT_FALSE(preferences.contains(QStringLiteral("playlists.order.folders")));
    EXPECT_EQ(store.savedOrder(), std::nullopt);
    EXPECT_EQ(notified, 1);

    // A single id can only take its own place, so this changes nothing. The next call swaps a and
    // d, which gives d, b, c, a and a saved order again.
    store.reorder({"f~d"});
    store.reorder({"f~d", "f~a"});
    EXPECT_TRUE(store.savedOrder());
    store.sortAToZ();
    EXPECT_FALSE(preferences.contains(QStringLiteral("playlists.order.folders")));
    EXPECT_EQ(titlesOf(store.visible()), (QStringList{"a", "b", "c", "d"}));
}

TEST_F(PlaylistsFixture, namesCompareInLowerCaseThenById) {
    folders->allPlaylists = {named(QStringLiteral("2"), QStringLiteral("beta")), named(QStringLiteral("3"), QStringLiteral("Alpha")),
                             named(QStringLiteral("1"), QStringLiteral("alpha"))};
    // Both spellings of alpha are equal in lower case, so id 1 comes before id 3. A comparison by
    // case would put "Alpha" first.
    EXPECT_EQ(loadedTitles(), (QStringList{"alpha", "Alpha", "beta"}));
}

TEST_F(PlaylistsFixture, aDeleteWaitsFiveSecondsCanBeUndoneAndOneWaitsAtATime) {
    EXPECT_EQ(runTask(store.load(combined)).size(), 4);
    ASSERT_EQ(store.visible().size(), 4);
    const ks::Playlist a = store.visible()[0], b = store.visible()[1];
    const auto pending = store.deleteLater(combined, a);
    // Deleting the same playlist again gives back the delete already waiting and starts no second
    // timer.
    EXPECT_EQ(store.deleteLater(combined, a), pending);
    EXPECT_EQ(clock.activeTimerCount(), 1);
    EXPECT_EQ(titlesOf(store.visible()), (QStringList{"b", "c", "d"}));

    clock.advance(4999);
    EXPECT_TRUE(store.undoDelete(a.id));
    // done gives false for a delete that was undone and true for one carried out.
    EXPECT_FALSE(runTask(pending->done()));
    EXPECT_EQ(titlesOf(store.visible()), (QStringList{"a", "b", "c", "d"}));
    EXPECT_TRUE(folders->callsTo(QStringLiteral("deletePlaylist")).isEmpty());

    // At 5 s the timer deletes it; undo is then too late.
    const auto again = store.deleteLater(combined, a);
    clock.advance(5000);
    EXPECT_TRUE(runTask(again->done()));
    EXPECT_FALSE(store.undoDelete(a.id));
    // The source gets its own id, without the f~ prefix.
    EXPECT_EQ(folders->callsTo(QStringLiteral("deletePlaylist")), QStringList{"a"});
    EXPECT_EQ(titlesOf(store.visible()), (QStringList{"b", "c", "d"}));
    EXPECT_EQ(titlesOf(store.all()), (QStringList{"b", "c", "d"}));

    // A second delete commits the first at once; the quit's flush commits the rest.
    const auto first = store.deleteLater(combined, b);
    // With b hidden, visible holds c and d, so index 1 is d.
    const auto second = store.deleteLater(combined, store.visible()[1]);
    EXPECT_TRUE(runTask(first->done()));
    // One result for each delete still waiting; b was committed when d's delete began, so only d
    // is left.
    EXPECT_EQ(runTask(store.flushDeletes()), QList<bool>{true});
    EXPECT_TRUE(runTask(second->done()));
    EXPECT_EQ(titlesOf(store.visible()), QStringList{"c"});
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(PlaylistsFixture, aDeleteTheSourceRefusesBringsThePlaylistBackWithTheError) {
    runTask(preferences.setStringList(QStringLiteral("playlists.order.folders"), {"f~c", "f~b"}));
    runTask(store.load(combined));
    // Saved are c and b, so a and d go in front and index 2 is c.
    EXPECT_EQ(titlesOf(store.visible()), (QStringList{"a", "d", "c", "b"}));
    folders->failOn(QStringLiteral("deletePlaylist"), QStringLiteral("The server refused the change."));
    const auto pending = store.deleteLater(combined, store.visible()[2]);
    EXPECT_EQ(titlesOf(store.visible()), (QStringList{"a", "d", "b"}));
    clock.advance(5000);
    EXPECT_FALSE(runTask(pending->done()));
    EXPECT_EQ(pending->error, QStringLiteral("The server refused the change."));
    // c returns to its old place between d and b, not to the end, and no delete is left waiting
    // for it.
    EXPECT_EQ(titlesOf(store.visible()), (QStringList{"a", "d", "c", "b"}));
    EXPECT_EQ(store.pendingFor(QStringLiteral("f~c")), nullptr);
}

TEST_F(PlaylistsFixture, disposeStopsThePendingDeletesWithoutDeleting) {
    runTask(store.load(combined));
    store.deleteLater(combined, store.visible()[0]);
    store.dispose();
    // Twice the waiting time passes, and still the source is not asked. flushDeletes is the call
    // that carries waiting deletes out; dispose drops them.
    clock.advance(10000);
    EXPECT_TRUE(folders->callsTo(QStringLiteral("deletePlaylist")).isEmpty());
}

TEST_F(PlaylistsFixture, learnedContentsAnswerWhichPlaylistsHoldTracksAndWhichShow) {
    ks::Track t1 = kstest::trackIn(QStringLiteral("t1"), QStringLiteral("One"), folders->libraryList[0], QStringLiteral("al"));
    ks::Track t2 = t1, t3 = t1, t4 = t1;
    t2.id = QStringLiteral("t2");
    t3.id = QStringLiteral("t3");
    t4.id = QStringLiteral("t4");
    // t4 is on another album, so a search for album al can find it only by its own id.
    t4.albumId = QStringLiteral("other");
    folders->allTracks = {t1, t2, t3, t4};
    folders->playlistEntries[QStringLiteral("a")] = {{QStringLiteral("i1"), t1}, {QStringLiteral("i2"), t2},
                                                     {QStringLiteral("i3"), t3}, {QStringLiteral("i4"), t4}};
    folders->playlistEntries[QStringLiteral("b")] = {{QStringLiteral("i5"), t4}};
    runTask(store.load(combined));
    // Counts the playlists whose contents have not been read yet, including the empty c and d.
    EXPECT_EQ(store.unlearned(), 4);
    runTask(store.learnLibraries(combined));
    EXPECT_EQ(store.unlearned(), 0);

    const auto held = store.holding(QStringLiteral("f~al"), {QStringLiteral("f~t4"), QStringLiteral("f~t9")});
    ASSERT_EQ(held.size(), 2);
    EXPECT_EQ(held[0].first.title, QStringLiteral("a"));
    // t1, t2 and t3 match by album and t4 by id, which makes 4. Playlist b holds t4 alone; f~t9 is
    // in no playlist.
    EXPECT_EQ(held[0].second, 4);
    EXPECT_EQ(held[1].second, 1);

    // A playlist with no known library shows whatever is selected.
    EXPECT_EQ(titlesOf(store.visibleFor(QSet<QString>{QStringLiteral("elsewhere")})), (QStringList{"c", "d"}));
    // a and b match by the library of their tracks, while the empty c and d show for any choice.
    EXPECT_EQ(store.visibleFor(QSet<QString>{QStringLiteral("f~fold-lib")}).size(), 4);

    int notified = 0;
    QObject::connect(&store, &PlaylistsStore::changed, [&] { ++notified; });
    const QList<ks::PlaylistItem> same = runTask(combined.playlistItems(QStringLiteral("f~b")));
    store.noteItems(QStringLiteral("f~b"), same);
    // The contents are the ones already learned, so nothing is signalled.
    EXPECT_EQ(notified, 0);
}
