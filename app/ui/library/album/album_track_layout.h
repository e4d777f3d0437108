#pragma once

#include "app/state/track_column.h"
#include "ks_core/models/track.h"
#include "ks_core/works.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

// The layout of an album's track list: a heading above the first track of each disc and of each
// classical work (a disc's before a work's that starts at the same track), then the track rows;
// every heading is 50 px high and every row 46 px. Without groups it is a plain list of rows.
struct AlbumTrackLayout {
    static constexpr double headingHeight = 50;
    static constexpr double rowHeight = 46;

    // One entry: a disc heading, a work heading or the row of a track (by index in the shown order).
    struct Entry {
        std::optional<qsizetype> disc; // index into `discs`
        std::optional<qsizetype> work; // index into `works`
        qsizetype track = 0;
        bool isRow() const { return !disc && !work; }
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    QList<ks::WorkGroup> works;
    QList<ks::DiscGroup> discs;
    // Empty for a plain list (one row per track).
    QList<Entry> entries;
    // For each track, the work it stands under (index into `works`), or none.
    QList<std::optional<qsizetype>> workOf;

    static AlbumTrackLayout layOut(qsizetype trackCount, QList<ks::WorkGroup> works, QList<ks::DiscGroup> discs);
    // The groups of the tracks in their shown order (none when `flat`).
    static AlbumTrackLayout of(const QList<ks::Track>& shown, bool flat);

    bool plain() const { return entries.isEmpty(); }
    qsizetype rowCount(qsizetype trackCount) const { return plain() ? trackCount : entries.size(); }
    Entry entryAt(qsizetype row) const { return plain() ? Entry{std::nullopt, std::nullopt, row} : entries.at(row); }
    double heightAt(qsizetype row) const { return entryAt(row).isRow() ? rowHeight : headingHeight; }
    // The title a track's row shows within its work, or none for a track under no work.
    std::optional<QString> titleFor(const QList<ks::Track>& shown, qsizetype index) const;
    // The tracks under a heading.
    QList<ks::Track> tracksUnder(const QList<ks::Track>& shown, const Entry& heading) const;
    QString headingText(const Entry& heading) const;

    // The distance from the list's top to the top of the row of the track at `index`.
    static double offsetOf(qsizetype index, const QList<ks::WorkGroup>& works, const QList<ks::DiscGroup>& discs);
    double offsetOf(qsizetype index) const { return offsetOf(index, works, discs); }
};

// The heading rows' measures.
struct WorkHeading {
    // Where the duration column of a track row starts, for those columns and a row `width` wide
    // (the row's inner width, 8 px in from both sides), so that a heading's total stands under
    // the rows' durations; none when the duration column is not shown.
    static std::optional<double> timeAt(const QList<TrackColumn>& columns, double width);
};

} // namespace app
