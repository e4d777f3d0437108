/*
 * Checks what the backend tells a Jellyfin or Emby server while a track plays, and what it reads
 * back. Reports go through reportPlayback, which opens a session, keeps it up to date and closes
 * it; tracks of a book set by keepBookPlace also have their position written to the server.
 * bookPlace reads such positions and picks the latest. The remaining tests cover lyrics, both the
 * conversion of pieces to lines and the way each server flavour delivers them. The tests with a
 * server share one fixture, with a fake server and a fixed clock, and mostly judge the backend by
 * the requests it sent.
 */
#include "app/backends/jellyfin/jellyfin_backend.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using jellyfintest::FakeJellyfinServer;
using jellyfintest::Json;
using kstest::runTask;
using kstest::TestHttpServer;
using Request = TestHttpServer::Request;
using namespace std::chrono_literals;

// Full decoding turns percent-encoded characters such as %2C back into plain ones, so that lists
// of ids can be split at their commas.
QString playbackParam(const Request& request, const char* key) { return request.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded); }

// A body that is empty or no JSON makes parse throw, which fails the test that reads it.
Json bodyOf(const Request& request) { return Json::parse(request.body.toStdString()); }

// Builds a track with nothing but the fields these tests need. The duration matters for book
// places, where a position at the very end is treated differently.
ks::Track playbackTrackOf(const char* id, ks::Duration duration = 60min) {
    ks::Track track;
    track.id = QString::fromLatin1(id);
    track.mediaKey = track.id;
    track.duration = duration;
    return track;
}

// The server's sessions and lyrics as recorded; the backend's clock stands still at the start of 2026.
struct PlaybackServer {
    // The recordings are added before the backend exists, so the answers are in place for its
    // first request. The language is passed on at construction, so a test that wants another one
    // builds another fixture.
    explicit PlaybackServer(bool emby = false, std::optional<QString> language = std::nullopt)
        : server({{QStringLiteral("m1"), QStringLiteral("Music"), 0}}, emby) {
        server.http.addRecording(QStringLiteral("app/backends/jellyfin/sessions.json"));
        server.http.addRecording(QStringLiteral("app/backends/jellyfin/lyrics.json"));
        backend = server.backend(&clock, std::move(language));
        runTask(backend->load());
        // What load() asked is forgotten, so the tests count only requests they caused.
        server.http.clearRequests();
    }

    QList<Request> sessionRequests() const { return server.requestsUnder("POST", QStringLiteral("/Sessions/")); }
    QList<Request> placeWrites() const { return server.requestsUnder("POST", QStringLiteral("/UserItems/")); }

    // The backend holds a pointer to this clock and talks to the server. Members are destroyed in
    // reverse order, so declaring it last lets it go before both.
    kstest::FakeClock clock;
    FakeJellyfinServer server;
    std::unique_ptr<app::JellyfinBackend> backend;
};

