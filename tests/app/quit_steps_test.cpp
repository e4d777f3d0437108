/*
 * Exercises the steps run at quit: that they run once, are waited for up to a limit, and run on a
 * window's close before the window handles it. TimedSteps supplies a coroutine that suspends on a
 * timer, and each test hands it to a QuitSteps and then reads the started and ended counters. The
 * coroutine works on the TimedSteps object itself, so each test declares that object before the
 * QuitSteps using it.
 */
#include "app/quit_steps.h"

#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QTimer>
#include <QWindow>

#include <chrono>

using app::QuitSteps;
using namespace std::chrono_literals;

namespace {

// Steps that take `ms` on the event loop, counting how often they started and ended.
struct TimedSteps {
    int started = 0;
    int ended = 0;
    std::chrono::milliseconds takes{0};
    bool fails = false;
    QTimer done; // the steps end when it fires; a test may fire it early

    QuitSteps::Steps steps() {
        return [this]() -> QCoro::Task<void> {
            ++started;
            done.setSingleShot(true);
            done.start(takes);
            co_await done;
            // Counted before the throw, so failing steps show as ended too.
            ++ended;
            if (fails) throw std::runtime_error("The queue could not be saved.");
        };
    }
};

} // namespace

TEST(QuitSteps, runOnceAndAreWaitedForUntilTheyEndEvenWhenTheyFail) {
    struct Case {
        const char* name;
        bool fails;
    };
    for (const Case c : {Case{"ending well", false}, Case{"failing", true}}) {
        SCOPED_TRACE(c.name);
        kstest::LogCapture log;
        TimedSteps timed;
        timed.takes = 50ms;
        timed.fails = c.fails;
        QuitSteps quit(timed.steps(), 60'000);
        EXPECT_TRUE(quit.runOnce());
        EXPECT_EQ(timed.ended, 1);
        // False with started still 1 means nothing ran; in the next test false means the steps
        // were cut off.
        EXPECT_FALSE(quit.runOnce());
        EXPECT_EQ(timed.started, 1);
        EXPECT_EQ(log.contains(QStringLiteral("quit steps failed: The queue could not be saved.")), c.fails);
    }
}

TEST(QuitSteps, stepsThatOverrunTheLimitAreCutOffAndTheEndGoesOn) {
    kstest::LogCapture log;
    TimedSteps timed;
    timed.takes = 10min;
    QuitSteps quit(timed.steps(), 100);
    EXPECT_FALSE(quit.runOnce());
    EXPECT_EQ(timed.started, 1);
    EXPECT_EQ(timed.ended, 0);
    EXPECT_TRUE(log.contains(QStringLiteral("quit steps cut off after 100 ms")));
    // The steps go on by themselves.
    timed.done.start(0);
    // The timer restarted with 0 fires on the event loop's next turn, and ended reaching 1 shows
    // that the cut-off left the coroutine suspended, not destroyed.
    EXPECT_TRUE(kstest::runUntil([&timed] { return timed.ended == 1; }));
}

// The host's window acts on a close in its own event handler, after the app's filter.
class HostLikeWindow : public QWindow {
public:
    TimedSteps* timed = nullptr;
    QList<int> endedAtEachClose;

protected:
    bool event(QEvent* event) override {
        // Noted on arrival, so steps still running at that moment would leave a 0 here.
        if (event->type() == QEvent::Close) endedAtEachClose.append(timed->ended);
        return QWindow::event(event);
    }
};

TEST(QuitSteps, theWindowsCloseRunsThemBeforeTheWindowActsOnItAndASecondCloseDoesNotRunThemAgain) {
    TimedSteps timed;
    timed.takes = 20ms;
    HostLikeWindow window;
    window.timed = &timed;
    QuitSteps quit(timed.steps(), 60'000);
    quit.watch(&window);
    for (int close = 0; close < 2; ++close) {
        QCloseEvent event;
        QCoreApplication::sendEvent(&window, &event);
    }
    EXPECT_EQ(timed.started, 1);
    // The second 1 shows that the repeated close still reaches the window.
    EXPECT_EQ(window.endedAtEachClose, (QList<int>{1, 1}));
}
