/*
 * Reads written origins once into records of scheme, host and port, then holds addresses against
 * them. The constructor, `allows` and `sameOrigin` take scheme and port through the same two
 * helpers, so WebSocket forms and left-out default ports count alike on both sides. `proxyBypass`
 * writes the same records out as rules for the browser.
 */
#include "app/artwork/browser_reach.h"

#include <QHostAddress>

namespace app {
namespace {

// The HTTP scheme an address is reached by, empty for every other scheme.
QString webScheme(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws")) return QStringLiteral("http");
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss")) return QStringLiteral("https");
    return {};
}

int portOf(const QUrl& address, const QString& scheme) {
    return address.port(scheme == QLatin1String("https") ? 443 : 80);
}

} // namespace

BrowserReach::BrowserReach(const QStringList& origins) {
    for (const QString& text : origins) {
        QString written = text.trimmed();
        bool below = false;
        const qsizetype star = written.indexOf(QLatin1String("://*."));
        if (star > 0) {
            below = true;
            written.remove(star + 3, 2);
        }
        const QUrl address(written, QUrl::StrictMode);
        const QString scheme = webScheme(address);
        const QString host = address.host().toLower();
        if (!address.isValid() || scheme.isEmpty() || host.isEmpty() || !address.path(QUrl::FullyEncoded).remove(u'/').isEmpty())
            continue;
        // Below an address there are no hosts.
        if (below && !QHostAddress(host).isNull()) continue;
        origins_.append({scheme, host, below, portOf(address, scheme)});
    }
}

bool BrowserReach::allows(const QUrl& address) const {
    const QString scheme = webScheme(address);
    const QString host = address.host().toLower();
    if (scheme.isEmpty() || host.isEmpty() || !address.isValid()) return false;
    const int port = portOf(address, scheme);
    const bool literal = !QHostAddress(host).isNull();
    // For "*.example.com" the dot put before the domain lets "a.example.com" through but neither
    // "example.com" itself nor "badexample.com". To reach the domain too, it needs an origin of
    // its own.
    for (const Origin& origin : origins_) {
        if (origin.scheme != scheme || origin.port != port) continue;
        if (!origin.below && origin.host == host) return true;
        // A domain takes host names below it, never an address, and never this computer's names.
        if (origin.below && !literal && host.endsWith(QLatin1Char('.') + origin.host) &&
            !host.endsWith(QLatin1String(".localhost")))
            return true;
    }
    return false;
}

QString BrowserReach::proxyBypass() const {
    QStringList rules{QStringLiteral("<-loopback>")};
    for (const Origin& origin : origins_) {
        const QString host = origin.below ? QStringLiteral("*.") + origin.host : origin.host;
        rules.append(host + QLatin1Char(':') + QString::number(origin.port));
    }
    return rules.join(QLatin1Char(';'));
}

bool BrowserReach::sameOrigin(const QUrl& one, const QUrl& other) {
    const QString scheme = webScheme(one);
    // An address of another scheme, or without a host, shares an origin with nothing, not even
    // with itself.
    if (scheme.isEmpty() || scheme != webScheme(other)) return false;
    if (one.host().compare(other.host(), Qt::CaseInsensitive) != 0 || one.host().isEmpty()) return false;
    return portOf(one, scheme) == portOf(other, scheme);
}

} // namespace app
