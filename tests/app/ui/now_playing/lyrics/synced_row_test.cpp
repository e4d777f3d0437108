// The rows of synced lyrics: how lines become rows and pauses, which row is current at a
// position, where a group of rows of one start ends, and how far a pause has gone.
#include "app/ui/now_playing/lyrics/synced_row.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using app::SyncedRow;
using ks::Duration;

// Duration counts in microseconds, as the bare values in the cases below show: 8'000'001 is one
// microsecond over 8 s. Milliseconds convert to it without loss.
constexpr Duration millis(qint64 value) { return std::chrono::milliseconds(value); }

ks::LyricLine line(const QString& text, std::optional<qint64> startMs) {
    return ks::LyricLine{text, startMs ? std::optional(millis(*startMs)) : std::nullopt};
}

SyncedRow row(const QString& text, qint64 startMs, qint64 endMs) { return SyncedRow{text, millis(startMs), millis(endMs)}; }

struct OfCase {
    const char* name;
    QList<ks::LyricLine> lines;
    // Length of the track, where 0 stands for an unknown one. It ends the last row only when it
    // lies after that row's start, else the row gets 5 s: a start at 30 s in a track of 30 s ends
    // at 35 s.
    qint64 trackMs;
    // The expected rows may overlap. With A at 0 s, a blank line at 10 s and B at 12 s, the gap of
    // 10 s puts a pause at 4 s, and the blank line's own pause from 10 s to 12 s merges into it,
    // giving 4 s to 12 s. A still ends at 10 s, so a row's end doesn't tell when it stops being
    // current.
    QList<SyncedRow> rows;
};

