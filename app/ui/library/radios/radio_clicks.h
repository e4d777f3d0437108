#pragma once

#include "ks_core/base/clock.h"

#include <QString>

#include <optional>

namespace app {

// Tells a single click on a saved radio from a double click: the second click on the same radio
// less than 400 ms after the first. After a double click the next click starts a new pair, so
// three quick clicks start a radio once. The last clicked radio is the one shown selected.
class RadioClicks {
public:
    static constexpr qint64 doubleClickUs = 400'000;

    explicit RadioClicks(const ks::Clock& clock = ks::Clock::system()) : clock_(&clock) {}

    // One click now; true when it completes a double click.
    bool click(const QString& radioId) { return clickAt(radioId, clock_->monotonicUs()); }
    // One click at a steady time in microseconds.
    bool clickAt(const QString& radioId, qint64 nowUs);

    std::optional<QString> lastId() const { return lastId_; }
    QString selected() const { return lastId_.value_or(QString()); }

private:
    const ks::Clock* clock_;
    std::optional<QString> lastId_;
    std::optional<qint64> lastAtUs_; // none: the far past
};

} // namespace app
