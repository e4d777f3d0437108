#pragma once

// A UDP peer on a loopback address standing in for the devices that answer discovery queries:
// it keeps every query it gets and answers each with the datagrams its script gives, sent back
// to the port the query left from.

#include "ks_core/cast/multicast_route.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kstest {

class UdpResponder {
public:
    using Script = std::function<QList<QByteArray>(const QByteArray& query)>;

    explicit UdpResponder(Script script, const QHostAddress& address = QHostAddress(QStringLiteral("127.0.0.1")))
        : script_(std::move(script)) {
        if (!socket_.bind(address, 0)) throw std::runtime_error("the UDP responder could not bind");
        QObject::connect(&socket_, &QUdpSocket::readyRead, &socket_, [this] {
            while (socket_.hasPendingDatagrams()) {
                const QNetworkDatagram query = socket_.receiveDatagram();
                queries.append(query.data());
                for (const QByteArray& answer : script_(query.data())) {
                    socket_.writeDatagram(answer, query.senderAddress(), static_cast<quint16>(query.senderPort()));
                    for (const std::unique_ptr<QUdpSocket>& other : others_)
                        other->writeDatagram(answer, query.senderAddress(), static_cast<quint16>(query.senderPort()));
                }
            }
        });
    }

    // Every answer goes out from this address too, as from a second device.
    void alsoAnswerFrom(const QHostAddress& address) {
        auto other = std::make_unique<QUdpSocket>();
        if (!other->bind(address, 0)) throw std::runtime_error("the UDP responder's second address could not be bound");
        others_.push_back(std::move(other));
    }

    // Queries leave from 127.0.0.1 and go to this responder.
    ks::MulticastRoute route() const {
        return {{QHostAddress(QStringLiteral("127.0.0.1"))}, socket_.localAddress(), socket_.localPort()};
    }

    QList<QByteArray> queries;

private:
    Script script_;
    QUdpSocket socket_;
    std::vector<std::unique_ptr<QUdpSocket>> others_;
};

} // namespace kstest
