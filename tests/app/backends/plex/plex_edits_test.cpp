/*
 * Checks which requests the Plex backend sends for metadata edits, album merges, match fixes and
 * pictures, and in what order. The tests give the fake server the answers that the backend reads
 * first, run one operation, then compare the recorded writes and their queries. Queries are lists
 * of pairs, so the order of keys matters as well as their values. Edits of one id go to the item's
 * own path, while several ids are joined with commas and go to the section's path. The record of
 * requests keeps growing, so a test with several steps clears it between them.
 */
#include "app/backends/plex/plex_backend.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "ks_core/unsupported_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

namespace {

using kstest::runTask;
using kstest::TestHttpServer;
using plextest::FakePlexServer;
using plextest::Json;
using F = ks::MetadataField;
using Sent = QList<std::pair<QString, QString>>;

// oldGenres holds the genres before the edit. The artist edit takes its removals from it; the
// album edits leave it empty because the albums' present tags come from the server.
ks::MetadataEdit editOf(ks::ItemKind kind, QStringList ids, ks::MetadataValues fields, QStringList oldGenres = {}) {
    ks::MetadataEdit edit;
    edit.kind = kind;
    edit.ids = std::move(ids);
    edit.libraryId = QStringLiteral("1");
    edit.fields = std::move(fields);
    edit.oldGenres = std::move(oldGenres);
    return edit;
}

// parentRatingKey ties the track to its album, which is how a track edit finds the albums to
// change. parentTitle is the name quoted when such an edit is refused.
Json trackIn(const std::string& id, const std::string& album, const std::string& albumTitle = "Blue") {
    return Json{{"ratingKey", id}, {"type", "track"}, {"parentRatingKey", album}, {"parentTitle", albumTitle},
                {"librarySectionID", "1"}};
}

// A media server with one music section whose edits are all accepted.
class PlexEditsTest : public ::testing::Test {
protected:
    // Only these paths accept a PUT from the start; a test that writes elsewhere adds its own
    // route.
    void SetUp() override {
        for (const char* path : {"/library/metadata/5", "/library/metadata/a1", "/library/metadata/a2",
                                 "/library/metadata/a3", "/library/sections/1/all", "/library/metadata/a1/merge"})
            server.accept("PUT", QString::fromLatin1(path));
        runTask(backend->load());
        server.http.clearRequests();
    }

    // The query of the only request to the path with this method.
    Sent sentTo(const QByteArray& method, const QString& path) const {
        QList<TestHttpServer::Request> found;
        for (const auto& request : server.http.requestsFor(path))
            if (request.method == method) found.append(request);
        // This expectation does not stop the test, so the next line must cope with an empty list,
        // on which first() would be invalid.
        EXPECT_EQ(found.size(), 1) << method.toStdString() << ' ' << path.toStdString();
        return found.isEmpty() ? Sent() : FakePlexServer::sentQuery(found.first());
    }

