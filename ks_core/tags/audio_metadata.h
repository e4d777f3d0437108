#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ks {

// Where a picture's bytes stand, unchanged, in the file it was read from.
struct PicturePlace {
    qint64 offset = 0;
    qint64 size = 0;
};

// A picture embedded in a file's tag.
struct MetadataPicture {
    int type = 0; // ID3v2/FLAC picture type; 3 is the front cover
    QString mime;
    QByteArray data; // empty when the picture was left in its file
    std::optional<PicturePlace> place; // set instead of data by a read that leaves pictures in place
};

struct MetadataChapter {
    qint64 startMs = 0;
    QString title;
};

// One person a file credits: the role as the tag names it ("composer", "producer", "performer"),
// the name as tagged (not yet split) and, for performers, the instrument.
struct CreditEntry {
    QString role;
    QString name;
    std::optional<QString> instrument;
};

enum class MediaKind { Audiobook, Podcast };

// What the tag reader found in one file, before it is mapped onto a track row. Every text is
// cleaned (NUL characters removed, trimmed, blank counts as absent) and every list holds no blanks.
struct AudioMetadata {
    std::optional<QString> title;
    std::optional<QString> artist;
    QStringList artists; // the individual artists when the tag lists two or more
    std::optional<QString> album;
    std::optional<QString> albumArtist;
    QStringList albumArtists;
    std::optional<bool> compilation;
    std::optional<int> trackNumber;
    std::optional<int> discNumber;
    std::optional<int> year; // the year of the date; ID3v2 gives 0 when the tag has no date
    QStringList genres;

    std::optional<double> durationMs;
    std::optional<int> bitrate; // as the container reports it (kbit/s; some report bit/s)
    std::optional<int> sampleRate;
    std::optional<int> bitDepth;
    std::optional<QString> mp4Codec; // "alac" or "aac", for MP4 files

    std::vector<MetadataPicture> pictures; // only when pictures were asked for
    qint64 pictureBytes = 0; // the bytes of the pictures the tags hold, asked for or not
    std::vector<MetadataChapter> chapters;

    std::optional<MediaKind> mediaKind;
    std::optional<QString> podcastFeed;
    std::optional<QString> episodeId;
    std::optional<QString> description;

    std::optional<double> trackGain;
    std::optional<double> albumGain;
    std::optional<double> trackPeak;
    std::optional<double> albumPeak;

    std::vector<CreditEntry> credits;

    std::optional<QString> work;
    std::optional<QString> movementName;
    std::optional<double> movementNumber;
    std::optional<int> movementCount;
    std::optional<QString> grouping;
    std::optional<QString> series;
    std::optional<double> seriesPart;
    std::optional<QString> discSubtitle;
    std::optional<QString> releaseType;
    std::optional<int> originalYear;
    QStringList moods;
    std::optional<QString> comment;
    std::optional<int> bpm;
    std::optional<QString> label;
};

} // namespace ks
