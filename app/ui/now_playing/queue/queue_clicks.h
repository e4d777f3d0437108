#pragma once

#include "ks_core/base/clock.h"

#include <QtGlobal>

#include <optional>

namespace app {

// The one double-click memory of every up-next row of every queue card: the entry clicked last
// and when (forgotten after a double click). A second click on the same entry less than 350 ms
// after the first is a double click; a third quick click starts over.
class QueueClicks {
public:
    static constexpr qint64 doubleClickMs = 350;

    explicit QueueClicks(ks::Clock& clock = ks::Clock::system()) : clock_(clock) {}
    // The program's memory.
    static QueueClicks& shared();

    // Notes a primary click on the entry; true when it completes a double click.
    bool click(qint64 entryId);

private:
    ks::Clock& clock_;
    std::optional<qint64> entryId_;
    std::optional<qint64> atMs_;
};

} // namespace app
