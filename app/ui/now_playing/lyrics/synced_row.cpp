/*
 * Builds display rows from timed lyric lines and finds the rows that belong to a position. The
 * lookups rely on the rows being in order of start: indexAt() gives the first row of a group, and
 * groupEnd() extends it over the rows that share that start.
 */
#include "app/ui/now_playing/lyrics/synced_row.h"

#include <algorithm>
#include <optional>

namespace app {

double SyncedRow::progress(ks::Duration position) const {
    const ks::Duration span = end - start;
    // An empty span counts as complete, which also avoids dividing by zero.
    if (span < ks::Duration(1)) return 1;
    return std::clamp(double((position - start).count()) / double(span.count()), 0.0, 1.0);
}

QList<SyncedRow> SyncedRow::of(const QList<ks::LyricLine>& lines, ks::Duration trackLength) {
    QList<SyncedRow> rows;
    rows.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ks::Duration start = lines[i].start.value_or(ks::Duration(0));
        const std::optional<ks::Duration> next = i + 1 < lines.size() ? lines[i + 1].start : std::nullopt;
        // Without a timed next line the end is the track's, or, if that is unknown or not after
        // the start, five seconds on: 200 s gives 205 s.
        const ks::Duration end = next ? *next : trackLength > start ? trackLength : start + lastLineLength;
        const QString text = lines[i].text.trimmed();
        if (!text.isEmpty()) {
            rows.append(SyncedRow{text, start, end});
            // Lines at 10 s and 20 s are 10 s apart, so a pause runs from 14 s to 20 s. The row
            // with words still ends at 20 s, overlapping it.
            if (next && *next - start > longGap) rows.append(SyncedRow{QString(), start + gapPauseAfter, *next});
            continue;
        }
        // A blank line at the same time as the next one (or before it) says nothing.
        if (next && *next <= start) continue;
        // Blank lines in a row become one pause: blanks at 10 s and 12 s before words at 15 s give
        // 10 s to 15 s. A pause made for a long gap is extended in the same way.
        if (rows.isEmpty() || !rows.last().pause()) rows.append(SyncedRow{QString(), start, end});
        else rows.last() = SyncedRow{QString(), rows.last().start, end};
    }
    return rows;
}

int SyncedRow::indexAt(const QList<SyncedRow>& rows, ks::Duration position) {
    const auto after = std::upper_bound(rows.cbegin(), rows.cend(), position,
                                        [](ks::Duration at, const SyncedRow& row) { return at < row.start; });
    // For starts 0, 5, 5, 9 and position 6 the search stops at index 3; one back is 2, and the
    // walk below reaches 1, the group's first row.
    int index = int(after - rows.cbegin()) - 1;
    while (index > 0 && rows[index - 1].start == rows[index].start) --index;
    return index;
}

int SyncedRow::groupEnd(const QList<SyncedRow>& rows, int first) {
    if (first < 0 || first >= rows.size()) return -1;
    int last = first;
    while (last + 1 < rows.size() && rows[last + 1].start == rows[first].start) ++last;
    return last;
}

} // namespace app
