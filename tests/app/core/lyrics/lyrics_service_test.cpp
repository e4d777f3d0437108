/*
 * Runs the lyrics service on two fake backends, a scripted LRCLIB server, a temporary folder and a
 * fake clock, and checks which source wins, what is remembered and which states are announced.
 * Showing a track starts a lookup whose states the fixture collects from the `changed` signal,
 * while `lyricsOf`, `addLyrics` and `removeAdded` run as tasks. The service reads the library, the
 * online setting and the library mark through callbacks; a test changes the member behind one and
 * calls `backendChanged()` to refresh a track already shown. Counts of backend calls and server
 * requests tell a remembered answer from a new lookup.
 */
#include "app/core/lyrics/lyrics_service.h"

#include "app/core/lyrics/lyrics_parts.h"
#include "app/core/lyrics/tagged_id.h"
#include "ks_core/lyrics/local_lyrics.h"
#include "ks_core/lyrics/lrc.h"
#include "tests/app/core/lyrics/lyrics_test_support.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_app_support.h"
#include "tests/support/test_http_server.h"

#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using app::LyricsState;
using app::OnlineSearch;
using Kind = LyricsState::Kind;

// The parse result is dereferenced unchecked, so `text` must be something that parses as lyrics.
ks::Lyrics plain(const QString& text, ks::LyricsSource source = ks::LyricsSource::server) {
    return *ks::parseLyrics(text, source);
}

// The id joins the source key and the backend's own id: "s1~9" reaches the backend as "9". The
// tags do not depend on `n`, so these tracks share one LRCLIB key unless the artist differs.
ks::Track serverTrack(int n, const QString& artist = QStringLiteral("The Quiet Tides")) {
    return kstest::lyricsTrack(QStringLiteral("s1~%1").arg(n), artist, QStringLiteral("Harbour Lights"), 215'000,
                               QStringLiteral("Low Water"));
}

// Declaration order matters: `parts` takes its folder from `support` and its settings from
// `server`, and `service` is built from `parts`, so each must come after what it uses.
class LyricsServiceTest : public ::testing::Test {
protected:
    LyricsServiceTest() {
        server.addRecording(QStringLiteral("app/lyrics/lrclib_answers.json"));
        library->sources = {{QStringLiteral("s1"), &jellyfin}, {QStringLiteral("f"), &local}};
        QObject::connect(&service, &app::LyricsService::changed, [this] { states.append(service.state()); });
    }
    ~LyricsServiceTest() override {
        // The service stops first, so that answers released next no longer reach a live lookup.
        // Saves still running are awaited while the temporary folder exists.
        service.dispose();
        jellyfin.releaseAnswers();
        kstest::awaitLyricsSaves(parts);
    }

    // Called from the initializer of `parts`, so it may use only members declared before that one,
    // here `server`.
    app::LrclibSettings lrclibSettings() const {
        app::LrclibSettings settings;
        settings.host = server.url(QStringLiteral("/"));
        return settings;
    }

    // `rawId` is the id without the source key, "1" for "s1~1".
    int lyricsCalls(const QString& rawId) const { return int(jellyfin.callsTo(QStringLiteral("lyrics")).count(rawId)); }
    // True at once if the state already has this kind, so it proves a new result only when the
    // kind was different before.
    bool settlesOn(Kind kind) {
        return kstest::runUntil([&] { return service.state()->kind == kind; });
    }
    // Gives work already started 30 ms of real time, for checks that nothing more happens. The
    // fake clock is not advanced, so its timers stay pending.
    void settle() { kstest::runUntil([] { return false; }, std::chrono::milliseconds(30)); }
    QList<Kind> kinds() const {
        QList<Kind> all;
        for (const auto& state : states) all.append(state->kind);
        return all;
    }

