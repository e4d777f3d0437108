#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace app {

// A network interface of this computer with its IPv4 addresses, in the order the system lists them.
struct KsInterface {
    QString name;
    QStringList ipv4;
};

// This computer's interfaces; throws when they cannot be listed.
QList<KsInterface> ksInterfaces();

// What another person types to reach this server: host and port joined by ":". The port is the
// one the address spells out (443 included), else 3650. A server reached through loopback runs
// on this computer, so its loopback host is replaced by this computer's address on the home
// network, leaving out virtual machine, container and bridge adapters.
QString ksShareableAddress(const QUrl& address, const std::function<QList<KsInterface>()>& interfaces = ksInterfaces);

// Whether a dotted IPv4 address lies in 10/8, 172.16/12 or 192.168/16.
bool ksHomeNetwork(const QString& address);

} // namespace app
