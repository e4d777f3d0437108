#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace app {

// The addresses a hidden browser may reach: a list of origins, each "scheme://host" with an
// optional ":port", where a host written "*.domain" stands for every host below the domain.
// WebSocket addresses count as their HTTP forms ("wss" as "https"). An address of any other
// scheme, or on a host or port that no origin names, is out of reach; a loopback or private
// address is reached only when an origin names it exactly.
class BrowserReach {
public:
    BrowserReach() = default;
    // An origin that cannot be read is left out.
    explicit BrowserReach(const QStringList& origins);

    bool allows(const QUrl& address) const;
    bool empty() const { return origins_.isEmpty(); }
    // The rules for the browser's "--proxy-bypass-list": every origin as "host:port", after
    // "<-loopback>", which takes this computer's own addresses out of the bypass they otherwise have.
    QString proxyBypass() const;

    // Whether two addresses share scheme (as `allows` counts it), host and port.
    static bool sameOrigin(const QUrl& one, const QUrl& other);

private:
    struct Origin {
        QString scheme; // "http" or "https"
        QString host;   // lower case; the domain when `below`
        bool below = false;
        int port = 0;
    };

    QList<Origin> origins_;
};

} // namespace app
