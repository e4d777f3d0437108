/*
 * The tests stand in for the window and the QML: they make a LaunchModel, call begin() with a
 * stage, and then report by hand the frames, the splash and the intro that the drawing would
 * report. What the model starts goes through callbacks that count or record, so a test can read
 * what began and after which call. The model works on the same settings and window state that the
 * test holds, so a change made through them shows in the model's window mode, root screen and
 * toast margins. Time moves by the fake clock, which lets a delay be checked to the millisecond.
 */
#include "app/ui/launch/launch_model.h"

#include "app/state/app_settings.h"
#include "app/windows/window_state.h"
#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/error.h"
#include "ks_core/base/signal_wait.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using app::AppStage;
using app::LaunchInputs;
using app::LaunchModel;
using app::RootScreen;
using kstest::runTask;

namespace {

// A launch over settings in memory and a window state without a window, whose switches only
// change the layout the screens show.
struct Launch {
    // The order of the members matters: the window state is built on the messenger and the clock,
    // and the model on the settings, the window state and the clock. Members are destroyed in
    // reverse order, so the model goes before the objects it was built on.
    app::AppSettings settings;
    ks::ChannelMessenger messenger;
    kstest::FakeClock clock;
    app::WindowState windowState{&messenger, clock};
    std::unique_ptr<LaunchModel> model;
    int loads = 0;
    int windowStarts = 0;

    // Kept apart from the constructor so that a test can first store settings the start depends
    // on, such as an intro already played or a compact window. The callbacks capture this, so a
    // Launch must stay where it was made.
    void make(LaunchInputs inputs) {
        model = std::make_unique<LaunchModel>(settings, windowState, inputs, clock);
        model->startLoading = [this] { ++loads; };
        model->startWindows = [this] { ++windowStarts; };
    }
};

} // namespace