TEST(SyncedRow, linesBecomeRowsWithPausesForLongGapsAndBlankLines) {
    const QList<OfCase> cases = {
        {"words are trimmed and end where the next line starts",
         {line(QStringLiteral("  First  "), 1000), line(QStringLiteral("Second"), 3000)},
         10'000,
         {row(QStringLiteral("First"), 1000, 3000), row(QStringLiteral("Second"), 3000, 10'000)}},
        {"a gap of exactly 8 s gets no pause",
         {line(QStringLiteral("A"), 0), line(QStringLiteral("B"), 8000)},
         20'000,
         {row(QStringLiteral("A"), 0, 8000), row(QStringLiteral("B"), 8000, 20'000)}},
        {"a gap just over 8 s gets a pause from 4 s after the line to the next",
         {ks::LyricLine{QStringLiteral("A"), Duration(0)}, ks::LyricLine{QStringLiteral("B"), Duration(8'000'001)}},
         20'000,
         {SyncedRow{QStringLiteral("A"), Duration(0), Duration(8'000'001)},
          SyncedRow{QString(), Duration(4'000'000), Duration(8'000'001)},
          SyncedRow{QStringLiteral("B"), Duration(8'000'001), millis(20'000)}}},
        {"the last line of a track without a length lasts 5 s",
         {line(QStringLiteral("Only"), 2000)},
         0,
         {row(QStringLiteral("Only"), 2000, 7000)}},
        {"a last line at or after the track's end lasts 5 s",
         {line(QStringLiteral("Late"), 30'000)},
         30'000,
         {row(QStringLiteral("Late"), 30'000, 35'000)}},
        {"a line without a time starts at 0",
         {line(QStringLiteral("Untimed"), std::nullopt), line(QStringLiteral("Timed"), 2000)},
         5000,
         {row(QStringLiteral("Untimed"), 0, 2000), row(QStringLiteral("Timed"), 2000, 5000)}},
        {"a blank first line is a pause at the top",
         {line(QStringLiteral(" "), 0), line(QStringLiteral("Words"), 6000)},
         9000,
         {row(QString(), 0, 6000), row(QStringLiteral("Words"), 6000, 9000)}},
        {"runs of blank lines merge into one pause",
         {line(QStringLiteral("A"), 0), line(QString(), 2000), line(QString(), 3000), line(QStringLiteral("B"), 4000)},
         9000,
         {row(QStringLiteral("A"), 0, 2000), row(QString(), 2000, 4000), row(QStringLiteral("B"), 4000, 9000)}},
        {"a gap pause followed by blank lines is one pause",
         {line(QStringLiteral("A"), 0), line(QString(), 10'000), line(QStringLiteral("B"), 12'000)},
         20'000,
         {row(QStringLiteral("A"), 0, 10'000), row(QString(), 4000, 12'000), row(QStringLiteral("B"), 12'000, 20'000)}},
        {"a blank line at the time of the next line disappears",
         {line(QStringLiteral("A"), 0), line(QString(), 2000), line(QStringLiteral("B"), 2000)},
         5000,
         {row(QStringLiteral("A"), 0, 2000), row(QStringLiteral("B"), 2000, 5000)}},
        {"a blank last line is a pause to the end",
         {line(QStringLiteral("A"), 0), line(QString(), 2000)},
         5000,
         {row(QStringLiteral("A"), 0, 2000), row(QString(), 2000, 5000)}},
        {"lines of one time stay in their order",
         {line(QStringLiteral("Lead"), 1000), line(QStringLiteral("Under"), 1000), line(QStringLiteral("Next"), 3000)},
         5000,
         {row(QStringLiteral("Lead"), 1000, 1000), row(QStringLiteral("Under"), 1000, 3000),
          row(QStringLiteral("Next"), 3000, 5000)}},
    };
    for (const OfCase& c : cases) EXPECT_EQ(SyncedRow::of(c.lines, millis(c.trackMs)), c.rows) << c.name;
}

TEST(SyncedRow, theCurrentRowIsTheFirstOfTheLastGroupThatStartedAndTheGroupEndsWithItsLastRow) {
    // 0 A@1s, 1 B@3s, 2 B'@3s, 3 B''@3s, 4 C@6s
    const QList<SyncedRow> rows = {row(QStringLiteral("A"), 1000, 3000), row(QStringLiteral("B"), 3000, 3000),
                                   row(QStringLiteral("B'"), 3000, 3000), row(QStringLiteral("B''"), 3000, 6000),
                                   row(QStringLiteral("C"), 6000, 9000)};
    // A row counts from its very start: at 2999 ms A is current, at 3000 ms the group of rows 1 to
    // 3 is. The ends play no part, so 60 s, long after C ends at 9 s, still gives row 4. Before
    // the first start the answer is -1.
    const struct {
        qint64 atMs;
        int index;
        int groupEnd;
    } cases[] = {{0, -1, -1}, {999, -1, -1}, {1000, 0, 0}, {2999, 0, 0}, {3000, 1, 3},
                 {5999, 1, 3}, {6000, 4, 4}, {60'000, 4, 4}};
    for (const auto& c : cases) {
        const int index = SyncedRow::indexAt(rows, millis(c.atMs));
        EXPECT_EQ(index, c.index) << "at " << c.atMs << " ms";
        // groupEnd passes -1 on as -1, so a caller can feed it the result of indexAt without a
        // check for "nothing has started yet".
        EXPECT_EQ(SyncedRow::groupEnd(rows, index), c.groupEnd) << "at " << c.atMs << " ms";
    }
    EXPECT_EQ(SyncedRow::indexAt({}, millis(1000)), -1);
    EXPECT_EQ(SyncedRow::groupEnd(rows, 2), 3); // from inside a group, to its end
}

TEST(SyncedRow, aPauseFillsFromItsStartToItsEnd) {
    // Progress is the time since the start over the length of the pause, held between 0 and 1: at
    // 6000 ms it is 2000 of 6000, a third. Thirds have no exact double, hence the tolerance below.
    const SyncedRow pause = row(QString(), 4000, 10'000);
    const struct {
        qint64 atMs;
        double progress;
    } cases[] = {{0, 0}, {4000, 0}, {6000, 1.0 / 3}, {8000, 2.0 / 3}, {10'000, 1}, {12'000, 1}};
    for (const auto& c : cases) EXPECT_NEAR(pause.progress(millis(c.atMs)), c.progress, 1e-9) << "at " << c.atMs;
    // A row without a span counts as done.
    EXPECT_EQ(row(QString(), 4000, 4000).progress(millis(0)), 1);
}

} // namespace
