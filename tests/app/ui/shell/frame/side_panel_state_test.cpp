#include "app/ui/shell/frame/compact_hand_over.h"
#include "app/ui/shell/frame/side_panel_state.h"

#include "app/state/app_settings.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTimer>

using app::SidePanelState;
using Slot = app::SidePanelState::Slot;

namespace {

struct Panel {
    app::AppSettings settings;
    SidePanelState panel;

    explicit Panel(bool pinnedSetting = false, std::optional<bool> layoutPins = false) {
        kstest::runTask(settings.setQueuePinned(pinnedSetting));
        panel.setSettings(&settings);
        if (layoutPins) panel.setLayout(*layoutPins, true);
    }
    bool settlesAt(double slide) {
        return kstest::runUntil([&] { return !panel.sliding() && panel.slide() == slide; });
    }
};

} // namespace

TEST(SidePanelState, aFloatingPanelSlidesInAndOutAndKeepsItsCardOpenOnASwitch) {
    Panel p;
    EXPECT_EQ(p.panel.slot(), Slot::queue);
    EXPECT_EQ(p.panel.slide(), 0);
    EXPECT_DOUBLE_EQ(p.panel.rightMargin(), -408);
    p.panel.toggleQueue();
    ASSERT_TRUE(p.settlesAt(1));
    EXPECT_TRUE(p.panel.queueOpen());
    EXPECT_DOUBLE_EQ(p.panel.rightMargin(), 8);
    // Another card while it is out: the card changes and the panel stays out.
    p.panel.toggleLyrics();
    EXPECT_EQ(p.panel.slot(), Slot::lyrics);
    EXPECT_TRUE(p.panel.lyricsShown());
    EXPECT_EQ(p.panel.slide(), 1);
    // The same card again slides it out; the card survives for the next time.
    p.panel.toggleLyrics();
    ASSERT_TRUE(p.settlesAt(0));
    EXPECT_FALSE(p.panel.lyricsShown());
    EXPECT_EQ(p.panel.slot(), Slot::lyrics);
    EXPECT_FALSE(p.settings.queuePinned());
}

TEST(SidePanelState, aSecondToggleWhileThePanelSlidesTurnsItBackWhereverItIs) {
    Panel p;
    // Clicked twice before it is half way in: it goes out again.
    p.panel.toggleQueue();
    ASSERT_TRUE(p.panel.sliding());
    ASSERT_LT(p.panel.slide(), 0.5);
    p.panel.toggleQueue();
    ASSERT_TRUE(p.settlesAt(0));
    // Clicked twice before it is half way out: it comes in again.
    p.panel.toggleQueue();
    ASSERT_TRUE(p.settlesAt(1));
    p.panel.toggleQueue();
    ASSERT_TRUE(p.panel.sliding());
    ASSERT_GT(p.panel.slide(), 0.5);
    p.panel.toggleQueue();
    ASSERT_TRUE(p.settlesAt(1));
    EXPECT_TRUE(p.panel.queueOpen());
}

TEST(SidePanelState, aPinnedPanelSwitchesCardsAndUnpinsWhenItsCardIsToggled) {
    Panel p(true, true);
    EXPECT_TRUE(p.panel.pinned());
    p.panel.toggleLyrics();
    EXPECT_EQ(p.panel.slot(), Slot::lyrics);
    EXPECT_TRUE(p.panel.lyricsShown());
    p.panel.toggleQueue();
    EXPECT_EQ(p.panel.slot(), Slot::queue);
    EXPECT_TRUE(kstest::runUntil([&] { return p.settings.queuePinned(); })); // still pinned
    p.panel.toggleLyrics();
    // Toggling the card it shows unpins it and hides it at once.
    p.panel.toggleLyrics();
    EXPECT_TRUE(kstest::runUntil([&] { return !p.settings.queuePinned(); }));
    EXPECT_EQ(p.panel.slide(), 0);
    p.panel.setLayout(false, true);
    EXPECT_FALSE(p.panel.lyricsShown());
}

TEST(SidePanelState, unpinningLeavesTheCardFloatingInViewAndNarrowingKeepsThePinSetting) {
    Panel p(true, true);
    p.panel.setPinned(false);
    EXPECT_TRUE(kstest::runUntil([&] { return !p.settings.queuePinned(); }));
    p.panel.setLayout(false, true);
    EXPECT_EQ(p.panel.slide(), 1);
    EXPECT_TRUE(p.panel.queueOpen());

    // Pinned again, then a window too narrow to pin: the layout stops pinning, the setting stays.
    p.panel.setPinned(true);
    EXPECT_EQ(p.panel.slide(), 0);
    EXPECT_TRUE(kstest::runUntil([&] { return p.settings.queuePinned(); }));
    p.panel.setLayout(false, false);
    EXPECT_FALSE(p.panel.pinned());
    EXPECT_TRUE(p.settings.queuePinned());
    p.panel.toggleQueue();
    ASSERT_TRUE(p.settlesAt(1));
    // Widened again, the panel pins; the floating one it replaces is put away after the frame.
    p.panel.setLayout(true, true);
    EXPECT_TRUE(p.panel.pinned());
    EXPECT_TRUE(kstest::runUntil([&] { return p.panel.slide() == 0; }));
}

