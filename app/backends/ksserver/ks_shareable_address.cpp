#include "app/backends/ksserver/ks_shareable_address.h"

#include <QNetworkInterface>
#include <QRegularExpression>

namespace app {

QList<KsInterface> ksInterfaces() {
    QList<KsInterface> list;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        KsInterface each{interface.humanReadableName(), {}};
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) each.ipv4.append(entry.ip().toString());
        list.append(std::move(each));
    }
    return list;
}

bool ksHomeNetwork(const QString& address) {
    const QStringList parts = address.split(u'.');
    if (parts.size() != 4) return false;
    const auto part = [&parts](int i) {
        bool ok = false;
        const int value = parts[i].toInt(&ok, 10);
        return ok ? value : -1;
    };
    const int first = part(0);
    const int second = part(1);
    return first == 10 || (first == 172 && second >= 16 && second <= 31) || (first == 192 && second == 168);
}

QString ksShareableAddress(const QUrl& address, const std::function<QList<KsInterface>()>& interfaces) {
    // A port the address spells out is kept as it is, 443 too: the person must reach the very
    // port this app reaches.
    const QString port = QString::number(address.port(3650));
    const QString host = address.host(); // an IPv6 host comes without brackets
    const auto written = [&port](const QString& name) {
        return (name.contains(u':') ? u'[' + name + u']' : name) + u':' + port;
    };
    if (host != u"localhost" && host != u"127.0.0.1" && host != u"::1") return written(host);

    static const QRegularExpression virtualAdapter(
        QStringLiteral("vEthernet|WSL|Hyper-V|Docker|VirtualBox|VMware|vboxnet|^veth|^br-|^virbr|^docker"),
        QRegularExpression::CaseInsensitiveOption);
    try {
        for (const KsInterface& interface : interfaces()) {
            if (virtualAdapter.match(interface.name).hasMatch()) continue;
            for (const QString& ipv4 : interface.ipv4)
                if (ksHomeNetwork(ipv4)) return ipv4 + u':' + port;
        }
    } catch (...) {
        // Without the list the server's own host is the best there is.
    }
    return written(host);
}

} // namespace app
