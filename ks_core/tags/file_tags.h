#pragma once

#include "ks_core/models/credit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ks {

// The tags of one file mapped onto the fields of a track row (fileTagsOf makes them).
struct FileTags {
    std::optional<QString> title; // absent only when no fallback was given
    std::optional<QString> artist; // the artist line as displayed
    QStringList artists;           // the individual track artists; empty when the line names one
    std::optional<QString> albumArtist;
    QStringList albumArtists;
    bool compilation = false;
    std::optional<QString> album; // absent only when no fallback was given
    std::optional<qint64> trackNumber;
    std::optional<qint64> discNumber;
    std::optional<qint64> year;
    QStringList genres;
    qint64 durationMs = 0; // 0 when unknown
    std::optional<qint64> bitrate; // kbit/s
    std::optional<qint64> sampleRate;
    std::optional<qint64> bitDepth;
    std::optional<double> gain; // dB
    std::optional<double> albumGain;
    std::optional<double> peak; // linear
    std::optional<double> albumPeak;
    std::optional<QString> mediaKind; // "audiobook" or "podcast"
    std::optional<QString> podcastFeed;
    std::optional<QString> episodeId;
    std::optional<QString> description;
    std::optional<QString> chapters; // JSON text: [{"start": ms, "title": text}, ...]
    QList<Credit> credits;           // who the file credits besides its artists
    std::optional<QString> work;
    std::optional<QString> movementName;
    std::optional<qint64> movementNumber;
    std::optional<qint64> movementCount;
    std::optional<QString> grouping;
    std::optional<QString> series;
    std::optional<double> seriesPart;
    std::optional<QString> discSubtitle;
    std::optional<qint64> originalYear;
    QStringList moods;
    std::optional<QString> comment;
    std::optional<qint64> bpm;
    std::optional<QString> releaseType; // normalised: Album, EP, Single, ...
    std::optional<QString> label;
};

} // namespace ks
