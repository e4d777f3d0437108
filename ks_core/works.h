#pragma once

// Grouping an album's tracks by disc and by classical work, and the lines shown for works and
// movements.

#include "ks_core/models/track.h"

#include <QList>
#include <QString>

#include <optional>

namespace ks {

// A run of an album's tracks on one disc: tracks [start, end).
struct DiscGroup {
    qint64 disc = 1;
    std::optional<QString> subtitle;
    qsizetype start = 0;
    qsizetype end = 0;

    friend bool operator==(const DiscGroup&, const DiscGroup&) = default;

    // "Disc 2", or "Disc 2 · Live" with a subtitle.
    QString label() const;
};

// A run of tracks of one classical work: tracks [start, end).
struct WorkGroup {
    QString work;
    qsizetype start = 0;
    qsizetype end = 0;

    friend bool operator==(const WorkGroup&, const WorkGroup&) = default;
};

// The disc runs of an album's tracks in play order (a track without a disc number is on disc 1).
// Empty when the discs are interleaved, or when there is a single disc without a subtitle.
QList<DiscGroup> discGroups(const QList<Track>& tracks);

// Runs of at least two consecutive tracks of one work on one disc. The work comes from the work
// tags when any track has one, else from the part of the title before its last ": ".
QList<WorkGroup> workGroups(const QList<Track>& tracks);

// The work and the movement joined with " · "; nothing when the track has neither.
std::optional<QString> workLine(const Track& track);

// "IV. Finale", "Finale", "Movement IV", or nothing.
std::optional<QString> movementLabel(const Track& track);

// The Roman numeral of 1 to 3999 (3999 is MMMCMXCIX); the decimal digits of any other number.
QString romanNumeral(qint64 number);

// The track's title as shown under its work's heading: the part after "<work>:" when the title
// starts with the work, else the numbered movement name, else the title.
QString titleInWork(const Track& track, const QString& work);

} // namespace ks
