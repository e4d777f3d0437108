#pragma once

// Showing one artist entry (such as a joined line "A & B") as several artists.

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ks {

// One name of a split artist.
struct SplitName {
    QString name;
    std::optional<QString> id; // of an existing artist this name stands for

    friend bool operator==(const SplitName&, const SplitName&) = default;
};

inline size_t qHash(const SplitName& part, size_t seed = 0) {
    return qHashMulti(seed, part.name, part.id.has_value(), part.id.value_or(QString()));
}

// How one artist entry is to be shown as several artists.
struct ArtistSplit {
    QString artistId;       // the entry being split
    QString name;           // its current name, such as a joined line
    QString libraryId;
    QList<SplitName> names; // in display order

    friend bool operator==(const ArtistSplit&, const ArtistSplit&) = default;
};

inline size_t qHash(const ArtistSplit& split, size_t seed = 0) {
    return qHashMulti(seed, split.artistId, split.name, split.libraryId,
                      qHashRange(split.names.cbegin(), split.names.cend()));
}

// The names with the artist replaced by its parts; blanks and case-insensitive repeats dropped,
// the rest trimmed, in order.
QStringList creditsWith(const QStringList& names, const QString& artist, const QStringList& parts);

// A proposal for splitting an artist entry: cut at ";", "/", "+", at a comma followed by white
// space, and at the words feat, feat., ft, ft., featuring, with, x, &, and (any case) between
// white space. Fewer than two pieces propose the whole text, trimmed, as one name.
QStringList suggestedSplit(const QString& text);

} // namespace ks
