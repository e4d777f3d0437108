/*
 * Checks how the combined backend sends operations to the source that owns the item, using two
 * recording fakes: a server under the tag "s" and the folders under "f". Callers pass ids of the
 * form tag~raw, the source receives the raw part, and ids that come back carry the tag again. The
 * fakes log their calls as text, so a test can compare both what was sent and that nothing went
 * elsewhere. Pictures and ratings of made-up artists, whose raw id starts with "@split:", go to a
 * photo or tag store attached to the combined backend.
 */
#include "app/core/combined/combined_backend.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>


using app::CombinedBackend;
using kstest::FakeBackend;
using kstest::failureOf;
using kstest::lib;
using kstest::runTask;
using kstest::trackIn;

namespace {

// Both sources hold a raw id t1, so only the tag tells s~t1 from f~t1. A call sent to the wrong
// source could still find a track there, which is why the tests compare the call logs as well as
// the results.
class RoutedOperations : public testing::Test {
protected:
    RoutedOperations() {
        server->allTracks = {trackIn(QStringLiteral("t1"), QStringLiteral("One"), server->libraryList[0])};
        folders->allTracks = {trackIn(QStringLiteral("t1"), QStringLiteral("Local one"), folders->libraryList[0]),
                              trackIn(QStringLiteral("t2"), QStringLiteral("Local two"), folders->libraryList[0])};
        folders->allPlaylists = {ks::Playlist{.id = QStringLiteral("p1"), .title = QStringLiteral("Mix")}};
        folders->playlistEntries[QStringLiteral("p1")] = {ks::PlaylistItem{QStringLiteral("i1"), folders->allTracks[0]}};
        server->allPlaylists = {ks::Playlist{.id = QStringLiteral("p9"), .title = QStringLiteral("Server mix")}};
        // The folders are passed on their own and answer to the tag f; a server is paired with the
        // tag it gets. That tag is not the source's own id, srv, under which kept pictures and
        // ratings are filed.
        combined.setSources(folders.get(), {{QStringLiteral("s"), server.get()}});
    }

    // The sources are declared before the combined backend, which is given plain pointers to them:
    // members are destroyed in reverse order, so it goes while both still exist.
    std::unique_ptr<FakeBackend> server = kstest::sourceWithLibrary(QStringLiteral("srv"), QStringLiteral("Home"));
    std::unique_ptr<FakeBackend> folders = kstest::sourceWithLibrary(QStringLiteral("fold"), QStringLiteral("Folders"));
    CombinedBackend combined;
};

} // namespace

TEST_F(RoutedOperations, playlistOperationsGoToTheOwnerWithRawIds) {
    const QList<ks::PlaylistItem> items = runTask(combined.playlistItems(QStringLiteral("f~p1")));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].itemId, QStringLiteral("f~i1"));
    EXPECT_EQ(items[0].track.id, QStringLiteral("f~t1"));

    runTask(combined.addToPlaylist(QStringLiteral("f~p1"), {QStringLiteral("f~t2"), QStringLiteral("f~t1")}));
    EXPECT_EQ(folders->callsTo(QStringLiteral("addToPlaylist")), QStringList{QStringLiteral("p1, t2, t1")});
    // Only the playlist id is routed; the item ids lose their tag, whatever it is.
    runTask(combined.movePlaylistItem(QStringLiteral("f~p1"), QStringLiteral("f~i2"), QStringLiteral("s~i1")));
    // The log shows a missing third id as a dash. The fixture's playlist has no entry i2, so what
    // counts here is the ids passed on, not a real move.
    runTask(combined.movePlaylistItem(QStringLiteral("f~p1"), QStringLiteral("f~i2"), std::nullopt));
    EXPECT_EQ(folders->callsTo(QStringLiteral("movePlaylistItem")),
              (QStringList{QStringLiteral("p1, i2, i1"), QStringLiteral("p1, i2, -")}));
    runTask(combined.renamePlaylist(QStringLiteral("f~p1"), QStringLiteral("New"), std::nullopt));
    EXPECT_EQ(folders->callsTo(QStringLiteral("renamePlaylist")), QStringList{QStringLiteral("p1, New, -")});
    runTask(combined.removeFromPlaylist(QStringLiteral("f~p1"), QStringLiteral("f~i1")));
    EXPECT_EQ(folders->callsTo(QStringLiteral("removeFromPlaylist")), QStringList{QStringLiteral("p1, i1")});
    runTask(combined.deletePlaylist(QStringLiteral("f~p1")));
    EXPECT_EQ(folders->callsTo(QStringLiteral("deletePlaylist")), QStringList{QStringLiteral("p1")});
    EXPECT_TRUE(server->calls().isEmpty());
}

