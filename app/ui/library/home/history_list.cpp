/*
 * Turns stored plays into the lines of the history list and into the texts for their days and
 * times. shown() picks the plays and items() puts them under headings. Grouping and time text both
 * go through localTimeOf(), so a play's heading and its time use the same time zone.
 */
#include "app/ui/library/home/history_list.h"

#include "app/playback/player_service.h"

#include <QDateTime>

namespace app {

namespace {

QDateTime localTimeOf(const Play& play) {
    return QDateTime::fromMSecsSinceEpoch(ks::epochMilliseconds(play.at)).toLocalTime();
}

} // namespace

QList<PlayPtr> HistoryList::shown(const PlayHistory* history, const PlayerService* player, const CombinedBackend* backend) {
    if (!history || !backend) return {};
    QList<PlayPtr> plays = history->playsFor(backend);
    if (plays.isEmpty() || !player) return plays;
    // Only the first play is tested: for plays A, B, A with A current, B, A remain.
    if (const std::optional<ks::Track> current = player->current(); current && plays.first()->track.id == current->id)
        plays.removeFirst();
    return plays;
}

QDate HistoryList::dayOf(const Play& play) { return localTimeOf(play).date(); }

QList<HistoryList::Item> HistoryList::items(const QList<PlayPtr>& plays) {
    QList<Item> out;
    out.reserve(plays.size() + 8);
    std::optional<QDate> last;
    for (const PlayPtr& play : plays) {
        const QDate day = dayOf(*play);
        // An empty last differs from any day, so the first play gets a heading too. Plays out of
        // time order would repeat a heading.
        if (day != last) {
            out.append(Item{day, nullptr});
            last = day;
        }
        out.append(Item{std::nullopt, play});
    }
    return out;
}

QString HistoryList::dayLabel(QDate day, QDate today, const QLocale& locale) {
    if (day == today) return QStringLiteral("Today");
    if (day == today.addDays(-1)) return QStringLiteral("Yesterday");
    QString label = locale.toString(day, QStringLiteral("ddd, MMM d"));
    // With today 2 January 2025, the last day of 2024 reads "Tue, Dec 31, 2024" in English.
    if (day.year() != today.year()) label += QStringLiteral(", ") + QString::number(day.year());
    return label;
}

QString HistoryList::timeOf(const Play& play, const QLocale& locale) {
    return locale.toString(localTimeOf(play).time(), QLocale::ShortFormat);
}

} // namespace app
