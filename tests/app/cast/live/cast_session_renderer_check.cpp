// Casting to a real UPnP renderer, gmediarender, in a network namespace of its own (see
// tests/ks_core/cast/live/with_renderer.sh): a session with the real file host plays a queue of
// two tracks through, a renderer told an address it cannot reach ends the session as blocked, and
// a queue of the real player service plays there and comes back here at the renderer's place.

#include "app/cast/cast_controller.h"
#include "app/cast/cast_file_host.h"
#include "app/cast/cast_session.h"
#include "app/cast/mpv_cast_converter.h"
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "ks_core/cast/upnp_renderer.h"
#include "tests/playback/player_fixture.h"

#include <QElapsedTimer>
#include <QTcpServer>

namespace kstest {
namespace {

using namespace std::chrono_literals;

std::optional<ks::UpnpTarget> findRenderer() {
    // One search can miss a renderer that does not answer in time, so up to six are made. Only the
    // one with the test's own name is accepted, and nothing is returned when none of them finds
    // it.
    for (int attempt = 0; attempt < 6; ++attempt) {
        const QList<ks::UpnpTarget> found = runTask(ks::findUpnp(2000), 30s);
        for (const ks::UpnpTarget& target : found)
            if (target.name() == QLatin1String("Kestrand Test Renderer")) return target;
    }
    return std::nullopt;
}

class RendererSessionTest : public PlayerTest {
protected:
    void SetUp() override {
        // Both checks come before the player fixture is set up, so a skipped run does none of that
        // work. A reason given in the first variable is shown as it is.
        const QString skip = qEnvironmentVariable("KS_RENDERER_SKIP");
        if (!skip.isEmpty()) GTEST_SKIP() << "skipped: " << skip.toStdString();
        if (qEnvironmentVariableIsEmpty("KS_RENDERER_ADDRESS"))
            GTEST_SKIP() << "skipped: run through with_renderer.sh, which starts the renderer";
        PlayerTest::SetUp();
        target_ = findRenderer();
        ASSERT_TRUE(target_) << "the renderer was not found";
        folder_ = dir_.filePath(QStringLiteral("kestrand-cast"));
    }

    ks::CastItem item(const QString& key, kstest::AudioFormat format, int durationMs) {
        kstest::FixtureSound sound = kstest::soundOf(format, {{QStringLiteral("title"), {key}}});
        // The sound and the item get the same length. The session tells the end of a track by the
        // item's duration, so a difference could make a normal end look like a failure.
        sound.durationMs = durationMs;
        const QString path = kstest::AudioFixtures::make(dir_.path(), key + kstest::extensionOf(format), sound);
        ks::CastItem made;
        made.key = key;
        made.uri = QUrl::fromLocalFile(path);
        made.title = QStringLiteral("Track ") + key;
        made.duration = std::chrono::milliseconds(durationMs);
        return made;
    }

    // Host and port say where the speaker is, and the file host picks its own address to match.
    // The blocked test below makes use of this by passing a loopback address.
    std::unique_ptr<app::CastFileHost> openHost(const QString& host, int port) {
        return runTask(app::CastFileHost::open(target_->ability(), std::make_shared<app::MpvCastConverter>(), folder_,
                                               host, port, ks::Clock::system()));
    }

