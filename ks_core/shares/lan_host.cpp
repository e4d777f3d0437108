/*
 * Judges hosts by their text: whether one lies on the local network, and whether it is this
 * computer. Hosts are lower-cased first, and a Plex host name is reduced to the address in its
 * first label before the rules are applied. The test for this computer compares with a
 * process-wide set of names, which load() fills from the host name and then from the network
 * interfaces.
 */
#include "ks_core/shares/lan_host.h"

#include "ks_core/base/clock.h"
#include "ks_core/base/own_thread_call.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QSet>

#include <array>

namespace ks {
namespace {

constexpr qint64 interfaceQueryTimeoutMs = 10'000;

// The leading dot lets only whole labels match, not a domain that merely ends in the same letters.
const QString& plexDomainSuffix() {
    static const QString suffix = QLatin1Char('.') + QStringLiteral(KS_PLEX_DOMAIN).toLower();
    return suffix;
}

// Only ever touched on the main thread.
QSet<QString>& ownNames() {
    static QSet<QString> names;
    return names;
}

QString withoutBrackets(const QString& host) {
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) return host.mid(1, host.size() - 2);
    return host;
}

// Only a text with a colon loses its scope: "fe80::1%eth0" becomes "fe80::1".
QString withoutScope(const QString& host) {
    if (!host.contains(QLatin1Char(':'))) return host;
    const qsizetype percent = host.indexOf(QLatin1Char('%'));
    return percent < 0 ? host : host.left(percent);
}

// The address a Plex host name spells out in its first label, "-" standing for ".".
QString plexLabelAddress(const QString& host) {
    QString label = host.left(host.indexOf(QLatin1Char('.')));
    return label.replace(QLatin1Char('-'), QLatin1Char('.'));
}

bool isLanIpv4(const QStringList& parts) {
    std::array<int, 4> numbers{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok, 10);
        if (!ok) return false;
    }
    const int first = numbers[0];
    const int second = numbers[1];
    return first == 10 || first == 127 || (first == 192 && second == 168) ||
           (first == 172 && second >= 16 && second <= 31) || (first == 169 && second == 254);
}

constexpr std::array<QLatin1StringView, 3> homeDomainEndings{
    QLatin1StringView(".local"), QLatin1StringView(".lan"), QLatin1StringView(".home.arpa")};

} // namespace

bool isLanHost(const QString& hostText) {
    const QString host = hostText.toLower();
    if (host == QLatin1String("localhost")) return true;
    for (const auto ending : homeDomainEndings)
        if (host.endsWith(ending)) return true;
    if (host.contains(QLatin1Char(':'))) {
        if (host == QLatin1String("::1")) return true;
        // The "fe8" to "feb" prefixes are the link-local range fe80::/10; "fc" and "fd" are the
        // unique local range fc00::/7.
        for (const char* prefix : {"fe8", "fe9", "fea", "feb", "fc", "fd"})
            if (host.startsWith(QLatin1String(prefix))) return true;
        return false;
    }
    if (host.contains(QLatin1Char('.'))) {
        const QStringList parts = host.split(QLatin1Char('.'));
        return parts.size() == 4 && isLanIpv4(parts);
    }
    // A name without dots, such as "nas", counts as local.
    return !host.isEmpty();
}

bool isOnHomeNetwork(const QUrl& address) {
    QString host = withoutBrackets(address.host().toLower());
    if (host.endsWith(plexDomainSuffix())) {
        host = plexLabelAddress(host);
        // Without this test a label such as "abc" would reach isLanHost as a dotless name and
        // count as local.
        if (host.split(QLatin1Char('.')).size() != 4) return false;
    }
    return !host.isEmpty() && isLanHost(host);
}

QCoro::Task<void> ThisComputer::load() {
    const QString hostName = QHostInfo::localHostName().toLower();
    // Added before the interface query, so the name stays known when the query fails or gives no
    // answer.
    if (!hostName.isEmpty()) ownNames().insert(hostName);
    try {
        auto query = callInOwnThread<QStringList>(
            [] {
                // Builds a list of its own and leaves the shared set alone, which belongs to the
                // main thread; the texts are added after the await.
                QStringList texts;
                for (const QHostAddress& address : QNetworkInterface::allAddresses())
                    if (const QString text = withoutScope(address.toString().toLower()); !text.isEmpty())
                        texts << text;
                return texts;
            },
            Clock::system(), interfaceQueryTimeoutMs);
        const auto addresses = co_await std::move(query);
        if (addresses)
            for (const QString& text : *addresses) ownNames().insert(text);
    } catch (...) {
        // What was collected so far stays.
    }
}

bool ThisComputer::has(const QString& hostText) {
    QString host = withoutScope(withoutBrackets(hostText.toLower()));
    if (host.endsWith(plexDomainSuffix())) host = plexLabelAddress(host);
    if (host == QLatin1String("localhost") || host == QLatin1String("::1") || host.startsWith(QLatin1String("127.")))
        return true;
    const QSet<QString>& names = ownNames();
    if (names.contains(host)) return true;
    // With "nas" as the host name, "nas.local" loses its ending and matches too.
    for (const auto ending : homeDomainEndings)
        if (host.endsWith(ending) && names.contains(host.chopped(ending.size()))) return true;
    return false;
}

} // namespace ks