TEST_F(RoutedOperations, aPlaylistKeepsToOnePlace) {
    // One foreign track refuses the whole request. The folders could take f~t1, yet they must not
    // see a call, or the playlist would be left half extended.
    EXPECT_EQ(failureOf(combined.addToPlaylist(QStringLiteral("f~p1"), {QStringLiteral("f~t1"), QStringLiteral("s~t1")})),
              QStringLiteral("A playlist holds tracks from one place: this one is in your folders, and some of these "
                             "are elsewhere."));
    EXPECT_TRUE(folders->callsTo(QStringLiteral("addToPlaylist")).isEmpty());
    // Filters instead of failing. The two ids tagged s stay in the order given, b before a; the
    // folder track and the untagged id drop out. The server's track list has neither a nor b, so
    // the tag alone decides.
    EXPECT_EQ(combined.addableTo(QStringLiteral("s~p9"), {QStringLiteral("f~t1"), QStringLiteral("s~b"),
                                                          QStringLiteral("plain"), QStringLiteral("s~a")}),
              (QStringList{QStringLiteral("s~b"), QStringLiteral("s~a")}));
    EXPECT_THROW(runTask(combined.addToPlaylist(QStringLiteral("s~p9"), {QStringLiteral("x")})), app::MixedSourcesException);
}

TEST_F(RoutedOperations, albumsMergeOnlyWithinOneSource) {
    // With the capability on, the refusals below come from the mix of sources and not from a
    // server that cannot merge.
    server->capabilities.canMergeAlbums = true;
    struct Case {
        QString kept;
        QStringList others;
        QString failure;
    };
    // The message names each place once. In the second case s~a1 and s~a2 both give Home, and the
    // untagged a3 and the unknown tag s3 leave a single "a server" between them, so five ids end
    // as three places.
    const std::vector<Case> refused{
        {QStringLiteral("s~a1"), {QStringLiteral("f~a2")},
         QStringLiteral("Albums merge in one place: these come from Home and your folders.")},
        {QStringLiteral("s~a1"), {QStringLiteral("s~a2"), QStringLiteral("a3"), QStringLiteral("s3~a4"), QStringLiteral("f~a5")},
         QStringLiteral("Albums merge in one place: these come from Home, a server and your folders.")},
    };
    for (const Case& c : refused) EXPECT_EQ(failureOf(combined.mergeAlbums(c.kept, c.others)), c.failure);
    EXPECT_TRUE(server->callsTo(QStringLiteral("mergeAlbums")).isEmpty());
    const ks::AlbumMerge merge = runTask(combined.mergeAlbums(QStringLiteral("s~a1"), {QStringLiteral("s~a2")}));
    EXPECT_EQ(merge.mergedId, QStringLiteral("s~a1"));
    EXPECT_EQ(server->callsTo(QStringLiteral("mergeAlbums")), QStringList{QStringLiteral("a1, a2")});
}

