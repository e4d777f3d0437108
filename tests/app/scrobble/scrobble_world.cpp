#include "tests/app/scrobble/scrobble_world.h"

#include "tests/support/task_runner.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace kstest {

// Members initialise in the order the header declares them, so dir must stay ahead of folder, and
// folder ahead of bus and the two file paths built from it.
ScrobbleWorld::ScrobbleWorld(QString suggestionToken, QString version, QString profile)
    : folder(profile.isEmpty() ? dir.path() : profile), bus(folder),
      preferencesFile(QDir(folder).filePath(QStringLiteral("preferences.json"))),
      secretsFile(QDir(folder).filePath(QStringLiteral("secrets.json"))), suggestionToken_(std::move(suggestionToken)),
      version_(std::move(version)) {
    listenBrainzSite.now = [this] { return clock.nowMs(); };
    make();
}

ScrobbleWorld::~ScrobbleWorld() {
    drop();
    // Whatever a test did, the stand-ins never saw a request out of form.
    EXPECT_EQ(lastFmSite.problems, QStringList());
    EXPECT_EQ(listenBrainzSite.problems, QStringList());
}

void ScrobbleWorld::make() {
    preferences = std::make_unique<app::Preferences>(preferencesFile);
    auto recorded = std::make_unique<RecordedSecrets>(secretsFile);
    // Taken before the move hands ownership to the secret store. It points at a live object only
    // until drop resets secrets; make then sets it anew.
    secretWrites = recorded.get();
    secrets = std::make_unique<app::SecretStore>(std::move(recorded));
    app::ListenBrainzClient::Settings settings;
    settings.api = listenBrainzSite.server.url(QStringLiteral("/"));
    settings.site = QUrl(QStringLiteral("https://listenbrainz.example"));
    settings.version = [version = version_] { return version; };
    settings.suggestionToken = suggestionToken_;
    listenBrainz = std::make_unique<app::ListenBrainzScrobbler>(
        *preferences, *secrets, std::make_unique<app::ListenBrainzClient>(std::move(settings), clock), clock);
    lastFm = std::make_unique<app::LastFmScrobbler>(
        *preferences, *secrets,
        std::make_unique<app::LastFmClient>(lastFmSite.server.url(QStringLiteral("/")),
                                            QUrl(QStringLiteral("https://last.fm.example")), std::function<QString()>(),
                                            clock),
        clock, browser);
}

void ScrobbleWorld::drop() {
    // What the services still wait on ends before they go: requests held for the gap between
    // two ListenBrainz requests, answers on their way, the last queue writes.
    const auto idle = [this] { return (!listenBrainz || !listenBrainz->sendingNow()) && (!lastFm || !lastFm->sendingNow()); };
    // The round > 0 test forces at least one clock step even when both services look idle at once:
    // round 0 steps 1,100 ms, round 1 may then end the loop. Services that never go idle are given
    // up on after ten steps, 11,000 ms of clock time.
    for (int round = 0; round < 10 && !(runUntil(idle, std::chrono::milliseconds(300)) && round > 0); ++round)
        clock.advance(1'100);
    if (listenBrainz || lastFm) saved();
    listenBrainz.reset();
    lastFm.reset();
    secrets.reset();
    // Flushed after the services are gone and before the object goes, so a following make reads a
    // file that holds what they set.
    if (preferences) preferences->flush();
    preferences.reset();
}

void ScrobbleWorld::remake() {
    drop();
    make();
}

app::Listen ScrobbleWorld::play(const QString& title, qint64 startMs, std::optional<ks::Duration> duration) {
    return app::Listen{QStringLiteral("Artist"), title, QStringLiteral("Album"), std::nullopt, startMs, duration, 1};
}

namespace {
const QStringList lastFmPaths = {QStringLiteral("/2.0/")};
const QStringList listenBrainzPaths = {QStringLiteral("/1/submit-listens"), QStringLiteral("/1/validate-token")};
} // namespace

void ScrobbleWorld::offline() {
    // The count is far beyond what a test sends, so the failure lasts until online sets it to 0.
    for (const QString& path : lastFmPaths) lastFmSite.server.failNext(path, TestHttpServer::Reply::dropped(), 1'000'000);
    for (const QString& path : listenBrainzPaths)
        listenBrainzSite.server.failNext(path, TestHttpServer::Reply::dropped(), 1'000'000);
}

void ScrobbleWorld::online() {
    for (const QString& path : lastFmPaths) lastFmSite.server.failNext(path, TestHttpServer::Reply(), 0);
    for (const QString& path : listenBrainzPaths) listenBrainzSite.server.failNext(path, TestHttpServer::Reply(), 0);
}

void ScrobbleWorld::connectListenBrainz() {
    runTask(listenBrainz->connect(listenBrainzSite.token));
    ASSERT_TRUE(listenBrainz->counting());
}

void ScrobbleWorld::connectLastFm() {
    lastFmSite.pollsBeforeAllowed = 0;
    runTask(lastFm->connect(lastFmSite.apiKey, lastFmSite.secret));
    // While connected before it counts all along: the new session comes when nothing is pending.
    ASSERT_TRUE(advanceUntil([this] { return !lastFm->pending() && lastFm->counting(); }, app::LastFmScrobbler::pollMs, 60'000));
}

bool ScrobbleWorld::advanceUntil(const std::function<bool()>& condition, qint64 stepMs, qint64 limitMs) {
    const qint64 until = clock.nowMs() + limitMs;
    for (;;) {
        // Answers come over real sockets: a short real wait before the clock moves.
        if (runUntil(condition, std::chrono::milliseconds(100))) return true;
        // Checked after the condition, so the last step still gets its wait: with a step of 1,000
        // and a limit of 3,000 the clock moves three times and the condition is tried four times.
        if (clock.nowMs() >= until) return false;
        clock.advance(stepMs);
    }
}

void ScrobbleWorld::saved() {
    // The null checks let a test reset one service and still wait for the other.
    if (listenBrainz) runTask(listenBrainz->lastSave());
    if (lastFm) runTask(lastFm->lastSave());
}

} // namespace kstest
