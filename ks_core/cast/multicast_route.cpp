/*
 * Lists the addresses a discovery query can leave from and opens a UDP socket on each. ssdp() and
 * mdns() read the address list afresh at each call and pair it with their group and port; the
 * caller passes the list to openQuerySockets and sends the query itself. An empty list gives no
 * sockets, so nothing is sent.
 */
#include "ks_core/cast/multicast_route.h"

#include <QNetworkInterface>
#include <QVariant>

#include <netinet/in.h>
#include <sys/socket.h>

namespace ks {

QList<QHostAddress> MulticastRoute::localAddresses() {
    QList<QHostAddress> addresses;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
            if (address.isLoopback() || address.isLinkLocal()) continue;
            addresses.append(address);
        }
    }
    return addresses;
}

MulticastRoute MulticastRoute::ssdp() {
    return {localAddresses(), QHostAddress(QStringLiteral("239.255.255.250")), 1900};
}

MulticastRoute MulticastRoute::mdns() {
    return {localAddresses(), QHostAddress(QStringLiteral("224.0.0.251")), 5353};
}

std::vector<std::unique_ptr<QUdpSocket>> openQuerySockets(const QList<QHostAddress>& from, int multicastTtl) {
    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    for (const QHostAddress& address : from) {
        auto socket = std::make_unique<QUdpSocket>();
        if (!socket->bind(address, 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) continue;
        // Both options are set after bind, because the socket has no descriptor before it.
        socket->setSocketOption(QAbstractSocket::MulticastTtlOption, multicastTtl);
        // Qt picks the outgoing interface by interface; the query must leave by this address.
        in_addr outgoing{};
        // toIPv4Address() returns host byte order, while in_addr holds network byte order.
        outgoing.s_addr = htonl(address.toIPv4Address());
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), IPPROTO_IP, IP_MULTICAST_IF, &outgoing,
                     sizeof outgoing);
        sockets.push_back(std::move(socket));
    }
    return sockets;
}

} // namespace ks
