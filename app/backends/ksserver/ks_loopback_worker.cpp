#include "app/backends/ksserver/ks_loopback_worker.h"

#include "app/backends/ksserver/ks_pinned_client.h"
#include "app/core/http_request_head.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace app {

namespace {

// Checked before a chunk is written, so the queue can pass it by less than one chunk: with 262,143
// bytes waiting, another 65,536 may still go in.
constexpr qint64 socketBacklog = 256 * 1024; // bytes waiting for the player before the relay reads on
constexpr qint64 chunk = 64 * 1024;
constexpr int headWaitMs = 30'000;       // a client that sends no whole request head in this time is dropped
constexpr int upstreamIdleMs = 60'000;   // the server's answer may pause this long
constexpr int closeWaitMs = 5'000;

// A header that isn't listed stays behind, so a cookie or authorization from the player doesn't
// reach the server.
const QByteArrayList passedRequestHeaders = {"range", "if-range", "if-none-match", "if-modified-since", "accept"};
// These describe one connection, not the content. The network stack has already undone chunked
// coding, and sendHead writes its own length and connection lines.
const QByteArrayList droppedAnswerHeaders = {"connection", "keep-alive", "transfer-encoding", "content-length"};

// One connection from the player: one request, one answer, then the connection closes.
class RelayExchange : public QObject {
public:
    RelayExchange(QTcpSocket* socket, KsLoopbackWorker& worker) : QObject(socket), socket_(socket), worker_(worker) {
        connect(socket_, &QTcpSocket::readyRead, this, &RelayExchange::readHead);
        connect(socket_, &QTcpSocket::bytesWritten, this, &RelayExchange::pump);
        connect(socket_, &QTcpSocket::disconnected, this, &RelayExchange::clientGone);
        headTimer_.setSingleShot(true);
        connect(&headTimer_, &QTimer::timeout, this, [this] { socket_->abort(); });
        headTimer_.start(headWaitMs);
        // Bytes that came before readyRead was connected raise no new signal, so they are read
        // now.
        readHead();
    }

    ~RelayExchange() override {
        if (reply_) {
            // Disconnected first, because abort() emits finished, which would run upstreamDone on
            // an object being destroyed.
            reply_->disconnect(this);
            reply_->abort();
            reply_->deleteLater();
        }
    }

private:
    void readHead() {
        if (reader_.state() != HttpHeadReader::State::waiting) return;
        switch (reader_.add(socket_->readAll())) {
        case HttpHeadReader::State::waiting: return;
        case HttpHeadReader::State::tooLarge: return refuse(431);
        case HttpHeadReader::State::malformed: headTimer_.stop(); return refuse(400);
        case HttpHeadReader::State::read: headTimer_.stop(); return serve(reader_.head());
        }
    }

    void serve(const HttpRequestHead& request) {
        // A page that has a name of its own resolve to 127.0.0.1 must not reach the relay.
        const QByteArray host = request.header("host").toLower();
        if (host != "127.0.0.1:" + QByteArray::number(worker_.port())) return refuse(403);
        QByteArray path = request.target;
        QByteArray query;
        if (const qsizetype mark = path.indexOf('?'); mark >= 0) {
            query = path.mid(mark + 1);
            path.truncate(mark);
        }
        if (!path.startsWith("/ks/")) return refuse(404);
        // In "/ks/box/v1/a" this slash is at 7, so the name is "box" and the rest, from 8 on, is
        // "v1/a". "/ks/box" has no such slash and gets 404.
        const qsizetype slash = path.indexOf('/', 4);
        if (slash < 0) return refuse(404);
        const QString name = QUrl::fromPercentEncoding(path.mid(4, slash - 4));
        target_ = worker_.target(name);
        if (!target_) return refuse(404);
        if (request.method != "GET" && request.method != "HEAD") return refuse(405, {{"allow", "GET, HEAD"}});
        const auto rest = ksrelay::normalisedRest(QString::fromLatin1(path.mid(slash + 1)));
        if (!rest) return refuse(400);
        QString address = target_->base.toString(QUrl::FullyEncoded) + *rest;
        if (!query.isEmpty()) address += QLatin1Char('?') + QString::fromLatin1(query);
        const QUrl url = QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != target_->base.scheme() || url.host() != target_->base.host() ||
            url.port() != target_->base.port() || !url.path().startsWith(target_->base.path()))
            return refuse(400);
        forward(request, url);
    }