TEST(LaunchRoot, theStagePicksTheScreenAndTheCompactWindowNeverShowsTheSignInScreens) {
    struct Case {
        AppStage stage;
        RootScreen full;
        RootScreen compact;
    };
    // In the compact window each stage before ready gives the compact waiting view, also those
    // that ask for a sign-in or a server; ready gives the library shell in both layouts.
    const Case cases[] = {
        {AppStage::loading, RootScreen::waiting, RootScreen::waitingCompact},
        {AppStage::connecting, RootScreen::waiting, RootScreen::waitingCompact},
        {AppStage::chooseSource, RootScreen::signIn, RootScreen::waitingCompact},
        {AppStage::awaitingPin, RootScreen::signIn, RootScreen::waitingCompact},
        {AppStage::pickServer, RootScreen::serverPicker, RootScreen::waitingCompact},
        {AppStage::ready, RootScreen::libraryShell, RootScreen::libraryShell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(app::toString(c.stage).toStdString());
        EXPECT_EQ(app::rootScreenFor(c.stage, false), c.full);
        EXPECT_EQ(app::rootScreenFor(c.stage, true), c.compact);
    }
    EXPECT_EQ(app::toString(RootScreen::signIn), QStringLiteral("SignInScreen"));
    EXPECT_EQ(app::toString(RootScreen::serverPicker), QStringLiteral("ServerPickerScreen"));
    EXPECT_EQ(app::toString(RootScreen::libraryShell), QStringLiteral("LibraryShell"));
}

TEST(Launch, theSplashAndTheIntroShowAsTheStartDecidesAndTheLoadingStartsOnce) {
    struct Case {
        const char* name;
        LaunchInputs inputs;
        bool introPlayedBefore;
        // Handed to begin(): whether the window draws frames at that moment. Without frames no
        // first splash frame can be waited for.
        bool framesNow;
        bool splash;
        bool intro;
        // Whether begin() starts the loading itself. That is so when there is no splash or when no
        // frames come; otherwise the loading waits for splashDrawn().
        bool loadsAtOnce;
        bool introPlayedAfter;
    };
    // The hidden window still has splash() true, yet loads at once, since no frame would come to
    // start it. The intro is marked as played in the first run, but not in the starts with files
    // or without animations, so there it is still to come in a later start.
    const Case cases[] = {
        {"first run", {false, false, true, true}, false, true, true, true, false, true},
        {"a later run", {false, false, true, true}, true, true, true, false, false, true},
        {"started with files", {true, false, true, true}, false, true, false, false, true, false},
        {"animations turned off", {false, true, true, true}, false, true, true, false, false, false},
        {"a hidden window draws no splash", {false, false, true, true}, true, false, true, false, true, true},
        {"a build without the splash", {false, false, false, true}, true, true, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch l;
        // Has to be stored before begin(), which decides about the intro.
        if (c.introPlayedBefore) runTask(l.settings.markIntroPlayed());
        l.make(c.inputs);
        l.model->begin(AppStage::loading, c.framesNow);
        EXPECT_EQ(l.model->splash(), c.splash);
        EXPECT_EQ(l.model->intro(), c.intro);
        EXPECT_EQ(l.loads, c.loadsAtOnce ? 1 : 0);
        // The windows are started together with the loading: either both have begun by now or
        // neither has.
        EXPECT_EQ(l.windowStarts, l.loads);
        // Marked when decided, not when it ends.
        EXPECT_EQ(l.settings.introPlayed(), c.introPlayedAfter);
        // The splash's first frame starts the loading, and only once.
        l.model->splashDrawn();
        // In the first run the call above takes the count from 0 to 1, and this one and
        // framesStopped() must leave it there. Where begin() already loaded, all three calls must
        // change nothing.
        l.model->splashDrawn();
        l.model->framesStopped();
        EXPECT_EQ(l.loads, 1);
        EXPECT_TRUE(l.model->loadingStarted());
    }
}

TEST(Launch, aWindowHiddenBeforeTheSplashIsDrawnStartsTheLoading) {
    Launch l;
    l.make({});
    l.model->begin(AppStage::loading, true);
    EXPECT_EQ(l.loads, 0);
    // The loading waits for a splash frame that a hidden window never draws, so the end of the
    // frames has to start it instead.
    l.model->framesStopped();
    EXPECT_EQ(l.loads, 1);
    l.model->splashDrawn();
    EXPECT_EQ(l.loads, 1);
}

TEST(Launch, theCompactWindowIsKeptWhileLoadingAndConnectingButSignInGetsTheFullWindow) {
    Launch l;
    // Stored before the model is made, so that the launch begins with a window the user left
    // compact.
    runTask(l.settings.setWindowCollapsed(true));
    l.make({true, false, true, true});
    QList<bool> modes;
    // Records each switch in order, so a layout that was taken and given back again would show in
    // the final comparison.
    QObject::connect(&l.windowState, &app::WindowState::collapsedShownChanged,
                     [&] { modes << l.windowState.collapsedShown(); });
    l.model->begin(AppStage::loading, true);
    EXPECT_EQ(l.model->windowMode(), std::nullopt); // the first mode waits for the first frame
    l.model->frameDrawn();
    EXPECT_EQ(l.model->windowMode(), true);
    EXPECT_EQ(l.model->rootScreen(), RootScreen::waitingCompact);
    // The toast margins follow the layout: 10 and 62 while compact, 16 and 90 once the window is
    // full at the end.
    EXPECT_EQ(l.model->toastRight(), 10);
    EXPECT_EQ(l.model->toastBottom(), 62);

    l.model->setStage(AppStage::chooseSource);
    EXPECT_EQ(l.model->rootScreen(), RootScreen::signIn);
    // A sign-in moves on to connecting: the window stays full.
    l.model->setStage(AppStage::connecting);
    // The plain waiting screen, not the compact one as at the start: connecting keeps the layout
    // it finds.
    EXPECT_EQ(l.model->rootScreen(), RootScreen::waiting);
    l.model->setStage(AppStage::ready);
    EXPECT_EQ(l.model->rootScreen(), RootScreen::libraryShell);
    // The user expands the window from the shell.
    runTask(l.settings.setWindowCollapsed(false));
    // True with the first frame, false for the sign-in, true again at ready, false when the user
    // expands. The third entry shows that the sign-in leaves the stored choice alone: the shell
    // returns to the compact window.
    EXPECT_EQ(modes, (QList<bool>{true, false, true, false}));
    EXPECT_EQ(l.model->toastRight(), 16);
    EXPECT_EQ(l.model->toastBottom(), 90);
}

TEST(Launch, aStartWithFilesWarmsUpTheBackdropsThreeSecondsAfterTheFirstFrame) {
    // The failing pass shows that an error in the first warm-up does not keep the second from
    // running, and that each ends up in the log.
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "warm-ups that fail" : "warm-ups");
        kstest::LogCapture log;
        Launch l;
        l.make({true, false, true, true});
        QStringList warmed;
        l.model->artWarmUp = [&]() -> QCoro::Task<void> {
            // Noted before the throw, so that a warm-up that fails still counts as started.
            warmed << QStringLiteral("art");
            if (failing) throw ks::Error(QStringLiteral("The shader did not compile."));
            co_return;
        };
        l.model->galaxyWarmUp = [&]() -> QCoro::Task<void> {
            warmed << QStringLiteral("galaxy");
            if (failing) throw ks::Error(QStringLiteral("The galaxy shader did not compile."));
            co_return;
        };
        l.model->begin(AppStage::loading, true);
        // Ten seconds without a frame start nothing: the delay is counted from the first frame and
        // not from begin().
        l.clock.advance(10'000);
        EXPECT_TRUE(warmed.isEmpty()); // no frame yet
        l.model->frameDrawn();
        l.clock.advance(LaunchModel::warmUpDelayMs - 1);
        EXPECT_TRUE(warmed.isEmpty());
        l.clock.advance(1);
        EXPECT_TRUE(kstest::runUntil([&] { return warmed.size() == 2; }));
        EXPECT_EQ(warmed, (QStringList{"art", "galaxy"}));
        // A later frame must not set off the delay a second time.
        l.model->frameDrawn();
        l.clock.advance(10'000);
        EXPECT_EQ(warmed.size(), 2);
        // The two error texts differ so that the galaxy line, which also contains "warm-up
        // failed:", cannot satisfy the first check. In the pass without failures neither line may
        // appear.
        EXPECT_EQ(log.contains(QStringLiteral("warm-up failed: The shader did not compile.")), failing);
        EXPECT_EQ(log.contains(QStringLiteral("galaxy warm-up failed: The galaxy shader did not compile.")), failing);
    }
    // Without files nothing is warmed up here: the splash does it.
    Launch l;
    l.make({});
    int warmUps = 0;
    l.model->artWarmUp = [&warmUps]() -> QCoro::Task<void> {
        ++warmUps;
        co_return;
    };
    l.model->begin(AppStage::loading, true);
    l.model->frameDrawn();
    l.clock.advance(10'000);
    EXPECT_EQ(warmUps, 0);
}

TEST(Launch, pairingLinksOpenOneAtATimeOnceTheSplashAndTheIntroAreGone) {
    Launch l;
    l.make({});
    QList<app::PendingLink> inbox{{true, QStringLiteral("kestrand:pair?id=a")}};
    QStringList opened;
    // Plays the part of the dialog: the link counts as open until this signal fires.
    auto dialogClosed = std::make_shared<ks::OneShot>();
    l.model->takeLink = [&inbox]() -> std::optional<app::PendingLink> {
        if (inbox.isEmpty()) return std::nullopt;
        return inbox.takeFirst();
    };
    l.model->openPairingLink = [&](QString link) -> QCoro::Task<void> {
        opened << link;
        // Holds on to the signal of this dialog, because the test puts a new one in dialogClosed
        // while the coroutine still waits. A signal that has already fired is not waited for, as
        // it would not come again.
        auto closed = dialogClosed;
        if (!closed->signalled()) co_await ks::nextSignal(closed.get(), &ks::OneShot::fired);
    };
    l.model->begin(AppStage::loading, true);
    ASSERT_TRUE(l.model->splash() && l.model->intro());
    l.model->linksChanged();
    l.model->frameDrawn();
    EXPECT_TRUE(opened.isEmpty());

    l.model->introRevealed();
    EXPECT_TRUE(l.model->introReached());
    l.model->splashDone();
    l.model->frameDrawn();
    EXPECT_TRUE(opened.isEmpty()); // the intro still plays
    l.model->introDone();
    EXPECT_TRUE(opened.isEmpty()); // the frame after it comes first
    l.model->frameDrawn();
    EXPECT_EQ(opened, (QStringList{"kestrand:pair?id=a"}));
    EXPECT_TRUE(l.model->linkOpen());

    // Links that come while the dialog is open wait for it; other kinds are not opened here.
    inbox.append({false, QStringLiteral("kestrand:open")});
    l.model->linksChanged();
    EXPECT_EQ(opened.size(), 1);
    inbox = {{true, QStringLiteral("kestrand:pair?id=b")}};
    // The new signal has to be in place before the first one fires: the model then opens the next
    // link, and with the old signal that dialog would close at once.
    const auto first = std::exchange(dialogClosed, std::make_shared<ks::OneShot>());
    first->signal();
    ASSERT_TRUE(kstest::runUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened.last(), QStringLiteral("kestrand:pair?id=b"));
    dialogClosed->signal();
    ASSERT_TRUE(kstest::runUntil([&] { return !l.model->linkOpen(); }));
    inbox = {{false, QStringLiteral("kestrand:open")}};
    l.model->linksChanged();
    EXPECT_EQ(opened.size(), 2);
    // A link of another kind is taken out of the inbox even though it opens nothing.
    EXPECT_TRUE(inbox.isEmpty());
}
