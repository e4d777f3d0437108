// The splash's walk through its steps on the test's clock: how long each step shows, the pulse of
// a slow step, the limit of the queue step, the 12 s cap, and when the splash leaves.
#include "app/ui/launch/splash_model.h"

#include "ks_core/base/error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using app::AppStage;
using app::SplashModel;

namespace {

// A splash over a stage and a shell flag that the test changes as time passes.
struct Walk {
    kstest::FakeClock clock;
    SplashModel model{clock};
    AppStage stage = AppStage::loading;
    bool shellReady = false;
    int starts = 0;
    int dones = 0;
    std::optional<qint64> leftAt;
    std::optional<qint64> doneAt;
    qint64 drawnAt = 0;
    // Changes made when the clock (from the drawing) reaches a time.
    std::multimap<qint64, std::function<void()>> changes;

    Walk() {
        model.warmUp = []() -> QCoro::Task<void> { co_return; };
        model.start = [this] { ++starts; };
        model.onDone = [this] {
            ++dones;
            doneAt = since();
        };
        model.watch(app::SplashWatch{nullptr, [this] { return stage; }, [this] { return shellReady; }});
    }
    qint64 since() const { return clock.monotonicMs() - drawnAt; }
    void draw() {
        drawnAt = clock.monotonicMs();
        model.lockupDrawn();
    }
    // Runs the clock in steps of 10 ms up to `ms` after the drawing.
    void runTo(qint64 ms) {
        while (since() < ms) {
            clock.advance(10);
            for (auto it = changes.begin(); it != changes.end() && it->first <= since();) {
                it->second();
                it = changes.erase(it);
                model.recheck();
            }
            if (model.leaving() && !leftAt) leftAt = since();
        }
    }
};

} // namespace

TEST(Splash, aWarmStartShowsEachStepFor600msAndLeavesAbout3sAfterTheLockupIsDrawn) {
    Walk w;
    w.stage = AppStage::ready;
    w.shellReady = true;
    EXPECT_EQ(w.model.status(), QStringLiteral("Loading the interface"));
    EXPECT_FALSE(w.model.drawn());
    w.draw();
    w.draw(); // once only
    EXPECT_EQ(w.starts, 1);
    EXPECT_TRUE(w.model.drawn());
    EXPECT_EQ(w.model.labels(), (QStringList{QStringLiteral("Interface"), QStringLiteral("Source"), QStringLiteral("Queue")}));

    const std::pair<qint64, int> stepsAt[] = {{590, 0}, {600, 1}, {1190, 1}, {1200, 2}, {1790, 2}, {1800, 3}};
    for (const auto& [ms, done] : stepsAt) {
        w.runTo(ms);
        EXPECT_EQ(w.model.stepsDone(), done) << "at " << ms << " ms";
    }
    EXPECT_EQ(w.model.status(), QStringLiteral("Ready"));
    w.runTo(2990);
    EXPECT_FALSE(w.model.leaving());
    w.runTo(3500);
    EXPECT_EQ(w.leftAt, 3000);
    EXPECT_EQ(w.doneAt, 3000 + SplashModel::fadeMs);
    EXPECT_EQ(w.dones, 1);
    EXPECT_FALSE(w.model.slow()); // no step took longer than its 600 ms
}