    void forward(const HttpRequestHead& request, const QUrl& url) {
        head_ = request.method == "HEAD";
        QNetworkRequest upstream(url);
        // With the default configuration, a certificate that a system authority vouches for would
        // raise no sslErrors and so miss the key check made there.
        upstream.setSslConfiguration(KsPinnedClient::pinnedConfiguration());
        upstream.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        upstream.setTransferTimeout(upstreamIdleMs);
        for (const QByteArray& name : passedRequestHeaders)
            if (request.has(name)) upstream.setRawHeader(name, request.header(name));
        // Without this the network stack asks for compression and unpacks it, and the lengths and
        // ranges the player sees would no longer match the bytes.
        upstream.setRawHeader("accept-encoding", "identity");
        reply_ = head_ ? target_->network->head(upstream) : target_->network->get(upstream);
        // With this much unread, the network stack stops taking more from the server, so a paused
        // player doesn't pull the whole stream into memory.
        reply_->setReadBufferSize(socketBacklog);
        connect(reply_, &QNetworkReply::metaDataChanged, this, &RelayExchange::sendHead);
        connect(reply_, &QNetworkReply::readyRead, this, &RelayExchange::pump);
        connect(reply_, &QNetworkReply::finished, this, &RelayExchange::upstreamDone);
    }

    void sendHead() {
        if (headSent_ || !reply_) return;
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return;
        headSent_ = true;
        QByteArray reason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        if (reason.isEmpty()) reason = httpReasonFor(status.toInt());
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status.toInt()) + ' ' + reason + "\r\n";
        for (const auto& [name, value] : reply_->rawHeaderPairs())
            if (!droppedAnswerHeaders.contains(name.toLower())) head += name + ": " + value + "\r\n";
        const QByteArray length = reply_->rawHeader("content-length");
        if (!length.isEmpty()) head += "content-length: " + length + "\r\n";
        head += "connection: close\r\n\r\n";
        socket_->write(head);
    }

    // Runs when the server sends, when the player has taken bytes and when the reply finishes. A
    // full queue ends the loop, and the next bytesWritten resumes it. The reply can finish while
    // bytes still wait in its buffer, so the exchange ends only once that is empty too.
    void pump() {
        if (!reply_ || !headSent_) return sendHeadThenPump();
        if (head_) {
            reply_->readAll();
        } else {
            while (socket_->bytesToWrite() < socketBacklog && reply_->bytesAvailable() > 0)
                socket_->write(reply_->read(chunk));
        }
        if (upstreamFinished_ && reply_->bytesAvailable() == 0) end();
    }

    // Goes back to pump only with a reply and a sent head, which keeps the two from calling each
    // other endlessly.
    void sendHeadThenPump() {
        if (!reply_) return;
        sendHead();
        if (headSent_) pump();
    }

    void upstreamDone() {
        upstreamFinished_ = true;
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            // No answer from the server: unreachable, no TLS, or a key other than the pinned one.
            if (headSent_) {
                socket_->abort();
                return;
            }
            return refuse(502);
        }
        sendHead();
        pump();
    }

    void end() {
        if (ended_) return;
        ended_ = true;
        if (reply_) {
            reply_->disconnect(this);
            reply_->deleteLater();
            reply_ = nullptr;
        }
        socket_->disconnectFromHost(); // sends what is still queued first
        // The socket is the timer's context, so the call is dropped if the socket is deleted
        // sooner. A player still connected by then is cut off.
        QTimer::singleShot(closeWaitMs, socket_, [socket = socket_] { socket->abort(); });
    }

    void refuse(int status, QList<QPair<QByteArray, QByteArray>> headers = {}) {
        // Marks the head as sent, so that sendHead can't write a second one after this answer.
        headSent_ = true;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonFor(status) + "\r\n";
        for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
        head += "content-length: 0\r\nconnection: close\r\n\r\n";
        socket_->write(head);
        upstreamFinished_ = true;
        end();
    }

    void clientGone() {
        // The player let go, mid-stream or after the answer; there is nobody left to answer.
        if (reply_) {
            reply_->disconnect(this);
            reply_->abort();
            reply_->deleteLater();
            reply_ = nullptr;
        }
        // Takes this exchange along as the socket's child. Deferred, because the socket is still
        // emitting its signal.
        socket_->deleteLater();
    }

    QTcpSocket* socket_;
    KsLoopbackWorker& worker_;
    std::shared_ptr<KsRelayTarget> target_;
    QPointer<QNetworkReply> reply_;
    HttpHeadReader reader_;
    QTimer headTimer_;
    bool head_ = false;
    bool headSent_ = false;
    bool upstreamFinished_ = false;
    bool ended_ = false;
};

} // namespace

