/*
 * Answers HTTP requests on a loopback port with replies that a test has set up. handleRequest
 * copies the incoming request, replyFor logs it and picks a queued failure, an exact route or the
 * longest matching prefix, and send writes the response to the socket by hand. A reply goes out at
 * once, after a delay or when its gate opens, and large filler bodies are streamed by sendMadeUp.
 * One mutex guards the routes, the failures, the request log and the list of filler sendings.
 */
#include "tests/support/test_http_server.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace kstest {
namespace {

QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// A code not listed still gets a phrase, so the status line stays well formed for whatever number
// a test picks.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The byte range [first, last] asked by a "bytes=a-b", "bytes=a-" or "bytes=-n" header, or none.
std::optional<std::pair<qint64, qint64>> rangeOf(const QByteArray& header, qint64 size, bool& unsatisfiable) {
    static const QRegularExpression form(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const auto match = form.match(QString::fromLatin1(header.trimmed()));
    // Another form, such as a list of ranges or a bare "bytes=-", leaves `unsatisfiable`
    // untouched, and send then answers with the full body.
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty())) return std::nullopt;
    qint64 first = 0;
    qint64 last = size - 1;
    if (match.captured(1).isEmpty()) {
        // A suffix counts from the end: of 10 bytes, "bytes=-3" gives 7 to 9, and "bytes=-99" is
        // held at 0.
        first = std::max<qint64>(0, size - match.captured(2).toLongLong());
    } else {
        first = match.captured(1).toLongLong();
        // An end past the body is cut back: of 10 bytes, "bytes=4-99" gives 4 to 9.
        if (!match.captured(2).isEmpty()) last = std::min(last, match.captured(2).toLongLong());
    }
    // An empty body has no satisfiable range, since `first` is never below a size of 0. "bytes=-0"
    // ends here too, with `first` equal to the size.
    if (first >= size || first > last) {
        unsatisfiable = true;
        return std::nullopt;
    }
    return std::pair{first, last};
}

} // namespace

// Names are compared without regard to case and the first match wins. A missing header and an
// empty one look the same to the caller.
QByteArray TestHttpServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

TestHttpServer::Reply TestHttpServer::Reply::json(const QByteArray& body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

TestHttpServer::Reply TestHttpServer::Reply::text(const QByteArray& body, const QByteArray& contentType) {
    Reply reply;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

TestHttpServer::Reply TestHttpServer::Reply::withStatus(int code) {
    Reply reply;
    reply.status = code;
    reply.contentType = "text/plain";
    reply.body = reasonPhrase(code);
    return reply;
}

TestHttpServer::Reply TestHttpServer::Reply::dropped() {
    Reply reply;
    reply.dropConnection = true;
    return reply;
}

TestHttpServer::TestHttpServer(QObject* parent) : QAbstractHttpServer(parent) {
    // Port 0 lets the system choose a free port. It is kept because url() and comeBack() need the
    // same number later.
    port_ = listen(QHostAddress::LocalHost, 0);
    if (port_ == 0) throw std::runtime_error("the test HTTP server could not listen on 127.0.0.1");
}

// Only the listening sockets close: connections already accepted stay usable, and the servers
// remain in servers() for comeBack().
void TestHttpServer::goAway() {
    for (QTcpServer* server : servers()) server->close();
}

void TestHttpServer::goDown() {
    // Listening stops first, so no new connection is accepted while the open ones are cut.
    goAway();
    // A QTcpServer is by default the parent of the sockets it accepts, which is how they are
    // found. abort() drops bytes still waiting to be written.
    for (QTcpServer* server : servers())
        for (QTcpSocket* open : server->findChildren<QTcpSocket*>()) open->abort();
}

bool TestHttpServer::comeBack() {
    bool listening = true;
    // listen() stands before the &&, so the remaining servers are tried even after one has failed.
    // A server that still listens is passed over.
    for (QTcpServer* server : servers())
        if (!server->isListening()) listening = server->listen(QHostAddress::LocalHost, port_) && listening;
    return listening;
}

QUrl TestHttpServer::url(const QString& pathAndQuery) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(pathAndQuery));
}

void TestHttpServer::route(const QByteArray& method, const QString& path, Reply reply) {
    route(method, path, [reply](const Request&) { return reply; });
}

void TestHttpServer::route(const QByteArray& method, const QString& path, Handler handler) {
    QMutexLocker locker(&lock_);
    // The method is stored in upper case to match what methodName gives; "*" stands for any
    // method. Setting the same pair again replaces its handler.
    routes_[{method.toUpper(), path}] = std::move(handler);
}