TEST(Splash, aSlowStartLeavesByItsStepsItsQueueLimitAndTheTwelveSecondCap) {
    struct Case {
        const char* name;
        std::vector<std::pair<qint64, std::function<void(Walk&)>>> changes;
        qint64 leaves;
    };
    const auto becomes = [](AppStage stage) { return [stage](Walk& w) { w.stage = stage; }; };
    const auto shellReady = [](Walk& w) { w.shellReady = true; };
    const Case cases[] = {
        // No sources: there is no queue to wait for.
        {"no sources", {{0, becomes(AppStage::chooseSource)}}, 3000},
        {"the picker", {{400, becomes(AppStage::pickServer)}}, 3000},
        // A queue restore that never ends: the queue step ends after 4 s.
        {"stuck queue", {{0, becomes(AppStage::ready)}}, 1200 + SplashModel::queueLimitMs + 1200},
        {"queue restored late", {{0, becomes(AppStage::ready)}, {3000, shellReady}}, 3000 + 1200},
        // Sources found at 11 s, the queue still restoring at the cap: the splash leaves at 12 s.
        {"cap while the queue restores", {{0, becomes(AppStage::connecting)}, {11000, becomes(AppStage::ready)}}, 12000},
        // The cap before the sources are found: it leaves when the walk ends, without the pause.
        {"cap before the sources", {{15000, becomes(AppStage::chooseSource)}}, 15000 + 600},
        {"sources at the cap", {{11900, becomes(AppStage::ready)}, {11950, shellReady}}, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walk w;
        for (const auto& [ms, change] : c.changes) w.changes.emplace(ms, [&w, change] { change(w); });
        w.draw();
        w.runTo(c.leaves + 2000);
        EXPECT_EQ(w.leftAt, c.leaves);
        EXPECT_EQ(w.dones, 1);
    }
}

TEST(Splash, aStepThatRunsLongPulsesUntilItEndsAndTheNextOnlyAfterItsOwn600ms) {
    Walk w;
    w.stage = AppStage::connecting;
    w.draw();
    w.runTo(600);
    EXPECT_EQ(w.model.stepsDone(), 1);
    EXPECT_FALSE(w.model.slow());
    w.runTo(1190);
    EXPECT_FALSE(w.model.slow());
    w.runTo(1200);
    EXPECT_TRUE(w.model.slow()); // "Source" has run its 600 ms
    w.changes.emplace(2500, [&w] { w.stage = AppStage::ready; });
    w.runTo(2500);
    EXPECT_EQ(w.model.stepsDone(), 2);
    EXPECT_FALSE(w.model.slow());
    w.runTo(3090);
    EXPECT_FALSE(w.model.slow()); // "Queue" began at 2.5 s
    w.runTo(3100);
    EXPECT_TRUE(w.model.slow());
}

TEST(Splash, aFailedWarmUpEndsItsStepAndTheWalkGoesOn) {
    kstest::LogCapture log;
    Walk w;
    w.model.warmUp = []() -> QCoro::Task<void> {
        throw ks::Error(QStringLiteral("no shader"));
        co_return;
    };
    w.stage = AppStage::chooseSource;
    w.draw();
    w.runTo(3500);
    EXPECT_EQ(w.leftAt, 3000);
    EXPECT_TRUE(log.contains(QStringLiteral("no shader")));

    // The QML warm-up's answer: a galaxy failure is logged and ignored.
    kstest::FakeClock clock;
    SplashModel qml(clock);
    int asked = 0;
    QObject::connect(&qml, &SplashModel::warmUpAsked, [&] { ++asked; });
    qml.lockupDrawn();
    EXPECT_EQ(asked, 1);
    qml.warmedUp(QString(), QStringLiteral("galaxy broke"));
    clock.advance(600);
    EXPECT_EQ(qml.stepsDone(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("galaxy warm-up failed: galaxy broke")));
}

TEST(Splash, theLockupWaitsForTheIntroAndASplashTakenAwayCallsNothing) {
    kstest::FakeClock clock;
    SplashModel model(clock);
    EXPECT_FALSE(model.introDone()); // until the launch says
    model.setIntro(true, false);
    EXPECT_FALSE(model.introDone());
    model.setIntro(true, true);
    EXPECT_TRUE(model.introDone());
    model.setIntro(false, false); // the launch forgets the intro once it is gone
    EXPECT_TRUE(model.introDone());

    Walk w;
    w.stage = AppStage::chooseSource;
    w.draw();
    w.runTo(1000);
    w.model.dispose();
    w.runTo(15000);
    EXPECT_EQ(w.dones, 0);
    EXPECT_FALSE(w.model.leaving());
    EXPECT_EQ(w.clock.activeTimerCount(), 0);
    w.model.lockupDrawn();
    EXPECT_EQ(w.starts, 1);
}