TEST_F(RoutedOperations, playbackCallsHandTheSourceItsOwnIdsWithTheValuesShown) {
    // The track as a caller sees it, with a tag on its ids. Its title differs from the server's
    // own t1, which is called One, so a track looked up anew instead of passed through would show.
    ks::Track shown = trackIn(QStringLiteral("s~t1"), QStringLiteral("Kept title"), lib(QStringLiteral("s~srv-lib")),
                              QStringLiteral("s~al"));
    shown.artistId = QStringLiteral("s~r1");
    shown.artists = {{QStringLiteral("Ann"), QStringLiteral("s~r1")}};
    shown.index = 7;
    // The tag has to go in each place that holds an id, the credited artists and the library
    // included; one left behind would hand the source an id it does not know. Title and index are
    // values and stay as shown.
    const ks::Track own = combined.untagged(shown);
    EXPECT_EQ(own.id, QStringLiteral("t1"));
    EXPECT_EQ(own.albumId, QStringLiteral("al"));
    EXPECT_EQ(own.artistId, QStringLiteral("r1"));
    EXPECT_EQ(own.artists[0].id, QStringLiteral("r1"));
    EXPECT_EQ(own.library.id, QStringLiteral("srv-lib"));
    EXPECT_EQ(own.title, QStringLiteral("Kept title"));
    EXPECT_EQ(own.index, 7);

    server->capabilities.transcodeCodecs = {ks::StreamCodec::opus};
    EXPECT_EQ(combined.streamUri(shown, ks::StreamQuality::original).toString(),
              QStringLiteral("fake:/music/s~t1?quality=original"));
    EXPECT_EQ(combined.transcodeFor(shown, std::nullopt, ks::StreamQuality::original), std::nullopt);
    runTask(combined.reportPlayback(shown, ks::PlaybackState::playing, std::chrono::seconds(3)));
    EXPECT_EQ(server->callsTo(QStringLiteral("reportPlayback")), QStringList{QStringLiteral("t1, playing, 3000")});
    runTask(combined.lyrics(shown));
    EXPECT_EQ(server->callsTo(QStringLiteral("lyrics")), QStringList{QStringLiteral("t1")});

    // A book's place is routed by its first track; every track goes raw, whatever its tag.
    const ks::Track second = trackIn(QStringLiteral("f~t2"), QStringLiteral("Two"), lib(QStringLiteral("f~x")));
    runTask(combined.keepBookPlace({shown, second}, 1, std::chrono::seconds(2)));
    EXPECT_EQ(server->callsTo(QStringLiteral("keepBookPlace")), QStringList{QStringLiteral("t1, t2, 1, 2000")});
    EXPECT_TRUE(runTask(combined.bookPlace({shown, second})));
    // Cleared so that the last check covers the two calls with an empty list alone. Without a
    // first track there is no source to route by: bookPlace answers with nothing, keepBookPlace
    // does nothing, and neither fails.
    server->clearCalls();
    EXPECT_FALSE(runTask(combined.bookPlace({})));
    runTask(combined.keepBookPlace({}, 0, {}));
    EXPECT_TRUE(server->calls().isEmpty());
}

TEST_F(RoutedOperations, backgroundsAreRoutedAndTaggedAndMadeUpArtistsHaveNone) {
    server->backgroundsByArtistId[QStringLiteral("r1")] = QStringLiteral("bg1");
    EXPECT_EQ(runTask(combined.findBackground(QStringLiteral("s~r1"))), QStringLiteral("s~bg1"));
    // The made-up artist is answered without asking the server: its log holds r1 and no entry for
    // the split id.
    EXPECT_EQ(runTask(combined.findBackground(QStringLiteral("s~@split:l:ann"))), std::nullopt);
    EXPECT_EQ(server->callsTo(QStringLiteral("findBackground")), QStringList{QStringLiteral("r1")});
    EXPECT_EQ(combined.backgroundUri(QStringLiteral("s~bg1"), 1920)->toString(),
              QStringLiteral("fake:/background/bg1?width=1920"));
    EXPECT_EQ(combined.backgroundUri(QStringLiteral("s5~bg1"), 1920), std::nullopt);

    server->capabilities.canSetBackground = true;
    // The edit stays in one piece: the server gets both ids, r2 without its f tag, and the library
    // id raw as well.
    runTask(combined.updateBackground(ks::ArtworkEdit{ks::ItemKind::artist, {QStringLiteral("s~r1"), QStringLiteral("f~r2")},
                                                      QStringLiteral("s~srv-lib"), QByteArray("png")}));
    ASSERT_EQ(server->backgroundEdits.size(), 1);
    EXPECT_EQ(server->backgroundEdits[0].ids, (QStringList{QStringLiteral("r1"), QStringLiteral("r2")}));
    EXPECT_EQ(server->backgroundEdits[0].libraryId, QStringLiteral("srv-lib"));
    EXPECT_EQ(failureOf(combined.updateBackground(ks::ArtworkEdit{ks::ItemKind::artist, {}, {}, std::nullopt})),
              QStringLiteral("A picture change names no item."));
}

