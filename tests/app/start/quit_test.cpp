// The orderly quit of a whole start: the close of the main window runs the 14 quit steps in their
// order, and what the stores were still waiting to write is in the preferences file afterwards,
// also when a step never answers and the quit is cut off after 3 s.
#include "app/start/composition.h"
#include "app/artwork/artwork_finder.h"

#include "app/playback/player_service.h"
#include "app/playback/track_places.h"
#include "app/start/quit_steps.h"
#include "app/state/preferences.h"
#include "app/windows/window_state.h"
#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/signal_wait.h"
#include "tests/app/windows/state/fake_window_management.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using app::Composition;
using kstest::runTask;
using kstest::runUntil;
using namespace std::chrono_literals;

namespace {

// A start on a fresh profile with a window on a fake desktop and no session bus.
struct StartedRun {
    QTemporaryDir dir;
    QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    ks::ChannelMessenger messenger;
    kstest::FakeWindowManagement window;
    kstest::FakeClock windowClock;
    std::unique_ptr<Composition> composition;

    StartedRun() {
        qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus"))));
        app::StartInputs inputs{{}, dir.filePath(QStringLiteral("support")), preferencesFile(),
                                {{QStringLiteral("ao"), QStringLiteral("null")}}};
        inputs.window = &window;
        inputs.messenger = &messenger;
        inputs.windowClock = &windowClock;
        composition = std::make_unique<Composition>(std::move(inputs));
        composition->prepare();
        runTask(composition->start({}), 60s);
    }
    ~StartedRun() {
        composition.reset();
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
    }
    QString preferencesFile() const { return dir.filePath(QStringLiteral("preferences.json")); }
    app::WindowState& windowState() { return *composition->windowState(); }
    nlohmann::ordered_json written() const {
        QFile file(preferencesFile());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    }
};

ks::Track trackNumbered(int i) {
    ks::Track track;
    track.id = QStringLiteral("f~track-%1").arg(i);
    track.title = QStringLiteral("Track %1").arg(i);
    track.duration = std::chrono::minutes(10);
    return track;
}

} // namespace

TEST(Quit, theCloseOfTheWindowRunsTheFourteenQuitStepsInTheirOrder) {
    StartedRun run;
    ASSERT_TRUE(run.window.visible);
    run.window.userCloses();
    ASSERT_TRUE(runUntil([&] { return run.windowState().hasEnded(); }, 30s));
    EXPECT_TRUE(run.window.destroyed);

    const QList<app::StepDone>& done = run.composition->quitStepsDone();
    QList<int> order;
    QList<int> waiting;
    for (const app::StepDone& step : done) {
        order.append(step.number);
        if (!step.ran) waiting.append(step.number);
    }
    EXPECT_EQ(order, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    // The second windows come with their own part.
    EXPECT_EQ(waiting, (QList<int>{7}));
    // The artwork search let go of the network (and of its hidden browser).
    ASSERT_TRUE(run.composition->artworkFinder());
    EXPECT_TRUE(run.composition->artworkFinder()->closed());
    ASSERT_EQ(app::quitSteps().size(), 14);
    for (const app::StepDone& step : done) EXPECT_EQ(app::quitSteps().at(step.number - 1).owner.isEmpty(), step.ran);
    // The run did not end in the mini player.
    EXPECT_EQ(run.written().value("openFile.lastMini", true), false);
}

TEST(Quit, nothingWrittenBeforeTheQuitIsLostAlsoWhenAStepNeverAnswers) {
    for (const bool stuck : {false, true}) {
        SCOPED_TRACE(stuck ? "a store that never answers" : "steps that end");
        kstest::LogCapture log;
        StartedRun run;
        ks::OneShot never;
        if (stuck) {
            // A store whose save never completes holds the quit steps at their first wait.
            run.windowState().quitHandler = [&never]() -> QCoro::Task<void> {
                co_await ks::nextSignal(&never, &ks::OneShot::fired);
            };
        }
        // Twenty resume places and the volume, each still waiting for its quiet time.
        app::TrackPlaces& places = *run.composition->trackPlaces();
        for (int i = 0; i < 20; ++i) places.keep(trackNumbered(i), std::chrono::seconds(30 + i));
        ASSERT_TRUE(places.writePending());
        runTask(run.composition->player()->setVolume(0.37));
        EXPECT_FALSE(run.written().contains("playback.trackPlaces"));

        run.window.userCloses();
        if (stuck) {
            // The quit's 3 s pass at once on the window's clock, long before the stores' own
            // quiet times are over: only the last writes can have written them.
            ASSERT_TRUE(runUntil([&] { return run.windowClock.activeTimerCount() > 0; }, 30s));
            run.windowClock.advance(app::WindowState::closeLimitMs);
        }
        ASSERT_TRUE(runUntil([&] { return run.windowState().hasEnded(); }, 30s));
        EXPECT_EQ(log.contains(QStringLiteral("quit steps cut off after 3000 ms")), stuck);

        const nlohmann::ordered_json values = run.written();
        ASSERT_TRUE(values.is_object());
        ASSERT_TRUE(values.contains("playback.trackPlaces"));
        const auto stored = nlohmann::ordered_json::parse(values["playback.trackPlaces"].get<std::string>(), nullptr, false);
        ASSERT_TRUE(stored.is_object());
        EXPECT_EQ(stored.size(), 20u);
        for (int i = 0; i < 20; ++i) {
            const std::string id = QStringLiteral("f~track-%1").arg(i).toStdString();
            ASSERT_TRUE(stored.contains(id)) << id;
            EXPECT_EQ(stored[id][0].get<qint64>(), (30 + i) * 1000);
        }
        EXPECT_DOUBLE_EQ(values.value("playback.volume", 0.0), 0.37);
        // The file is whole: the window's last place is in it beside them.
        EXPECT_TRUE(values.contains("window.bounds"));
        // The stuck store answers at last.
        never.signal();
        QCoreApplication::processEvents();
    }
}
