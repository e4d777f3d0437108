#pragma once

#include "ks_core/base/clock.h"

#include <QString>

#include <optional>

namespace app {

// Tells a double click on a radio from two single ones: a second click on the same radio less
// than 400 ms after the first. After a double click it starts over, so a third quick click
// begins a new pair. UI thread only.
class RadioClicks {
public:
    static constexpr qint64 doubleClickUs = 400'000;

    explicit RadioClicks(const ks::Clock& clock = ks::Clock::system()) : clock_(&clock) {}

    // One click on the radio of that id; true when it completes a double click.
    bool click(const QString& radioId);
    // The radio clicked last, or none before the first click.
    const std::optional<QString>& lastId() const { return lastId_; }

private:
    const ks::Clock* clock_;
    std::optional<QString> lastId_;
    std::optional<qint64> lastUs_; // none: the far past
};

} // namespace app