void TestHttpServer::routeUnder(const QByteArray& method, const QString& prefix, Handler handler) {
    QMutexLocker locker(&lock_);
    prefixRoutes_[{method.toUpper(), prefix}] = std::move(handler);
}

QString TestHttpServer::dataDir() { return QStringLiteral(KS_TEST_DATA_DIR); }

void TestHttpServer::addRecording(const QString& file) {
    const QString path = QFileInfo(file).isAbsolute() ? file : dataDir() + QLatin1Char('/') + file;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("no recording at " + path.toStdString());
    // Malformed JSON throws here, and a missing "routes" or "path" throws from at(). Routes added
    // before a bad entry stay in place.
    const auto recording = nlohmann::json::parse(in.readAll().toStdString());
    for (const auto& entry : recording.at("routes")) {
        Reply reply;
        // An entry needs only its "path": GET, status 200, no delay and JSON are filled in.
        reply.status = entry.value("status", 200);
        reply.delayMs = entry.value("delayMs", 0);
        reply.contentType = QByteArray::fromStdString(entry.value("contentType", std::string("application/json")));
        // If an entry has several bodies the last one read wins: "bodyBase64" over "bodyText" over
        // "body". dump() writes compact JSON with sorted keys, so the bytes may differ from the
        // recording's own text.
        if (entry.contains("body")) reply.body = QByteArray::fromStdString(entry.at("body").dump());
        if (entry.contains("bodyText")) reply.body = QByteArray::fromStdString(entry.at("bodyText").get<std::string>());
        if (entry.contains("bodyBase64"))
            reply.body = QByteArray::fromBase64(QByteArray::fromStdString(entry.at("bodyBase64").get<std::string>()));
        if (entry.contains("headers"))
            for (const auto& [key, value] : entry.at("headers").items())
                reply.headers.emplaceBack(QByteArray::fromStdString(key),
                                          QByteArray::fromStdString(value.get<std::string>()));
        route(QByteArray::fromStdString(entry.value("method", std::string("GET"))),
              QString::fromStdString(entry.at("path").get<std::string>()), reply);
    }
}

void TestHttpServer::failNext(const QString& path, Reply reply, int count) {
    QMutexLocker locker(&lock_);
    // Failures are keyed by path alone, whatever the method. A second call for a path replaces the
    // first, its remaining count included.
    failures_[path] = Failure{std::move(reply), count};
}

QList<TestHttpServer::Request> TestHttpServer::requests() const {
    QMutexLocker locker(&lock_);
    return requests_;
}

QList<TestHttpServer::Request> TestHttpServer::requestsFor(const QString& path) const {
    QList<Request> matching;
    // requests() hands back a copy, so the filtering runs without the lock.
    for (const auto& request : requests())
        if (request.path == path) matching.append(request);
    return matching;
}

void TestHttpServer::clearRequests() {
    QMutexLocker locker(&lock_);
    requests_.clear();
}

TestHttpServer::Reply TestHttpServer::replyFor(const Request& request) {
    Handler handler;
    {
        QMutexLocker locker(&lock_);
        // Logged before any lookup, so requests that end in a failure or a 404 are recorded too.
        requests_.append(request);
        auto failure = failures_.find(request.path);
        if (failure != failures_.end() && failure->remaining > 0) {
            Reply reply = failure->reply;
            // With a count of 2, the first two requests fail, the second of them erases the entry,
            // and the third reaches the routes.
            if (--failure->remaining == 0) failures_.erase(failure);
            return reply;
        }
        auto found = routes_.find({request.method, request.path});
        // A route for the exact method goes before one for "*".
        if (found == routes_.end()) found = routes_.find({QByteArray("*"), request.path});
        if (found != routes_.end()) {
            handler = found->second;
        } else {
            // Starting at -1 lets even an empty prefix match. For "/a/b/c", the prefix "/a/b"
            // beats "/a"; of two equally long ones the first met is kept. Prefixes are plain text,
            // so "/a" matches "/ab" as well.
            qsizetype longest = -1;
            for (const auto& [key, under] : prefixRoutes_) {
                if ((key.first != request.method && key.first != "*") || !request.path.startsWith(key.second)) continue;
                if (key.second.size() > longest) {
                    longest = key.second.size();
                    handler = under;
                }
            }
            if (!handler) return Reply::withStatus(404);
        }
    }
    // The handler is a copy and runs after the lock is released, so it can call route() or
    // requests() itself without a deadlock.
    return handler(request);
}