    kstest::TempAppSupport support; // refused writes are recorded there
    // The pauses in fixAlbumMatch run on this clock and end only when a test advances it.
    kstest::FakeClock clock;
    FakePlexServer server{{{QStringLiteral("1"), QStringLiteral("Music"), 0}}};
    std::unique_ptr<app::PlexBackend> backend = server.backend(false, {QString(), &clock});
};

TEST_F(PlexEditsTest, FieldsBecomeValueAndLockedKeysOnTheItemOrTheSection) {
    // A field without a value is cleared, which means an empty title.value that is still locked.
    // The two artists become the single text "A; B", and the composer produces no key at all.
    const ks::MetadataValues fields{{F::title, std::nullopt},
                                    {F::artist, ks::MetadataValue(QStringList{QStringLiteral("A"), QStringLiteral("B")})},
                                    {F::trackNumber, ks::MetadataValue(qint64(3))},
                                    {F::composer, ks::MetadataValue(QStringLiteral("ignored"))}};
    runTask(backend->updateMetadata(editOf(ks::ItemKind::track, {QStringLiteral("5")}, fields)));
    EXPECT_EQ(sentTo("PUT", QStringLiteral("/library/metadata/5")),
              (Sent{{"type", "10"}, {"id", "5"}, {"includeExternalMedia", "1"}, {"title.value", ""}, {"title.locked", "1"},
                    {"originalTitle.value", "A; B"}, {"originalTitle.locked", "1"}, {"index.value", "3"}, {"index.locked", "1"}}));

    // Several ids go to the section's bulk edit; artist genres name their positions and the exact removals.
    const ks::MetadataValues genres{
        {F::genres, ks::MetadataValue(QStringList{QStringLiteral("Rock"), QStringLiteral("Jazz")})},
        {F::sortTitle, ks::MetadataValue(QStringLiteral("Band, The"))}};
    // Removals are compared by exact spelling: of the old rock, Pop and Rock, only Rock is in the
    // new list, so "rock,Pop" is removed although rock differs just in case.
    runTask(backend->updateMetadata(editOf(ks::ItemKind::artist, {QStringLiteral("7"), QStringLiteral("8")}, genres,
                                           {QStringLiteral("rock"), QStringLiteral("Pop"), QStringLiteral("Rock")})));
    EXPECT_EQ(sentTo("PUT", QStringLiteral("/library/sections/1/all")),
              (Sent{{"type", "8"}, {"id", "7,8"}, {"includeExternalMedia", "1"}, {"genre[0].tag.tag", "Rock"},
                    {"genre[1].tag.tag", "Jazz"}, {"genre[].tag.tag-", "rock,Pop"}, {"genre.locked", "1"},
                    {"titleSort.value", "Band, The"}, {"titleSort.locked", "1"}}));
    EXPECT_EQ(backend->editableFields(ks::ItemKind::album),
              (ks::MetadataFieldSet{F::title, F::sortTitle, F::year, F::genres, F::summary}));
}

// An album's Genre and Style tags count together as its genres. A wanted name that is already a
// style is left there, and only the remaining names are written as genres, so albums with
// different tags can need different keys for the same edit.
TEST_F(PlexEditsTest, AlbumGenresAreSentPerGroupOfAlbumsThatNeedTheSameKeys) {
    const auto album = [](const char* id, std::vector<const char*> genres, std::vector<const char*> styles) {
        Json item{{"ratingKey", id}, {"type", "album"}, {"Genre", Json::array()}, {"Style", Json::array()}};
        for (const char* genre : genres) item["Genre"].push_back(Json{{"tag", genre}});
        for (const char* style : styles) item["Style"].push_back(Json{{"tag", style}});
        return item;
    };
    // The wanted "ambient" matches the style Ambient despite its case, so only Electronic is added
    // as a genre and Rock is removed.
    server.answerItems(QStringLiteral("/library/metadata/a1"), Json::array({album("a1", {"Rock"}, {"Ambient"})}));
    const ks::MetadataValues wanted{
        {F::genres, ks::MetadataValue(QStringList{QStringLiteral("ambient"), QStringLiteral("Electronic")})}};
    runTask(backend->updateMetadata(editOf(ks::ItemKind::album, {QStringLiteral("a1")}, wanted)));
    // The style stays a style: no style keys, since none is removed.
    EXPECT_EQ(sentTo("PUT", QStringLiteral("/library/metadata/a1")),
              (Sent{{"type", "9"}, {"id", "a1"}, {"includeExternalMedia", "1"}, {"genre[0].tag.tag", "Electronic"},
                    {"genre[].tag.tag-", "Rock"}, {"genre.locked", "1"}}));

    server.http.clearRequests();
    // a2 and a1 hold the same two styles in a different order and still form one group: Ambient
    // stays, Drone goes. a3 has no styles, so there Ambient replaces Pop as a genre.
    server.answerItems(QStringLiteral("/library/metadata/a2,a3,a1"),
                       Json::array({album("a2", {}, {"Drone", "Ambient"}), album("a3", {"Pop"}, {}),
                                    album("a1", {}, {"Ambient", "Drone"})}));
    const ks::MetadataValues ambient{{F::genres, ks::MetadataValue(QStringList{QStringLiteral("Ambient")})}};
    runTask(backend->updateMetadata(
        editOf(ks::ItemKind::album, {QStringLiteral("a2"), QStringLiteral("a3"), QStringLiteral("a1")}, ambient)));
    // Only genres were edited: one request per group and none for all the ids.
    EXPECT_EQ(server.writes(), (QStringList{QStringLiteral("PUT /library/sections/1/all"), QStringLiteral("PUT /library/metadata/a3")}));
    const auto requests = server.http.requestsFor(QStringLiteral("/library/sections/1/all"));
    ASSERT_EQ(requests.size(), 1);
    // Removing a style also names the style that stays, and the genre lock is sent although no
    // genre key is. Unlike the single album's edit above, these group requests carry no
    // includeExternalMedia.
    EXPECT_EQ(FakePlexServer::sentQuery(requests.first()),
              (Sent{{"type", "9"}, {"id", "a2,a1"}, {"genre.locked", "1"}, {"style[0].tag.tag", "Ambient"},
                    {"style[].tag.tag-", "Drone"}, {"style.locked", "1"}}));
    EXPECT_EQ(sentTo("PUT", QStringLiteral("/library/metadata/a3")),
              (Sent{{"type", "9"}, {"id", "a3"}, {"genre[0].tag.tag", "Ambient"}, {"genre[].tag.tag-", "Pop"},
                    {"genre.locked", "1"}}));
}

TEST_F(PlexEditsTest, TrackAlbumEditsGoToTheirAlbumsAndNeverMoveTracksThatWereNotChosen) {
    // The first read tells which album each track is in, and the children of each album tell
    // whether all its tracks were chosen. Here every album holds just its one chosen track, so the
    // move is allowed.
    server.answerItems(QStringLiteral("/library/metadata/t1,t2,t3"),
                       Json::array({trackIn("t1", "a1"), trackIn("t2", "a2"), trackIn("t3", "a3")}));
    server.answerItems(QStringLiteral("/library/metadata/a1/children"), Json::array({trackIn("t1", "a1")}));
    server.answerItems(QStringLiteral("/library/metadata/a2/children"), Json::array({trackIn("t2", "a2")}));
    server.answerItems(QStringLiteral("/library/metadata/a3/children"), Json::array({trackIn("t3", "a3")}));
    const ks::MetadataValues fields{{F::album, ks::MetadataValue(QStringLiteral("Together"))},
                                    {F::year, ks::MetadataValue(qint64(1999))},
                                    {F::title, ks::MetadataValue(QStringLiteral("New"))}};
    runTask(backend->updateMetadata(
        editOf(ks::ItemKind::track, {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}, fields)));
    // The merge comes first and gathers everything in a1, the first track's album. After that the
    // new name and the year need to be written only there, and the title goes to the three tracks
    // in one bulk edit.
    EXPECT_EQ(server.writes(), (QStringList{QStringLiteral("PUT /library/metadata/a1/merge"), QStringLiteral("PUT /library/metadata/a1"),
                                            QStringLiteral("PUT /library/metadata/a1"), QStringLiteral("PUT /library/sections/1/all")}));
    EXPECT_EQ(FakePlexServer::sentQuery(server.http.requestsFor(QStringLiteral("/library/metadata/a1/merge")).first()),
              (Sent{{"ids", "a2,a3"}}));
    // Two requests went to this path, so sentTo, which expects exactly one, cannot be used. The
    // first is the rename and the second carries the year.
    const auto renames = server.http.requestsFor(QStringLiteral("/library/metadata/a1"));
    EXPECT_EQ(FakePlexServer::sentQuery(renames[0]),
              (Sent{{"type", "9"}, {"id", "a1"}, {"title.value", "Together"}, {"title.locked", "1"}}));
    EXPECT_EQ(FakePlexServer::sentQuery(renames[1]),
              (Sent{{"type", "9"}, {"id", "a1"}, {"includeExternalMedia", "1"}, {"year.value", "1999"}, {"year.locked", "1"}}));
    EXPECT_EQ(sentTo("PUT", QStringLiteral("/library/sections/1/all")),
              (Sent{{"type", "10"}, {"id", "t1,t2,t3"}, {"includeExternalMedia", "1"}, {"title.value", "New"}, {"title.locked", "1"}}));

    // Only the year: one edit per album, no merge and no track request.
    server.http.clearRequests();
    server.answerItems(QStringLiteral("/library/metadata/t1,t2"), Json::array({trackIn("t1", "a1"), trackIn("t2", "a2")}));
    const ks::MetadataValues year{{F::year, ks::MetadataValue(qint64(2001))}};
    runTask(backend->updateMetadata(editOf(ks::ItemKind::track, {QStringLiteral("t1"), QStringLiteral("t2")}, year)));
    EXPECT_EQ(server.writes(), (QStringList{QStringLiteral("PUT /library/metadata/a1"), QStringLiteral("PUT /library/metadata/a2")}));

    // An album that holds tracks that were not chosen is left alone, and so is everything else.
    server.http.clearRequests();
    // This replaces the earlier answer for a2, while those for a1 and for the pair t1,t2 still
    // stand. The two extra tracks, t8 and t9, are the "2 other tracks" of the message.
    server.answerItems(QStringLiteral("/library/metadata/a2/children"),
                       Json::array({trackIn("t2", "a2"), trackIn("t8", "a2"), trackIn("t9", "a2")}));
    const ks::MetadataValues moved{{F::album, ks::MetadataValue(QStringLiteral("Together"))},
                                   {F::title, ks::MetadataValue(QStringLiteral("New"))}};
    // Caught by type, because the refusal must be an UnsupportedError and not just some failure
    // with the right text.
    try {
        runTask(backend->updateMetadata(editOf(ks::ItemKind::track, {QStringLiteral("t1"), QStringLiteral("t2")}, moved)));
        ADD_FAILURE() << "the edit was not refused";
    } catch (const ks::UnsupportedError& refusal) {
        EXPECT_EQ(refusal.message(),
                  QStringLiteral("Plex changes the album of tracks only for all the tracks of an album at once, and 2 other "
                                 "tracks of \u201cBlue\u201d are not chosen: choose them too, or rename the album itself."));
    }
    // The check runs before the first write, so even the title, which could have been set without
    // moving a track, is not sent.
    EXPECT_TRUE(server.writes().isEmpty());
}

TEST_F(PlexEditsTest, MergesGiveTracksTheirAlbumArtistAndMatchesAreReadAndApplied) {
    // With nothing to merge, the target's own id comes back and not even a read is made.
    EXPECT_EQ(runTask(backend->mergeAlbums(QStringLiteral("a1"), {})).mergedId, QStringLiteral("a1"));
    EXPECT_TRUE(server.http.requests().isEmpty());

    // t5 has no artist of its own and t7 only a blank one, so both get the album artist Ann; t6
    // keeps Bo. This is written before the merge, while the tracks still belong to the album that
    // names Ann.
    Json children = Json::array({Json{{"ratingKey", "t5"}, {"type", "track"}, {"grandparentTitle", "Ann"}, {"librarySectionID", "1"}},
                                 Json{{"ratingKey", "t6"}, {"type", "track"}, {"grandparentTitle", "Ann"}, {"originalTitle", "Bo"}},
                                 Json{{"ratingKey", "t7"}, {"type", "track"}, {"grandparentTitle", "Ann"}, {"originalTitle", " "}}});
    server.answerItems(QStringLiteral("/library/metadata/a2/children"), children);
    runTask(backend->mergeAlbums(QStringLiteral("a1"), {QStringLiteral("a2")}));
    EXPECT_EQ(server.writes(), (QStringList{QStringLiteral("PUT /library/sections/1/all"), QStringLiteral("PUT /library/metadata/a1/merge")}));
    EXPECT_EQ(sentTo("PUT", QStringLiteral("/library/sections/1/all")),
              (Sent{{"type", "10"}, {"id", "t5,t7"}, {"includeExternalMedia", "1"}, {"originalTitle.value", "Ann"},
                    {"originalTitle.locked", "1"}}));

    // The first result is dropped because its guid is a number, not text. In the second, the empty
    // parentTitle gives way to artistName and the score "95" is read as a number. Of the inner
    // results, the one without an id is skipped and the numeric id 3 becomes the key "3", which
    // leaves two guids.
    server.http.route("GET", QStringLiteral("/library/metadata/a1/matches"), TestHttpServer::Reply::json(R"({"MediaContainer":{"SearchResult":[
        {"guid":7,"name":"No guid"},
        {"guid":"plex://album/1","title":"Blue","parentTitle":"","artistName":"Ann","year":1999,"score":"95",
         "SearchResult":[{"id":"mbid","guid":"mbid://x"},{"guid":"none"},{"id":3,"guid":"y://3"}]}]}})"));
    const QList<ks::AlbumMatch> matches =
        runTask(backend->albumMatches(QStringLiteral("a1"), QStringLiteral("Blue"), QStringLiteral("Ann")));
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].name, QStringLiteral("Blue"));
    EXPECT_EQ(matches[0].artist, QStringLiteral("Ann"));
    EXPECT_EQ(matches[0].year, 1999);
    EXPECT_EQ(matches[0].score, 95);
    EXPECT_EQ(matches[0].guids.size(), 2u);
    EXPECT_EQ(matches[0].guids.at(QStringLiteral("3")), QStringLiteral("y://3"));
    EXPECT_EQ(FakePlexServer::sentQuery(server.http.requestsFor(QStringLiteral("/library/metadata/a1/matches")).first()),
              (Sent{{"manual", "1"}, {"title", "Blue"}, {"parentTitle", "Ann"}}));

    // The new artist shows after two reads; when it never does, the answer is false after 25.
    server.accept("PUT", QStringLiteral("/library/metadata/a1/match"));
    // Both counters are captured by reference, so the loop below can restart the same route for
    // each case. With showsAfter at 3, reads one and two answer Old and the third answers Ann.
    int reads = 0;
    int showsAfter = 3;
    server.http.route("GET", QStringLiteral("/library/metadata/a1"), [&](const TestHttpServer::Request&) {
        const char* artist = ++reads >= showsAfter ? "Ann" : "Old";
        return TestHttpServer::Reply::json(FakePlexServer::container(
            Json::array({Json{{"ratingKey", "a1"}, {"type", "album"}, {"title", "Blue"}, {"parentTitle", artist}}})));
    });
    // 1000 is out of reach, so that case shows where the backend gives up: after 26 reads in all.
    for (const auto& [shows, expected, expectedReads] : {std::tuple{3, true, 3}, std::tuple{1000, false, 26}}) {
        reads = 0;
        showsAfter = shows;
        QCoro::Task<bool> fixing = backend->fixAlbumMatch(QStringLiteral("a1"), matches[0]);
        // The coroutine takes the task and this pointer as parameters, not captures, because the
        // temporary lambda is gone while the coroutine is still suspended. Sharing the result
        // keeps it alive for the coroutine even if the assertion below leaves the test early.
        const auto outcome = std::make_shared<std::optional<bool>>();
        auto waiting = [](QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<void> {
            *into = co_await task;
        }(std::move(fixing), outcome);
        ASSERT_TRUE(kstest::runUntil([&] {
            // Time moves only when a timer is waiting, so it stands still while a request is under
            // way. Plain runTask would not do here, as nothing would advance the clock between the
            // reads.
            if (clock.activeTimerCount() > 0) clock.advance(800);
            return outcome->has_value();
        }));
        EXPECT_EQ(**outcome, expected);
        EXPECT_EQ(reads, expectedReads);
    }
    // Both cases sent the same match request, hence first() and not sentTo. Each outside id
    // becomes a key of its own, such as guid[3].
    EXPECT_EQ(FakePlexServer::sentQuery(server.http.requestsFor(QStringLiteral("/library/metadata/a1/match")).first()),
              (Sent{{"guid", "plex://album/1"}, {"name", "Blue"}, {"year", "1999"}, {"guid[mbid]", "mbid://x"}, {"guid[3]", "y://3"}}));
}

