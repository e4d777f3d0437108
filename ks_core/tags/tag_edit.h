#pragma once

#include "ks_core/models/tag_changes.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace ks {

// What one write puts into a file, worked out once from the changes; the format editors read it.
struct TagEdit {
    explicit TagEdit(const TagChanges& changes);

    const TagChanges& changes;
    std::optional<QStringList> composerNames;
    bool clearSeries = false; // a blank series also removes the movement name and number
    bool clearPart = false;   // a blank series or part removes the movement number

    // The artist line to write, given the file's current line: the changes' line, else the line of
    // their list of artists, which every format keeps beside the line; nothing when the changes
    // touch neither.
    std::optional<QString> artistLine(const std::optional<QString>& current) const;
    std::optional<QString> albumArtistLine(const std::optional<QString>& current) const;
};

// Spellings of a tag key (trimmed, upper case) that count as the same tag.
namespace tagkeys {
inline const QStringList artists{QStringLiteral("ARTISTS")};
inline const QStringList albumArtists{QStringLiteral("ALBUMARTISTS")};
inline const QStringList compilation{QStringLiteral("COMPILATION")};
inline const QStringList composer{QStringLiteral("COMPOSER")};
inline const QStringList series{QStringLiteral("SERIES")};
inline const QStringList seriesPart{QStringLiteral("SERIES-PART"), QStringLiteral("SERIES_PART"),
                                    QStringLiteral("SERIESPART")};
inline const QStringList conductor{QStringLiteral("CONDUCTOR")};
inline const QStringList lyricist{QStringLiteral("LYRICIST")};
inline const QStringList grouping{QStringLiteral("GROUPING")};
inline const QStringList discSubtitle{QStringLiteral("DISCSUBTITLE")};
inline const QStringList originalDate{QStringLiteral("ORIGINALDATE"), QStringLiteral("ORIGINALYEAR")};
inline const QStringList mood{QStringLiteral("MOOD")};
inline const QStringList comment{QStringLiteral("COMMENT")};
inline const QStringList bpm{QStringLiteral("BPM")};
inline const QStringList vorbisReleaseType{QStringLiteral("RELEASETYPE"), QStringLiteral("MUSICBRAINZ_ALBUMTYPE")};
inline const QStringList releaseType{QStringLiteral("MUSICBRAINZ ALBUM TYPE"), QStringLiteral("RELEASETYPE")};
inline const QStringList label{QStringLiteral("LABEL"), QStringLiteral("ORGANIZATION"), QStringLiteral("PUBLISHER")};
inline const QString releaseTypeName = QStringLiteral("MusicBrainz Album Type");

// Whether `key`, trimmed and upper-cased, is one of `forms`.
bool matches(const QString& key, const QStringList& forms);
} // namespace tagkeys

// The year as the four digits at the start of a date text after optional white space.
std::optional<int> yearOfDate(const std::optional<QString>& text);

// The names joined by NUL when there are two or more, else the empty text.
QString nulJoined(const QStringList& names);

// A release type as it is stored: trimmed and lower-cased.
QString releaseTypeValue(const QString& text);

} // namespace ks
