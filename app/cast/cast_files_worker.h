#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QNetworkAccessManager;
class QTcpServer;

namespace app {

// What a token publishes: a local file, or the address of a media server's file that is relayed.
struct CastServed {
    QString pathOrUrl;
    std::optional<QString> contentType; // none for a picture
};

// The HTTP server of one file host. It lives on its own thread ("cast files") and is only called
// there, by queued calls from CastFileHost; it answers only the speaker's own address, and only
// for the tokens it was given. Every answer closes its connection.
class CastFilesWorker : public QObject {
    Q_OBJECT

public:
    CastFilesWorker(QHostAddress address, QString speakerHost);
    ~CastFilesWorker() override;

    // Listens on the address (not on all interfaces) at a free port: the port, or 0 with why not.
    quint16 listen(QString* why);
    void add(const QString& token, const CastServed& served);
    void remove(const QString& token);
    // Stops serving, aborting open transfers; the thread then ends and takes the worker with it.
    void close();

    std::optional<CastServed> served(const QString& token) const;
    bool fromSpeaker(const QHostAddress& peer) const;
    QNetworkAccessManager& client() const { return *client_; }

    // Told once, when the first request from the speaker's address arrives.
    void noteRequest(const QHostAddress& peer);

Q_SIGNALS:
    void reached();

private:
    QHostAddress address_;
    QString speakerHost_;
    QList<QHostAddress> speaker_;
    QTcpServer* server_ = nullptr;
    QNetworkAccessManager* client_ = nullptr;
    QHash<QString, CastServed> tokens_;
    bool reached_ = false;
};

} // namespace app
