/*
 * Builds https addresses for the listening services, both search pages from a text and album pages
 * from links found elsewhere. albumPageOf() does not pass a link on: it checks the host and path,
 * takes out the album's id and has pageAt() build a fresh address, so country parts and extra
 * query items fall away. albumPages() tries each link against each service and keeps one page per
 * service.
 */
#include "app/suggestions/listen_service.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace app {

namespace {

QUrl pageAt(const QString& host, const QStringList& segments, const QList<std::pair<QString, QString>>& query = {}) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    QString path;
    // Each segment is encoded by itself, so a slash inside a name does not split the path: "AC/DC"
    // becomes "AC%2FDC".
    for (const QString& segment : segments) path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    // The path already holds percent escapes. TolerantMode keeps them, while DecodedMode would
    // take each percent sign literally and encode it again.
    url.setPath(path, QUrl::TolerantMode);
    if (!query.isEmpty()) {
        QStringList items;
        // Names and values are encoded before they are joined, so an ampersand or equals sign in a
        // search text cannot start a new item: "Q&A" becomes "Q%26A".
        for (const auto& [name, value] : query)
            items.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
        url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    return url;
}

bool isWholeNumber(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    return digits.match(text).hasMatch();
}

} // namespace

const ListenHosts& ListenHosts::standard() {
    static const ListenHosts hosts;
    return hosts;
}

const QList<ListenService>& listenServices() {
    static const QList<ListenService> all = {ListenService::spotify, ListenService::tidal, ListenService::appleMusic,
                                             ListenService::youtubeMusic};
    return all;
}

QString labelOf(ListenService service) {
    switch (service) {
    case ListenService::spotify: return QStringLiteral("Spotify");
    case ListenService::tidal: return QStringLiteral("Tidal");
    case ListenService::appleMusic: return QStringLiteral("Apple Music");
    case ListenService::youtubeMusic: return QStringLiteral("YouTube Music");
    }
    // Reached only for a value outside the enum; an enumerator added later needs a case in each of
    // these switches.
    return {};
}

// listenServiceFromString() compares against these exact spellings, case included, so changing one
// also changes which names it accepts.
QString toString(ListenService service) {
    switch (service) {
    case ListenService::spotify: return QStringLiteral("spotify");
    case ListenService::tidal: return QStringLiteral("tidal");
    case ListenService::appleMusic: return QStringLiteral("appleMusic");
    case ListenService::youtubeMusic: return QStringLiteral("youtubeMusic");
    }
    return {};
}

std::optional<ListenService> listenServiceFromString(const QString& name) {
    for (ListenService service : listenServices())
        if (toString(service) == name) return service;
    return std::nullopt;
}

QUrl searchPageOf(ListenService service, const QString& query) {
    const ListenHosts& hosts = ListenHosts::standard();
    switch (service) {
    // Spotify takes the search text as a part of the path, the other services as a query item.
    case ListenService::spotify: return pageAt(hosts.spotify, {QStringLiteral("search"), query});
    case ListenService::tidal: return pageAt(hosts.tidal, {QStringLiteral("search")}, {{QStringLiteral("q"), query}});
    case ListenService::appleMusic:
        return pageAt(hosts.appleMusic, {QStringLiteral("search")}, {{QStringLiteral("term"), query}});
    case ListenService::youtubeMusic:
        return pageAt(hosts.youTubeMusic, {QStringLiteral("search")}, {{QStringLiteral("q"), query}});
    }
    return {};
}

std::optional<QUrl> albumPageOf(ListenService service, const QString& link) {
    const ListenHosts& hosts = ListenHosts::standard();
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    // A link without a host, such as "album/123", is refused here.
    if (!url.isValid() || url.authority().isEmpty()) return std::nullopt;
    const QString host = url.host().toLower();
    // Empty parts are skipped, so a trailing slash does not hide the id.
    const QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::optional<QString> id;
    const qsizetype album = segments.indexOf(QStringLiteral("album"));
    // The last segment is taken as the id even if others stand between, because Apple puts the
    // title there: "/us/album/some-title/123" gives "123". Spotify and Tidal links must also pass
    // albumBeforeLast, which refuses such a path.
    if (album >= 0 && album + 1 < segments.size()) id = segments.last();
    const bool albumBeforeLast = segments.size() >= 2 && segments.at(segments.size() - 2) == QLatin1String("album");
    switch (service) {
    case ListenService::spotify:
        if (host != hosts.spotify || !id || !albumBeforeLast) return std::nullopt;
        return pageAt(hosts.spotify, {QStringLiteral("album"), *id});
    case ListenService::tidal:
        if (!hosts.tidalLinks.contains(host) || !id || !albumBeforeLast || !isWholeNumber(*id)) return std::nullopt;
        return pageAt(hosts.tidal, {QStringLiteral("album"), *id});
    case ListenService::appleMusic: {
        // Both "id123" and "123" are accepted, and only the digits go into the new address.
        static const QRegularExpression appleId(QStringLiteral("^(?:id)?(\\d+)$"));
        if (!hosts.appleLinks.contains(host) || !id) return std::nullopt;
        const QRegularExpressionMatch match = appleId.match(*id);
        if (!match.hasMatch()) return std::nullopt;
        return pageAt(hosts.appleMusic, {QStringLiteral("album"), match.captured(1)});
    }
    case ListenService::youtubeMusic: {
        // Only lists with this prefix are taken. Any other playlist falls through to the check
        // below, which needs two segments, and so ends as no album page.
        if (hosts.youTubeLinks.contains(host) && segments == QStringList{QStringLiteral("playlist")}) {
            const QString list = QUrlQuery(url).queryItemValue(QStringLiteral("list"), QUrl::FullyDecoded);
            if (list.startsWith(QLatin1String("OLAK5uy")))
                return pageAt(hosts.youTubeMusic, {QStringLiteral("playlist")}, {{QStringLiteral("list"), list}});
        }
        // Browse links count on the music host alone, unlike playlist links, which are also taken
        // from the other YouTube hosts.
        if (host == hosts.youTubeMusic && segments.size() == 2 && segments.at(0) == QLatin1String("browse") &&
            segments.at(1).startsWith(QLatin1String("MPREb")))
            return pageAt(hosts.youTubeMusic, {QStringLiteral("browse"), segments.at(1)});
        return std::nullopt;
    }
    }
    return std::nullopt;
}

QMap<ListenService, QUrl> albumPages(const QList<ReleaseLink>& links) {
    QMap<ListenService, QUrl> pages;
    QMap<ListenService, QString> dates;
    for (const ReleaseLink& link : links) {
        for (ListenService service : listenServices()) {
            const std::optional<QUrl> page = albumPageOf(service, link.link);
            if (!page) continue;
            if (pages.contains(service)) {
                const QString kept = dates.value(service);
                // Dates are compared as text, which works for year-first dates. "1997-05" replaces
                // "2001", and a bare "1997" sorts before "1997-05" and so replaces it as well.
                if (link.date.isEmpty() || !(kept.isEmpty() || link.date < kept)) continue;
            }
            pages.insert(service, *page);
            // Stored together with the page, so that the next link is compared with the date of
            // the page now kept.
            dates.insert(service, link.date);
        }
    }
    return pages;
}

} // namespace app
