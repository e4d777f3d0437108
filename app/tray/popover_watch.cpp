/*
 * Decides when a popover should close, from times and states that the caller passes in; it runs no
 * timer itself. open sets the mode, the tick for that mode measures the delay, and its answer
 * tells the caller to do nothing, hide or start watching the pointer. A hide answer changes no
 * mode: that happens when hide is called.
 */
#include "app/tray/popover_watch.h"

namespace app {

int PopoverWatch::open(PopoverMode mode) {
    mode_ = mode;
    focusLostAt_.reset();
    // The new number makes work begun for an earlier opening fail `wanted`.
    return ++generation_;
}

bool PopoverWatch::wanted(int generation) const { return mode_ != PopoverMode::hidden && generation == generation_; }

bool PopoverWatch::click() {
    focusLostAt_.reset();
    if (mode_ == PopoverMode::hidden) return false;
    mode_ = PopoverMode::click;
    return true;
}

bool PopoverWatch::hide() {
    const bool wasOpen = mode_ != PopoverMode::hidden;
    mode_ = PopoverMode::hidden;
    focusWatchStart_.reset();
    focusLostAt_.reset();
    pointerOutSince_.reset();
    hadFocus_ = false;
    return wasOpen;
}

void PopoverWatch::watchPointer() { pointerOutSince_.reset(); }

PopoverStep PopoverWatch::pointerTick(qint64 now, bool inside) {
    if (mode_ != PopoverMode::hover) return PopoverStep::none;
    if (inside) {
        pointerOutSince_.reset();
        return PopoverStep::none;
    }
    // The first tick outside starts the delay, and a tick inside clears it.
    if (!pointerOutSince_) pointerOutSince_ = now;
    return now - *pointerOutSince_ < pointerLeaveDelayMs ? PopoverStep::none : PopoverStep::hide;
}

void PopoverWatch::watchFocus(qint64 now) {
    focusWatchStart_ = now;
    hadFocus_ = false;
    focusLostAt_.reset();
}

PopoverStep PopoverWatch::focusTick(qint64 now, bool focused) {
    if (mode_ != PopoverMode::click) return PopoverStep::none;
    if (focused) {
        hadFocus_ = true;
        focusLostAt_.reset();
        return PopoverStep::none;
    }
    // Losing the focus counts only after it was held once.
    if (hadFocus_) {
        if (!focusLostAt_) focusLostAt_ = now;
        return now - *focusLostAt_ < focusLossDelayMs ? PopoverStep::none : PopoverStep::hide;
    }
    // A popover that the desktop did not let take the focus follows the pointer instead.
    if (now - focusWatchStart_.value_or(now) <= focusGraceMs) return PopoverStep::none;
    // From here pointerTick decides, and focusTick answers none until a click.
    mode_ = PopoverMode::hover;
    pointerOutSince_.reset();
    return PopoverStep::watchPointer;
}

} // namespace app
