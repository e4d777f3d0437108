#pragma once

#include <QtGlobal>

#include <optional>

namespace app {

// How the tray popover is open: not at all, by hovering (not activated, follows the pointer) or
// by a click (activated, follows the focus).
enum class PopoverMode { hidden, hover, click };

// What a tick of the pointer or focus watching asks for.
enum class PopoverStep { none, hide, watchPointer };

// The popover's timing rules as a small state machine without side effects: times are the
// caller's, in milliseconds on one steady clock.
class PopoverWatch {
public:
    static constexpr qint64 focusLossDelayMs = 140;
    static constexpr qint64 pointerLeaveDelayMs = 400;
    static constexpr qint64 focusGraceMs = 400;

    // Starts an opening in the mode; its generation, which a newer opening or a hide outdates.
    int open(PopoverMode mode);
    bool wanted(int generation) const;
    // A click on the icon: false when the popover was hidden, else it follows the focus now.
    bool click();
    // Whether it was open.
    bool hide();
    void watchPointer();
    PopoverStep pointerTick(qint64 now, bool inside);
    void watchFocus(qint64 now);
    PopoverStep focusTick(qint64 now, bool focused);

    PopoverMode mode() const { return mode_; }
    int generation() const { return generation_; }

private:
    PopoverMode mode_ = PopoverMode::hidden;
    int generation_ = 0;
    std::optional<qint64> focusWatchStart_;
    std::optional<qint64> focusLostAt_;
    std::optional<qint64> pointerOutSince_;
    bool hadFocus_ = false;
};

} // namespace app
