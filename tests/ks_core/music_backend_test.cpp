// The source contract through the in-memory fake source that the tests of the layers above use.

#include "ks_core/music_backend.h"
#include "ks_core/unsupported_error.h"
#include "tests/support/fake_backend.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using kstest::runTask;

namespace {

// Everything but the id has a usable default. The fixed 60 seconds make playlist totals easy to
// predict, and the media key built from the id reappears in the stream addresses checked below.
ks::Track track(const char* id, const char* album = "b1", ks::Library library = {"l1", "Music"}) {
    return ks::Track{.id = id, .title = QStringLiteral("Title %1").arg(id), .albumId = album,
                     .duration = 60s, .mediaKey = QStringLiteral("/music/%1.flac").arg(id), .library = library};
}

// Gives each test its own small source with two libraries: t1 and t2 on album b1 in Music, t3 on
// album b2 in Books. Tests change the public lists and capabilities directly, which is fine
// because gtest builds a new fixture for every test.
class FakeSource : public ::testing::Test {
protected:
    FakeSource() {
        source.libraryList = {{"l1", "Music"}, {"l2", "Books"}};
        source.allTracks = {track("t1"), track("t2"), track("t3", "b2", {"l2", "Books"})};
        source.allAlbums = {{.id = "b1", .title = "One", .library = {"l1", "Music"}},
                            {.id = "b2", .title = "Two", .library = {"l2", "Books"}}};
        source.allArtists = {{.id = "r1", .name = "Ann", .library = {"l1", "Music"}}};
    }

    kstest::FakeBackend source;
};

QStringList idsOf(const QList<ks::Track>& tracks) {
    QStringList ids;
    for (const ks::Track& t : tracks) ids << t.id;
    return ids;
}

QStringList itemTracks(const QList<ks::PlaylistItem>& items) {
    QStringList ids;
    for (const ks::PlaylistItem& item : items) ids << item.track.id;
    return ids;
}

} // namespace

TEST_F(FakeSource, readsAnswerWhatExistsAndRespectTheLibraryFilter) {
    // An id that isn't found is left out without an error, and the rest keep the order asked for.
    EXPECT_EQ(idsOf(runTask(source.tracksById({"t1", "gone", "t3"}))), (QStringList{"t1", "t3"}));
    EXPECT_TRUE(runTask(source.tracksById({})).isEmpty());
    EXPECT_TRUE(runTask(source.tracksGone({"t1", "t2"})).isEmpty());
    EXPECT_EQ(runTask(source.tracksGone({"t1", "x"})), QSet<QString>{"x"});
    EXPECT_EQ(idsOf(runTask(source.tracks(QSet<QString>{"l2"}))), QStringList{"t3"});
    EXPECT_EQ(runTask(source.trackTotal()), 3);
    // An empty filter is not the same as no filter: it selects no library and counts 0, while the
    // call without an argument counts all 3.
    EXPECT_EQ(runTask(source.trackTotal(QSet<QString>{})), 0);
    EXPECT_EQ(idsOf(runTask(source.tracksForAlbum("b1"))), (QStringList{"t1", "t2"}));
    EXPECT_EQ(runTask(source.album("b2"))->title, "Two");
    EXPECT_EQ(runTask(source.album("nope")), std::nullopt);
    // The name is matched without regard to case or outer spaces, but only inside the given
    // library, so Ann isn't found in Books.
    EXPECT_EQ(runTask(source.artistNamed(" ann ", {"l1", "Music"}))->id, "r1");
    EXPECT_EQ(runTask(source.artistNamed("Ann", {"l2", "Books"})), std::nullopt);
    EXPECT_EQ(source.callsTo("tracks"), QStringList{"l2"});
    // Each call leaves one entry with its arguments joined as text. The call with an empty list is
    // logged too, as an empty text.
    EXPECT_EQ(source.callsTo("tracksById"), (QStringList{"t1, gone, t3", ""}));
}

