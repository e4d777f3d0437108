/*
 * Posts one envelope per coroutine call and turns the reply into one of three outcomes. Replies
 * under way are listed so that aborting can reach them. An answer, a time-out and an abort all end
 * the reply and resume the same coroutine, which then takes it off the list.
 */
#include "app/crash/envelope_sender.h"

#include "ks_core/base/reply_finished.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace app {

EnvelopeSender::~EnvelopeSender() { abortAll(); }

void EnvelopeSender::abortAll() {
    // Iterates over a copy, because an abort can finish a reply at once and resume its post, which
    // removes it from running_.
    const auto running = running_;
    for (QNetworkReply* reply : running) reply->abort();
}

QCoro::Task<EnvelopeOutcome> EnvelopeSender::post(QUrl endpoint, QByteArray envelope) {
    auto network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    QNetworkReply* reply = network->post(request, envelope);
    running_.append(reply);
    auto timer = clock_.makeTimer();
    timer->onTimeout = [reply] { reply->abort(); };
    timer->start(timeoutMs);
    ks::ReplyFinished finished{reply};
    co_await finished;
    // Stopped before the reply is given up for deletion, since the time-out holds a plain pointer
    // to it.
    timer->stop();
    running_.removeOne(reply);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    reply->deleteLater();
    network->deleteLater();
    network.release(); // the reply belongs to it: both go once the event loop runs again
    // An abort can come after the status has arrived, so a 200 whose body was cut off still counts
    // as failed.
    if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError) co_return EnvelopeOutcome::failed;
    const int code = status.toInt();
    co_return code >= 200 && code <= 299 ? EnvelopeOutcome::accepted : EnvelopeOutcome::refused;
}

} // namespace app
