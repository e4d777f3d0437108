#include "app/ui/search_palette/search_here.h"

#include <QRegularExpression>

#include <algorithm>

namespace app {

QList<qsizetype> SearchHere::matches(const QList<ks::Track>& tracks, const QString& query) {
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = query.toLower().split(whiteSpace, Qt::SkipEmptyParts);
    if (words.isEmpty()) return {};
    QList<qsizetype> found;
    QString text;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const ks::Track& track = tracks[i];
        text.clear();
        text.append(track.title).append(QLatin1Char(' ')).append(track.artistName).append(QLatin1Char(' ')).append(track.albumTitle);
        text = text.toLower();
        const bool all = std::all_of(words.begin(), words.end(), [&text](const QString& word) { return text.contains(word); });
        if (all) found.append(i);
    }
    return found;
}

} // namespace app