// A session belongs to one track and lasts from its first report to its stop. Six reports are made
// and five requests expected.
TEST(JellyfinPlayback, SessionsStartProgressAndStopForTheReportedTrackOnly) {
    PlaybackServer f;
    const ks::Track song = playbackTrackOf("x1");
    runTask(f.backend->reportPlayback(song, ks::PlaybackState::paused, 5s));
    runTask(f.backend->reportPlayback(song, ks::PlaybackState::playing, 6s));
    runTask(f.backend->reportPlayback(song, ks::PlaybackState::paused, 7s));
    // The stop of a different track must leave the session of x1 open, or the stop after it would
    // have nothing to close.
    runTask(f.backend->reportPlayback(playbackTrackOf("other"), ks::PlaybackState::stopped, 1s));
    runTask(f.backend->reportPlayback(song, ks::PlaybackState::stopped, 8s));
    runTask(f.backend->reportPlayback(song, ks::PlaybackState::playing, 0s));

    const QList<Request> sent = f.sessionRequests();
    ASSERT_EQ(sent.size(), 5) << "the stop of another track sends nothing";
    const Json start = bodyOf(sent[0]);
    EXPECT_EQ(sent[0].path, QStringLiteral("/Sessions/Playing"));
    EXPECT_EQ(start["ItemId"], "x1");
    // Positions are sent in ticks of 100 ns: 5 seconds are 50,000,000.
    EXPECT_EQ(start["PositionTicks"], 50'000'000);
    EXPECT_EQ(start["IsPaused"], true) << "a paused track without a session starts one, paused";
    EXPECT_EQ(start["CanSeek"], true);
    EXPECT_EQ(start["PlayMethod"], "DirectPlay");
    const QString session = QString::fromStdString(start["PlaySessionId"].get<std::string>());
    // The session id is 16 lower-case hex digits. It is generated, so the test checks its form and
    // later that it is repeated.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(session).hasMatch()) << session.toStdString();

    EXPECT_EQ(sent[1].path, QStringLiteral("/Sessions/Playing/Progress"));
    // The whole body is compared, so an extra or missing field fails too. The session id must be
    // the one from the start, which ties the reports together.
    EXPECT_EQ(bodyOf(sent[1]), (Json{{"ItemId", "x1"}, {"PositionTicks", 60'000'000}, {"PlaySessionId", session.toStdString()},
                                     {"IsPaused", false}, {"EventName", "timeupdate"}}));
    // A pause within a session is named as such, while a playing report goes out as a time update.
    EXPECT_EQ(bodyOf(sent[2])["EventName"], "pause");
    EXPECT_EQ(sent[3].path, QStringLiteral("/Sessions/Playing/Stopped"));
    EXPECT_EQ(bodyOf(sent[3]), (Json{{"ItemId", "x1"}, {"PositionTicks", 80'000'000}, {"PlaySessionId", session.toStdString()}}));
    EXPECT_EQ(sent[4].path, QStringLiteral("/Sessions/Playing")) << "after its stop the track starts a new session";
    // The same track gets a fresh id, since its earlier session has been closed.
    EXPECT_NE(bodyOf(sent[4])["PlaySessionId"], start["PlaySessionId"]);
    EXPECT_TRUE(f.placeWrites().isEmpty()) << "a track outside the book keeps no place";

    // A stop that fails leaves no session behind: the next report starts one.
    f.server.http.failNext(QStringLiteral("/Sessions/Playing/Stopped"), TestHttpServer::Reply::withStatus(500));
    // The server's refusal still reaches the caller as a failure; it is not swallowed.
    EXPECT_FALSE(kstest::failureOf(f.backend->reportPlayback(song, ks::PlaybackState::stopped, 1s)).isEmpty());
    runTask(f.backend->reportPlayback(song, ks::PlaybackState::playing, 2s));
    EXPECT_EQ(f.sessionRequests().last().path, QStringLiteral("/Sessions/Playing"));
}

