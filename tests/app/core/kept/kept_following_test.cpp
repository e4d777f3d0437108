/*
 * Checks that the lists of kept albums and kept tracks are built with as few source calls as
 * possible, and that kept tags move to a replacement track when the match is certain. A test
 * writes kept values to an in-memory store, asks the list object through the combined backend,
 * then compares the result with the calls a fake source recorded. Values are stored under the
 * source id "srv" with raw ids, while listed items carry the combined key, so raw "t1" comes back
 * as "s~t1". Call records are cleared between asks, so that each expectation counts the reads of
 * one ask.
 */
#include "app/core/kept/kept_following.h"

#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_rewrite.h"
#include "app/core/kept/tag_store.h"
#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using app::CombinedBackend;
using app::KeptAlbum;
using app::KeptFollowing;
using app::KeptTrack;
using app::TagStore;
using ks::ItemKind;
using ks::MetadataField;
using kstest::runTask;
using kstest::trackIn;

namespace {

// Wraps a single field for a store update. The optional is stored as it is, so std::nullopt ends
// up as an entry without a value, which differs from leaving the field out.
ks::MetadataValues one(MetadataField field, std::optional<ks::MetadataValue> value) {
    ks::MetadataValues values;
    values[field] = std::move(value);
    return values;
}

QStringList idsOf(const QList<KeptTrack>& tracks) {
    QStringList ids;
    for (const KeptTrack& each : tracks) ids.append(each.track.id);
    return ids;
}

// Sets the file path on top of trackIn, because the path is what ties a vanished track to its
// replacement in the tests below.
ks::Track fileTrack(const QString& id, const QString& title, const ks::Library& library, const QString& file,
                    const QString& albumId = {}) {
    ks::Track track = trackIn(id, title, library, albumId);
    track.file = file;
    return track;
}

class FollowingKeptTags : public testing::Test {
protected:
    // The store and the rewrite are set before the sources. b1 holds t1 and b2 holds t3, so a
    // change to one album must touch one of the two tracks.
    FollowingKeptTags() {
        const ks::Library library = server->libraryList[0];
        server->allAlbums = {kstest::albumIn(QStringLiteral("b1"), QStringLiteral("One"), library),
                             kstest::albumIn(QStringLiteral("b2"), QStringLiteral("Two"), library)};
        server->allTracks = {fileTrack(QStringLiteral("t1"), QStringLiteral("Song"), library, QStringLiteral("/m/song.flac"),
                                       QStringLiteral("b1")),
                             fileTrack(QStringLiteral("t3"), QStringLiteral("Other"), library, QStringLiteral("/m/other.flac"),
                                       QStringLiteral("b2"))};
        combined.setKeptTags(store.get());
        combined.setItemRewrite(std::make_unique<app::KeptRewrite>(store.get()));
        combined.setSources(nullptr, {{QStringLiteral("s"), server.get()}});
        // Counts every change notice since the connection, including those from a test's own
        // keeping; a test that checks the count resets it first.
        QObject::connect(store.get(), &TagStore::changed, [this] { ++told; });
    }

    // Takes raw ids, without the "s~" part. The identities, a path and a title for each id, are
    // needed when a test wants a lost track to be found again.
    void keep(ItemKind kind, const QStringList& ids, MetadataField field, std::optional<ks::MetadataValue> value,
              const TagStore::Identities& identities = {}) {
        store->update(QStringLiteral("srv"), kind, ids, {}, one(field, std::move(value)), identities);
    }

    // The order of these members matters: the list object is built from the combined backend and
    // the store, so both must stand before it, and it is destroyed ahead of them.
    std::unique_ptr<TagStore> store = TagStore::inMemory();
    std::unique_ptr<kstest::FakeBackend> server = kstest::sourceWithLibrary(QStringLiteral("srv"), QStringLiteral("Home"));
    CombinedBackend combined;
    KeptFollowing following{combined, store.get()};
    int told = 0;
};

} // namespace

// With nothing kept there is nothing to look up, so even the first ask must not reach the source.
TEST_F(FollowingKeptTags, anEmptyStoreAnswersAtOnceWithoutReading) {
    EXPECT_TRUE(runTask(following.keptAlbums()).isEmpty());
    EXPECT_TRUE(runTask(following.keptTracks()).isEmpty());
    EXPECT_TRUE(server->calls().isEmpty());
}

