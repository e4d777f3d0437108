#include "app/backends/plex/plex_http.h"

#include "ks_core/base/error.h"

#include <QCoroNetworkReply>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace app::plex {

QString hostOf(const QUrl& url) {
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

QString pathSegment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QCoro::Task<Answer> send(QNetworkAccessManager& network, QByteArray method, QUrl url, Headers headers,
                         QByteArray body, int timeoutMs, std::function<void(QNetworkReply*)> started) {
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        network.sendCustomRequest(request, method, body), [](QNetworkReply* r) { r->deleteLater(); });
    if (started) started(reply.get());
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const char* reason = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        if (reply->error() == QNetworkReply::OperationCanceledError ||
            reply->error() == QNetworkReply::TimeoutError)
            throw ks::Error(QStringLiteral("No answer from %1 in time.").arg(hostOf(url)));
        throw ks::Error(QStringLiteral("Could not reach %1 (%2).")
                            .arg(hostOf(url), reason ? QLatin1String(reason) : QLatin1String("network error")));
    }
    co_return Answer{status.toInt(), reply->readAll()};
}

} // namespace app::plex
