/*
 * Answers HTTP requests on one local address, each accepted connection being handled by its own
 * FileExchange. An exchange collects the request head, checks peer, token and method, then sends a
 * local file or relays an upstream reply. Both kinds of body go through pump(), which is woken by
 * drained socket bytes or new upstream data and keeps the socket's queue bounded. Ownership runs
 * from worker to server to socket to exchange, so deleting a socket ends its exchange. listen()
 * has to come first, because it resolves the speaker's addresses and creates the server and the
 * network client.
 */
#include "app/cast/cast_files_worker.h"

#include "app/cast/cast_byte_range.h"
#include "app/core/http_request_head.h"

#include <QFile>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace app {

namespace {

// Checked before each body write, so a connection queues less than this plus one chunk: under 320
// KiB. It also caps what a relayed reply buffers.
constexpr qint64 socketBacklog = 256 * 1024;
constexpr qint64 chunk = 64 * 1024;
constexpr int headWaitMs = 30'000;
constexpr int upstreamIdleMs = 60'000;
constexpr int closeWaitMs = 5'000;

// Ends in CRLF so that it can be spliced into a head. It goes out with entries that carry a
// content type, which pictures do not.
const QByteArray dlnaHeaders = "transfermode.dlna.org: Streaming\r\n"
                               "contentfeatures.dlna.org: "
                               "DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000\r\n";

QByteArray pictureTypeOf(const QString& path) {
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".png"))) return "image/png";
    if (lower.endsWith(QLatin1String(".webp"))) return "image/webp";
    return "image/jpeg";
}

// The token of a request target: its first path segment.
QString tokenOf(const QByteArray& target) {
    // "/abc/song.wav?x=1" loses its query, then its leading slash, and yields "abc". A target
    // without a leading slash yields an empty token, which served() refuses.
    QByteArray path = target;
    if (const qsizetype mark = path.indexOf('?'); mark >= 0) path.truncate(mark);
    if (!path.startsWith('/')) return {};
    const QByteArray first = path.mid(1).split('/').value(0);
    return QString::fromLatin1(first);
}

// One connection from the speaker: one request, one answer, then the connection closes.
class FileExchange : public QObject {
public:
    // The socket is the parent, so the exchange needs no other owner.
    FileExchange(QTcpSocket* socket, CastFilesWorker& worker) : QObject(socket), socket_(socket), worker_(worker) {
        connect(socket_, &QTcpSocket::readyRead, this, &FileExchange::readHead);
        connect(socket_, &QTcpSocket::bytesWritten, this, &FileExchange::pump);
        connect(socket_, &QTcpSocket::disconnected, this, &FileExchange::clientGone);
        headTimer_.setSingleShot(true);
        connect(&headTimer_, &QTimer::timeout, this, [this] { socket_->abort(); });
        headTimer_.start(headWaitMs);
        // Bytes may have arrived before readyRead was connected, and no further signal would
        // announce them.
        readHead();
    }

    // The reply is parented to the worker's client, not to this exchange, so it would otherwise
    // outlive it and keep downloading.
    ~FileExchange() override { dropUpstream(); }

private:
    void readHead() {
        // readyRead fires again for whatever follows the head; by then the reader has left the
        // waiting state and the bytes are ignored.
        if (reader_.state() != HttpHeadReader::State::waiting) return;
        const HttpHeadReader::State state = reader_.add(socket_->readAll());
        if (state == HttpHeadReader::State::waiting) return;
        if (state == HttpHeadReader::State::tooLarge) return answerEmpty(431);
        headTimer_.stop();
        const std::optional<HttpRequestHead> request =
            state == HttpHeadReader::State::read ? std::optional(reader_.head()) : std::nullopt;
        const QHostAddress peer = socket_->peerAddress();
        // Comes before the checks below, so even a malformed request or an unknown token from the
        // speaker's address proves that it can reach this computer.
        worker_.noteRequest(peer);
        if (!request) return answerEmpty(400);
        const std::optional<CastServed> entry = worker_.served(tokenOf(request->target));
        const bool allowed = request->method == "GET" || request->method == "HEAD";
        // A foreign peer, an unknown token and an unsupported method get the same answer, so the
        // reply does not tell which check failed.
        if (!worker_.fromSpeaker(peer) || !entry || !allowed) return answerEmpty(404);
        head_ = request->method == "HEAD";
        const QUrl url(entry->pathOrUrl);
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            return relay(*request, url, entry->contentType);
        sendFile(*request, entry->pathOrUrl, entry->contentType);
    }

