#pragma once

#include "app/state/track_column.h"

#include <optional>

namespace app {

// The order of a track list: a column and a direction, or no column for the list's own order.
struct TrackSort {
    std::optional<TrackColumn> column;
    bool ascending = true;

    static TrackSort by(TrackColumn column, bool ascending = true) { return {column, ascending}; }
    static TrackSort unsorted() { return {}; }
    bool isUnsorted() const { return !column; }

    // The sort after a click on a column's header. Without an artist column the title header
    // walks title up, title down, artist up, artist down and back to the list's own order.
    TrackSort next(TrackColumn clicked, bool showsArtist) const;

    friend bool operator==(const TrackSort&, const TrackSort&) = default;
};

} // namespace app
