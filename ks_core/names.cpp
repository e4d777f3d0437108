/*
 * Cuts tag text into distinct names and chooses the single line to store for them. splitNames
 * feeds every semicolon piece through one DistinctNames, so repeats are caught across values as
 * well as within one. artistLine goes the other way, falling back to a join that splitNames can
 * cut again.
 */
#include "ks_core/names.h"

#include "ks_core/base/case_folding.h"
#include "ks_core/models/artist_ref.h"

#include <QRegularExpression>

namespace ks {

QString nameKey(const QString& name) { return caseFolded(name.trimmed()); }

void DistinctNames::add(const QString& text) {
    QString name = text.trimmed();
    if (name.isEmpty()) return;
    const QString key = caseFolded(name);
    // The folded key is only for comparing: "Abba" followed by "ABBA" leaves just "Abba" in
    // names_.
    if (keys_.contains(key)) return;
    keys_.insert(key);
    names_.append(std::move(name));
}

QStringList splitNames(const QStringList& values) {
    static const QRegularExpression separator(QStringLiteral(R"(\s*;\s*)"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    DistinctNames names;
    for (const QString& value : values)
        for (const QString& piece : value.split(separator)) names.add(piece);
    return names.names();
}

std::optional<QString> cleanText(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// The name is escaped so that the dots of "will.i.am" match only dots. Lookarounds are used
// instead of \b because \b would fail after a name ending in punctuation, such as "Wham!" before a
// space.
bool namesArtist(const QString& line, const QString& name) {
    // PCRE2 takes this lookbehind: it is one character long.
    const QRegularExpression pattern(
        QStringLiteral(R"((?<![\p{L}\p{N}]))") + QRegularExpression::escape(name) +
            QStringLiteral(R"((?![\p{L}\p{N}]))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(line).hasMatch();
}

QString artistLine(const QStringList& names, const std::optional<QString>& line, bool listTag) {
    if (names.size() < 2) return names.isEmpty() ? QString() : names.first();
    if (line) {
        if (listTag) {
            // Extra text does not disqualify the line: "Ann feat. Bo & Cy" is kept for the names
            // Ann and Bo.
            if (std::all_of(names.cbegin(), names.cend(), [&](const QString& name) { return namesArtist(*line, name); }))
                return *line;
        } else if (ArtistRef::split(*line) == names) {
            // Here the split must equal the list in spelling, order and count.
            return *line;
        }
    }
    return names.join(QStringLiteral("; "));
}

} // namespace ks