    void sendFile(const HttpRequestHead& request, const QString& path, const std::optional<QString>& contentType) {
        file_ = std::make_unique<QFile>(path);
        if (!file_->open(QIODevice::ReadOnly)) return answerEmpty(404);
        const qint64 size = file_->size();
        // With no range, either because none was asked for or because castByteRangeOf gives none,
        // the whole file is sent with status 200.
        const std::optional<CastByteRange> range = request.has("range") ? castByteRangeOf(request.header("range"), size) : std::nullopt;
        const qint64 start = range ? range->start : 0;
        // `end` is inclusive: for 1000 bytes and a range starting at 500, start is 500, end is 999
        // and the length is 500.
        const qint64 end = range ? range->end : size - 1;
        // An empty file also ends up here, since its end is -1.
        if (start > end || start >= size) {
            return answerEmpty(416, "content-range: bytes */" + QByteArray::number(size) + "\r\n");
        }
        QByteArray head = "HTTP/1.1 " + QByteArray(range ? "206 Partial Content" : "200 OK") + "\r\n";
        head += "content-type: " + (contentType ? contentType->toUtf8() : pictureTypeOf(path)) + "\r\n";
        head += "accept-ranges: bytes\r\n";
        if (contentType) head += dlnaHeaders;
        head += "content-length: " + QByteArray::number(end - start + 1) + "\r\n";
        if (range)
            head += "content-range: bytes " + QByteArray::number(start) + '-' + QByteArray::number(end) + '/' +
                    QByteArray::number(size) + "\r\n";
        head += "connection: close\r\n\r\n";
        socket_->write(head);
        // A HEAD request stops here; its content-length still describes the body that a GET would
        // receive.
        if (head_ || !file_->seek(start)) {
            file_.reset();
            return finish();
        }
        left_ = end - start + 1;
        pump();
    }

    // Starts the upstream request and returns; the answer is built later from the reply's signals,
    // which is why the content type is kept in a member.
    void relay(const HttpRequestHead& request, const QUrl& url, const std::optional<QString>& contentType) {
        contentType_ = contentType;
        QNetworkRequest upstream(url);
        upstream.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        upstream.setTransferTimeout(upstreamIdleMs);
        if (request.has("range")) upstream.setRawHeader("range", request.header("range"));
        // Without this Qt asks for compression itself and unpacks the body, and the forwarded
        // content-length would no longer match the bytes sent.
        upstream.setRawHeader("accept-encoding", "identity");
        reply_ = head_ ? worker_.client().head(upstream) : worker_.client().get(upstream);
        // Bounds memory when the server is faster than the speaker: reading from upstream pauses
        // until pump() takes bytes out.
        reply_->setReadBufferSize(socketBacklog);
        connect(reply_, &QNetworkReply::metaDataChanged, this, &FileExchange::sendRelayHead);
        connect(reply_, &QNetworkReply::readyRead, this, &FileExchange::pump);
        connect(reply_, &QNetworkReply::finished, this, &FileExchange::upstreamDone);
    }

    // Reached from metaDataChanged and from pump(); headSent_ keeps the head from going out twice,
    // and until a status code is known the call does nothing.
    void sendRelayHead() {
        if (headSent_ || !reply_) return;
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return;
        headSent_ = true;
        const int code = status.toInt();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(code) + ' ' + httpReasonFor(code) + "\r\n";
        // The published type wins over the one the media server reports.
        QByteArray type = contentType_ ? contentType_->toUtf8() : reply_->rawHeader("content-type");
        if (type.isEmpty()) type = "application/octet-stream";
        head += "content-type: " + type + "\r\n";
        head += "accept-ranges: bytes\r\n";
        if (contentType_) head += dlnaHeaders;
        if (const QByteArray range = reply_->rawHeader("content-range"); !range.isEmpty())
            head += "content-range: " + range + "\r\n";
        if (const QByteArray length = reply_->rawHeader("content-length"); !length.isEmpty())
            head += "content-length: " + length + "\r\n";
        head += "connection: close\r\n\r\n";
        socket_->write(head);
    }

    // Writes until the queue is full and returns; bytesWritten calls it again as the socket
    // drains. A file takes precedence, and without one the upstream reply is the source.
    void pump() {
        if (ended_) return;
        if (file_) {
            while (left_ > 0 && socket_->bytesToWrite() < socketBacklog) {
                // With 100000 bytes left, this reads 65536 and then 34464.
                const QByteArray bytes = file_->read(std::min(chunk, left_));
                if (bytes.isEmpty()) {
                    socket_->abort(); // the file shrank or failed: the speaker must not take a short body for whole
                    return;
                }
                left_ -= bytes.size();
                socket_->write(bytes);
            }
            if (left_ == 0) {
                file_.reset();
                finish();
            }
            return;
        }
        if (!reply_) return;
        // Body bytes must not precede the head, so nothing is copied until it has been sent.
        sendRelayHead();
        if (!headSent_) return;
        if (head_) {
            reply_->readAll();
        } else {
            while (socket_->bytesToWrite() < socketBacklog && reply_->bytesAvailable() > 0)
                socket_->write(reply_->read(chunk));
        }
        // Both conditions are needed: the reply can finish while bytes are still buffered, and an
        // empty buffer alone may just mean that more is on its way.
        if (upstreamFinished_ && reply_->bytesAvailable() == 0) {
            dropUpstream();
            finish();
        }
    }

