/*
 * Steps a sort to its next stage by comparing it with each stage of the click cycle.
 */
#include "app/state/track_sort.h"

namespace app {

TrackSort TrackSort::next(TrackColumn clicked, bool showsArtist) const {
    if (clicked == TrackColumn::title && !showsArtist) {
        if (*this == by(TrackColumn::title, true)) return by(TrackColumn::title, false);
        if (*this == by(TrackColumn::title, false)) return by(TrackColumn::artist, true);
        if (*this == by(TrackColumn::artist, true)) return by(TrackColumn::artist, false);
        if (*this == by(TrackColumn::artist, false)) return unsorted();
        // Any sort outside the cycle, such as by year, enters it here.
        return by(TrackColumn::title, true);
    }
    // Repeated clicks go ascending, descending, unsorted.
    if (column == clicked) return ascending ? by(clicked, false) : unsorted();
    return by(clicked, true);
}

} // namespace app
