#pragma once

#include "app/state/track_column.h"
#include "app/state/track_sort.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/track.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace app {

// The memory of the last primary press on a track row, shared by every track list of the
// process: a second press on the same track (by id, so also after the row was rebuilt or on
// another row of that track) less than 350 ms after the first is a double press and plays; a
// third quick press starts a new pair.
class TrackPressMemory {
public:
    static constexpr qint64 doublePressUs = 350'000;

    explicit TrackPressMemory(const ks::Clock& clock = ks::Clock::system()) : clock_(&clock) {}

    // True when this press completes a double press.
    bool press(const QString& trackId);
    void forget();

    static TrackPressMemory& shared();

private:
    const ks::Clock* clock_;
    QString lastId_;
    std::optional<qint64> lastAtUs_;
};

// The duration of a track as m:ss, or h:mm:ss from one hour on.
QString trackDurationText(qint64 milliseconds);

// The colour of a row's title: accentSoft for the current track, dim when turned off, else text.
QColor trackTitleColour(bool playingOrCurrent, bool off);

// The second line of the title cell: the override, else the artist line when the artist column
// is not shown, else nothing.
QString trackSubtitle(const ks::Track& track, const std::optional<QString>& overrideText,
                      const QList<TrackColumn>& columns);

// The width each visible column gets in a row of `width` logical pixels (padding, the leading
// cell and the trailing slot already taken off): fixed columns their width, the others a share
// of what is left in proportion to their flex.
QList<double> trackColumnWidths(const QList<TrackColumn>& columns, double width);

constexpr double trackRowPadding = 8;
constexpr double trackFlexCellPadding = 12; // on the right of every flexible cell
constexpr double trackTrailingWidth = 36;
double trackLeadingWidth(bool compact);

// A heading cell of the track header.
struct TrackHeadingCell {
    QString text;
    bool active = false;
    std::optional<bool> ascending; // the chevron, on an active cell
    bool alignRight = false;
};
TrackHeadingCell trackHeadingCell(TrackColumn column, const TrackSort& sort, const QList<TrackColumn>& columns);

// What a track row's cells show, as a map QML reads (the row holds no library data itself).
QVariantMap trackRowData(const ks::Track& track);

} // namespace app
