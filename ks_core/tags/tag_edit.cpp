/*
 * Turns the changes of one write into what the tags receive: artist lines, flags for clearing, and
 * normalized texts. The constructor settles the flags once, while the artist lines are worked out
 * on each call from the file's current line. The edit refers to the changes without copying them,
 * so they must outlive it.
 */
#include "ks_core/tags/tag_edit.h"

#include "ks_core/names.h"

#include <QRegularExpression>

namespace ks {
namespace {

std::optional<QString> lineFor(const std::optional<QString>& line, const std::optional<QStringList>& names,
                               const std::optional<QString>& current) {
    if (line) return line;
    if (!names) return std::nullopt;
    // The current line matters only for two or more names.
    return ks::artistLine(*names, names->size() >= 2 ? current : std::nullopt);
}

// An absent text means no change and is not blank.
bool isBlankGiven(const std::optional<QString>& text) { return text && text->trimmed().isEmpty(); }

} // namespace

// clearPart reads clearSeries, so clearSeries must stay declared before it.
TagEdit::TagEdit(const TagChanges& changes)
    : changes(changes),
      composerNames(changes.composerNames()),
      clearSeries(isBlankGiven(changes.series)),
      clearPart(clearSeries || isBlankGiven(changes.seriesPart)) {}

std::optional<QString> TagEdit::artistLine(const std::optional<QString>& current) const {
    return lineFor(changes.artist, changes.artists, current);
}

std::optional<QString> TagEdit::albumArtistLine(const std::optional<QString>& current) const {
    return lineFor(changes.albumArtist, changes.albumArtists, current);
}

bool tagkeys::matches(const QString& key, const QStringList& forms) {
    return forms.contains(key.trimmed().toUpper());
}

std::optional<int> yearOfDate(const std::optional<QString>& text) {
    // "2004-05-01" gives 2004, "May 2004" nothing.
    static const QRegularExpression leadingYear(QStringLiteral("^\\s*([0-9]{4})"));
    if (!text) return std::nullopt;
    const auto match = leadingYear.match(*text);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toInt();
}

QString nulJoined(const QStringList& names) {
    return names.size() < 2 ? QString() : names.join(QChar(0));
}

QString releaseTypeValue(const QString& text) { return text.trimmed().toLower(); }

} // namespace ks
