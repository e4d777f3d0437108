/*
 * Decides from the previous click's radio and time whether this click completes a pair, then
 * remembers it.
 */
#include "app/ui/library/radios/radio_clicks.h"

namespace app {

bool RadioClicks::clickAt(const QString& radioId, qint64 nowUs) {
    const bool twice = lastId_ == radioId && lastAtUs_ && nowUs - *lastAtUs_ < doubleClickUs;
    lastId_ = radioId;
    if (twice) {
        lastAtUs_.reset();
    } else {
        lastAtUs_ = nowUs;
    }
    return twice;
}

} // namespace app
