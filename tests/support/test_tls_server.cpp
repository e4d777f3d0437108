/*
 * Answers HTTPS requests and web socket upgrades for tests, driven wholly by socket signals, so an
 * event loop has to run for anything to be answered. A connection whose handshake is done goes to
 * `take`, `readFrom` gathers its bytes in `pending_` until one whole request is there, and
 * `answer` records the request and looks for a socket route first, then an ordinary one. Ordinary
 * answers end the connection; accepted upgrades move the socket to `webSockets_`, where `sendText`
 * and `dropSockets` reach it.
 */
#include "tests/support/test_tls_server.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <stdexcept>

namespace kstest {

namespace {

QSslConfiguration serverConfiguration(const TestCertificate& certificate) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate.certificate());
    configuration.setPrivateKey(certificate.privateKey());
    // The client is not asked for a certificate; only the server shows one.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

QByteArray reasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

QByteArray TestTlsServer::Request::header(const QByteArray& name) const {
    // The first header of that name wins when a request repeats it.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

TestTlsServer::Reply TestTlsServer::Reply::json(const QByteArray& body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

TestTlsServer::TestTlsServer(const TestCertificate& certificate, QObject* parent) : QObject(parent) {
    server_.setSslConfiguration(serverConfiguration(certificate));
    server_.setHandshakeTimeout(5000);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (server_.hasPendingConnections())
            if (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) take(socket);
    });
    // Port 0 lets the system pick a free one; the number is known only after listening has begun.
    if (!server_.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the test TLS server could not listen on 127.0.0.1");
    port_ = server_.serverPort();
}

void TestTlsServer::setCertificate(const TestCertificate& certificate) {
    server_.setSslConfiguration(serverConfiguration(certificate));
}

QUrl TestTlsServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path));
}

void TestTlsServer::route(const QByteArray& method, const QString& path, Handler handler) {
    routes_[{method, path}] = std::move(handler);
}

void TestTlsServer::route(const QByteArray& method, const QString& path, Reply reply) {
    // The lambda keeps its own copy of the reply and gives the same one to every request.
    route(method, path, [reply](const Request&) { return reply; });
}

QList<TestTlsServer::Request> TestTlsServer::requestsFor(const QString& path) const {
    QList<Request> found;
    for (const Request& request : requests_)
        if (request.path == path) found.append(request);
    return found;
}

void TestTlsServer::take(QSslSocket* socket) {
    ++handshakes_;
    socket->setParent(this);
    // The entry marks a socket whose request is still being read; `readFrom` ignores sockets
    // without one.
    pending_.insert(socket, {});
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        pending_.remove(socket);
        socket->deleteLater();
    });
    // Bytes may have arrived before readyRead was connected, and no further signal need come for
    // them.
    readFrom(socket);
}

void TestTlsServer::readFrom(QSslSocket* socket) {
    if (!pending_.contains(socket)) return;
    QByteArray& buffer = pending_[socket];
    buffer.append(socket->readAll());
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    // The head may come in several pieces; the buffer keeps them until the blank line is in.
    if (headEnd < 0) return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // Lines are split at the line feed, and trimming takes off the carriage return that is left.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    const QString target = QString::fromUtf8(first.value(1));
    request.path = target.section(u'?', 0, 0);
    request.query = target.section(u'?', 1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
    }
    // Waits for the rest of the body: with a Content-Length of 10 and 4 bytes after the blank
    // line, the next readyRead tries again. Without that header the length is 0 and the request is
    // complete here.
    if (buffer.size() - (headEnd + 4) < length) return;
    request.body = buffer.mid(headEnd + 4, length);
    // `buffer` refers into this entry, so the body is copied out before the removal. Bytes that
    // follow the first request are not parsed.
    pending_.remove(socket);
    answer(socket, request);
}

void TestTlsServer::routeSocket(const QString& path, Refuse refuse) { socketRoutes_[path] = std::move(refuse); }

void TestTlsServer::sendText(const QByteArray& text) {
    QByteArray frame(1, static_cast<char>(0x81)); // the last fragment of a text message, unmasked
    const qsizetype size = text.size();
    if (size < 126) {
        frame.append(static_cast<char>(size));
    } else if (size < 65536) {
        // 126 says that the length follows in two bytes, high byte first: 300 is sent as 1 and 44,
        // since 1 * 256 + 44 = 300.
        frame.append(static_cast<char>(126));
        frame.append(static_cast<char>(size >> 8));
        frame.append(static_cast<char>(size & 0xff));
    } else {
        // 127 says that the length follows in eight bytes, highest first.
        frame.append(static_cast<char>(127));
        for (int shift = 56; shift >= 0; shift -= 8) frame.append(static_cast<char>((quint64(size) >> shift) & 0xff));
    }
    frame.append(text);
    for (QSslSocket* socket : std::as_const(webSockets_)) socket->write(frame);
}

void TestTlsServer::dropSockets() {
    // The list is emptied first because abort() emits disconnected, whose handler removes the
    // socket from `webSockets_`; looping over the member itself would change it underfoot.
    const QList<QSslSocket*> sockets = std::exchange(webSockets_, {});
    for (QSslSocket* socket : sockets) socket->abort();
}

void TestTlsServer::answer(QSslSocket* socket, const Request& request) {
    requests_.append(request);
    if (const auto socketRoute = socketRoutes_.find(request.path);
        socketRoute != socketRoutes_.end() && request.method == "GET" &&
        request.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        // A route without a `refuse` function takes every upgrade.
        std::optional<Reply> refused = socketRoute->second ? socketRoute->second(request) : std::nullopt;
        if (!refused) {
            // The client checks this value against the key it sent and gives up the connection
            // when they differ.
            const QByteArray accept =
                QCryptographicHash::hash(request.header("sec-websocket-key") + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                         QCryptographicHash::Sha1)
                    .toBase64();
            socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
            webSockets_.append(socket);
            // What the client sends from now on (pings, a closing frame) is read and left unanswered.
            disconnect(socket, &QSslSocket::readyRead, this, nullptr);
            connect(socket, &QSslSocket::readyRead, socket, [socket] { socket->readAll(); });
            // Keeps `sendText` from writing to a socket that is about to be deleted; the handler
            // made in `take` does the deleting.
            connect(socket, &QSslSocket::disconnected, this, [this, socket] { webSockets_.removeAll(socket); });
            return;
        }
        Reply reply = *refused;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head + reply.body);
        // Closes only after the bytes still waiting have been written, unlike abort().
        socket->disconnectFromHost();
        return;
    }
    Reply reply;
    // Method and path must both match exactly, so a HEAD request needs a route of its own.
    if (const auto route = routes_.find({request.method, request.path}); route != routes_.end())
        reply = route->second(request);
    else
        reply = Reply::json(R"({"code":"test.no-route"})", 404);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    // A HEAD answer tells the length of the body it leaves out.
    const QByteArray bytes = request.method == "HEAD" ? head : head + reply.body;
    if (reply.delayMs > 0) {
        // The client may leave during the delay, and its socket is then deleted; the guarded
        // pointer turns null and the answer is dropped. With the server as the timer's context,
        // nothing fires after the server is gone.
        QPointer<QSslSocket> held(socket);
        QTimer::singleShot(reply.delayMs, this, [held, bytes] {
            if (!held) return;
            held->write(bytes);
            held->disconnectFromHost();
        });
        return;
    }
    socket->write(bytes);
    socket->disconnectFromHost();
}

} // namespace kstest
