/*
 * Builds lists of distinct artist names, either by putting parts in place of a joined credit or by
 * cutting a text at its separators.
 */
#include "ks_core/artist_split.h"

#include "ks_core/names.h"

#include <QRegularExpression>

namespace ks {

QStringList creditsWith(const QStringList& names, const QString& artist, const QStringList& parts) {
    const QString key = nameKey(artist);
    DistinctNames taken;
    for (const QString& name : names) {
        if (nameKey(name) == key) {
            for (const QString& part : parts) taken.add(part);
        } else {
            taken.add(name);
        }
    }
    return taken.names();
}

QStringList suggestedSplit(const QString& text) {
    // White space is required around the words, so the "x" in "Max" does not cut.
    static const QRegularExpression splitAt(
        QStringLiteral(R"(\s*[;/+]\s*|\s*,\s+|\s+(?:feat\.?|ft\.?|featuring|with|x|&|and)\s+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    DistinctNames pieces;
    for (const QString& piece : text.split(splitAt)) pieces.add(piece);
    // Counted after repeats are dropped: "A & a" leaves one piece and comes back whole.
    if (pieces.names().size() >= 2) return pieces.names();
    return {text.trimmed()};
}

} // namespace ks
