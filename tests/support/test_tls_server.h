#pragma once

#include "tests/support/test_certificates.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslServer>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

class QSslSocket;

namespace kstest {

// A real HTTPS server on 127.0.0.1 at a free port with a certificate made by the test. It speaks
// HTTP/1.1 one request per connection, so that every request is a new TLS handshake, and the
// certificate it shows can be changed between requests. Every request it answered is kept.
class TestTlsServer : public QObject {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;
        QString path;
        QString query;
        Headers headers;
        QByteArray body;

        QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    };

    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        Headers headers;
        // The answer is held this long before it is written, as a slow server's is.
        int delayMs = 0;

        static Reply json(const QByteArray& body, int status = 200);
    };

    using Handler = std::function<Reply(const Request&)>;

    explicit TestTlsServer(const TestCertificate& certificate, QObject* parent = nullptr);

    // Connections from now on show this certificate.
    void setCertificate(const TestCertificate& certificate);

    quint16 port() const { return port_; }
    QUrl url(const QString& path = QStringLiteral("/")) const;

    // A later route for the same method and path replaces the earlier; unknown paths answer 404.
    void route(const QByteArray& method, const QString& path, Handler handler);
    void route(const QByteArray& method, const QString& path, Reply reply);

    // Web socket upgrades of GET requests to `path` are taken (answered 101) unless `refuse`
    // gives an answer for the request; taken sockets stay open until dropped.
    using Refuse = std::function<std::optional<Reply>(const Request&)>;
    void routeSocket(const QString& path, Refuse refuse = {});
    // Sends a text message to every open web socket.
    void sendText(const QByteArray& text);
    // Ends every open web socket without a closing handshake, as a lost connection does.
    void dropSockets();
    int openSockets() const { return static_cast<int>(webSockets_.size()); }

    QList<Request> requests() const { return requests_; }
    QList<Request> requestsFor(const QString& path) const;
    // TLS handshakes that completed.
    int handshakes() const { return handshakes_; }

private:
    void take(QSslSocket* socket);
    void readFrom(QSslSocket* socket);
    void answer(QSslSocket* socket, const Request& request);

    QSslServer server_;
    quint16 port_ = 0;
    std::map<std::pair<QByteArray, QString>, Handler> routes_;
    std::map<QString, Refuse> socketRoutes_;
    QList<QSslSocket*> webSockets_;
    QHash<QSslSocket*, QByteArray> pending_;
    QList<Request> requests_;
    int handshakes_ = 0;
};

} // namespace kstest
