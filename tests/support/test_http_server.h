#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kstest {

// Holds the replies that name it until it opens; then they go out in the order they came.
class ReplyGate {
public:
    void open();
    bool isOpen() const { return open_; }
    // How many replies wait on it now.
    qsizetype waiting() const { return qsizetype(waiting_.size()); }

private:
    friend class TestHttpServer;
    bool open_ = false;
    std::vector<std::function<void()>> waiting_;
};

// A real HTTP server on 127.0.0.1 at a free port, standing in for a remote service in tests.
// Routes answer fixed replies, replies computed by a function, or replies recorded in JSON files;
// GET replies honour "Range: bytes=..." requests; a route can be told to delay or fail on cue;
// every request it got is kept.
class TestHttpServer : public QAbstractHttpServer {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;
        QString path;
        QUrlQuery query;
        Headers headers;
        QByteArray body;

        QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    };

    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        Headers headers;
        int delayMs = 0;              // answer after this long
        bool dropConnection = false;  // close the connection without answering
        bool acceptRanges = true;     // false: a server that ignores "Range" and sends the whole body
        qint64 bytesPerSecond = 0;    // above 0: the body trickles out at this rate
        qint64 cutAfterBytes = -1;    // 0 or more: the connection closes after this much of the body
        // Above 0: `body` goes on with this many more bytes, `filler` over and over, made as the
        // connection takes them: a body of any size that the server never holds whole.
        qint64 madeUpBytes = 0;
        QByteArray filler = "x";
        bool declaresLength = true; // false: no Content-Length; the connection closes after the body
        bool chunked = false;       // the made-up body in chunks ("Transfer-Encoding: chunked"), no length
        std::shared_ptr<ReplyGate> heldBy; // answer only once this gate opens

        static Reply json(const QByteArray& body, int status = 200);
        static Reply text(const QByteArray& body, const QByteArray& contentType = "text/plain");
        static Reply withStatus(int code);
        static Reply dropped();
    };

    using Handler = std::function<Reply(const Request&)>;

    explicit TestHttpServer(QObject* parent = nullptr);

    quint16 port() const { return port_; }
    // Stops listening, so that new connections are refused (open ones stay), and listens on the
    // same port again; false when the port could not be had again.
    void goAway();
    // As goAway, and drops the connections that are open too, as a server that went down does.
    void goDown();
    bool comeBack();
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    // `method` "*" answers every method. A later route for the same method and path replaces the earlier.
    void route(const QByteArray& method, const QString& path, Reply reply);
    void route(const QByteArray& method, const QString& path, Handler handler);
    // Answers the paths below `prefix` (which should end in "/") that have no route of their own;
    // of several prefixes that fit, the longest answers.
    void routeUnder(const QByteArray& method, const QString& prefix, Handler handler);

    // Adds the routes of a recording: {"routes": [{"method", "path", "status", "headers": {..},
    // "contentType", "body": <any JSON, sent as its text> | "bodyText": "..." | "bodyBase64": "...",
    // "delayMs"}]}. A relative file name is looked up in tests/data.
    void addRecording(const QString& file);

    // The next `count` requests for the path get this reply instead of the route's.
    void failNext(const QString& path, Reply reply, int count = 1);

    // What became of a reply with a made-up body: how much of it the server wrote, whether it
    // wrote it whole, and whether its connection has ended.
    struct MadeUpSending {
        qint64 written = 0;
        bool whole = false;
        bool ended = false;
    };
    QList<MadeUpSending> madeUpSendings() const;

    QList<Request> requests() const;
    QList<Request> requestsFor(const QString& path) const;
    void clearRequests();

    static QString dataDir();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Failure {
        Reply reply;
        int remaining = 0;
    };

    Reply replyFor(const Request& request);
    void send(QTcpSocket* socket, const Request& request, const Reply& reply);
    void sendMadeUp(QTcpSocket* socket, QByteArray head, const Reply& reply);

    quint16 port_ = 0;
    mutable QMutex lock_;
    std::map<std::pair<QByteArray, QString>, Handler> routes_;
    std::map<std::pair<QByteArray, QString>, Handler> prefixRoutes_;
    QHash<QString, Failure> failures_;
    QList<Request> requests_;
    QList<std::shared_ptr<MadeUpSending>> madeUp_;
};

// A port on 127.0.0.1 that nothing listens on: it was free a moment ago (0 when none could be had).
quint16 closedLoopbackPort();

} // namespace kstest