    // Without an HTTP status the server never answered, which becomes a 502 as long as no head has
    // gone out. Otherwise pump() drains what is still buffered.
    void upstreamDone() {
        upstreamFinished_ = true;
        if (!reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            if (headSent_) {
                socket_->abort();
                return;
            }
            dropUpstream();
            return answerEmpty(502);
        }
        // Qt's codes below ContentAccessDenied are connection and proxy errors. HTTP failures such
        // as 404 lie above and come with a complete body, which is relayed normally.
        if (reply_->error() != QNetworkReply::NoError && reply_->error() < QNetworkReply::ContentAccessDenied &&
            headSent_ && !head_) {
            // Cut off mid-body: the speaker must not take what came for the whole.
            socket_->abort();
            return;
        }
        pump();
    }

    // Each line in `headers` must end in CRLF, as the block is inserted verbatim.
    void answerEmpty(int status, const QByteArray& headers = {}) {
        headSent_ = true;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReasonFor(status) + "\r\n";
        head += headers;
        head += "content-length: 0\r\nconnection: close\r\n\r\n";
        socket_->write(head);
        finish();
    }

    // ended_ makes repeated calls harmless and stops pump(). The timer cuts off a peer that does
    // not take the queued bytes within 5 s; with the socket as its context, it lapses if the
    // socket is deleted first.
    void finish() {
        if (ended_) return;
        ended_ = true;
        dropUpstream();
        socket_->disconnectFromHost(); // what is queued goes out first
        QTimer::singleShot(closeWaitMs, socket_, [socket = socket_] { socket->abort(); });
    }

    void dropUpstream() {
        if (!reply_) return;
        // Must precede abort(), which emits finished and would re-enter upstreamDone(). Deletion
        // is deferred because this may be running inside one of the reply's own signals.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }

    void clientGone() {
        dropUpstream();
        file_.reset();
        // Takes this exchange with it, as the socket is its parent.
        socket_->deleteLater();
    }

    QTcpSocket* socket_;
    CastFilesWorker& worker_;
    HttpHeadReader reader_;
    QTimer headTimer_;
    std::unique_ptr<QFile> file_;
    qint64 left_ = 0;
    QPointer<QNetworkReply> reply_;
    std::optional<QString> contentType_;
    bool head_ = false;
    bool headSent_ = false;
    bool upstreamFinished_ = false;
    bool ended_ = false;
};

} // namespace

CastFilesWorker::CastFilesWorker(QHostAddress address, QString speakerHost)
    : address_(std::move(address)), speakerHost_(std::move(speakerHost)) {}

CastFilesWorker::~CastFilesWorker() = default;

// A literal address needs no lookup; a name is resolved with a blocking call. If nothing resolves,
// speaker_ stays empty and every peer is refused.
quint16 CastFilesWorker::listen(QString* why) {
    if (const QHostAddress literal(speakerHost_); !literal.isNull()) {
        speaker_.append(literal);
    } else {
        speaker_ = QHostInfo::fromName(speakerHost_).addresses();
    }
    client_ = new QNetworkAccessManager(this);
    server_ = new QTcpServer(this);
    // Port 0 lets the system pick a free port, so a returned 0 can only mean failure.
    if (!server_->listen(address_, 0)) {
        if (why) *why = server_->errorString();
        return 0;
    }
    // One signal can stand for several waiting connections, hence the loop.
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) new FileExchange(socket, *this);
    });
    return server_->serverPort();
}

void CastFilesWorker::add(const QString& token, const CastServed& served) { tokens_.insert(token, served); }

void CastFilesWorker::remove(const QString& token) { tokens_.remove(token); }

// Tokens go first and the listener closes before the sockets are aborted, so no new transfer can
// begin meanwhile.
void CastFilesWorker::close() {
    tokens_.clear();
    if (server_) server_->close();
    // Open transfers are aborted: their sockets are children of the server.
    if (server_)
        for (QTcpSocket* socket : server_->findChildren<QTcpSocket*>()) socket->abort();
    if (client_) {
        for (QNetworkReply* reply : client_->findChildren<QNetworkReply*>()) reply->abort();
    }
    thread()->quit();
}

// Returns a copy, so removing a token refuses later requests but leaves a transfer already under
// way untouched.
std::optional<CastServed> CastFilesWorker::served(const QString& token) const {
    const auto found = tokens_.constFind(token);
    if (token.isEmpty() || found == tokens_.constEnd()) return std::nullopt;
    return *found;
}

bool CastFilesWorker::fromSpeaker(const QHostAddress& peer) const {
    // Tolerant comparison also matches an IPv4 peer that is reported in its IPv6-mapped form.
    for (const QHostAddress& speaker : speaker_)
        if (peer.isEqual(speaker, QHostAddress::TolerantConversion)) return true;
    return false;
}

void CastFilesWorker::noteRequest(const QHostAddress& peer) {
    if (reached_ || !fromSpeaker(peer)) return;
    reached_ = true;
    Q_EMIT reached();
}

} // namespace app