TEST_F(FakeSource, recentListsStopAtTwentyWithoutALimit) {
    source.allAlbums.clear();
    source.allTracks.clear();
    for (int i = 0; i < 25; ++i) {
        const QString id = QStringLiteral("b%1").arg(i);
        // The two lists run in opposite directions: a higher number was added later, but played
        // earlier. So b24 leads the added list and b0 the played one, and a mix-up of the two
        // times would show.
        source.allAlbums.append({.id = id, .library = {"l1", "Music"}, .added = ks::TimePoint(std::chrono::hours(i))});
        // The texts behind qPrintable live only until the end of this statement, which is enough
        // because track() has built its own strings by then.
        ks::Track played = track(qPrintable(QStringLiteral("t%1").arg(i)), qPrintable(id));
        played.lastPlayed = ks::TimePoint(std::chrono::hours(100 - i));
        source.allTracks.append(played);
    }
    const QList<ks::Album> added = runTask(source.recentlyAdded());
    ASSERT_EQ(added.size(), 20);
    EXPECT_EQ(added.first().id, "b24");
    const QList<ks::Album> played = runTask(source.recentlyPlayed(std::nullopt));
    ASSERT_EQ(played.size(), 20);
    EXPECT_EQ(played.first().id, "b0");
    EXPECT_EQ(runTask(source.recentlyAdded(3)).size(), 3);
}

TEST_F(FakeSource, playlistItemsMoveAfterAnAnchorOrToTheFront) {
    // The unknown id is skipped, which leaves three tracks of 60 seconds and so a total of 180.
    const ks::Playlist created = runTask(source.createPlaylist("Mix", {"t1", "t2", "t3", "unknown"}));
    EXPECT_EQ(created.trackCount, 3);
    EXPECT_EQ(created.duration, 180s);
    QList<ks::PlaylistItem> items = runTask(source.playlistItems(created.id));
    ASSERT_EQ(items.size(), 3);

    // No anchor means the front. The item ids come from the list read before any move and must
    // stay valid through the moves that follow.
    runTask(source.movePlaylistItem(created.id, items[2].itemId, std::nullopt));
    EXPECT_EQ(itemTracks(runTask(source.playlistItems(created.id))), (QStringList{"t3", "t1", "t2"}));
    // The list in items still has its first order, so this moves t3 behind t2 and turns t3, t1, t2
    // back into t1, t2, t3.
    runTask(source.movePlaylistItem(created.id, items[2].itemId, items[2 - 1].itemId));
    EXPECT_EQ(itemTracks(runTask(source.playlistItems(created.id))), (QStringList{"t1", "t2", "t3"}));

    runTask(source.removeFromPlaylist(created.id, items[0].itemId));
    // Added tracks go to the end, so t1 comes back last and not in the place it was removed from.
    runTask(source.addToPlaylist(created.id, {"t1"}));
    EXPECT_EQ(itemTracks(runTask(source.playlistItems(created.id))), (QStringList{"t2", "t3", "t1"}));
    runTask(source.renamePlaylist(created.id, "Renamed"));
    EXPECT_EQ(runTask(source.playlists()).first().title, "Renamed");
    runTask(source.deletePlaylist(created.id));
    EXPECT_TRUE(runTask(source.playlists()).isEmpty());
    EXPECT_THROW(runTask(source.playlistItems(created.id)), ks::Error);
}

TEST_F(FakeSource, aRatingOfZeroRemovesItAndTheKeptValueIsAnswered) {
    EXPECT_EQ(runTask(source.setRating("t1", 7.5)), 7.5);
    EXPECT_EQ(source.allTracks[0].rating, 7.5);
    // Zero is answered as 0 but stored as no rating, so an unrated track and one rated zero can't
    // be told apart afterwards.
    EXPECT_EQ(runTask(source.setRating("t1", 0)), 0);
    EXPECT_EQ(source.allTracks[0].rating, std::nullopt);
    // The id may also be an album's. The value 12 is held to the top of the scale, and the answer
    // is the 10 that was kept, not the number sent.
    EXPECT_EQ(runTask(source.setRating("b1", 12)), 10);
    EXPECT_EQ(source.allAlbums[0].rating, 10);
}

