#pragma once

// Turning tag text into names and names back into tag text.

#include "ks_core/base/case_folding.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace ks {

// The key under which names match: trimmed and fully case-folded, so that "Straße" and " STRASSE"
// are one name.
QString nameKey(const QString& name);

// Collects names trimmed, skipping blank ones and case-insensitive repeats (the first spelling wins).
class DistinctNames {
public:
    void add(const QString& text);
    const QStringList& names() const { return names_; }

private:
    QStringList names_;
    QSet<QString> keys_;
};

// The names held in tag values: each value cut at semicolons, pieces trimmed, empty ones
// skipped and case-insensitive repeats dropped (the first spelling wins).
QStringList splitNames(const QStringList& values);

// The text trimmed, or nothing when it is absent or blank.
std::optional<QString> cleanText(const std::optional<QString>& text);

// Whether the line names that artist as a whole word: not preceded or followed by a letter or
// digit of any script, case ignored ("Ann" is in "Bo, ann" but not in "Anna").
bool namesArtist(const QString& line, const QString& name);

// The single-line form to store for a list of names. With two or more names the current line is
// kept when it still names them all: by whole words when the format keeps the names in a
// separate list tag (listTag), else only when ArtistRef::split gives exactly these names.
// Otherwise the names are joined with "; ".
QString artistLine(const QStringList& names, const std::optional<QString>& line, bool listTag = true);

} // namespace ks
