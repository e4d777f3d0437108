/*
 * Sends a single HTTP request and gives back the status and the whole body. The reply is owned by
 * the send coroutine, which collects the bytes while it waits and checks for a transport failure
 * only once the reply has finished.
 */
#include "app/backends/plex/plex_http.h"

#include "app/core/answer_body.h"
#include "app/core/transport_failure.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>
#include <utility>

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
    // A redirect comes back as an ordinary answer with its 3xx status, and the headers, token
    // included, are not sent on to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        sendForAnswer(network, request, method, body), [](QNetworkReply* r) { r->deleteLater(); });
    // A GET reads library items; the other methods change something and get a short answer.
    AnswerBody arriving(*reply, method == "GET" ? AnswerLimit::readBytes : AnswerLimit::exchangeBytes);
    // Called before the wait begins, since a caller could not cancel the request afterwards.
    if (started) started(reply.get());
    co_await reply.get();
    QByteArray answer = arriving.take();
    ensureAnswered(*reply, hostOf(url));
    co_return Answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), std::move(answer)};
}

} // namespace app::plex
