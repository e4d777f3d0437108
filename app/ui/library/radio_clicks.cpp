/*
 * Keeps the last click's radio and time, and compares each new click with them before overwriting
 * them.
 */
#include "app/ui/library/radio_clicks.h"

namespace app {

bool RadioClicks::click(const QString& radioId) {
    const qint64 now = clock_->monotonicUs();
    const bool twice = lastId_ == radioId && lastUs_ && now - *lastUs_ < doubleClickUs;
    lastId_ = radioId;
    lastUs_ = twice ? std::nullopt : std::optional<qint64>(now);
    return twice;
}

} // namespace app
