/*
 * Holds the rules behind track rows and their headings: double presses, texts, colours, widths and
 * the map a row reads. Apart from the press memory, which carries the last press from call to
 * call, results follow from the arguments and the standard colours. The list of visible columns
 * ties several rules together: without an artist column the artist's name moves under the title,
 * and the title heading then stands for a sort by artist.
 */
#include "app/ui/fx/rows/track_row_rules.h"

#include "app/theme/fx_colors.h"

#include <QVariantList>

#include <algorithm>

namespace app {

bool TrackPressMemory::press(const QString& trackId) {
    const qint64 now = clock_->monotonicUs();
    // The stored time is tested before it is read. A gap of exactly 350 ms is already too long.
    const bool twice = lastAtUs_ && lastId_ == trackId && now - *lastAtUs_ < doublePressUs;
    lastId_ = trackId;
    // A completed pair clears the time. With presses on one track at 0, 200 and 300 ms, the second
    // returns true, the third counts as a first press, and one at 500 ms would complete the next
    // pair.
    lastAtUs_ = twice ? std::nullopt : std::optional<qint64>(now);
    return twice;
}

void TrackPressMemory::forget() {
    lastId_.clear();
    lastAtUs_.reset();
}

TrackPressMemory& TrackPressMemory::shared() {
    static TrackPressMemory memory;
    return memory;
}

QString trackDurationText(qint64 milliseconds) {
    // Parts of a second are cut off and negative durations become 0:00. For 3,725,999 ms the total
    // is 3725 s, shown as 1:02:05.
    const qint64 total = std::max<qint64>(0, milliseconds / 1000);
    const qint64 hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (hours > 0) return QStringLiteral("%1:%2:%3").arg(hours).arg(two(minutes), two(seconds));
    return QStringLiteral("%1:%2").arg(total / 60).arg(two(seconds));
}

QColor trackTitleColour(bool playingOrCurrent, bool off) {
    const FxColors& c = FxColors::standard();
    if (playingOrCurrent) return c.accentSoft;
    return off ? c.dim : c.text;
}

QString trackSubtitle(const ks::Track& track, const std::optional<QString>& overrideText,
                      const QList<TrackColumn>& columns) {
    // An override that is present but empty still wins, which leaves the line blank and hides the
    // artist.
    if (overrideText) return *overrideText;
    if (!columns.contains(TrackColumn::artist)) return track.artistName;
    return {};
}

QList<double> trackColumnWidths(const QList<TrackColumn>& columns, double width) {
    double fixed = 0;
    int flex = 0;
    for (TrackColumn column : columns) {
        const TrackColumnSpace space = trackColumnSpace(column);
        if (space.width) fixed += *space.width;
        else flex += space.flex;
    }
    // The shares need both totals, hence two passes. In 500 px with fixed columns of 60 and 40 and
    // flexes of 3 and 1, 400 px remain and give 300 and 100. When the fixed columns alone exceed
    // the width, they keep their size and the flexible ones get 0.
    const double rest = std::max(0.0, width - fixed);
    QList<double> widths;
    for (TrackColumn column : columns) {
        const TrackColumnSpace space = trackColumnSpace(column);
        widths << (space.width ? double(*space.width) : (flex > 0 ? rest * space.flex / flex : 0.0));
    }
    return widths;
}

double trackLeadingWidth(bool compact) {
    return compact ? 28 : 44;
}

TrackHeadingCell trackHeadingCell(TrackColumn column, const TrackSort& sort, const QList<TrackColumn>& columns) {
    TrackHeadingCell cell;
    const bool byArtistWithoutColumn = column == TrackColumn::title && sort.column == TrackColumn::artist &&
                                       !columns.contains(TrackColumn::artist);
    cell.active = sort.column == column || byArtistWithoutColumn;
    cell.text = byArtistWithoutColumn ? QStringLiteral("ARTIST") : trackColumnLabel(column).toUpper();
    // An inactive cell leaves the direction unset, which differs from false, a descending sort.
    if (cell.active) cell.ascending = sort.ascending;
    cell.alignRight = column == TrackColumn::duration;
    return cell;
}

QVariantMap trackRowData(const ks::Track& track) {
    // A missing number becomes an invalid QVariant, so QML sees undefined and can tell it from a
    // real 0. Year and bpm are texts instead, empty when missing.
    const auto number = [](const std::optional<qint64>& value) { return value ? QVariant(*value) : QVariant(); };
    QVariantList composers;
    for (const ks::Credit& credit : track.composers()) composers << QVariantMap{{QStringLiteral("name"), credit.name}};
    return {
        {QStringLiteral("id"), track.id},
        {QStringLiteral("title"), track.title},
        {QStringLiteral("artistName"), track.artistName},
        {QStringLiteral("albumTitle"), track.albumTitle},
        {QStringLiteral("albumName"), track.albumName()},
        {QStringLiteral("albumBlank"), track.albumTitle.trimmed().isEmpty()},
        {QStringLiteral("year"), track.year ? QString::number(*track.year) : QString()},
        {QStringLiteral("bpm"), track.bpm ? QString::number(*track.bpm) : QString()},
        {QStringLiteral("mood"), track.moods.join(QStringLiteral(", "))},
        {QStringLiteral("grouping"), track.grouping.value_or(QString())},
        {QStringLiteral("codec"), track.codec ? QVariant(*track.codec) : QVariant()},
        {QStringLiteral("bitrate"), number(track.bitrate)},
        {QStringLiteral("sampleRate"), number(track.sampleRate)},
        {QStringLiteral("bitDepth"), number(track.bitDepth)},
        {QStringLiteral("duration"), trackDurationText(ks::wholeMilliseconds(track.duration))},
        {QStringLiteral("libraryName"), track.library.name},
        {QStringLiteral("composers"), composers},
        {QStringLiteral("composerText"), track.composer().value_or(QString())},
    };
}

} // namespace app
