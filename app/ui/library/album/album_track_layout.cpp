/*
 * Turns an album's tracks and their groups into one list of heading and track entries. of() finds
 * the groups and hands them to layOut(), which stores them and fills entries and workOf with
 * indexes into the stored works and discs. The other members follow those indexes back to a title,
 * a heading's text or its tracks, so works and discs must stay as they were laid out. offsetOf()
 * and timeAt() work out positions by arithmetic alone and need no entries.
 */
#include "app/ui/library/album/album_track_layout.h"

namespace app {

AlbumTrackLayout AlbumTrackLayout::layOut(qsizetype trackCount, QList<ks::WorkGroup> works, QList<ks::DiscGroup> discs) {
    AlbumTrackLayout laid;
    laid.works = std::move(works);
    laid.discs = std::move(discs);
    laid.workOf = QList<std::optional<qsizetype>>(trackCount);
    for (qsizetype w = 0; w < laid.works.size(); ++w) {
        const ks::WorkGroup& work = laid.works[w];
        // The range is cut to the track count, so a group reaching past the list writes nothing
        // outside workOf. Where works overlap, the later one wins.
        for (qsizetype i = std::max<qsizetype>(0, work.start); i < std::min(work.end, trackCount); ++i) laid.workOf[i] = w;
    }
    // plain() tests for empty entries, so without groups no rows are stored; workOf already holds
    // a none for each track.
    if (laid.works.isEmpty() && laid.discs.isEmpty()) return laid;
    laid.entries.reserve(trackCount + laid.works.size() + laid.discs.size());
    for (qsizetype i = 0; i < trackCount; ++i) {
        for (qsizetype d = 0; d < laid.discs.size(); ++d)
            if (laid.discs[d].start == i) laid.entries.append(Entry{d, std::nullopt, i});
        for (qsizetype w = 0; w < laid.works.size(); ++w)
            if (laid.works[w].start == i) laid.entries.append(Entry{std::nullopt, w, i});
        laid.entries.append(Entry{std::nullopt, std::nullopt, i});
    }
    return laid;
}

AlbumTrackLayout AlbumTrackLayout::of(const QList<ks::Track>& shown, bool flat) {
    if (flat) return layOut(shown.size(), {}, {});
    return layOut(shown.size(), ks::workGroups(shown), ks::discGroups(shown));
}

std::optional<QString> AlbumTrackLayout::titleFor(const QList<ks::Track>& shown, qsizetype index) const {
    if (index < 0 || index >= workOf.size() || index >= shown.size() || !workOf[index]) return std::nullopt;
    return ks::titleInWork(shown[index], works[*workOf[index]].work);
}

QList<ks::Track> AlbumTrackLayout::tracksUnder(const QList<ks::Track>& shown, const Entry& heading) const {
    qsizetype start = 0, end = 0;
    if (heading.disc) {
        start = discs[*heading.disc].start;
        end = discs[*heading.disc].end;
    } else if (heading.work) {
        start = works[*heading.work].start;
        end = works[*heading.work].end;
    }
    // A row entry leaves both bounds at 0 and gives no tracks. Clamping the end from the start
    // upward keeps the length from going negative: with 10 shown tracks, a group from 8 to 12
    // gives tracks 8 and 9.
    start = std::clamp<qsizetype>(start, 0, shown.size());
    end = std::clamp<qsizetype>(end, start, shown.size());
    return shown.mid(start, end - start);
}

QString AlbumTrackLayout::headingText(const Entry& heading) const {
    if (heading.disc) return discs[*heading.disc].label();
    if (heading.work) return works[*heading.work].work;
    return {};
}

double AlbumTrackLayout::offsetOf(qsizetype index, const QList<ks::WorkGroup>& works, const QList<ks::DiscGroup>& discs) {
    // Each group starting at or before the track has its heading above the row: track 3, under a
    // disc and a work that both start at 0, lies at 3 * 46 + 2 * 50 = 238.
    double offset = double(index) * rowHeight;
    for (const ks::WorkGroup& work : works)
        if (work.start <= index) offset += headingHeight;
    for (const ks::DiscGroup& disc : discs)
        if (disc.start <= index) offset += headingHeight;
    return offset;
}

std::optional<double> WorkHeading::timeAt(const QList<TrackColumn>& columns, double width) {
    double fixed = 80;
    double flexTotal = 0;
    for (TrackColumn column : columns) {
        const TrackColumnSpace space = trackColumnSpace(column);
        if (space.width) fixed += *space.width;
        else flexTotal += space.flex;
    }
    // Columns without a fixed width share the remaining space by their flex. For width 480, one
    // column of flex 1 and then a duration 60 wide, fixed is 140 and unit 340, so the duration
    // starts at 44 + 340 = 384.
    const double unit = flexTotal > 0 ? std::max(0.0, width - fixed) / flexTotal : 0;
    double x = 44;
    for (TrackColumn column : columns) {
        if (column == TrackColumn::duration) return x;
        const TrackColumnSpace space = trackColumnSpace(column);
        x += space.width ? double(*space.width) : space.flex * unit;
    }
    return std::nullopt;
}

} // namespace app