TEST(SidePanelState, withoutALayoutThePinSettingDecidesAndTheKeyboardsLyricsTakeTheFocusOnce) {
    Panel p(true, std::nullopt);
    EXPECT_TRUE(p.panel.pinned());
    p.panel.toggleLyrics(true);
    EXPECT_TRUE(p.panel.lyricsShown());
    EXPECT_TRUE(p.panel.takeLyricsFocus());
    EXPECT_FALSE(p.panel.takeLyricsFocus());
    // Lyrics already shown: the key does not ask for the focus (and hides them).
    p.panel.toggleLyrics(true);
    EXPECT_FALSE(p.panel.takeLyricsFocus());
    // The compact window shows no side panel lyrics.
    p.panel.setLayout(true, true);
    p.panel.toggleLyrics();
    EXPECT_TRUE(p.panel.lyricsShown());
    p.panel.setCompactShown(true);
    EXPECT_FALSE(p.panel.lyricsShown());
}

TEST(SidePanelState, allThreeModifiersForceTheTunnelSceneOnAndOff) {
    SidePanelState panel;
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    struct Step {
        Qt::KeyboardModifiers held;
        bool shown;
        bool ownScene;
    };
    const Step steps[] = {
        {all, true, true},                              // forced on, whatever kind is chosen
        {all, false, false},                            // forced again: hidden
        {Qt::NoModifier, true, false},                  // a plain toggle shows the chosen kind
        {all, true, true},                              // shown, not forced: forced now
        {Qt::ControlModifier | Qt::AltModifier, false, false}, // two of three: a plain toggle
    };
    for (const Step& step : steps) {
        panel.toggleVisualizerWith(step.held);
        EXPECT_EQ(panel.visualizerShown(), step.shown);
        EXPECT_EQ(panel.ownScene(), step.ownScene);
    }
    panel.toggleVisualizerWith(Qt::NoModifier);
    panel.closeVisualizer();
    EXPECT_FALSE(panel.visualizerShown());
}

namespace {

// The hand-over over a window whose switch completes on the next turn of the event loop.
struct HandOver {
    app::AppSettings settings;
    SidePanelState panel;
    app::CompactHandOver handOver;
    bool compactShown = false;
    bool shellShown = true;
    bool popoverInWindow = false;
    bool secondWindows = true;
    QStringList done;

    HandOver() {
        panel.setSettings(&settings);
        panel.setLayout(false, true);
        app::CompactHandOver::Hooks hooks;
        hooks.compactShown = [this] { return compactShown; };
        hooks.shellShown = [this] { return shellShown; };
        hooks.switchMode = [this](bool compact) -> QCoro::Task<void> { return switchTo(this, compact); };
        hooks.afterFrame = [this](std::function<void()> action) {
            QTimer::singleShot(0, &handOver, [this, action] {
                done.append("frame");
                action();
            });
        };
        hooks.secondWindowsEnabled = [this] { return secondWindows; };
        hooks.popoverOpenInWindow = [this] { return popoverInWindow; };
        hooks.closePopoverInApp = [this] {
            popoverInWindow = false;
            done.append("popover closed");
        };
        hooks.openPopover = [this] { done.append("popover opened"); };
        handOver.setup(&settings, &panel, hooks);
    }

    static QCoro::Task<void> switchTo(HandOver* self, bool compact) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
        self->compactShown = compact;
        self->done.append(compact ? "compact" : "full");
    }
};

} // namespace

TEST(CompactHandOver, goingCompactClosesTheFloatingPanelAndRemembersItsLyrics) {
    HandOver h;
    h.panel.toggleLyrics();
    ASSERT_TRUE(kstest::runUntil([&] { return h.panel.lyricsShown() && !h.panel.sliding(); }));
    kstest::runTask(h.handOver.setCollapsed(true));
    EXPECT_TRUE(h.handOver.lyricsWhenCollapsed());
    EXPECT_EQ(h.panel.slide(), 0);
    EXPECT_EQ(h.panel.slot(), Slot::lyrics); // the card is kept for the way back
    EXPECT_TRUE(h.settings.windowCollapsed());
    EXPECT_EQ(h.done, QStringList{"compact"});
    kstest::runTask(h.handOver.setCollapsed(false));
    EXPECT_FALSE(h.settings.windowCollapsed());
    EXPECT_EQ(h.panel.slot(), Slot::lyrics);
}

TEST(CompactHandOver, theEqualizerPopoverGoesAlongOnlyWithSecondWindows) {
    for (const bool secondWindows : {true, false}) {
        SCOPED_TRACE(secondWindows);
        HandOver h;
        h.secondWindows = secondWindows;
        h.popoverInWindow = true;
        kstest::runTask(h.handOver.setCollapsed(true));
        if (secondWindows)
            EXPECT_EQ(h.done, (QStringList{"popover closed", "compact", "popover opened"}));
        else
            EXPECT_EQ(h.done, (QStringList{"popover closed", "compact"}));
    }
}

TEST(CompactHandOver, anActionForTheFullWindowRunsOnceAfterItIsBackOrNotAtAllWhenTheShellWent) {
    HandOver h;
    int ran = 0;
    h.handOver.inFull([&ran] { ++ran; });
    EXPECT_EQ(ran, 1); // the full window shows: at once

    h.compactShown = true;
    h.handOver.inFull([&] {
        ++ran;
        h.done.append("action");
    });
    EXPECT_EQ(ran, 1);
    ASSERT_TRUE(kstest::runUntil([&] { return ran == 2; }));
    EXPECT_EQ(h.done, (QStringList{"full", "frame", "action"}));
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(ran, 2);

    // The shell goes away while the window switches back: the action never runs.
    h.compactShown = true;
    h.handOver.inFull([&ran] { ++ran; });
    h.shellShown = false;
    kstest::runUntil([&] { return !h.compactShown; });
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(ran, 2);
}
