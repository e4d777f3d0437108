/*
 * Gives each track column its heading and its share of the row's width, through one switch per
 * question.
 */
#include "app/state/track_column.h"

namespace app {

QString trackColumnLabel(TrackColumn column) {
    switch (column) {
    case TrackColumn::title: return QStringLiteral("Title");
    case TrackColumn::artist: return QStringLiteral("Artist");
    case TrackColumn::composer: return QStringLiteral("Composer");
    case TrackColumn::album: return QStringLiteral("Album");
    case TrackColumn::year: return QStringLiteral("Year");
    case TrackColumn::bpm: return QStringLiteral("BPM");
    case TrackColumn::mood: return QStringLiteral("Mood");
    case TrackColumn::grouping: return QStringLiteral("Grouping");
    case TrackColumn::format: return QStringLiteral("Format");
    case TrackColumn::library: return QStringLiteral("Library");
    case TrackColumn::rating: return QStringLiteral("Rating");
    case TrackColumn::duration: return QStringLiteral("Time");
    }
    // Reached only by a value that is no enumerator; the switch has no default, so compilers can
    // warn when a new column is not handled.
    return {};
}

// With 340 pixels left by the fixed columns, title (22) and artist (12) alone would get 220 and
// 120.
TrackColumnSpace trackColumnSpace(TrackColumn column) {
    switch (column) {
    case TrackColumn::title: return {22, std::nullopt};
    case TrackColumn::artist: return {12, std::nullopt};
    case TrackColumn::composer: return {12, std::nullopt};
    case TrackColumn::album: return {16, std::nullopt};
    // The flex of 1 only fills the field here, since a set width takes precedence over it.
    case TrackColumn::year: return {1, 64};
    case TrackColumn::bpm: return {1, 64};
    case TrackColumn::mood: return {8, std::nullopt};
    case TrackColumn::grouping: return {8, std::nullopt};
    case TrackColumn::format: return {1, 140};
    case TrackColumn::library: return {10, std::nullopt};
    case TrackColumn::rating: return {1, 84};
    case TrackColumn::duration: return {1, 56};
    }
    return {};
}

} // namespace app
