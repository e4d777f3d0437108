#include "app/suggestions/suggestion_finder.h"

#include "app/artwork/fold_name.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

namespace app {

QString SuggestionFinder::withoutFeaturing(const QString& name) {
    static const QRegularExpression featuring(
        QStringLiteral("\\s*[\\(\\[]?\\b(feat\\.?|ft\\.|featuring)(\\s|$).*$"), QRegularExpression::CaseInsensitiveOption);
    return QString(name).remove(featuring).trimmed();
}

QList<SuggestionSeed> SuggestionFinder::seedsOf(const QStringList& artistNames) {
    static const QSet<QString> nobody = {QStringLiteral("various artists"), QStringLiteral("various"),
                                         QStringLiteral("unknown artist"), QStringLiteral("unknown"),
                                         QStringLiteral("va")};
    QList<SuggestionSeed> seeds;
    QHash<QString, qsizetype> at; // folded name -> place in seeds
    for (const QString& name : artistNames) {
        const QString main = withoutFeaturing(name);
        const QString folded = foldName(main);
        if (folded.isEmpty() || nobody.contains(folded)) continue;
        const auto found = at.constFind(folded);
        if (found != at.cend()) {
            ++seeds[*found].weight;
            continue;
        }
        at.insert(folded, seeds.size());
        seeds.append({main, 1});
    }
    std::stable_sort(seeds.begin(), seeds.end(),
                     [](const SuggestionSeed& a, const SuggestionSeed& b) { return a.weight > b.weight; });
    if (seeds.size() > mostSeeds) seeds.resize(mostSeeds);
    return seeds;
}

QUrl SuggestionFinder::searchPage(ListenService service, const QString& text) {
    QUrl url;
    QUrlQuery query;
    switch (service) {
    case ListenService::spotify:
        // Spotify's search takes the text as the last part of the path.
        url = QUrl(QStringLiteral("https://open.spotify.com"));
        url.setPath(QStringLiteral("/search/") + QString::fromLatin1(QUrl::toPercentEncoding(text)), QUrl::StrictMode);
        return url;
    case ListenService::tidal:
        url = QUrl(QStringLiteral("https://listen.tidal.com/search"));
        query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
        break;
    case ListenService::appleMusic:
        url = QUrl(QStringLiteral("https://music.apple.com/search"));
        query.addQueryItem(QStringLiteral("term"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
        break;
    case ListenService::youtubeMusic:
        url = QUrl(QStringLiteral("https://music.youtube.com/search"));
        query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
        break;
    }
    url.setQuery(query);
    return url;
}

} // namespace app
