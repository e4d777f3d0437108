#include "app/backends/ksserver/ks_pinned_client.h"

#include "app/core/answer_body.h"
#include "app/core/reply_finished.h"
#include "app/core/transport_failure.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslError>
#include <QWebSocket>

#include <utility>

namespace app {

namespace {

// The errors of a handshake that concern the certificates the server showed; errors without a
// certificate (no certificate at all, an unspecified failure) are never ignored.
QList<QSslError> errorsOfShownCertificates(const QList<QSslError>& errors, const QList<QSslCertificate>& shown) {
    QList<QSslError> ofShown;
    for (const QSslError& error : errors)
        if (!error.certificate().isNull() && shown.contains(error.certificate())) ofShown.append(error);
    return ofShown;
}

// Whether the certificate of a finished handshake is the one the key trusts: a second look, so
// that no handshake gets past the key even when the TLS library found nothing to complain about.
bool holdsPinnedKey(const KsServerKey& key, const QSslCertificate& certificate) {
    if (certificate.isNull() || !key.pinned()) return false;
    try {
        return KsServerKey::keyOfCertificate(certificate.toDer()) == *key.pinned();
    } catch (const KsDerFormatError&) {
        return false;
    }
}

// Set on a reply once its connection is encrypted with the pinned key.
constexpr char encryptedProperty[] = "ksEncrypted";

QString hostOf(const QUrl& url) {
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

} // namespace

KsServerException ksNoTls() {
    return KsServerException(
        std::nullopt, QStringLiteral("server.no-tls"),
        QStringLiteral("That server doesn't answer privately (HTTPS). Update the KS Server, then try again."));
}

KsServerException ksKeyChanged() {
    return KsServerException(std::nullopt, QStringLiteral("server.key-changed"),
                             QStringLiteral("This isn't the KS Server this app knows at that address: its key has "
                                            "changed. If the server was set up again, take it out here and add it "
                                            "again."));
}

KsPinnedClient::KsPinnedClient(std::shared_ptr<KsServerKey> key) : key_(std::move(key)), network_(pinned(key_)) {}

KsPinnedClient::~KsPinnedClient() { close(); }

QSslConfiguration KsPinnedClient::pinnedConfiguration() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({}); // also turns off loading the system's authorities on demand
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

std::unique_ptr<QNetworkAccessManager> KsPinnedClient::pinned(std::shared_ptr<KsServerKey> key) {
    auto network = std::make_unique<QNetworkAccessManager>();
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QObject::connect(network.get(), &QNetworkAccessManager::sslErrors, network.get(),
                     [key](QNetworkReply* reply, const QList<QSslError>& errors) {
                         const QSslConfiguration shown = reply->sslConfiguration();
                         if (!key->accepts(shown.peerCertificate().toDer())) return;
                         reply->ignoreSslErrors(errorsOfShownCertificates(errors, shown.peerCertificateChain()));
                     });
    QObject::connect(network.get(), &QNetworkAccessManager::encrypted, network.get(), [key](QNetworkReply* reply) {
        if (!holdsPinnedKey(*key, reply->sslConfiguration().peerCertificate()))
            reply->abort();
        else
            reply->setProperty(encryptedProperty, true);
    });
    return network;
}

void KsPinnedClient::pin(QWebSocket& socket, std::shared_ptr<KsServerKey> key) {
    socket.setSslConfiguration(pinnedConfiguration());
    QObject::connect(&socket, &QWebSocket::sslErrors, &socket, [&socket, key](const QList<QSslError>& errors) {
        const QSslConfiguration shown = socket.sslConfiguration();
        if (!key->accepts(shown.peerCertificate().toDer())) return;
        socket.ignoreSslErrors(errorsOfShownCertificates(errors, shown.peerCertificateChain()));
    });
    QObject::connect(&socket, &QWebSocket::connected, &socket, [&socket, key] {
        if (socket.requestUrl().scheme() == QLatin1String("wss") &&
            !holdsPinnedKey(*key, socket.sslConfiguration().peerCertificate()))
            socket.abort();
    });
}

QCoro::Task<KsAnswer> KsPinnedClient::send(KsRequest request) {
    if (closed_) throw ks::Error(QStringLiteral("The connection to the KS Server was closed."));
    QNetworkRequest outgoing(request.url);
    outgoing.setSslConfiguration(pinnedConfiguration());
    for (const auto& [name, value] : request.headers) outgoing.setRawHeader(name, value);
    outgoing.setTransferTimeout(request.timeoutMs);
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QPointer<QNetworkReply> reply = sendForAnswer(*network_, outgoing, request.method, request.body);
    underWay_.removeIf([](const QPointer<QNetworkReply>& earlier) { return !earlier || earlier->isFinished(); });
    underWay_.append(reply);
    // Kept apart from `this`: closing the client ends the wait below while the client goes away.
    const std::shared_ptr<KsServerKey> key = key_;
    const QString host = hostOf(request.url);
    // A GET reads library items; the other methods change something and get a short answer.
    AnswerBody arriving(*reply, request.method == "GET" ? AnswerLimit::readBytes : AnswerLimit::exchangeBytes);
    ReplyFinished finished{reply.data()};
    co_await finished;
    if (!reply) throw ks::Error(QStringLiteral("The connection to the KS Server was closed."));
    const auto dropReply = qScopeGuard([reply] {
        if (reply) reply->deleteLater();
    });
    QByteArray body = arriving.take();
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::SslHandshakeFailedError) {
        if (key->refused()) throw ksKeyChanged();
        throw ksNoTls();
    }
    if (isTransportError(error) || !status.isValid()) {
        if (key->refused()) throw ksKeyChanged();
        const QString text = reply->errorString();
        // A server that closes the connection while the handshake is under way does not speak TLS
        // there (a plain HTTP server answers the handshake's first bytes as a bad request).
        const bool closedInHandshake = error == QNetworkReply::RemoteHostClosedError &&
                                       !reply->property(encryptedProperty).toBool() &&
                                       reply->url().scheme() == QLatin1String("https");
        if (closedInHandshake || text.contains(QLatin1String("handshake"), Qt::CaseInsensitive) ||
            text.contains(QLatin1String("WRONG_VERSION_NUMBER"), Qt::CaseInsensitive) ||
            text.contains(QLatin1String("wrong version number"), Qt::CaseInsensitive))
            throw ksNoTls();
        ensureAnswered(*reply, host);
    }
    KsAnswer answer;
    answer.status = status.toInt();
    answer.body = std::move(body);
    for (const auto& pair : reply->rawHeaderPairs()) answer.headers.append(pair);
    co_return answer;
}

void KsPinnedClient::close() {
    closed_ = true;
    const auto underWay = std::exchange(underWay_, {});
    for (const QPointer<QNetworkReply>& reply : underWay)
        if (reply && !reply->isFinished()) reply->abort();
}

} // namespace app