// The parameter hides the member, hence this->key. Members are built in the order the struct
// declares them, so key has to stay declared before network.
KsRelayTarget::KsRelayTarget(QUrl base, const QString& key, qint64 ticket)
    : base(std::move(base)), key(std::make_shared<KsServerKey>(key)), network(KsPinnedClient::pinned(this->key)),
      ticket(ticket) {}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the full type to delete it.
KsRelayTarget::~KsRelayTarget() = default;

KsLoopbackWorker::KsLoopbackWorker(quint16 preferredPort) : preferredPort_(preferredPort) {}

KsLoopbackWorker::~KsLoopbackWorker() = default;

quint16 KsLoopbackWorker::listen() {
    server_ = new QTcpServer(this);
    if (!server_->listen(QHostAddress::LocalHost, preferredPort_) && !server_->listen(QHostAddress::LocalHost, 0))
        return 0;
    // Set before connections are taken, because serve compares the Host header with it. One
    // newConnection may stand for several waiting sockets, hence the loop below.
    port_ = server_->serverPort();
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) take(socket);
    });
    return port_;
}

void KsLoopbackWorker::take(QTcpSocket* socket) { new RelayExchange(socket, *this); }

void KsLoopbackWorker::open(const QString& name, const QUrl& base, const QString& key, qint64 ticket) {
    table_[name] = std::make_shared<KsRelayTarget>(base, key, ticket);
}

// The ticket tells openers of one name apart: after an open with ticket 1 and another with 2, a
// late close with 1 leaves the newer entry alone.
void KsLoopbackWorker::close(const QString& name, qint64 ticket) {
    const auto found = table_.find(name);
    if (found != table_.end() && found->second->ticket == ticket) table_.erase(found);
}

std::shared_ptr<KsRelayTarget> KsLoopbackWorker::target(const QString& name) const {
    const auto found = table_.find(name);
    return found == table_.end() ? nullptr : found->second;
}

namespace ksrelay {

// Keeps the segments as a stack: "a/./b/../c" becomes "a/c". Decoding serves the comparisons,
// while the segment is kept as written. Empty segments stay, so "a//b" is unchanged.
std::optional<QString> normalisedRest(const QString& rest) {
    // A backslash counts as well: "x%5C..%5Cy" is one segment here, but splits into "x", ".." and
    // "y" and is refused.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QStringList kept;
    const QStringList segments = rest.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& segment = segments[i];
        const QString decoded = QUrl::fromPercentEncoding(segment.toLatin1());
        if (decoded == QLatin1String(".")) {
            if (i == segments.size() - 1) kept.append(QString());
            continue;
        }
        if (decoded == QLatin1String("..")) {
            if (kept.isEmpty()) return std::nullopt;
            kept.removeLast();
            // A trailing ".." or "." names a directory, so an empty last segment keeps the slash:
            // "a/b/.." becomes "a/".
            if (i == segments.size() - 1) kept.append(QString());
            continue;
        }
        // A segment that hides a climb behind an encoded separator is refused outright: the
        // server might decode it before resolving.
        if (decoded.split(separators).contains(QStringLiteral(".."))) return std::nullopt;
        kept.append(segment);
    }
    return kept.join(QLatin1Char('/'));
}

} // namespace ksrelay

} // namespace app
