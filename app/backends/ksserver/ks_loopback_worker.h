#pragma once

#include "app/backends/ksserver/ks_server_key.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QTcpServer;
class QTcpSocket;

namespace app {

// One server the relay forwards to. Requests under way hold it, so that replacing or closing the
// entry lets them finish.
struct KsRelayTarget {
    QUrl base;
    std::shared_ptr<KsServerKey> key;
    std::unique_ptr<QNetworkAccessManager> network; // pinned to `key`
    qint64 ticket = 0;

    KsRelayTarget(QUrl base, const QString& key, qint64 ticket);
    ~KsRelayTarget();
};

// The relay itself. It lives on the "ks loopback" thread and is only called there, by queued
// calls from KsLoopback.
class KsLoopbackWorker : public QObject {
    Q_OBJECT

public:
    explicit KsLoopbackWorker(quint16 preferredPort);
    ~KsLoopbackWorker() override;

    // Listens on 127.0.0.1 at the preferred port, else at one the system picks. 0 when neither works.
    quint16 listen();
    void open(const QString& name, const QUrl& base, const QString& key, qint64 ticket);
    void close(const QString& name, qint64 ticket);

    quint16 port() const { return port_; }
    std::shared_ptr<KsRelayTarget> target(const QString& name) const;

private:
    void take(QTcpSocket* socket);

    quint16 preferredPort_;
    quint16 port_ = 0;
    QTcpServer* server_ = nullptr;
    std::map<QString, std::shared_ptr<KsRelayTarget>> table_;
};

namespace ksrelay {

// The part of a request path after "/ks/<name>/", with "." and ".." segments resolved, or none
// when a ".." (also written "%2e%2e") would climb above it. Segments keep their encoding.
std::optional<QString> normalisedRest(const QString& rest);

} // namespace ksrelay

} // namespace app