TEST_F(FollowingKeptTags, aRepeatedAskAnswersTheMemoWithoutReading) {
    keep(ItemKind::album, {QStringLiteral("b1")}, MetadataField::genres, QStringList{QStringLiteral("Kept genre")});
    const QList<KeptAlbum> albums = runTask(following.keptAlbums());
    ASSERT_EQ(albums.size(), 1);
    EXPECT_EQ(albums[0].album.id, QStringLiteral("s~b1"));
    EXPECT_EQ(albums[0].album.genres, QStringList{QStringLiteral("Kept genre")});
    EXPECT_EQ(server->callsTo(QStringLiteral("album")), QStringList{QStringLiteral("b1")});

    // From here the record holds calls of the second ask alone, and an empty record shows that the
    // list came from memory.
    server->clearCalls();
    EXPECT_EQ(runTask(following.keptAlbums()).size(), 1);
    EXPECT_TRUE(server->calls().isEmpty());

    // Two callers while a refresh runs share it, and only the newly kept album is read.
    keep(ItemKind::album, {QStringLiteral("b2")}, MetadataField::label, QStringLiteral("Label"));
    // The source withholds its answers so that both asks are under way before either can finish.
    // Without this the first could complete alone and the second would merely find a finished
    // list.
    server->holdAnswers();
    QCoro::Task<QList<KeptAlbum>> first = following.keptAlbums();
    QCoro::Task<QList<KeptAlbum>> second = following.keptAlbums();
    server->releaseAnswers();
    EXPECT_EQ(runTask(std::move(first)).size(), 2);
    EXPECT_EQ(runTask(std::move(second)).size(), 2);
    // One entry proves two things: b1 was taken from the earlier list, and the two callers caused
    // a single read of b2.
    EXPECT_EQ(server->callsTo(QStringLiteral("album")), QStringList{QStringLiteral("b2")});
}

TEST_F(FollowingKeptTags, onlyChangedItemsAndTracksOfChangedAlbumsAreReadAgain) {
    keep(ItemKind::track, {QStringLiteral("t1"), QStringLiteral("t3")}, MetadataField::moods, QStringList{QStringLiteral("Calm")});
    EXPECT_EQ(idsOf(runTask(following.keptTracks())), (QStringList{QStringLiteral("s~t1"), QStringLiteral("s~t3")}));
    // Both ids travel in one call, which the fake source records as the single entry "t1, t3".
    EXPECT_EQ(server->callsTo(QStringLiteral("tracksById")), QStringList{QStringLiteral("t1, t3")});

    server->clearCalls();
    // The value is kept on the album, not on a track. Since t1 belongs to b1 and t3 to b2, t1
    // alone has to be read again, although neither track's own kept values changed.
    keep(ItemKind::album, {QStringLiteral("b1")}, MetadataField::originalYear, ks::MetadataValue(qint64(1960)));
    const QList<KeptTrack> tracks = runTask(following.keptTracks());
    EXPECT_EQ(server->callsTo(QStringLiteral("tracksById")), QStringList{QStringLiteral("t1")});
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0].track.originalYear, 1960);

    // An item edited on its source is read again at the next refresh.
    server->clearCalls();
    // The notice carries the combined key "s" and the raw track id. No kept value changes here, so
    // the reread of t3 comes from the notice and the forgetting, not from the store.
    Q_EMIT combined.itemsMarkedDirty(QStringLiteral("s"), ItemKind::track, {QStringLiteral("t3")});
    combined.forgetKept(false);
    runTask(following.keptTracks());
    EXPECT_EQ(server->callsTo(QStringLiteral("tracksById")), QStringList{QStringLiteral("t3")});
}

TEST_F(FollowingKeptTags, keptValuesFollowATrackItsSourceReplaced) {
    // No track of the source has the id "gone", but t1 has the remembered path /m/song.flac and a
    // title that matches "song" apart from case.
    keep(ItemKind::track, {QStringLiteral("gone")}, MetadataField::title, QStringLiteral("My title"),
         {{QStringLiteral("gone"), {QStringLiteral("/m/song.flac"), QStringLiteral("song")}}});
    // Drops the notices of the setup, so the count below covers the ask alone.
    told = 0;
    // The ask that moves the values does not list the new track yet; t1 appears at the next ask.
    EXPECT_TRUE(runTask(following.keptTracks()).isEmpty());
    EXPECT_EQ(server->callsTo(QStringLiteral("search")), QStringList{QStringLiteral("song, 50, all")});
    EXPECT_FALSE(store->kept(QStringLiteral("srv"), ItemKind::track, QStringLiteral("gone")));
    EXPECT_EQ(store->kept(QStringLiteral("srv"), ItemKind::track, QStringLiteral("t1"))->text(MetadataField::title),
              QStringLiteral("My title"));
    // Taking the values from the old id and giving them to the new one is told as one change, not
    // two.
    EXPECT_EQ(told, 1);

    const QList<KeptTrack> tracks = runTask(following.keptTracks());
    ASSERT_EQ(tracks.size(), 1);
    EXPECT_EQ(tracks[0].track.id, QStringLiteral("s~t1"));
    EXPECT_EQ(tracks[0].track.title, QStringLiteral("My title"));
}

