/*
 * Turns text from outside into an AppLink. linkFromArgs tries each argument with parseAppLink,
 * which refuses what is not a link, then picks between the plain request to show the program and a
 * pairing link that KsPairLink accepts.
 */
#include "app/links/app_link.h"

#include "app/backends/ksserver/ks_pair_link.h"

#include <QHashFunctions>
#include <QUrl>

namespace app {

const AppLink& AppLink::open() {
    static const AppLink shared(Kind::open, QString());
    return shared;
}

AppLink AppLink::pair(QString text) { return AppLink(Kind::pair, std::move(text)); }

QString AppLink::toString() const {
    return kind_ == Kind::pair ? QStringLiteral("AppLink.pair()") : QStringLiteral("AppLink.open()");
}

size_t qHash(const AppLink& link, size_t seed) {
    return qHashMulti(seed, static_cast<int>(link.kind()), link.text());
}

// The length is measured after trimming, so spaces around a link do not count towards the limit.
std::optional<AppLink> parseAppLink(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1String("kestrand:"), Qt::CaseInsensitive) || trimmed.size() > appLinkLongestText)
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) return AppLink::open();

    // The word is the host after "kestrand://", or the first part of the path after "kestrand:".
    QStringList words{url.host(QUrl::FullyDecoded)};
    words.append(url.path(QUrl::FullyDecoded).split(u'/'));
    QString word;
    for (const QString& each : words) {
        if (each.isEmpty()) continue;
        word = each.toLower();
        break;
    }
    if (word != QLatin1String("pair")) return AppLink::open();
    if (!KsPairLink::parse(trimmed)) return AppLink::open();
    return AppLink::pair(trimmed);
}

// A malformed link counts as a link too, so it wins over a valid pairing link further on.
std::optional<AppLink> linkFromArgs(const QStringList& arguments) {
    for (const QString& argument : arguments)
        if (std::optional<AppLink> link = parseAppLink(argument)) return link;
    return std::nullopt;
}

} // namespace app