    kstest::FakeClock clock;
    kstest::TempAppSupport support;
    kstest::TestHttpServer server;
    app::LyricsParts parts{[this] { return support.supportDir(); }, clock, lrclibSettings()};
    kstest::FakeBackend jellyfin{QStringLiteral("jf:1"), QStringLiteral("Jellyfin")};
    kstest::FakeBackend local{QStringLiteral("local"), QStringLiteral("Local folders")};
    std::shared_ptr<kstest::TestLyricsLibrary> library = std::make_shared<kstest::TestLyricsLibrary>();
    bool connected = true;
    // Off unless a test turns it on, so a track without lyrics ends in `none` with a search
    // offered and no request sent.
    bool online = false;
    std::pair<qint64, qint64> mark{0, 0};
    // A null library stands for no connection at all, which is a different case from a library
    // that lacks the track's source.
    app::LyricsService service{[this] { return connected ? std::shared_ptr<app::LyricsLibrary>(library) : nullptr; },
                               [this] { return online; },
                               [this] { return mark; },
                               {parts.lrclib, parts.cache, parts.srt, parts.user},
                               clock};
    QList<LyricsState::Ptr> states;
};

TEST_F(LyricsServiceTest, remembersTheFiftyAnswersUsedLast) {
    // One more track than the memory holds, so exactly one answer has to be dropped.
    for (int n = 1; n <= 51; ++n) jellyfin.lyricsByTrackId.insert(QString::number(n), plain(QStringLiteral("song %1").arg(n)));
    service.show(serverTrack(1));
    service.show(serverTrack(1)); // the same track again while its lookup runs changes nothing
    ASSERT_TRUE(settlesOn(Kind::found));
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::loading, Kind::found}));
    EXPECT_EQ(lyricsCalls(QStringLiteral("1")), 1);
    EXPECT_EQ(service.state()->lyrics->lines.value(0).text, QStringLiteral("song 1"));

    // Together with track 1 these fill the memory to its limit of 50.
    for (int n = 2; n <= 50; ++n) ASSERT_TRUE(kstest::runTask(service.lyricsOf(serverTrack(n))).has_value());
    // Showing a remembered answer sets it at once and makes it the most recent.
    states.clear();
    service.show(serverTrack(2));
    service.show(serverTrack(1));
    // No event loop ran since the two calls, so both states were set inside `show`.
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::found, Kind::found}));
    EXPECT_EQ(service.state()->lyrics->lines.value(0).text, QStringLiteral("song 1"));

    // The 51st answer drops the one used least recently: track 3 (1 and 2 were just shown).
    ASSERT_TRUE(kstest::runTask(service.lyricsOf(serverTrack(51))).has_value());
    for (int n : {1, 2, 4, 50, 51}) kstest::runTask(service.lyricsOf(serverTrack(n)));
    // Track 3 comes last because looking it up again drops another answer. Asked for before the
    // others, it would push out track 4, by then the one used least recently, and the count for
    // track 4 below would be 2.
    kstest::runTask(service.lyricsOf(serverTrack(3)));
    EXPECT_EQ(lyricsCalls(QStringLiteral("1")), 1);
    EXPECT_EQ(lyricsCalls(QStringLiteral("2")), 1);
    EXPECT_EQ(lyricsCalls(QStringLiteral("4")), 1);
    EXPECT_EQ(lyricsCalls(QStringLiteral("3")), 2);
}