TEST_F(FakeSource, streamsTheOriginalUnlessAQualityIsAsked) {
    const ks::Track t1 = source.allTracks[0];
    EXPECT_EQ(source.streamUri(t1).toString(), "fake:/music/t1.flac?quality=original");
    EXPECT_EQ(source.streamUri(t1, ks::StreamQuality::low, ks::StreamCodec::opus).toString(),
              "fake:/music/t1.flac?quality=low&codec=opus");
    EXPECT_EQ(source.imageUri("cover", 300)->toString(), "fake:/image/cover?size=300");
    EXPECT_EQ(source.imageUri("", 300), std::nullopt);
    source.capabilities.transcodeCodecs = {ks::StreamCodec::mp3};
    // Asking for the original never transcodes, whatever codec is named. For a lower quality, a
    // codec the source can't make gives way to one it can, here mp3 for opus.
    EXPECT_EQ(source.transcodeFor(t1, ks::StreamCodec::opus, ks::StreamQuality::original), std::nullopt);
    EXPECT_EQ(source.transcodeFor(t1, ks::StreamCodec::opus, ks::StreamQuality::medium), ks::StreamCodec::mp3);
}

TEST_F(FakeSource, operationsFailAsToldAndUnsupportedOnesSaySo) {
    // The last argument limits the failure to one call, so the same read succeeds right after it.
    source.failOn("tracks", "Can't reach the fake server.", 1);
    try {
        runTask(source.tracks(std::nullopt));
        FAIL() << "the call should fail";
    } catch (const ks::Error& error) {
        EXPECT_EQ(error.message(), "Can't reach the fake server.");
    }
    EXPECT_EQ(runTask(source.tracks(std::nullopt)).size(), 3);
    // The failed call is logged as well as the good one, which lets a test count attempts.
    EXPECT_EQ(source.callsTo("tracks").size(), 2);

    EXPECT_THROW(runTask(source.mergeAlbums("b1", {"b2"})), ks::UnsupportedError);
    // Support is looked up at each call, so switching it on is enough for the same merge to go
    // through. The tracks of b2 then belong to b1, t3 among them.
    source.capabilities.canMergeAlbums = true;
    const ks::AlbumMerge merge = runTask(source.mergeAlbums("b1", {"b2"}));
    EXPECT_EQ(merge.mergedId, "b1");
    EXPECT_EQ(idsOf(runTask(source.tracksForAlbum("b1"))), (QStringList{"t1", "t2", "t3"}));

    ks::MetadataEdit edit{.kind = ks::ItemKind::track, .ids = {"t1"}, .libraryId = "l1"};
    edit.fields[ks::MetadataField::title] = ks::MetadataValue(QStringLiteral("New"));
    // An entry without a value is still part of the edit, which is not the same as leaving the
    // field out.
    edit.fields[ks::MetadataField::year] = std::nullopt;
    EXPECT_THROW(runTask(source.updateMetadata(edit)), ks::UnsupportedError);
    source.capabilities.editableFields[ks::ItemKind::track] = {ks::MetadataField::title, ks::MetadataField::year};
    runTask(source.updateMetadata(edit));
    // Only the accepted edit is recorded; the one refused above leaves no trace in this list.
    ASSERT_EQ(source.metadataEdits.size(), 1);
    EXPECT_EQ(source.metadataEdits[0], edit);
    EXPECT_EQ(source.metadataEdits[0].fields.begin()->first, ks::MetadataField::title);
}

TEST_F(FakeSource, heldAnswersWaitUntilReleased) {
    source.holdAnswers();
    bool done = false;
    // The coroutine's lambda must outlive its suspension, so it gets a name.
    auto body = [&]() -> QCoro::Task<void> {
        co_await source.tracksForAlbum("b2");
        done = true;
    };
    // The task starts running at once and stops at its first wait, so one answer is already held
    // here. It has to stay in a variable while it is suspended.
    auto waiting = body();
    EXPECT_EQ(source.waitingAnswers(), 1);
    EXPECT_FALSE(done);
    source.releaseAnswers();
    // The test waits for the flag and doesn't count on the coroutine having finished by the time
    // the release returns.
    EXPECT_TRUE(kstest::runUntil([&] { return done; }));
    EXPECT_EQ(source.waitingAnswers(), 0);
}

