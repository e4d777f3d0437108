#pragma once

#include "app/playback/play_history.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace app {

class CombinedBackend;
class PlayerService;

// The rules of the play history list of the open library: which plays it lists, under which
// day headings, and how a day and a time of play read.
class HistoryList {
public:
    // One line of the list: a day heading (a local date) or a play.
    struct Item {
        std::optional<QDate> day;
        PlayPtr play;
        friend bool operator==(const Item&, const Item&) = default;
    };

    // The plays of the library's sources, newest first, without the newest one while its track
    // is the current entry's (what plays now is not history yet); none without a library.
    static QList<PlayPtr> shown(const PlayHistory* history, const PlayerService* player, const CombinedBackend* backend);
    // The plays under a heading for each local day they fall on, in their order.
    static QList<Item> items(const QList<PlayPtr>& plays);
    // "Today", "Yesterday", else the locale's medium date ("Tue, Jan 5"), with ", " and the year
    // when the year is not this year's.
    static QString dayLabel(QDate day, QDate today, const QLocale& locale = QLocale());
    // The local time of day of the play, in the locale's short form (24-hour where it asks).
    static QString timeOf(const Play& play, const QLocale& locale = QLocale());
    // The local day of the play.
    static QDate dayOf(const Play& play);
};

} // namespace app
