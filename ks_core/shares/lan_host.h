#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace ks {

// These look only at the text of a name or address: none of them resolves a name or connects.

// Whether a host name or a literal address (IPv6 without brackets) belongs to the local network.
bool isLanHost(const QString& host);

// Whether the host of a server address belongs to the local network, also for bracketed IPv6
// literals and for the host names of Plex's secure connections, which spell out the address.
bool isOnHomeNetwork(const QUrl& address);

// This computer's own names and addresses, collected once at start-up.
class ThisComputer {
public:
    ThisComputer() = delete;

    // Adds the host name and every address of every network interface (loopback and link-local
    // included, without an IPv6 scope). Never fails: a failure keeps what was added so far.
    static QCoro::Task<void> load();

    // Whether a host name or address is this computer. Before load() has finished it knows only
    // the loopback names.
    static bool has(const QString& host);
};

} // namespace ks
