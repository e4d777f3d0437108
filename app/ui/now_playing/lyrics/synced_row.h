#pragma once

#include "ks_core/models/lyrics.h"
#include "ks_core/models/time_values.h"

#include <QList>
#include <QString>

namespace app {

// One row of synced lyrics as the follower shows it: a line with words, or a pause (no words)
// whose dots fill up until the next line.
struct SyncedRow {
    // A gap longer than this between two lines gets a pause row of its own.
    static constexpr ks::Duration longGap{8'000'000};
    // Where that pause row starts after the line before it.
    static constexpr ks::Duration gapPauseAfter{4'000'000};
    // How long the last line lasts when nothing else ends it.
    static constexpr ks::Duration lastLineLength{5'000'000};

    QString text; // trimmed; empty for a pause row
    ks::Duration start{0};
    ks::Duration end{0};

    bool pause() const { return text.isEmpty(); }
    // How far the position is through the row's span, 0 to 1.
    double progress(ks::Duration position) const;

    friend bool operator==(const SyncedRow&, const SyncedRow&) = default;

    // The rows of the lyrics' lines, in their order, for a track of that length (zero: unknown).
    static QList<SyncedRow> of(const QList<ks::LyricLine>& lines, ks::Duration trackLength);
    // The first row of the last group of rows (rows of one start) that started at or before the
    // position; -1 before the first row.
    static int indexAt(const QList<SyncedRow>& rows, ks::Duration position);
    // The last row of the group that begins at `first`; -1 for -1.
    static int groupEnd(const QList<SyncedRow>& rows, int first);
};

} // namespace app