TEST_F(FakeSource, theContractsDefaultsAnswerNothing) {
    ks::MusicBackend& contract = source;
    // Naming the class in the call switches off virtual dispatch, so the contract's own default
    // runs and not the fake's override.
    EXPECT_TRUE(runTask(contract.MusicBackend::appearsOn("r1")).isEmpty());
    EXPECT_TRUE(runTask(contract.MusicBackend::creditedOn("r1")).empty());
    EXPECT_TRUE(runTask(contract.MusicBackend::composers(std::nullopt)).isEmpty());
    EXPECT_EQ(runTask(contract.MusicBackend::findBackground("r1")), std::nullopt);
    EXPECT_EQ(runTask(contract.MusicBackend::bookPlace({})), std::nullopt);
    EXPECT_EQ(runTask(contract.MusicBackend::changeMark()), std::nullopt);
    runTask(contract.MusicBackend::reportPlayback(source.allTracks[0], ks::PlaybackState::paused, 5s));
    runTask(contract.MusicBackend::keepBookPlace({}, 0, 5s));
    EXPECT_TRUE(contract.MusicBackend::editableFields(ks::ItemKind::album).isEmpty());
    EXPECT_EQ(contract.MusicBackend::transcodeFor(source.allTracks[0], ks::StreamCodec::mp3, ks::StreamQuality::low),
              std::nullopt);
    EXPECT_EQ(contract.MusicBackend::imageUri("cover", 300), std::nullopt);
    EXPECT_EQ(contract.MusicBackend::backgroundUri("wide", 1920), std::nullopt);
    EXPECT_EQ(contract.MusicBackend::changeCheckInterval(), 300s);
    // An empty log confirms that none of the calls above ended up in the fake's own versions.
    EXPECT_TRUE(source.calls().isEmpty());

    // Answering a kept value leaves it kept.
    source.mark = "m1";
    EXPECT_EQ(runTask(source.changeMark()), "m1");
    EXPECT_EQ(runTask(source.changeMark()), "m1");

    int pushed = 0;
    // A connection to a bare lambda without a receiver runs directly during the emit, so the count
    // can be checked right after the push.
    QObject::connect(&contract, &ks::MusicBackend::pushedChanges, [&] { ++pushed; });
    source.pushChange();
    EXPECT_EQ(pushed, 1);
}

TEST_F(FakeSource, creditsAndAppearancesFollowTheTracks) {
    // Guest is a track artist on t1 alone, but has credits on t2 and t3. This keeps the two
    // questions apart: appearing on an album goes by the artists, being credited goes by the
    // contributors.
    source.allTracks[0].artists = {{"Guest", "r9"}};
    source.allTracks[2].contributors = {{ks::CreditRole::conductor, "Guest", "r9", std::nullopt},
                                        {ks::CreditRole::composer, "Guest", "r9", std::nullopt}};
    source.allTracks[1].contributors = {{ks::CreditRole::conductor, "Guest", "r9", std::nullopt}};
    const QList<ks::Album> appears = runTask(source.appearsOn("r9"));
    ASSERT_EQ(appears.size(), 1);
    EXPECT_EQ(appears[0].id, "b1");
    const ks::CreditedAlbums credited = runTask(source.creditedOn("r9"));
    ASSERT_EQ(credited.size(), 2);
    EXPECT_EQ(credited.begin()->first, ks::CreditRole::conductor);
    // The conductor credits lie on t2 and t3, which belong to b1 and b2, hence two albums; the
    // composer credit is on t3 alone and gives just b2.
    EXPECT_EQ(credited.at(ks::CreditRole::conductor).size(), 2);
    EXPECT_EQ(credited.at(ks::CreditRole::composer).first().id, "b2");
}

TEST_F(FakeSource, theDefaultWholeReadHandsOverOneBatchOfTheFilteredTracks) {
    ks::MusicBackend& contract = source;
    QList<QStringList> batches;
    // The read waits for this coroutine with each batch. It notes the ids in a list outside, so
    // both the number of batches and their content can be compared.
    const ks::TrackBatch collect = [&](QList<ks::Track> batch) -> QCoro::Task<void> {
        batches << idsOf(batch);
        co_return;
    };
    runTask(contract.MusicBackend::readTracks(QSet<QString>{"l2"}, collect, 5));
    EXPECT_EQ(batches, (QList<QStringList>{{"t3"}}));

    batches.clear();
    runTask(contract.MusicBackend::readTracks(QSet<QString>{"none"}, collect));
    EXPECT_TRUE(batches.isEmpty()); // nothing to hand over, no empty batch
}