TEST_F(FollowingKeptTags, anUncertainMatchMovesNothing) {
    struct Case {
        const char* name;
        QList<ks::Track> tracks;
    };
    const ks::Library library = server->libraryList[0];
    // Both cases have a fitting title and fail on the path. In the first, n1 and n2 share it, so
    // neither can be chosen; in the second, /m/Song.flac differs from /m/song.flac by one capital,
    // and paths are compared with case.
    const Case cases[] = {
        {"two tracks with the path",
         {fileTrack(QStringLiteral("n1"), QStringLiteral("Song"), library, QStringLiteral("/m/song.flac")),
          fileTrack(QStringLiteral("n2"), QStringLiteral("song"), library, QStringLiteral("/m/song.flac"))}},
        {"the path in other letters",
         {fileTrack(QStringLiteral("n1"), QStringLiteral("Song"), library, QStringLiteral("/m/Song.flac"))}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        server->allTracks = each.tracks;
        store->update(QStringLiteral("srv"), ItemKind::track, {QStringLiteral("gone")}, {},
                      one(MetadataField::title, QStringLiteral("Mine")),
                      {{QStringLiteral("gone"), {QStringLiteral("/m/song.flac"), QStringLiteral("song")}}});
        runTask(following.keptTracks());
        EXPECT_TRUE(store->kept(QStringLiteral("srv"), ItemKind::track, QStringLiteral("gone")));
        // A count of one also rules out a copy: the values are still under "gone" and were not
        // added under n1 or n2.
        EXPECT_EQ(store->keptCount(), 1);
    }
}

TEST_F(FollowingKeptTags, tracksOfTurnedOffLibrariesAreNotListed) {
    keep(ItemKind::track, {QStringLiteral("t1")}, MetadataField::bpm, ks::MetadataValue(qint64(100)));
    combined.setOffLibraries({QStringLiteral("s~srv-lib")});
    EXPECT_TRUE(runTask(following.keptTracks()).isEmpty());
    // The track is hidden by the library setting, not missing, so no tracksGone call may go out
    // for it.
    EXPECT_TRUE(server->callsTo(QStringLiteral("tracksGone")).isEmpty());
}

TEST_F(FollowingKeptTags, aFailingSourceDoesNotHideTheOthersAndIsReadAgain) {
    auto second = kstest::sourceWithLibrary(QStringLiteral("srv2"), QStringLiteral("Away"));
    second->allTracks = {trackIn(QStringLiteral("x1"), QStringLiteral("Far"), second->libraryList[0])};
    combined.setSources(nullptr, {{QStringLiteral("s"), server.get()}, {QStringLiteral("s2"), second.get()}});
    keep(ItemKind::track, {QStringLiteral("t1")}, MetadataField::bpm, ks::MetadataValue(qint64(100)));
    store->update(QStringLiteral("srv2"), ItemKind::track, {QStringLiteral("x1")}, {},
                  one(MetadataField::bpm, ks::MetadataValue(qint64(90))), {});
    // The last argument limits the failure to one call, so the later ask can succeed.
    second->failOn(QStringLiteral("tracksById"), QStringLiteral("Unreachable."), 1);
    kstest::LogCapture log;

    EXPECT_EQ(idsOf(runTask(following.keptTracks())), QStringList{QStringLiteral("s~t1")});
    EXPECT_TRUE(log.contains(QStringLiteral("the tracks kept tags are for could not be read: Unreachable.")));
    // Here the list is dropped by hand before the second ask. The next test covers the reread
    // without this step.
    combined.forgetKept(false);
    EXPECT_EQ(idsOf(runTask(following.keptTracks())), (QStringList{QStringLiteral("s~t1"), QStringLiteral("s2~x1")}));
}

TEST_F(FollowingKeptTags, aListMadeWhileASourceFailedIsNotAnsweredAgain) {
    struct Case {
        const char* name;
        ItemKind kind;
        QStringList rawIds;
        QString failing; // the source call that fails once
    };
    const Case cases[] = {
        {"albums", ItemKind::album, {QStringLiteral("b1"), QStringLiteral("b2")}, QStringLiteral("album")},
        {"tracks", ItemKind::track, {QStringLiteral("t1"), QStringLiteral("t3")}, QStringLiteral("tracksById")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Reduces either kind of list to its ids, so that albums and tracks go through the same
        // checks.
        const auto listed = [&] {
            QStringList ids;
            if (each.kind == ItemKind::album) {
                for (const KeptAlbum& album : runTask(following.keptAlbums())) ids.append(album.album.id);
            } else {
                ids = idsOf(runTask(following.keptTracks()));
            }
            return ids;
        };
        const QStringList both{QStringLiteral("s~") + each.rawIds[0], QStringLiteral("s~") + each.rawIds[1]};
        keep(each.kind, each.rawIds, MetadataField::label, QStringLiteral("Label"));
        server->failOn(each.failing, QStringLiteral("Unreachable."), 1);
        kstest::LogCapture log;

        const QStringList first = listed();
        // The bound is loose because the kinds fail differently: albums are read one per call, so
        // one failure can cost a single album, while one tracksById call carries both tracks and
        // loses both.
        EXPECT_LT(first.size(), 2);
        // Nothing changed in the store, yet the next ask reads again what could not be read.
        server->clearCalls();
        EXPECT_EQ(listed(), both);
        EXPECT_FALSE(server->callsTo(each.failing).isEmpty());
        // A complete list is the memo.
        server->clearCalls();
        EXPECT_EQ(listed(), both);
        EXPECT_TRUE(server->calls().isEmpty());
    }
}