TEST_F(LyricsServiceTest, offersAnOnlineSearchThatAsksLrclibAtOnce) {
    service.show(serverTrack(9));
    ASSERT_TRUE(settlesOn(Kind::none));
    EXPECT_EQ(service.state()->online, OnlineSearch::offered);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(service.onlineFor(serverTrack(9)), std::pair(false, true));

    states.clear();
    // The clock is not advanced in this test, so a timed wait before the request would leave the
    // state loading.
    service.searchOnline();
    ASSERT_TRUE(settlesOn(Kind::found)) << "no 400 ms wait when the user asked";
    EXPECT_EQ(kinds().value(0), Kind::loading);
    EXPECT_EQ(service.state()->lyrics->source, ks::LyricsSource::online);
    EXPECT_TRUE(service.state()->lyrics->synced);
    ASSERT_EQ(server.requests().size(), 1);

    // Synced lyrics from LRCLIB are kept as an SRT file.
    const QString srt = support.filePath(QStringLiteral("lyrics/srt/The Quiet Tides - Low Water - Harbour Lights.srt"));
    // The file may appear after the state is shown, so it is awaited. Its name is made of artist,
    // album and title.
    ASSERT_TRUE(kstest::runUntil([&] { return QFile::exists(srt); }));
    // The first cue starts at 10 s, the [00:10.00] of the recorded answer, and lines end in CR LF.
    EXPECT_TRUE(kstest::fileBytes(srt).startsWith("1\r\n00:00:10,000 --> 00:00:12,000\r\nFirst light on the water"));

    // A track without artist cannot be looked up online at all.
    service.show(serverTrack(10, QStringLiteral(" ")));
    ASSERT_TRUE(settlesOn(Kind::none));
    EXPECT_EQ(service.state()->online, OnlineSearch::unavailable);
    // An explicit search has no effect on a track with a blank artist: the state stays as it was
    // and no request is added.
    service.searchOnline();
    ASSERT_TRUE(settlesOn(Kind::none));
    EXPECT_EQ(service.state()->online, OnlineSearch::unavailable);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(LyricsServiceTest, waitsBeforeAnUnaskedOnlineLookupAndUsesTheCacheAfterwards) {
    online = true;
    // The name TrackNotFound makes this 404 an answer that there are no lyrics, which can be
    // cached; a 404 for another reason counts as a failure.
    server.route("GET", QStringLiteral("/api/get"),
                 kstest::TestHttpServer::Reply::json(R"({"code":404,"name":"TrackNotFound","message":"no"})", 404));
    service.show(serverTrack(9));
    // The library read's 20 s time-out is armed at once; the 400 ms wait only once the local reads
    // have answered, and from then on it is the first thing due.
    ASSERT_TRUE(kstest::runUntil([&] { return clock.nextDueMs() == clock.nowMs() + 400; }));
    EXPECT_EQ(service.state()->kind, Kind::loading);
    EXPECT_TRUE(server.requests().isEmpty());
    clock.advance(400);
    ASSERT_TRUE(settlesOn(Kind::none));
    EXPECT_EQ(service.state()->online, OnlineSearch::asked);
    ASSERT_EQ(server.requests().size(), 1);

    // The answer that there are none is cached: a fresh look asks nobody.
    service.retry();
    ASSERT_TRUE(settlesOn(Kind::none));
    EXPECT_EQ(server.requests().size(), 1);
    // The cache has an entry for the track although it carries no lyrics. That is what tells
    // "known to have none" from "not asked yet".
    EXPECT_TRUE(kstest::runTask(parts.cache.read(app::Lrclib::keyOf(serverTrack(9)))).has_value());
}

TEST_F(LyricsServiceTest, aChangeOfTheLibraryRefreshesQuietlyAndAChangeOfSourcesOrSettingVisibly) {
    jellyfin.lyricsByTrackId.insert(QStringLiteral("1"), plain(QStringLiteral("first words")));
    service.show(serverTrack(1));
    ASSERT_TRUE(settlesOn(Kind::found));

    // Only the library mark moved and the answer is equal: nothing is drawn again.
    states.clear();
    // A moved mark calls for another read, but sources and setting are the same, so the shown
    // lyrics stay up meanwhile.
    mark = {1, 0};
    service.backendChanged();
    // Waiting for the second read gives the empty list below its meaning: the read took place and
    // changed nothing.
    ASSERT_TRUE(kstest::runUntil([&] { return lyricsCalls(QStringLiteral("1")) == 2; }));
    settle();
    EXPECT_TRUE(states.isEmpty());

    // The lyrics changed with the mark: the new ones are shown without the loading state.
    jellyfin.lyricsByTrackId.insert(QStringLiteral("1"), plain(QStringLiteral("new words")));
    mark = {2, 0};
    service.backendChanged();
    ASSERT_TRUE(kstest::runUntil([&] { return !states.isEmpty(); }));
    EXPECT_EQ(kinds(), QList<Kind>{Kind::found});
    EXPECT_EQ(service.state()->lyrics->lines.value(0).text, QStringLiteral("new words"));

    // Switching online lookups on clears the memory and shows the loading state.
    states.clear();
    online = true;
    service.backendChanged();
    // The backend has the lyrics, so the lookup ends without LRCLIB and without its 400 ms wait.
    ASSERT_TRUE(settlesOn(Kind::found));
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::loading, Kind::found}));

    // So does a change of the sources.
    states.clear();
    // The removed source is not the one the shown track comes from; a change anywhere in the list
    // is enough.
    library->sources.removeLast();
    service.backendChanged();
    ASSERT_TRUE(settlesOn(Kind::found));
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::loading, Kind::found}));
}