    std::optional<ks::UpnpTarget> target_;
    QString folder_;
};

} // namespace

TEST_F(RendererSessionTest, AQueueOfTwoPlaysThroughTheLinedUpNextTrack) {
    QList<ks::CastItem> queue{item(QStringLiteral("1"), kstest::AudioFormat::Flac, 4000),
                              item(QStringLiteral("2"), kstest::AudioFormat::Mp3, 3000)};
    int current = 0;
    QStringList phases;
    QStringList advanced;
    QList<app::CastEnd> ends;
    QStringList failed;
    app::CastHooks hooks;
    // With current at 0 this offers the second track, and at 1 nothing, which is what lets the
    // session complete.
    hooks.following = [&]() -> std::optional<ks::CastItem> {
        if (current + 1 < queue.size()) return queue[current + 1];
        return std::nullopt;
    };
    hooks.advanced = [&](ks::CastItem moved) -> QCoro::Task<void> {
        advanced.append(moved.key);
        // The place in the queue moves only when the session reports an advance. If it stayed at
        // 0, the second track would be offered again after itself.
        for (int i = 0; i < queue.size(); ++i)
            if (queue[i].key == moved.key) current = i;
        co_return;
    };
    // Declared before the hook that refers to it, and still null until make() returns, hence the
    // check at the start of that hook.
    std::shared_ptr<app::CastSession> session;
    hooks.changed = [&](app::CastSessionPort*) {
        if (!session) return;
        const QString now = app::toString(session->phase()) + (session->playWish() ? QStringLiteral(" playing") : QString()) +
                            QStringLiteral(" ") + (session->item() ? session->item()->key : QString());
        // Only changes of the text are kept, so repeated notices in the same state add one entry,
        // such as "loading playing 1".
        if (phases.isEmpty() || phases.last() != now) phases.append(now);
    };
    session = app::CastSession::make(target_->open(), openHost(target_->host(), target_->port()), hooks,
                                     [&](app::CastEnd end) { ends.append(end); },
                                     [&](const ks::CastItem& lost) { failed.append(lost.key); });
    session->start();
    runTask(session->load(queue[0], true, [] { return ks::Duration{0}; }), 30s);
    // The load returns before the renderer is known to play. Ready comes with a later reading, so
    // the test has to wait for it.
    ASSERT_TRUE(runUntil([&] { return phases.contains(QStringLiteral("ready playing 1")); }, 15s))
        << phases.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(phases.first(), QStringLiteral("loading playing 1"));
    ASSERT_TRUE(runUntil([&] { return advanced.contains(QStringLiteral("2")); }, 20s))
        << "the renderer did not move on: " << phases.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(session->item()->key, QStringLiteral("2"));
    // After the move the new track may need a moment to be confirmed as playing, so this waits
    // instead of checking once.
    EXPECT_TRUE(runUntil([&] { return session->phase() == app::CastPhase::ready && session->playWish(); }, 10s));
    // The last one ends as completed.
    EXPECT_TRUE(runUntil([&] { return session->phase() == app::CastPhase::completed; }, 20s))
        << phases.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(ends.isEmpty());
    runTask(session->end(), 30s);
}

TEST_F(RendererSessionTest, ARendererToldAnAddressItCannotReachEndsAsBlockedAfterFiveSeconds) {
    // The host listens on this side's loopback, which the renderer cannot reach.
    QTcpServer here;
    // The server only provides an open port on the loopback side, so that the file host has
    // something to reach when it looks for its own address.
    ASSERT_TRUE(here.listen(QHostAddress::LocalHost, 0));
    QList<app::CastEnd> ends;
    QElapsedTimer clock;
    qint64 endedAtMs = -1;
    app::CastHooks hooks;
    hooks.following = [] { return std::optional<ks::CastItem>(); };
    hooks.advanced = [](ks::CastItem) -> QCoro::Task<void> { co_return; };
    hooks.changed = [](app::CastSessionPort*) {};
    std::shared_ptr<app::CastSession> session =
        app::CastSession::make(target_->open(), openHost(QStringLiteral("127.0.0.1"), here.serverPort()), hooks,
                               [&](app::CastEnd end) {
                                   ends.append(end);
                                   // The time is taken inside the callback, so the waiting done by
                                   // the test afterwards does not count.
                                   endedAtMs = clock.elapsed();
                               },
                               [](const ks::CastItem&) {});
    session->start();
    clock.start();
    runTask(session->load(item(QStringLiteral("3"), kstest::AudioFormat::Flac, 3000), true, [] { return ks::Duration{0}; }), 30s);
    ASSERT_TRUE(runUntil([&] { return !ends.isEmpty(); }, 15s));
    EXPECT_EQ(ends, (QList<app::CastEnd>{app::CastEnd::blocked}));
    // The session must not give up before its five seconds are over. The upper limit leaves four
    // more for the calls to the real renderer.
    EXPECT_GE(endedAtMs, 5000);
    EXPECT_LT(endedAtMs, 9000);
    EXPECT_TRUE(session->closed());
}

TEST_F(RendererSessionTest, TheQueuePlaysOnTheRendererAndComesBackHereAtItsPlace) {
    app::Preferences preferences(dir_.filePath(QStringLiteral("preferences.json")));
    app::AppSettings settings;
    QStringList said;
    app::CastController controller(service(), preferences, [&](const QString& text) { said.append(text); }, settings,
                                   [](const std::optional<QString>&) {});
    // No inhibitor is passed, so the test does not ask this computer's login manager for a sleep
    // lock.
    controller.setKeepAwake(std::make_unique<app::KeepAwake>(nullptr));
    // Converted files go to this test's folder.
    controller.setHostOpener([this](app::CastController::Target target) -> QCoro::Task<std::unique_ptr<app::CastFileHostPort>> {
        std::unique_ptr<app::CastFileHost> host = co_await app::CastFileHost::open(
            target->ability(), std::make_shared<app::MpvCastConverter>(), folder_, target->host(), target->port(),
            ks::Clock::system());
        // The host is opened as its concrete type, and the pointer is converted to the interface
        // that the controller expects.
        co_return std::unique_ptr<app::CastFileHostPort>(std::move(host));
    });
    const auto renderer = std::make_shared<ks::UpnpTarget>(*target_);

    run(service().playContext(combined_.get(), tracks({"a", "b"}), "Album", {}));
    // Waits until the local player is really past half a second, so the cast takes over a queue
    // that is under way.
    ASSERT_TRUE(runUntil([&] { return service().player().playing() && service().player().positionUs() > 500'000; }));
    runTask(controller.castTo(renderer), 70s);
    ASSERT_TRUE(service().casting()) << said.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(controller.playingOn(), renderer);
    // The local player must be silent while the renderer plays, or the music would be heard twice.
    EXPECT_FALSE(service().castable().local().playing());

    // Playing there for a while by the renderer's own account (a loaded machine can keep it at the
    // start for seconds), then back here.
    app::CastSessionPort* session = service().castable().session();
    ASSERT_NE(session, nullptr);
    ks::CastReading reading;
    QElapsedTimer playingThere;
    playingThere.start();
    do {
        runUntil([] { return false; }, 500ms);
        // The speaker is asked directly, because the session's position runs on its own clock and
        // would move on even if the renderer stood still.
        reading = runTask(session->speaker().read());
    } while (reading.position < 3s && playingThere.elapsed() < 30'000);
    ASSERT_GE(reading.position, 3s) << "the renderer never got past the start";
    // Started right after the last reading, so that the time the renderer went on playing during
    // the way back can be added to it.
    QElapsedTimer since;
    since.start();
    ASSERT_EQ(reading.state, ks::CastState::playing);
    run(controller.backToComputer());
    EXPECT_FALSE(service().casting());
    ASSERT_TRUE(runUntil([&] { return service().player().playing(); }));
    // The reading is in microseconds and the timer in milliseconds. A reading of 3,200,000 with
    // 400 ms gone by gives 3,600,000, and the local player may be less than one second away from
    // that.
    const qint64 there = reading.position.count() + since.elapsed() * 1000;
    const qint64 here = service().player().positionUs();
    EXPECT_LT(std::abs(here - there), 1'000'000) << "here " << here << " µs, the renderer " << there << " µs";
    EXPECT_TRUE(said.isEmpty()) << said.join(QStringLiteral(" / ")).toStdString();
}

} // namespace kstest
