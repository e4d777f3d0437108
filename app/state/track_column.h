#pragma once

#include "app/state/settings_enums.h"

#include <QString>

#include <optional>

namespace app {

// The columns a track list can show and sort by. The declaration order decides where a column
// that is shown again takes its place among the others.
enum class TrackColumn { title, artist, composer, album, year, bpm, mood, grouping, format, library, rating, duration };

template <>
struct EnumNames<TrackColumn> {
    static constexpr auto names = std::to_array<const char*>(
        {"title", "artist", "composer", "album", "year", "bpm", "mood", "grouping", "format", "library", "rating",
         "duration"});
};

// The short heading of a column: the header shows it upper-cased, the columns menu as it is.
QString trackColumnLabel(TrackColumn column);

// How a column takes its room: a fixed width in logical pixels, or else a share of the width the
// fixed columns leave, in proportion to its flex.
struct TrackColumnSpace {
    int flex = 1;
    std::optional<int> width;
};
TrackColumnSpace trackColumnSpace(TrackColumn column);

} // namespace app
