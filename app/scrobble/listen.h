#pragma once

#include "ks_core/models/time_values.h"
#include "ks_core/models/track.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace app {

// One play as the scrobble services keep it: what was heard and when it began. Its JSON form is
// the form of the stored queues.
struct Listen {
    QString artist; // trimmed, never empty
    QString title;  // trimmed, never empty
    std::optional<QString> album;
    std::optional<QString> albumArtist; // never without an album
    qint64 startMs = 0;                 // when the play began, milliseconds since the Unix epoch
    std::optional<ks::Duration> duration;
    std::optional<qint64> trackNumber;

    // The play of the track begun at `startMs`; none when the track has no artist or no title
    // after trimming.
    static std::optional<Listen> of(const ks::Track& track, qint64 startMs);

    // Whether the play is of a track known to last 30 seconds or less.
    bool isShort() const;

    nlohmann::ordered_json toJson() const;
    // The play of a stored object; none when a key it needs is missing or a key has the wrong type.
    static std::optional<Listen> fromJson(const nlohmann::ordered_json& object);

    // The stored form of a list of plays: a JSON array of their objects, oldest first.
    static std::string listText(const QList<Listen>& listens);
    // What a stored list gives back. Objects that do not fit are left out. A text that is not a
    // JSON array, or holds an element that is not an object, ends the reading: the plays read
    // before it stay, and `failure` says what was wrong.
    struct ReadList {
        QList<Listen> listens;
        std::optional<QString> failure;
    };
    static ReadList readList(const QByteArray& text);
};

} // namespace app
