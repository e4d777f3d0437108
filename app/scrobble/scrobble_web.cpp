/*
 * Sends HTTP requests for a scrobble client and turns each reply into a status, body and header
 * table. get() and post() both end in send(), which waits for the reply under a time limit and
 * throws ScrobbleError when no usable answer came. Each reply stands in running_ while it is
 * awaited, so that the destructor can end it.
 */
#include "app/scrobble/scrobble_web.h"

#include "app/artwork/user_agent.h"
#include "app/core/answer_body.h"
#include "app/core/transport_failure.h"
#include "app/core/unreadable_answer.h"
#include "app/scrobble/scrobble_error.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace app {

ScrobbleWeb::ScrobbleWeb(std::function<QString()> userAgent, ks::Clock& clock)
    : userAgent_(std::move(userAgent)), clock_(clock), network_(std::make_unique<QNetworkAccessManager>()) {}

ScrobbleWeb::~ScrobbleWeb() {
    // Each abort ends its request at once, which takes it off the list.
    const QList<QNetworkReply*> running = running_;
    // Walks a copy, since the send() resumed by an abort removes its reply from running_ during
    // this loop.
    for (QNetworkReply* reply : running) reply->abort();
}

QByteArray ScrobbleWeb::formOf(const QList<std::pair<QString, QString>>& pairs) {
    QByteArray form;
    for (const auto& [name, value] : pairs) {
        // The pairs (a, "x&y") and (b, "") give "a=x%26y&b=".
        if (!form.isEmpty()) form += '&';
        form += QUrl::toPercentEncoding(name);
        form += '=';
        form += QUrl::toPercentEncoding(value);
    }
    return form;
}

QUrl ScrobbleWeb::under(const QUrl& base, const QString& path) {
    QUrl url = base;
    QString front = base.path();
    while (front.endsWith(QLatin1Char('/'))) front.chop(1);
    // The path must bring its own leading slash: "/api/" and "/submit" give "/api/submit".
    url.setPath(front + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QCoro::Task<ScrobbleAnswer> ScrobbleWeb::get(QUrl url, Headers headers) {
    return send("GET", std::move(url), std::move(headers), {});
}

QCoro::Task<ScrobbleAnswer> ScrobbleWeb::post(QUrl url, QByteArray contentType, QByteArray body, Headers headers) {
    // Appended last, so it replaces a Content-Type already among the headers.
    headers.append({"Content-Type", std::move(contentType)});
    return send("POST", std::move(url), std::move(headers), std::move(body));
}

QCoro::Task<ScrobbleAnswer> ScrobbleWeb::send(QByteArray method, QUrl url, Headers headers, QByteArray body) {
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", (userAgent_ ? userAgent_() : programUserAgent()).toUtf8());
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    // A redirect would carry the key or token to an address the service did not name.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // deleteLater, because this coroutine can resume inside a signal of the reply itself.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        sendForAnswer(*network_, request, method, body),
        [](QNetworkReply* r) { r->deleteLater(); });
    AnswerBody arriving(*reply, AnswerLimit::exchangeBytes);
    QNetworkReply* sent = reply.get();
    running_.append(sent);
    const std::unique_ptr<ks::ClockTimer> limit = clock_.makeTimer();
    // The abort finishes the reply and so resumes the wait below.
    limit->onTimeout = [sent] { sent->abort(); };
    limit->start(timeoutMs);
    co_await reply.get();
    // Taken off before anything can throw, so the destructor never meets a reply already let go.
    running_.removeOne(sent);
    limit->stop();
    ScrobbleAnswer answer;
    bool overLimit = false;
    try {
        answer.body = arriving.take();
    } catch (const UnreadableAnswer&) {
        // Far more than any answer of these services: read as an answer without a body.
        overLimit = true;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Over the limit, the reply's error is not consulted: the caller gets status and headers with
    // an empty body.
    if (!status.isValid() || (!overLimit && isTransportError(reply->error())))
        throw ScrobbleError(ScrobbleFailure::unreachable);
    answer.status = status.toInt();
    // Names that differ only in case fall together, and the last value stays.
    for (const auto& [name, value] : reply->rawHeaderPairs()) answer.headers.insert(name.toLower(), value);
    co_return answer;
}

} // namespace app