void ReplyGate::open() {
    // Set before the sending, so that a request arriving meanwhile is no longer held.
    open_ = true;
    std::vector<std::function<void()>> released;
    // Swapping empties the list first: each held reply is sent once, in order of arrival, and a
    // second open() finds nothing to repeat.
    released.swap(waiting_);
    for (const std::function<void()>& send : released) send();
}

bool TestHttpServer::handleRequest(const QHttpServerRequest& incoming, QTcpSocket* socket) {
    Request request;
    request.method = methodName(incoming.method());
    request.path = incoming.url().path();
    request.query = incoming.query();
    request.headers = incoming.headers();
    request.body = incoming.body();
    const Reply reply = replyFor(request);
    if (reply.heldBy && !reply.heldBy->isOpen()) {
        // The gate may open after the server or the connection has gone, so both are held weakly
        // and checked then. A held reply ignores its delayMs.
        QPointer<TestHttpServer> server(this);
        QPointer<QTcpSocket> target(socket);
        Reply released = reply;
        // Otherwise the reply waiting in the gate's list would itself point back at the gate.
        released.heldBy.reset();
        reply.heldBy->waiting_.push_back([server, target, request, released] {
            if (server && target) server->send(target, request, released);
        });
    } else if (reply.delayMs <= 0) {
        send(socket, request, reply);
    } else {
        QPointer<QTcpSocket> target(socket);
        // With `this` as its context the timer call is dropped if the server goes first; the
        // socket needs its own check.
        QTimer::singleShot(reply.delayMs, this, [this, target, request, reply] {
            if (target) send(target, request, reply);
        });
    }
    // True tells QAbstractHttpServer that the request is taken, even when its answer is sent
    // later.
    return true;
}

void TestHttpServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
    // This path bypasses replyFor, so nothing is added to the request log.
    send(socket, Request{}, Reply::withStatus(404));
}

void TestHttpServer::send(QTcpSocket* socket, const Request& request, const Reply& reply) {
    // The client sees the connection end without a status line.
    if (reply.dropConnection) {
        socket->abort();
        return;
    }
    int status = reply.status;
    QByteArray body = reply.body;
    Headers headers = reply.headers;
    // Ranges apply only to a GET that would succeed; a reply with another status keeps its body
    // whole.
    if (request.method == "GET" && status == 200 && reply.acceptRanges) {
        headers.emplaceBack("Accept-Ranges", "bytes");
        const QByteArray asked = request.header("Range");
        if (!asked.isEmpty()) {
            bool unsatisfiable = false;
            const qint64 size = body.size();
            if (auto range = rangeOf(asked, size, unsatisfiable)) {
                status = 206;
                // Both ends are inclusive, hence the + 1: "bytes=2-5" of 10 bytes sends four,
                // labelled "bytes 2-5/10".
                body = body.mid(range->first, range->second - range->first + 1);
                headers.emplaceBack("Content-Range", QByteArray("bytes ") + QByteArray::number(range->first) + '-' +
                                                         QByteArray::number(range->second) + '/' +
                                                         QByteArray::number(size));
            } else if (unsatisfiable) {
                status = 416;
                body.clear();
                headers.emplaceBack("Content-Range", QByteArray("bytes */") + QByteArray::number(size));
            }
        }
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!reply.contentType.isEmpty()) out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [key, value] : headers) out += key + ": " + value + "\r\n";
    if (reply.madeUpBytes > 0) {
        if (reply.chunked) {
            out += "Transfer-Encoding: chunked\r\n";
            // Chunk sizes are in hex, so 26 bytes are announced as "1a". An empty body is left out
            // because a chunk of size zero would end the response.
            if (!body.isEmpty()) body = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
        } else if (reply.declaresLength) {
            out += "Content-Length: " + QByteArray::number(body.size() + reply.madeUpBytes) + "\r\n";
        } else {
            // With no length given, the end of the connection marks the end of the body;
            // sendMadeUp closes it.
            out += "Connection: close\r\n";
        }
        // cutAfterBytes and bytesPerSecond play no part for made-up bodies.
        sendMadeUp(socket, out + "\r\n" + body, reply);
        return;
    }
    // The length is written before the body is emptied or cut. HEAD thus reports the size a GET
    // would have, and a 100-byte body cut at 40 still announces 100, which the client sees as
    // broken off.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    if (request.method == "HEAD") body.clear();
    if (reply.cutAfterBytes >= 0 && reply.cutAfterBytes < body.size()) body.truncate(reply.cutAfterBytes);
    // A limit at or above the body's size cuts nothing, but the connection is still closed at the
    // end.
    const bool cut = reply.cutAfterBytes >= 0;
    if (reply.bytesPerSecond <= 0) {
        socket->write(out + body);
        if (cut) {
            socket->flush();
            socket->disconnectFromHost();
        }
        return;
    }
    // Trickle: a slice every 50 ms.
    socket->write(out);
    // There are 20 ticks a second: 1000 bytes per second gives slices of 50. The minimum of one
    // byte keeps very low rates moving.
    const qint64 slice = std::max<qint64>(1, reply.bytesPerSecond / 20);
    // The timer is the socket's child, so it goes with the connection. The count is shared because
    // the lambda can't change its own captures.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qint64>(0);
    QPointer<QTcpSocket> target(socket);
    connect(timer, &QTimer::timeout, socket, [target, timer, body, sent, slice, cut] {
        if (!target) return;
        target->write(body.mid(*sent, slice));
        *sent += slice;
        // A body of 120 bytes in slices of 50 takes three ticks, the last sending 20. An empty
        // body stops at the first tick.
        if (*sent >= body.size()) {
            timer->stop();
            timer->deleteLater();
            if (cut) {
                target->flush();
                target->disconnectFromHost();
            }
        }
    });
    timer->start(50);
}

