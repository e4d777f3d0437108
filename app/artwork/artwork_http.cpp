/*
 * Sends GET, POST and HEAD requests through one QNetworkAccessManager and hands back each answer
 * when it is complete. Each request method checks that the client is open, starts the reply and
 * leaves the rest to `whole`, which sets the time-out, collects the body under its limit, waits
 * for the end and turns the outcome into an answer or an exception. Closing refuses new requests
 * and aborts the replies under way, so that their waiting coroutines go on.
 */
#include "app/artwork/artwork_http.h"

#include "app/artwork/artwork_errors.h"
#include "app/core/answer_body.h"
#include "app/core/transport_failure.h"
#include "app/core/unreadable_answer.h"
#include "ks_core/base/reply_finished.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace app {

QByteArray HttpAnswer::header(const QByteArray& name) const {
    // The first match wins, so a later header of the same name is not seen.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

ArtworkHttp::ArtworkHttp() : network_(std::make_unique<QNetworkAccessManager>()) {}

ArtworkHttp::~ArtworkHttp() { close(); }

QNetworkRequest ArtworkHttp::request(const QUrl& url, const HttpHeaders& headers) {
    QNetworkRequest made(url);
    // setRawHeader replaces, so a name listed twice goes out with its last value only.
    for (const auto& [name, value] : headers) made.setRawHeader(name, value);
    return made;
}

void ArtworkHttp::limitTime(QNetworkReply* reply, int timeoutMs) {
    // The timer is a child of the reply and goes with it, so it cannot fire on a deleted reply.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        if (!reply->isFinished()) reply->abort();
    });
    timer->start(timeoutMs);
}

QNetworkAccessManager* ArtworkHttp::network() { return closed_ ? nullptr : network_.get(); }

void ArtworkHttp::close() {
    if (closed_) return;
    // Set before the aborts: abort() emits finished at once, and a coroutine that this wakes may
    // ask for another request, which must find the client closed.
    closed_ = true;
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>())
        if (!reply->isFinished()) reply->abort();
}

QCoro::Task<HttpAnswer> ArtworkHttp::get(QUrl url, HttpHeaders headers, int timeoutMs, qint64 limitBytes) {
    if (closed_) throw ArtworkSearchError::unreachable();
    QNetworkReply* reply = network_->get(request(url, headers));
    co_return co_await whole(reply, timeoutMs, limitBytes);
}

QCoro::Task<HttpAnswer> ArtworkHttp::post(QUrl url, HttpHeaders headers, QByteArray body, int timeoutMs,
                                          qint64 limitBytes) {
    if (closed_) throw ArtworkSearchError::unreachable();
    QNetworkReply* reply = network_->post(request(url, headers), body);
    co_return co_await whole(reply, timeoutMs, limitBytes);
}

QCoro::Task<int> ArtworkHttp::head(QUrl url, HttpHeaders headers, int timeoutMs) {
    if (closed_) throw ArtworkSearchError::unreachable();
    QNetworkReply* reply = network_->head(request(url, headers));
    const HttpAnswer answer = co_await whole(reply, timeoutMs, answerLimit);
    co_return answer.status;
}

QCoro::Task<HttpAnswer> ArtworkHttp::whole(QNetworkReply* reply, int timeoutMs, qint64 limitBytes) {
    limitTime(reply, timeoutMs);
    AnswerBody body(*reply, limitBytes);
    ks::ReplyFinished finished{reply};
    co_await finished;
    // Deleted later, not here: the coroutine may have been resumed from the reply's own signal,
    // and the status, error and headers are still read below.
    reply->deleteLater();
    QByteArray bytes;
    try {
        // An oversized body is told before the status and error are looked at, so it does not come
        // out as an unreachable service.
        bytes = body.take();
    } catch (const UnreadableAnswer&) {
        throw AnswerTooLarge();
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt sets an error for statuses such as 404 too, so an error alone does not mean that the
    // service was out of reach; a missing status does mean that no HTTP answer came.
    if (!status.isValid() || isTransportError(reply->error())) throw ArtworkSearchError::unreachable();
    HttpAnswer answer;
    answer.status = status.toInt();
    answer.body = std::move(bytes);
    for (const auto& [name, value] : reply->rawHeaderPairs()) answer.headers.append({name, value});
    co_return answer;
}

} // namespace app
