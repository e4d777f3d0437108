#pragma once

#include "app/commands/remote_api.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;

namespace app {

// What the remote control's server holds to.
struct RemoteServerLimits {
    // Connections open at once.
    int mostOpen = 64;
    // How long a connection may take to send its whole request.
    int requestWaitMs = 10'000;
};

// The remote control's HTTP server: it listens on 127.0.0.1 only and answers each request by
// remoteAnswer, with the commands, the run operation and the token it was bound with, asked afresh
// for every request. Each answer closes its connection. A request's body is read to its end and
// let go; one past 64 KiB closes the connection without an answer, and nothing runs. At most 64
// connections are open at once: one more is closed as it comes, and one that has not sent its
// whole request within 10 s is closed, so that no program can hold the process's files open
// through it. Nothing of a request (its address, its headers) is logged: the token travels there.
// UI thread only.
class RemoteServer : public QObject {
    Q_OBJECT

public:
    using Commands = std::function<QList<RemoteCommand>()>;
    using Run = std::function<void(const QString& id)>;
    using Token = std::function<QString()>;

    static constexpr qint64 longestBody = 64 * 1024;

    using Limits = RemoteServerLimits;

    // Listens at the port. Fails with a ks::Error naming the port and the system's reason when the
    // port cannot be had (another program holds it).
    static std::unique_ptr<RemoteServer> bind(int port, Commands commands, Run run, Token token, Limits limits = {});
    ~RemoteServer() override;

    int port() const { return port_; }
    // The connections open now.
    int openConnections() const { return open_; }
    // Stops listening and cuts the open connections at once.
    void close();

private:
    class Exchange;

    RemoteServer(int port, Commands commands, Run run, Token token, Limits limits);
    void take();

    int port_;
    Commands commands_;
    Run run_;
    Token token_;
    Limits limits_;
    QTcpServer* server_;
    int open_ = 0;
};

} // namespace app