void TestHttpServer::sendMadeUp(QTcpSocket* socket, QByteArray head, const Reply& reply) {
    // Shared between the server's list and the socket's callbacks, so a test can still read the
    // progress after the connection has gone.
    auto sending = std::make_shared<MadeUpSending>();
    {
        QMutexLocker locker(&lock_);
        madeUp_.append(sending);
    }
    // The filler is repeated whole until the chunk holds at least 256 KiB. An empty filler becomes
    // "x", as the loop would otherwise never end.
    QByteArray chunk;
    while (chunk.size() < (256 << 10)) chunk += reply.filler.isEmpty() ? QByteArray("x") : reply.filler;
    // Written as the connection drains, a megabyte or so ahead of it.
    QPointer<QTcpSocket> target(socket);
    const qint64 total = reply.madeUpBytes;
    const bool chunked = reply.chunked;
    const bool closeAtEnd = !reply.declaresLength && !chunked;
    const auto topUp = [target, sending, chunk, total, closeAtEnd, chunked] {
        // bytesWritten still fires after the last piece, and `whole` keeps the ending from being
        // written twice.
        if (!target || sending->whole) return;
        // At most about 1 MiB plus one chunk is queued in the socket, so a huge body never sits in
        // memory at once.
        while (target->bytesToWrite() < (1 << 20) && sending->written < total) {
            // The last piece is trimmed: 600 KiB in chunks of 256 KiB goes out as 256, 256 and 88.
            const qint64 size = std::min<qint64>(chunk.size(), total - sending->written);
            if (chunked) target->write(QByteArray::number(size, 16) + "\r\n");
            target->write(chunk.constData(), size);
            if (chunked) target->write("\r\n");
            sending->written += size;
        }
        if (sending->written < total) return;
        sending->whole = true;
        // The zero-size chunk closes a chunked body, so the connection can stay open.
        if (chunked) target->write("0\r\n\r\n");
        if (closeAtEnd) target->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    connect(socket, &QTcpSocket::disconnected, socket, [sending] { sending->ended = true; });
    // Covers a socket destroyed without a disconnected signal.
    connect(socket, &QObject::destroyed, this, [sending] { sending->ended = true; });
    // The head must be queued before topUp, which writes filler at once; later calls come from
    // bytesWritten.
    socket->write(head);
    topUp();
}

QList<TestHttpServer::MadeUpSending> TestHttpServer::madeUpSendings() const {
    QMutexLocker locker(&lock_);
    QList<MadeUpSending> sendings;
    // The records are copied by value, so a list already returned doesn't follow later progress.
    for (const auto& sending : madeUp_) sendings.append(*sending);
    return sendings;
}

quint16 closedLoopbackPort() {
    QTcpServer server;
    // The system picks a free port, which is then given up again, so a connection to it is refused
    // as long as nothing else takes it. 0 means that listening failed.
    if (!server.listen(QHostAddress::LocalHost)) return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace kstest