TEST_F(RoutedOperations, artworkGoesToTheSourceOrIsKeptHereForEveryIdOfTheEdit) {
    kstest::MemoryPhotos photos;
    combined.setArtistPhotos(&photos);
    // The server could set an artist's picture itself, so the first edit below is kept here
    // because of the made-up artist in it.
    server->capabilities.setsArtwork = {ks::ItemKind::artist};
    QStringList dirty; // "<tag> <kind> <raw ids>"
    QObject::connect(&combined, &CombinedBackend::itemsMarkedDirty,
                     [&](const QString& tag, ks::ItemKind kind, const QStringList& rawIds) {
                         dirty.append(tag + QLatin1Char(' ') + ks::toString(kind) + QLatin1Char(' ') + rawIds.join(QLatin1Char(',')));
                     });

    // A made-up artist with a real one: both pictures are kept here; the server is not asked.
    runTask(combined.updateArtwork(ks::ArtworkEdit{ks::ItemKind::artist,
                                                   {QStringLiteral("s~@split:l:ann"), QStringLiteral("s~r1"), QStringLiteral("s7~r2")},
                                                   {}, QByteArray("jpg")}));
    // Pictures are filed under the source id srv, not the tag s. No source has the tag s7, so r2
    // is passed over without failing the edit.
    EXPECT_EQ(photos.changes, (QStringList{QStringLiteral("set srv @split:l:ann jpg"), QStringLiteral("set srv r1 jpg")}));
    EXPECT_TRUE(server->callsTo(QStringLiteral("updateArtwork")).isEmpty());

    // Two real artists of a server that sets artwork: one edit to the server; its failure still
    // marks the items dirty and reaches the caller.
    server->failOn(QStringLiteral("updateArtwork"), QStringLiteral("The server refused the picture."));
    EXPECT_EQ(failureOf(combined.updateArtwork(ks::ArtworkEdit{ks::ItemKind::artist,
                                                               {QStringLiteral("s~r1"), QStringLiteral("s~r2")},
                                                               QStringLiteral("s~srv-lib"), QByteArray("jpg")})),
              QStringLiteral("The server refused the picture."));
    EXPECT_EQ(server->callsTo(QStringLiteral("updateArtwork")), QStringList{QStringLiteral("artist, r1, r2")});
    // A single entry for both edits: the first one, whose pictures were kept here, marked nothing
    // dirty.
    EXPECT_EQ(dirty, QStringList{QStringLiteral("s artist r1,r2")});
}

TEST_F(RoutedOperations, ratingsOfMadeUpArtistsAreKeptAndAnsweredOnlyOnceWritten) {
    EXPECT_EQ(runTask(combined.setRating(QStringLiteral("f~t1"), 6)), 6);
    EXPECT_EQ(folders->callsTo(QStringLiteral("setRating")), QStringList{QStringLiteral("t1, 6")});

    const QString madeUp = QStringLiteral("s~@split:srv-lib:carol");
    // No tag store is attached yet, so the rating has nowhere to go and the call fails instead of
    // answering 8.
    EXPECT_EQ(failureOf(combined.setRating(madeUp, 8)), QStringLiteral("Nothing can keep a rating for ") + madeUp);
    kstest::MemoryKeptTags kept;
    combined.setKeptTags(&kept);
    // A store alone is not enough: s4 names no source, so there is no source id to file the rating
    // under.
    EXPECT_EQ(failureOf(combined.setRating(QStringLiteral("s4~@split:x:carol"), 8)),
              QStringLiteral("Nothing can keep a rating for s4~@split:x:carol"));

    EXPECT_EQ(runTask(combined.setRating(madeUp, 8)), 8);
    EXPECT_EQ(kept.keptFieldNames(QStringLiteral("srv"), ks::ItemKind::artist, QStringLiteral("@split:srv-lib:carol")),
              QSet<QString>{QStringLiteral("rating")});
    // A rating of 0 removes the kept field instead of storing a zero, which leaves the store
    // empty.
    EXPECT_EQ(runTask(combined.setRating(madeUp, 0)), 0);
    EXPECT_FALSE(kept.holdsAny());
    // Each write lists the fields to drop, then those to keep. The first drops none, hence its two
    // spaces, and the second keeps none, hence the space at its end.
    EXPECT_EQ(kept.writes, (QStringList{QStringLiteral("srv artist @split:srv-lib:carol drop  keep rating"),
                                        QStringLiteral("srv artist @split:srv-lib:carol drop rating keep ")}));

    // A write that fails fails the call instead of answering the rating.
    kept.failWrites = QStringLiteral("The tags kept on this computer could not be written.");
    EXPECT_EQ(failureOf(combined.setRating(madeUp, 4)), *kept.failWrites);
    EXPECT_TRUE(server->callsTo(QStringLiteral("setRating")).isEmpty());
}
