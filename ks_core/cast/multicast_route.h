#pragma once

#include <QHostAddress>
#include <QList>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace ks {

// Where a discovery query leaves from and goes to: the machine's own IPv4 addresses and the
// multicast group of the protocol. Tests point it at a responder of their own.
struct MulticastRoute {
    QList<QHostAddress> from;
    QHostAddress to;
    quint16 port = 0;

    // Every IPv4 address of every network interface but loopback and link-local ones.
    static QList<QHostAddress> localAddresses();
    static MulticastRoute ssdp();  // 239.255.255.250 port 1900
    static MulticastRoute mdns();  // 224.0.0.251 port 5353
};

// One UDP socket per sending address, bound to it at a free port, address reuse on, multicast
// leaving through that address with the given time-to-live. Addresses whose socket cannot be
// opened are skipped. The sockets join no group: answers come back to the port a query left from.
std::vector<std::unique_ptr<QUdpSocket>> openQuerySockets(const QList<QHostAddress>& from, int multicastTtl);

} // namespace ks