TEST_F(PlexEditsTest, PicturesAreUploadedThenLockedAndCannotBeRemoved) {
    for (const char* path : {"/library/metadata/a1/posters", "/library/metadata/a2/posters", "/library/metadata/a1/arts"})
        server.accept("POST", QString::fromLatin1(path));
    ks::ArtworkEdit edit{ks::ItemKind::album, {QStringLiteral("a1"), QStringLiteral("a2")}, QStringLiteral("1"), QByteArray("PNG")};
    runTask(backend->updateArtwork(edit));
    // Every album gets its own upload, but one bulk edit locks them all, and only after the last
    // upload.
    EXPECT_EQ(server.writes(), (QStringList{QStringLiteral("POST /library/metadata/a1/posters"), QStringLiteral("POST /library/metadata/a2/posters"),
                                            QStringLiteral("PUT /library/sections/1/all")}));
    EXPECT_EQ(server.http.requestsFor(QStringLiteral("/library/metadata/a2/posters")).first().body, QByteArray("PNG"));
    EXPECT_EQ(server.http.requestsFor(QStringLiteral("/library/metadata/a2/posters")).first().header("X-Plex-Token"),
              plextest::testToken.toUtf8());
    EXPECT_EQ(sentTo("PUT", QStringLiteral("/library/sections/1/all")), (Sent{{"type", "9"}, {"id", "a1,a2"}, {"thumb.locked", "1"}}));

    server.http.clearRequests();
    ks::ArtworkEdit background{ks::ItemKind::artist, {QStringLiteral("a1")}, QStringLiteral("1"), QByteArray("JPG")};
    runTask(backend->updateBackground(background));
    // A background locks art, where a poster locks thumb. With a single id the lock goes to the
    // item's path, and type 8 follows the edit's kind.
    EXPECT_EQ(sentTo("PUT", QStringLiteral("/library/metadata/a1")), (Sent{{"type", "8"}, {"id", "a1"}, {"art.locked", "1"}}));

    server.http.clearRequests();
    edit.ids.append(QStringLiteral("a9"));
    server.http.route("POST", QStringLiteral("/library/metadata/a2/posters"), TestHttpServer::Reply::withStatus(413));
    EXPECT_EQ(kstest::failureOf(backend->updateArtwork(edit)), QStringLiteral("Artwork upload failed (413)"));
    // The two writes are the uploads for a1 and a2. The 413 for a2 ends the edit, so a9 gets no
    // upload and nothing is locked.
    EXPECT_EQ(server.writes().size(), 2);
    // An edit without bytes asks for removal. Both kinds are refused before any request, which is
    // why the count at the end is still 2.
    edit.bytes.reset();
    EXPECT_EQ(kstest::failureOf(backend->updateArtwork(edit)), QStringLiteral("Plex cannot remove a poster, only replace it"));
    background.bytes.reset();
    EXPECT_EQ(kstest::failureOf(backend->updateBackground(background)),
              QStringLiteral("Plex cannot remove a background, only replace it"));
    EXPECT_EQ(server.writes().size(), 2);
}

} // namespace
