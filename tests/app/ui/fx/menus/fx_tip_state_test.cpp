/*
 * Steps tips through enter, leave, press and disable on a fake clock, checking each delay one
 * millisecond before it ends and again at its end. The moment a tip last hid is shared by all
 * tips, which lets one tip shorten the wait of the next and makes the fixture clear it around each
 * test.
 */
#include "app/ui/fx/menus/fx_tip_state.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

class FxTipStateTest : public ::testing::Test {
protected:
    // Cleared on both sides, or a hide in one test could cut the next test's 500 ms wait to 40.
    void SetUp() override { app::FxTipState::forgetLastHidden(); }
    void TearDown() override { app::FxTipState::forgetLastHidden(); }
    kstest::FakeClock clock;
};

TEST_F(FxTipStateTest, showsAfterFiveHundredMillisecondsOfRestAndNotAt499) {
    app::FxTipState tip(clock);
    tip.enter();
    clock.advance(499);
    EXPECT_FALSE(tip.showing());
    clock.advance(1);
    EXPECT_TRUE(tip.showing());

    app::FxTipState early(clock);
    early.enter();
    clock.advance(499);
    early.leave();
    clock.advance(1000);
    EXPECT_FALSE(early.showing());
}

TEST_F(FxTipStateTest, theNextTipFollowsIn40MillisecondsWithin400OfTheLastHide) {
    app::FxTipState first(clock), second(clock), third(clock);
    first.enter();
    clock.advance(500);
    ASSERT_TRUE(first.showing());
    first.leave();
    // Enters 359 ms after the hide, so that the 40 ms wait ends at 399, still inside the 400.
    clock.advance(399 - 40);
    second.enter();
    clock.advance(39);
    EXPECT_FALSE(second.showing());
    clock.advance(1);
    EXPECT_TRUE(second.showing());

    second.leave();
    // At 400 ms the short wait no longer applies and the full 500 is back.
    clock.advance(400);
    third.enter();
    clock.advance(499);
    EXPECT_FALSE(third.showing());
    clock.advance(1);
    EXPECT_TRUE(third.showing());
}

TEST_F(FxTipStateTest, aPressHidesTheTipUntilThePointerLeavesAndComesBack) {
    app::FxTipState tip(clock);
    tip.enter();
    clock.advance(500);
    ASSERT_TRUE(tip.showing());
    tip.press();
    EXPECT_FALSE(tip.showing());
    clock.advance(5000);
    EXPECT_FALSE(tip.showing());
    tip.leave();
    tip.enter();
    // The hide was at the press, 5000 ms ago, so the full wait applies.
    clock.advance(499);
    EXPECT_FALSE(tip.showing());
    clock.advance(1);
    EXPECT_TRUE(tip.showing());
}

TEST_F(FxTipStateTest, aLeaveWhileWaitingRecordsNoHideAndADisabledTipNeverShows) {
    app::FxTipState waiting(clock), next(clock);
    waiting.enter();
    clock.advance(200);
    waiting.leave(); // never shown: no time recorded
    next.enter();
    // Enough to show the tip, had the leave counted as a hide.
    clock.advance(40);
    EXPECT_FALSE(next.showing());

    app::FxTipState disabled(clock);
    disabled.setEnabled(false);
    disabled.enter();
    clock.advance(2000);
    EXPECT_FALSE(disabled.showing());

    // Turning a showing tip off hides it.
    app::FxTipState shown(clock);
    shown.enter();
    clock.advance(500);
    ASSERT_TRUE(shown.showing());
    shown.setEnabled(false);
    EXPECT_FALSE(shown.showing());
}

} // namespace
