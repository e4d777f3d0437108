#include "app/backends/plex/plex_http.h"

#include "app/core/transport_failure.h"

#include <QCoroNetworkReply>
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
    ensureAnswered(*reply, hostOf(url));
    co_return Answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

} // namespace app::plex
