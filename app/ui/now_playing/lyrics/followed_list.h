#pragma once

#include <optional>
#include <utility>

namespace app {

// The scrolling list the synced lyrics follower moves: its scroll offset and bounds, its height,
// and where its rows lie in its content. Offsets and row edges are in pixels of the content.
class FollowedList {
public:
    virtual ~FollowedList() = default;

    // Whether the list is laid out and can be scrolled.
    virtual bool hasPosition() const = 0;
    virtual double offset() const = 0;
    virtual double minOffset() const = 0;
    virtual double maxOffset() const = 0;
    virtual double viewHeight() const = 0;
    // The top and bottom of a row, or none while the row is not laid out.
    virtual std::optional<std::pair<double, double>> rowSpan(int index) const = 0;
    // Whether the user is scrolling it now (dragging, a wheel glide, the scroll bar held).
    virtual bool scrolling() const = 0;
    virtual void jumpTo(double offset) = 0;
    // Scrolls over a short glide (or at once) to that offset.
    virtual void glideTo(double offset, bool animate) = 0;
};

} // namespace app