TEST_F(LyricsServiceTest, aSupersededLookupChangesNothingButIsRemembered) {
    jellyfin.lyricsByTrackId.insert(QStringLiteral("1"), plain(QStringLiteral("one")));
    jellyfin.lyricsByTrackId.insert(QStringLiteral("2"), plain(QStringLiteral("two")));
    // Holding the answers keeps the first lookup running until the second has replaced it.
    jellyfin.holdAnswers();
    service.show(serverTrack(1));
    service.show(serverTrack(2));
    jellyfin.releaseAnswers();
    ASSERT_TRUE(settlesOn(Kind::found));
    settle();
    // One loading state for two calls to `show`: the second found the service already loading.
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::loading, Kind::found}));
    EXPECT_EQ(service.state()->lyrics->lines.value(0).text, QStringLiteral("two"));
    service.show(serverTrack(1));
    // Read without running the event loop, and with no second backend call, so the superseded
    // lookup did store its answer.
    EXPECT_EQ(service.state()->lyrics->lines.value(0).text, QStringLiteral("one"));
    EXPECT_EQ(lyricsCalls(QStringLiteral("1")), 1);

    // After release, a running lookup no longer changes the state.
    jellyfin.holdAnswers();
    // Track 3 has no lyrics, so a lookup that still counted would move the state to `none`.
    service.show(serverTrack(3));
    service.release();
    jellyfin.releaseAnswers();
    settle();
    EXPECT_EQ(service.state()->kind, Kind::loading);
}

