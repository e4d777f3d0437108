/*
 * Pairs clicks by entry and monotonic time: clicks at 1000 and 1349 ms make a double click, at
 * 1000 and 1350 they do not.
 */
#include "app/ui/now_playing/queue/queue_clicks.h"

namespace app {

QueueClicks& QueueClicks::shared() {
    static QueueClicks clicks;
    return clicks;
}

bool QueueClicks::click(qint64 entryId) {
    const qint64 now = clock_.monotonicMs();
    const bool twice = entryId_ == entryId && atMs_ && now - *atMs_ < doubleClickMs;
    entryId_ = entryId;
    if (twice)
        atMs_.reset();
    else
        atMs_ = now;
    return twice;
}

} // namespace app
