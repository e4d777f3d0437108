/*
 * Matches tracks by plain substring search over prepared texts, so a caller that keeps the result
 * of `haystacks` can run `matchesIn` at each letter without building the texts again.
 */
#include "app/ui/search_palette/search_here.h"

#include <QRegularExpression>

#include <algorithm>

namespace app {

QList<qsizetype> SearchHere::matches(const QList<ks::Track>& tracks, const QString& query) {
    return matchesIn(haystacks(tracks), query);
}

QStringList SearchHere::haystacks(const QList<ks::Track>& tracks) {
    QStringList texts;
    texts.reserve(tracks.size());
    for (const ks::Track& track : tracks)
        texts.append((track.title + QLatin1Char(' ') + track.artistName + QLatin1Char(' ') + track.albumTitle).toLower());
    return texts;
}

QList<qsizetype> SearchHere::matchesIn(const QStringList& haystacks, const QString& query) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = query.toLower().split(whiteSpace, Qt::SkipEmptyParts);
    // `all_of` over no words is true, so a blank query would otherwise match all the tracks.
    if (words.isEmpty()) return {};
    QList<qsizetype> found;
    for (qsizetype i = 0; i < haystacks.size(); ++i) {
        const QString& text = haystacks[i];
        // The words may lie in different fields, in any order and inside longer words.
        if (std::all_of(words.begin(), words.end(), [&text](const QString& word) { return text.contains(word); })) found.append(i);
    }
    return found;
}

} // namespace app
