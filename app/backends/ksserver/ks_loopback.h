#pragma once

#include <QFuture>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

class QObject;
class QThread;

namespace app {

class KsLoopbackWorker;

// Where one KS Server's files are served on the loopback interface, and the ticket that closes it.
struct KsRelayEntry {
    QUrl address; // http://127.0.0.1:<port>/ks/<name>/
    qint64 ticket = 0;
};

// Plain HTTP addresses on 127.0.0.1 for the player and the picture loaders, which cannot pin
// keys: a worker thread "ks loopback" forwards each GET or HEAD under "/ks/<name>/" to that
// entry's KS Server through a client pinned to the server's key, and streams the answer back.
// Requests must name 127.0.0.1:<port> as their host, so that a web page cannot reach the relay
// under a name of its own, and may not climb out of their entry's path.
class KsLoopback {
public:
    static constexpr quint16 usualPort = 36501;

    // `preferredPort`: the port tried first; another the system picks is used when it is taken.
    explicit KsLoopback(quint16 preferredPort = usualPort);
    ~KsLoopback();
    KsLoopback(const KsLoopback&) = delete;
    KsLoopback& operator=(const KsLoopback&) = delete;

    // The one relay of the process; it lives until the process ends.
    static KsLoopback& shared();

    // Opens (or replaces) the entry `name` for the server at `base` (its path ends in "/") with
    // the key `key`. Starts the worker on first use; fails when it cannot listen.
    QCoro::Task<KsRelayEntry> open(QString name, QUrl base, QString key);
    // Removes the entry when it still belongs to `ticket`; a later opening of the name stays.
    // The answer tells when the worker has done it; nobody need wait for it.
    QFuture<void> close(QString name, qint64 ticket);

    // The port the worker listens on, once started.
    std::optional<quint16> port() const { return port_; }

private:
    QCoro::Task<quint16> started();

    quint16 preferredPort_;
    QThread* thread_ = nullptr;
    KsLoopbackWorker* worker_ = nullptr;
    std::optional<QFuture<quint16>> start_;
    std::optional<quint16> port_;
    qint64 tickets_ = 0;
};

} // namespace app