TEST_F(LyricsServiceTest, withoutALibraryNothingIsLookedUpOrAdded) {
    connected = false;
    service.show(serverTrack(1));
    EXPECT_EQ(service.state()->kind, Kind::failed);
    EXPECT_EQ(service.state()->message, QStringLiteral("No library is connected"));
    // These queries treat a missing library as nothing found or nothing to remove, while
    // `addLyrics` fails with a message.
    EXPECT_EQ(kstest::runTask(service.lyricsOf(serverTrack(1))), std::nullopt);
    EXPECT_FALSE(kstest::runTask(service.canRemove(serverTrack(1))));
    const auto removed = kstest::runTask(service.removeAdded(serverTrack(1)));
    EXPECT_FALSE(removed.removed);
    EXPECT_EQ(removed.keptSidecar, std::nullopt);
    EXPECT_EQ(kstest::failureOf(service.addLyrics(serverTrack(1), QStringLiteral("x"), app::UserLyricsFrom::pasted, {})),
              QStringLiteral("Lyrics cannot be added here"));
    // Showing no track goes back to idle, even from the failed state and without a library.
    service.show(std::nullopt);
    EXPECT_EQ(service.state(), LyricsState::idle());

    // A source that is not connected fails the lookup.
    connected = true;
    service.show(kstest::lyricsTrack(QStringLiteral("s9~1"), QStringLiteral("A"), QStringLiteral("T"), 100'000));
    ASSERT_TRUE(settlesOn(Kind::failed));
    EXPECT_EQ(service.state()->message, QStringLiteral("No connected source for s9~1"));
}

TEST_F(LyricsServiceTest, lyricsAddedToASharedSidecarAreLookedUpAgainForEveryFileThatReadsIt) {
    QTemporaryDir music;
    // Two audio files with the same base name read one sidecar, Song.lrc.
    const QStringList audio = kstest::AudioFixtures::makeAll(
        music.path(), {{QStringLiteral("Song.flac"), kstest::soundOf(kstest::AudioFormat::Flac)},
                       {QStringLiteral("Song.mp3"), kstest::soundOf(kstest::AudioFormat::Mp3)}});
    auto flac = kstest::lyricsTrack(QStringLiteral("f~t1"), QStringLiteral("A"), QStringLiteral("Song"), 1000);
    flac.mediaKey = audio[0];
    auto mp3 = flac;
    mp3.id = QStringLiteral("f~t2");
    mp3.mediaKey = audio[1];
    // Asked for before anything is added, so that the answer of none is remembered for the MP3
    // file. The lookup after the addition succeeds only if adding lyrics to the FLAC file drops
    // that answer too.
    EXPECT_EQ(kstest::runTask(service.lyricsOf(mp3)), std::nullopt);
    service.show(flac);
    ASSERT_TRUE(settlesOn(Kind::none));
    // The track lasts 1,000 ms, below the 30 s an LRCLIB lookup needs.
    EXPECT_EQ(service.state()->online, OnlineSearch::unavailable);

    const auto added = kstest::runTask(service.addLyrics(flac, QStringLiteral("[00:00.10]ours"), app::UserLyricsFrom::file, {}));
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->addedTo, app::AddedTo::folder);
    // The result names the other audio file that now reads the same lyrics, not the one they were
    // added to.
    EXPECT_EQ(added->sharedPaths, QStringList{audio[1]});
    ASSERT_TRUE(settlesOn(Kind::found));
    EXPECT_EQ(service.state()->lyrics->source, ks::LyricsSource::sidecar);
    const auto forMp3 = kstest::runTask(service.lyricsOf(mp3));
    ASSERT_TRUE(forMp3.has_value());
    EXPECT_EQ(forMp3->lines.value(0).text, QStringLiteral("ours"));

    EXPECT_FALSE(kstest::runTask(service.canRemove(flac))) << "the MP3 file reads the sidecar too";
    // Nothing is deleted: the result names the sidecar that was kept, and the MP3 file goes on
    // reading it.
    const auto removed = kstest::runTask(service.removeAdded(flac));
    EXPECT_EQ(removed.keptSidecar, QStringLiteral("Song.lrc"));
    EXPECT_TRUE(QFile::exists(music.filePath(QStringLiteral("Song.lrc"))));
}

TEST_F(LyricsServiceTest, whileTheUserLyricsFileCannotBeReadAnswersAreShownButAskedForAgain) {
    // A directory in the place of the file makes reading it fail.
    ASSERT_TRUE(QDir().mkpath(support.filePath(QStringLiteral("lyrics/user.json"))));
    jellyfin.lyricsByTrackId.insert(QStringLiteral("1"), plain(QStringLiteral("words")));
    service.show(serverTrack(1));
    ASSERT_TRUE(settlesOn(Kind::found));
    EXPECT_EQ(lyricsCalls(QStringLiteral("1")), 1);
    states.clear();
    // User lyrics come first, and while they cannot be ruled out the backend's answer is not
    // remembered but looked up again every 10 s.
    clock.advance(10'000);
    // Awaited before the clock moves again, so each look is tied to its own 10 s.
    ASSERT_TRUE(kstest::runUntil([&] { return lyricsCalls(QStringLiteral("1")) == 2; }));
    clock.advance(10'000);
    ASSERT_TRUE(kstest::runUntil([&] { return lyricsCalls(QStringLiteral("1")) == 3; }));
    settle();
    EXPECT_TRUE(states.isEmpty()) << "the quiet look finds the same answer";

    // Once the file can be read, the answer is remembered and the asking stops.
    ASSERT_TRUE(QDir(support.filePath(QStringLiteral("lyrics/user.json"))).removeRecursively());
    clock.advance(10'000);
    ASSERT_TRUE(kstest::runUntil([&] { return lyricsCalls(QStringLiteral("1")) == 4; }));
    settle();
    // Time enough for three more looks, had they not stopped.
    clock.advance(30'000);
    settle();
    EXPECT_EQ(lyricsCalls(QStringLiteral("1")), 4);
}

TEST_F(LyricsServiceTest, aSourceThatDoesNotAnswerFailsTheLookupAfter20Seconds) {
    jellyfin.holdAnswers();
    service.show(serverTrack(1));
    // The limit is tested to the millisecond: at 19,999 ms the lookup still runs, at 20,000 ms it
    // fails.
    clock.advance(19'999);
    settle();
    EXPECT_EQ(service.state()->kind, Kind::loading);
    clock.advance(1);
    ASSERT_TRUE(settlesOn(Kind::failed));
    EXPECT_EQ(service.state()->message, QStringLiteral("Looking for the lyrics took too long."));
    // The late answer must not replace the failure. It takes `retry` to look again, and that ends
    // in `none` because track 1 has no lyrics in this test.
    jellyfin.releaseAnswers();
    settle();
    EXPECT_EQ(service.state()->kind, Kind::failed);
    service.retry();
    ASSERT_TRUE(settlesOn(Kind::none));
}

TEST_F(LyricsServiceTest, userLyricsComeFirstAndFollowALocalFile) {
    jellyfin.lyricsByTrackId.insert(QStringLiteral("1"), plain(QStringLiteral("server words")));
    // Lyrics for a server track are kept on the device, not beside an audio file as for a local
    // one.
    const auto added = kstest::runTask(
        service.addLyrics(serverTrack(1), QStringLiteral("my words"), app::UserLyricsFrom::pasted, {}));
    EXPECT_EQ(added->addedTo, app::AddedTo::device);
    service.show(serverTrack(1));
    ASSERT_TRUE(settlesOn(Kind::found));
    EXPECT_EQ(service.state()->lyrics->lines.value(0).text, QStringLiteral("my words"));
    EXPECT_EQ(service.state()->lyrics->source, ks::LyricsSource::user);
    EXPECT_TRUE(kstest::runTask(service.canRemove(serverTrack(1))));

    const auto removed = kstest::runTask(service.removeAdded(serverTrack(1)));
    EXPECT_TRUE(removed.removed);
    // The state is already `found` with the user's lyrics, so waiting for the kind alone could
    // return at once; the source tells the two apart.
    ASSERT_TRUE(kstest::runUntil([&] { return service.state()->kind == Kind::found &&
                                              service.state()->lyrics->source == ks::LyricsSource::server; }));

    // The user key of a local track is its file, not its row.
    const auto localKey = app::LyricsService::userKeyFor(*library, [] {
        auto track = kstest::lyricsTrack(QStringLiteral("f~t5"), QStringLiteral("A"), QStringLiteral("T"), 1000);
        track.mediaKey = QStringLiteral("/music/a.flac");
        return track;
    }());
    // The row id t5 is absent and the path identifies the track, so the lyrics stay with the file
    // if its row changes.
    EXPECT_EQ(localKey, (app::LyricsKey{QStringLiteral("local"), QString(), QStringLiteral("/music/a.flac")}));
    EXPECT_EQ(app::LyricsService::userKeyFor(*library, serverTrack(1)),
              (app::LyricsKey{QStringLiteral("jf:1"), QStringLiteral("1"), QStringLiteral("s1~1")}));
    // `keyFor` joins the ids of all sources, jf:1 and local, so adding or removing a source
    // changes the key. `userKeyFor` names only the track's own backend, so the user's lyrics are
    // still found after such a change.
    EXPECT_EQ(app::LyricsService::keyFor(*library, serverTrack(1)),
              (app::LyricsKey{QStringLiteral("jf:1+local"), QStringLiteral("s1~1"), QStringLiteral("s1~1")}));
}

} // namespace