TEST(JellyfinPlayback, BookTracksKeepTheirPlaceOnJellyfin) {
    PlaybackServer f;
    const ks::Track first = playbackTrackOf("b1");
    const ks::Track second = playbackTrackOf("b2");
    // Writes the place to the track at the given index, here 1 for b2. The call also makes b1 and
    // b2 the current book, which is why reports on them below write places.
    runTask(f.backend->keepBookPlace({first, second}, 1, 10min));
    ASSERT_EQ(f.placeWrites().size(), 1);
    const Request kept = f.placeWrites().first();
    EXPECT_EQ(kept.path, QStringLiteral("/UserItems/b2/UserData"));
    EXPECT_EQ(playbackParam(kept, "UserId"), QStringLiteral("u1"));
    // 10 minutes are 6,000,000,000 ticks, and the date is that of the standing clock.
    EXPECT_EQ(bodyOf(kept), (Json{{"PlaybackPositionTicks", 6'000'000'000}, {"LastPlayedDate", "2026-01-01T00:00:00.000Z"}}));
    // Two tracks have the indexes 0 and 1, so 2 is the first one out of range.
    runTask(f.backend->keepBookPlace({first, second}, 2, 10min));
    EXPECT_EQ(f.placeWrites().size(), 1) << "an index outside the book writes nothing";

    // A pause that starts a session holds nothing; pauses of a started book track hold its
    // place, when there is one to hold.
    runTask(f.backend->reportPlayback(second, ks::PlaybackState::paused, 10min));
    EXPECT_EQ(f.placeWrites().size(), 1);
    // Starting b1 here makes the pauses in the loop reports on a running session; a pause that had
    // to open one would write nothing.
    runTask(f.backend->reportPlayback(first, ks::PlaybackState::playing, 0s));
    // At 0 there is no place worth keeping, and at 60 of 60 minutes the track is finished, so
    // neither is written. A duration of 0 means the length is unknown: the end cannot be
    // recognised, and 90 minutes are kept as 54,000,000,000 ticks.
    const struct {
        ks::Duration duration;
        ks::Duration position;
        std::optional<qint64> ticks;
    } pauses[] = {
        {60min, 0s, std::nullopt},
        {60min, 10min, 6'000'000'000},
        {60min, 60min, std::nullopt},
        {0s, 90min, 54'000'000'000},
    };
    for (const auto& pause : pauses) {
        // Cleared on each turn, so the count covers one pause.
        f.server.http.clearRequests();
        runTask(f.backend->reportPlayback(playbackTrackOf("b1", pause.duration), ks::PlaybackState::paused, pause.position));
        const QList<Request> writes = f.placeWrites();
        ASSERT_EQ(writes.size(), pause.ticks ? 1 : 0) << pause.position.count();
        if (pause.ticks) {
            EXPECT_EQ(bodyOf(writes[0])["PlaybackPositionTicks"], *pause.ticks);
        }
    }
    f.server.http.clearRequests();
    runTask(f.backend->reportPlayback(first, ks::PlaybackState::stopped, 20min));
    ASSERT_EQ(f.placeWrites().size(), 1) << "a stop holds the place too";
    EXPECT_EQ(bodyOf(f.placeWrites()[0])["PlaybackPositionTicks"], 12'000'000'000);
}

TEST(JellyfinPlayback, EmbyKeepsNoPlacesButReadsThem) {
    PlaybackServer f(true);
    const ks::Track first = playbackTrackOf("b1");
    runTask(f.backend->keepBookPlace({first}, 0, 10min));
    runTask(f.backend->reportPlayback(first, ks::PlaybackState::playing, 1min));
    runTask(f.backend->reportPlayback(first, ks::PlaybackState::paused, 10min));
    // Neither the explicit call nor the pause of a started track writes a place in the Emby
    // flavour, though both would for Jellyfin.
    EXPECT_TRUE(f.placeWrites().isEmpty());
    f.server.otherItems = [](const Request&) -> std::optional<Json> {
        return Json{{"Items", Json::array({Json{{"Id", "b1"}, {"UserData", {{"LastPlayedDate", "2025-03-01T10:00:00Z"}, {"PlaybackPositionTicks", 100}}}}})}};
    };
    const std::optional<ks::RemotePlace> place = runTask(f.backend->bookPlace({first}));
    ASSERT_TRUE(place);
    // Reading works the same for both flavours: 100 ticks are 10 µs.
    EXPECT_EQ(place->position, 10us);
}

TEST(JellyfinPlayback, TheBookPlaceIsTheLatestOfItsTracks) {
    PlaybackServer f;
    QList<ks::Track> book;
    // 150 tracks exceed one request: b0 to b99 go in the first, b100 to b149 in the second. The
    // character pointer is valid only until the end of the statement, which suffices because the
    // helper copies the text.
    for (int i = 0; i < 150; ++i) book.append(playbackTrackOf(QStringLiteral("b%1").arg(i).toLatin1().constData()));
    // Per case, what the server answers for the tracks b3, b120 and b7; the last batch holds b120.
    const auto played = [](const char* id, Json data) { return Json{{"Id", id}, {"UserData", std::move(data)}}; };
    // The place found is the track's index in the book, a position and a time. In the first case
    // b120 was played five minutes later and wins, its ticks readable even as a string. With equal
    // times b7 wins because it was answered first, not because of its index, and missing ticks
    // count as 0. In the last case entries without usable user data or date, and a track that is
    // not in the book, are passed over.
    const struct {
        const char* name;
        Json firstBatch;
        Json secondBatch;
        std::optional<ks::RemotePlace> expected;
    } cases[] = {
        {"the later of two",
         Json::array({played("b3", {{"LastPlayedDate", "2025-03-01T10:00:00Z"}, {"PlaybackPositionTicks", 10'000'000}})}),
         Json::array({played("b120", {{"LastPlayedDate", "2025-03-01T10:05:00Z"}, {"PlaybackPositionTicks", "20000000"}})}),
         ks::RemotePlace{120, 2s, ks::TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 3 / 1) + 10h + 5min)}},
        {"equal times give the first found",
         Json::array({played("b7", {{"LastPlayedDate", "2025-03-01T10:00:00Z"}}),
                      played("b3", {{"LastPlayedDate", "2025-03-01T10:00:00Z"}, {"PlaybackPositionTicks", 5}})}),
         Json::array(),
         ks::RemotePlace{7, 0s, ks::TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 3 / 1) + 10h)}},
        {"nothing that qualifies",
         Json::array({Json{{"Id", "b3"}, {"UserData", "none"}}, played("b7", {{"LastPlayedDate", "yesterday"}}),
                      played("stranger", {{"LastPlayedDate", "2025-03-01T10:00:00Z"}})}),
         Json::array({Json{{"Id", "b120"}}}),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.server.otherItems = [&c](const Request& request) -> std::optional<Json> {
            // The batches are told apart by their first id, as b0 opens the first one.
            const bool first = playbackParam(request, "Ids").startsWith(u"b0,");
            return Json{{"Items", first ? c.firstBatch : c.secondBatch}};
        };
        f.server.http.clearRequests();
        EXPECT_EQ(runTask(f.backend->bookPlace(book)), c.expected);
        const QList<Request> reads = f.server.http.requestsFor(QStringLiteral("/Items"));
        // Both batches are read even if the first already has a match, since a later date may
        // follow in the second.
        ASSERT_EQ(reads.size(), 2);
        EXPECT_EQ(playbackParam(reads[1], "Ids").split(u',').size(), 50);
        EXPECT_EQ(playbackParam(reads[0], "Fields"), QStringLiteral("UserDataLastPlayedDate"));
    }
}

TEST(JellyfinPlayback, LyricPiecesBecomeLines) {
    using app::jellyfin::LyricRecord;
    using app::jellyfin::lyricsFrom;
    // Builds a line's start from milliseconds, to set against record starts given in ticks.
    const auto at = [](qint64 ms) { return std::optional<ks::Duration>(std::chrono::milliseconds(ms)); };
    const struct {
        const char* name;
        QList<LyricRecord> records;
        // In ticks, and subtracted from each start.
        double offset;
        // std::nullopt means no lyrics at all, as opposed to lyrics without times.
        std::optional<QList<ks::LyricLine>> lines;
        // Lines count as synced only if the starts differ: one start shared by all, or a single
        // timed line, gives plain text, and the times are dropped.
        bool synced;
    } cases[] = {
        {"all blank", {{QStringLiteral("  "), 1.0}, {QString(), 2.0}}, 0, std::nullopt, false},
        {"one start for all", {{QStringLiteral("a"), 5.0}, {QStringLiteral("b"), 5.0}}, 0,
         QList<ks::LyricLine>{{QStringLiteral("a"), std::nullopt}, {QStringLiteral("b"), std::nullopt}}, false},
        {"only one line timed", {{QStringLiteral("a"), 5.0}, {QStringLiteral("b"), std::nullopt}}, 0,
         QList<ks::LyricLine>{{QStringLiteral("a"), std::nullopt}, {QStringLiteral("b"), std::nullopt}}, false},
        {"rounded to the millisecond", {{QStringLiteral("a"), 12'345'678.0}, {QStringLiteral("b"), 0.0}}, 0,
         QList<ks::LyricLine>{{QStringLiteral("b"), at(0)}, {QStringLiteral("a"), at(1235)}}, true},
        {"an offset beyond the start", {{QStringLiteral("a"), 12'345'678.0}, {QStringLiteral("b"), 30'000'000.0}}, 20'000'000,
         QList<ks::LyricLine>{{QStringLiteral("a"), at(0)}, {QStringLiteral("b"), at(1000)}}, true},
        {"two breaks in a timed piece", {{QStringLiteral(" x \r\ny\rz "), 20'000'000.0}, {QStringLiteral("w"), 10'000'000.0}}, 0,
         QList<ks::LyricLine>{{QStringLiteral("w"), at(1000)}, {QStringLiteral("x"), at(2000)}, {QStringLiteral("y"), at(2000)}, {QStringLiteral("z"), at(2000)}},
         true},
        {"plain verses", {{QStringLiteral("\n \nOne\n\nTwo\n"), std::nullopt}, {QStringLiteral(" "), std::nullopt}}, 0,
         QList<ks::LyricLine>{{QStringLiteral("One"), std::nullopt}, {QString(), std::nullopt}, {QStringLiteral("Two"), std::nullopt}}, false},
    };
    // Tracing the timed cases: 12,345,678 ticks are 1234.5678 ms, rounded to 1235, and lines are
    // sorted by start. With an offset of 20,000,000 that start would be negative and becomes 0,
    // while 30,000,000 leaves 1000 ms. A piece with breaks yields several trimmed lines with the
    // same start, "\r\n" counting as one break. In plain text blank lines at the ends go, and one
    // between verses stays as an empty line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ks::Lyrics> lyrics = lyricsFrom(c.records, c.offset);
        ASSERT_EQ(lyrics.has_value(), c.lines.has_value());
        // Both sides are known to be empty here, so there are no lines to compare.
        if (!lyrics) continue;
        EXPECT_EQ(lyrics->lines, *c.lines);
        EXPECT_EQ(lyrics->synced, c.synced);
        EXPECT_EQ(lyrics->source, ks::LyricsSource::server);
    }
}

TEST(JellyfinPlayback, JellyfinLyricsComeFromTheLyricsCall) {
    PlaybackServer f;
    // The track's id selects the recorded answer, so synced, plain, none and broken are four
    // prepared situations.
    const std::optional<ks::Lyrics> synced = runTask(f.backend->lyrics(playbackTrackOf("synced")));
    ASSERT_TRUE(synced);
    EXPECT_TRUE(synced->synced);
    // Times are given after the offset, so the line before it starts at 0 rather than below. Two
    // lines may share a start.
    const QList<ks::LyricLine> expected{{QStringLiteral("Before the offset"), 0ms},
                                        {QStringLiteral("First line"), 1035ms},
                                        {QStringLiteral("still first"), 1035ms},
                                        {QStringLiteral("Second line"), 5035ms}};
    EXPECT_EQ(synced->lines, expected);
    EXPECT_FALSE(synced->language);

    const std::optional<ks::Lyrics> plain = runTask(f.backend->lyrics(playbackTrackOf("plain")));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->synced);
    EXPECT_EQ(plain->lines.size(), 3);

    EXPECT_FALSE(runTask(f.backend->lyrics(playbackTrackOf("none")))) << "404 means no lyrics";
    // Unlike 404, a server error is passed to the caller with its status in the message, so it
    // cannot be mistaken for a song without lyrics.
    EXPECT_TRUE(kstest::failureOf(f.backend->lyrics(playbackTrackOf("broken"))).contains(u"500"));
}

TEST(JellyfinPlayback, EmbyLyricsComeFromTheSubtitleStreamOfTheChosenLanguage) {
    // The wish is a two-letter code and the stream carries a three-letter one, so "de" has to find
    // "ger". For "fr" there is no match, and the English stream is taken instead of giving
    // nothing.
    const struct {
        const char* language;
        const char* firstLine;
        const char* streamLanguage;
    } cases[] = {{"de", "Erste Zeile", "ger"}, {"en", "First line", "eng"}, {"fr", "First line", "eng"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        PlaybackServer f(true, QString::fromLatin1(c.language));
        const std::optional<ks::Lyrics> lyrics = runTask(f.backend->lyrics(playbackTrackOf("e1")));
        ASSERT_TRUE(lyrics);
        EXPECT_TRUE(lyrics->synced);
        EXPECT_EQ(lyrics->lines.first(), (ks::LyricLine{QString::fromLatin1(c.firstLine), 1000ms}));
        // The language reported is that of the stream used, not the one wished for, so a fallback
        // remains visible.
        EXPECT_EQ(lyrics->language, QString::fromLatin1(c.streamLanguage));
    }
    PlaybackServer f(true, QStringLiteral("de"));
    EXPECT_FALSE(runTask(f.backend->lyrics(playbackTrackOf("e2")))) << "no subtitle or lyric stream";
    const std::optional<ks::Lyrics> loose = runTask(f.backend->lyrics(playbackTrackOf("e3")));
    ASSERT_TRUE(loose) << "the item's own streams when its source lists none";
    // Text without times comes back as plain lines, and a stream that names no language leaves it
    // unset.
    EXPECT_EQ(loose->lines, QList<ks::LyricLine>({{QStringLiteral("Only words"), std::nullopt}}));
    EXPECT_FALSE(loose->language);
}

} // namespace
