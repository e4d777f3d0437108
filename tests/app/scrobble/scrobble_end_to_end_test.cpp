// One real play through the program: the composition started over a profile that holds a
// ListenBrainz token, an eight-second FLAC opened and played by libmpv (no sound leaves the test),
// and what reaches the stand-in on 127.0.0.1.

#include "app/playback/player_service.h"
#include "app/start/composition.h"
#include "platform/linux/secrets_file.h"
#include "tests/app/scrobble/scrobble_stand_ins.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kstest {
namespace {

// The order matters: token, user name and hosts are in place before the composition is built, and
// the file is opened only once the service is counting. The play then runs in real time, and half
// of 8 s gives a threshold of 4 s.
TEST(ScrobbleEndToEnd, anEightSecondFlacIsAnnouncedAsItBeginsAndSentOnceAfterFourSecondsOfPlaying) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    NoSessionBus bus(dir.path());
    ListenBrainzStandIn listenBrainz;
    listenBrainz.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    LastFmStandIn lastFm;
    const QString support = dir.filePath(QStringLiteral("support"));
    ASSERT_TRUE(QDir().mkpath(support));
    platform::SecretsFile(QDir(support).filePath(QStringLiteral("secrets.json")), [](const QString&) {})
        .write(QStringLiteral("listenbrainz.token"), listenBrainz.token);
    // A connected account: its name is in the preferences, its token in the secret store.
    QFile preferences(dir.filePath(QStringLiteral("preferences.json")));
    ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
    preferences.write(R"({"listenbrainz.user": ")" + listenBrainz.userName.toUtf8() + R"("})");
    // Closing writes out what is still buffered, so the composition finds the complete file.
    preferences.close();

    // The null output of libmpv needs no sound device but still keeps to playing speed, which the
    // time measured below depends on.
    app::StartInputs inputs{{}, support, dir.filePath(QStringLiteral("preferences.json")), {{QStringLiteral("ao"), QStringLiteral("null")}}};
    inputs.scrobbleHosts.listenBrainzApi = listenBrainz.server.url(QStringLiteral("/"));
    inputs.scrobbleHosts.lastFmService = lastFm.server.url(QStringLiteral("/"));
    app::Composition composition(std::move(inputs));
    runTask(composition.start([](app::StoreTree&) {}), std::chrono::seconds(60));

    FixtureSound sound;
    sound.durationMs = 8000;
    sound.tags = {{QStringLiteral("title"), {QStringLiteral("Eight Seconds")}},
                  {QStringLiteral("artist"), {QStringLiteral("Fixture Band")}},
                  {QStringLiteral("album"), {QStringLiteral("Fixtures")}}};
    const QString path = AudioFixtures::make(dir.path(), QStringLiteral("Music/eight.flac"), sound);
    // The scrobbler reads its token without holding the start.
    ASSERT_TRUE(runUntil([&] { return composition.listenBrainz() && composition.listenBrainz()->counting(); }));
    // Read just before the file is opened, as the reference for the start time that is sent.
    const qint64 began = QDateTime::currentMSecsSinceEpoch();
    runTask(composition.openFiles({path}));
    app::PlayerService* player = composition.player();
    ASSERT_TRUE(runUntil([&] { return !listenBrainz.ofType(QStringLiteral("playing_now")).isEmpty(); }));
    const ListenBrainzStandIn::Submission announced = listenBrainz.ofType(QStringLiteral("playing_now")).first();
    EXPECT_EQ(announced.payload[0]["track_metadata"]["track_name"], "Eight Seconds");
    EXPECT_EQ(announced.payload[0]["track_metadata"]["artist_name"], "Fixture Band");
    const qint64 announcedAt = listenBrainz.arrivals.first();

    ASSERT_TRUE(runUntil([&] { return !listenBrainz.ofType(QStringLiteral("single")).isEmpty(); }, std::chrono::seconds(30)));
    const QList<ListenBrainzStandIn::Submission> sent = listenBrainz.ofType(QStringLiteral("single"));
    const nlohmann::json& listen = sent.first().payload[0];
    EXPECT_EQ(listen["track_metadata"]["release_name"], "Fixtures");
    // The service is told whole seconds, so began is divided down from milliseconds. One second of
    // tolerance covers a start just over the boundary: opened at 10.9 s and begun at 11.1 s gives
    // 10 against 11.
    EXPECT_NEAR(double(listen["listened_at"].get<qint64>()), double(began / 1000), 1.0);
    const qint64 sentAt = listenBrainz.arrivals.last();
    // The threshold is 4'000 ms. The 500 ms of slack are there because the arrivals are compared,
    // and the announcement may itself arrive a little after the play began.
    EXPECT_GE(sentAt - announcedAt, 3'500) << "half the track had to be heard first";

    // To its end: still one play.
    ASSERT_TRUE(runUntil([&] { return !player->playing(); }, std::chrono::seconds(30)));
    // Looked at again after the player has stopped, so a second submission made during the
    // remaining half would show up.
    EXPECT_EQ(listenBrainz.ofType(QStringLiteral("single")).size(), 1);
    EXPECT_TRUE(listenBrainz.ofType(QStringLiteral("import")).isEmpty());
    EXPECT_EQ(listenBrainz.problems, QStringList());
    EXPECT_TRUE(lastFm.server.requests().isEmpty()) << "no Last.fm account";
    runTask(composition.quit(), std::chrono::seconds(30));
}

} // namespace
} // namespace kstest
