/*
 * Accepts local connections and gives each one an Exchange object that lives as a child of its
 * socket. Arriving bytes go first to the head reader, then to the body skipper; once the body is
 * done, the parsed head becomes a RemoteRequest and remoteAnswer decides the status, the body and
 * whether a command runs. The Exchange borrows the server's callbacks and limits, while the server
 * counts sockets until they are destroyed. Closing resets that count and drops the sockets'
 * signals, so later deletions cannot change it.
 */
#include "app/commands/remote_server.h"

#include "app/core/http_body_skipper.h"
#include "app/core/http_request_head.h"
#include "ks_core/base/error.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace app {
namespace {

constexpr int lingerMs = 5'000;

} // namespace

// One connection: one request read to its end, one answer, then the connection closes.
class RemoteServer::Exchange : public QObject {
public:
    Exchange(QTcpSocket* socket, RemoteServer& server) : QObject(socket), socket_(socket), server_(server) {
        connect(socket_, &QTcpSocket::readyRead, this, &Exchange::arrived);
        connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
        timer_.setSingleShot(true);
        // One timer covers the whole request and is not restarted by arriving bytes, so a sender
        // that trickles data gains no time.
        connect(&timer_, &QTimer::timeout, socket_, &QTcpSocket::abort);
        timer_.start(server_.limits_.requestWaitMs);
        // Bytes may have come in before readyRead was connected, and no further signal is certain
        // for them.
        arrived();
    }

private:
    void arrived() {
        // Later bytes are drained and dropped, so a connection gets no second answer.
        if (answered_) {
            socket_->readAll();
            return;
        }
        QByteArray bytes = socket_->readAll();
        if (!body_) {
            const HttpHeadReader::State state = head_.add(bytes);
            if (state == HttpHeadReader::State::waiting) return;
            if (state == HttpHeadReader::State::tooLarge) return answer(431, "Request Header Fields Too Large");
            if (state == HttpHeadReader::State::malformed) return answer(400, "The request could not be read.");
            body_.emplace(head_.head(), longestBody);
            // What followed the head in the same read belongs to the body. It goes to the skipper
            // even when empty, so a request without a body need not wait for another readyRead.
            bytes = head_.takeRest();
        }
        switch (body_->add(bytes)) {
        case HttpBodySkipper::State::waiting:
            return;
        case HttpBodySkipper::State::tooLarge:
            // Nothing of it is read further and nothing runs.
            answered_ = true;
            socket_->abort();
            return;
        case HttpBodySkipper::State::malformed:
            return answer(400, "The request could not be read.");
        case HttpBodySkipper::State::done:
            return answerRequest(head_.head());
        }
    }

    void answerRequest(const HttpRequestHead& head) {
        RemoteRequest request;
        request.hasOrigin = head.has("origin");
        request.hostAllowed = hostAllowed(head.header("host"), server_.port());
        request.method = head.method;
        request.token = tokenOf(QString::fromUtf8(head.header("authorization")),
                                QString::fromUtf8(head.header("x-kestrand-token")), queryTokenOf(head.target));
        request.segments = pathSegmentsOf(head.target);
        const RemoteAnswer answer = remoteAnswer(server_.commands_(), request, server_.token_());
        send(answer.status, answer.body);
        // The answer is queued before the command runs, so it cannot report how the command ended.
        if (answer.run) server_.run_(*answer.run);
    }

    void answer(int status, const char* error) {
        nlohmann::ordered_json body = nlohmann::ordered_json::object();
        body["error"] = error;
        send(status, body);
    }

    void send(int status, const nlohmann::ordered_json& body) {
        answered_ = true;
        // The request is complete, so its deadline must not cut off a client still reading the
        // answer; the linger timer below takes over.
        timer_.stop();
        const QByteArray text = QByteArray::fromStdString(body.dump());
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonFor(status) + "\r\n";
        head += "content-type: application/json; charset=utf-8\r\n";
        head += "cache-control: no-store\r\n";
        // The length is in UTF-8 bytes, not characters: {"error":"é"} has 13 characters but counts
        // as 14.
        head += "content-length: " + QByteArray::number(text.size()) + "\r\n";
        head += "connection: close\r\n\r\n";
        socket_->write(head + text);
        socket_->disconnectFromHost(); // what is queued goes out first
        // Cuts a peer that does not finish the close in time. The socket is the timer's context,
        // so nothing fires if it is deleted sooner.
        QTimer::singleShot(lingerMs, socket_, &QTcpSocket::abort);
    }

    QTcpSocket* socket_;
    RemoteServer& server_;
    QTimer timer_;
    HttpHeadReader head_;
    std::optional<HttpBodySkipper> body_;
    bool answered_ = false;
};

RemoteServer::RemoteServer(int port, Commands commands, Run run, Token token, Limits limits)
    : port_(port), commands_(std::move(commands)), run_(std::move(run)), token_(std::move(token)), limits_(limits),
      server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &RemoteServer::take);
}

RemoteServer::~RemoteServer() { close(); }

std::unique_ptr<RemoteServer> RemoteServer::bind(int port, Commands commands, Run run, Token token, Limits limits) {
    // The constructor is private, which rules out std::make_unique. If listening fails, the throw
    // below destroys the half-made server.
    std::unique_ptr<RemoteServer> server(
        new RemoteServer(port, std::move(commands), std::move(run), std::move(token), limits));
    if (!server->server_->listen(QHostAddress(QHostAddress::LocalHost), quint16(port)))
        throw ks::Error(QStringLiteral("The remote control could not listen on port %1: %2")
                            .arg(port)
                            .arg(server->server_->errorString()));
    return server;
}

void RemoteServer::take() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // With a limit of 64, the 65th socket is dropped here before it is counted or its
        // destroyed signal is connected, so open_ stays at 64.
        if (open_ >= limits_.mostOpen) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open_;
        // The slot is freed when the socket is destroyed, not when it disconnects, so a closing
        // connection still counts until its deferred deletion.
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        new Exchange(socket, *this);
    }
}

void RemoteServer::close() {
    server_->close();
    open_ = 0;
    // Taken connections are the server's children until they end.
    const QList<QTcpSocket*> open = server_->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly);
    for (QTcpSocket* socket : open) {
        // This also removes the destroyed handler, without which three open sockets would take the
        // zeroed count to -3. The disconnected handler goes too, hence the explicit deleteLater.
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    }
}

} // namespace app
