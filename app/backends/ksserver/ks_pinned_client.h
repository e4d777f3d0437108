#pragma once

#include "app/backends/ksserver/ks_http_client.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "app/backends/ksserver/ks_server_key.h"

#include <QList>
#include <QPointer>
#include <QSslConfiguration>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QWebSocket;

namespace app {

// The HTTP client of every request to a KS Server. It trusts no certificate authority: each
// certificate a server shows is accepted only when its key is the one `key` trusts, and a refused
// handshake ends the request with a KsServerException "server.no-tls" or "server.key-changed".
class KsPinnedClient : public KsHttpClient {
public:
    explicit KsPinnedClient(std::shared_ptr<KsServerKey> key);
    ~KsPinnedClient() override;
    KsPinnedClient(const KsPinnedClient&) = delete;
    KsPinnedClient& operator=(const KsPinnedClient&) = delete;

    // TLS settings with no certificate authority at all, so that every certificate reaches the
    // key check.
    static QSslConfiguration pinnedConfiguration();
    // An HTTPS client whose handshakes `key` decides; its requests must carry pinnedConfiguration().
    static std::unique_ptr<QNetworkAccessManager> pinned(std::shared_ptr<KsServerKey> key);
    // The same check for a web socket: its handshake accepts only what `key` accepts.
    static void pin(QWebSocket& socket, std::shared_ptr<KsServerKey> key);

    // Any answer with an HTTP status is returned as it came. Failing to get one throws: a
    // refused handshake a KsServerException, any other failure a NetworkFailure or ks::Error
    // that names the host only.
    QCoro::Task<KsAnswer> send(KsRequest request) override;
    // Ends the requests under way; later requests fail.
    void close() override;

    const std::shared_ptr<KsServerKey>& key() const { return key_; }

private:
    std::shared_ptr<KsServerKey> key_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QList<QPointer<QNetworkReply>> underWay_;
    bool closed_ = false;
};

// The errors of the pinned client's refused handshakes.
KsServerException ksNoTls();
KsServerException ksKeyChanged();

} // namespace app
