#pragma once

#include "ks_core/models/credit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ks {

// Everything the folder scan writes for one audio file: the values of its `tracks` row and its
// credits. The database fills in what is derived (sort title, joined lists, reader version, times).
struct TrackRowValues {
    qint64 libraryId = 0;
    QString path;
    qint64 mtime = 0; // ms since the epoch
    qint64 size = 0;  // bytes
    QString title;
    QString artist;      // the artist line
    QString albumArtist; // the album artist line
    QString album;
    QStringList artists;      // the individual artists, empty when the line names one
    QStringList albumArtists; // the individual album artists, empty when the line names one
    std::optional<qint64> trackNumber;
    std::optional<qint64> discNumber;
    std::optional<qint64> year;
    QStringList genres;
    qint64 durationMs = 0;
    std::optional<QString> codec;
    std::optional<qint64> bitrate;    // kbit/s
    std::optional<qint64> sampleRate; // Hz
    std::optional<qint64> bitDepth;
    std::optional<double> gain;
    std::optional<double> albumGain;
    std::optional<double> peak;
    std::optional<double> albumPeak;
    std::optional<QString> artPath;
    std::optional<QString> mediaKind;
    std::optional<QString> podcastFeed;
    std::optional<QString> episodeId;
    std::optional<QString> description;
    std::optional<QString> chapters;
    std::optional<QString> work;
    std::optional<QString> movementName;
    std::optional<qint64> movementNumber;
    std::optional<qint64> movementCount;
    std::optional<QString> grouping;
    std::optional<QString> series;
    std::optional<double> seriesPart;
    bool compilation = false;
    std::optional<QString> discSubtitle;
    std::optional<qint64> originalYear;
    QStringList moods;
    std::optional<QString> comment;
    std::optional<qint64> bpm;
    std::optional<QString> releaseType;
    std::optional<QString> label;
    QList<Credit> credits;
};

} // namespace ks
