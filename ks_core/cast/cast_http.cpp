/*
 * Makes HTTP requests to speakers as coroutines that end in a result or an Error with a readable
 * sentence. A ReplyDeadline on the coroutine's frame aborts the reply when time runs out; aborting
 * makes the reply finish, which resumes the coroutine, and expired() then tells a time-out from
 * another failure.
 */
#include "ks_core/cast/cast_http.h"

#include "ks_core/base/clock.h"
#include "ks_core/base/error.h"
#include "ks_core/base/reply_finished.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QPointer>

namespace ks {
namespace {

QString seconds(qint64 ms) {
    return QString::number(static_cast<double>(ms) / 1000.0);
}

QString hostOf(const QUrl& url) {
    return url.host().isEmpty() ? url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo) : url.host();
}

// Aborts the reply when its time is up; `restart` begins a new stage of the same length.
class ReplyDeadline {
public:
    ReplyDeadline(QNetworkReply* reply, qint64 ms) : reply_(reply), ms_(ms), timer_(Clock::system().makeTimer()) {
        timer_->onTimeout = [this] {
            expired_ = true;
            if (reply_) reply_->abort();
        };
        timer_->start(ms_);
    }
    ~ReplyDeadline() { timer_->stop(); }

    // Once expired, the reply is already aborted, so a late signal must not start the timer again.
    void restart() {
        if (!expired_) timer_->start(ms_);
    }
    bool expired() const { return expired_; }

private:
    // Becomes null if the reply is deleted first, so the timer does not abort a dead object.
    QPointer<QNetworkReply> reply_;
    qint64 ms_;
    std::unique_ptr<ClockTimer> timer_;
    bool expired_ = false;
};

// 0 stands for no HTTP answer at all, such as a refused connection.
int statusOf(QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

} // namespace

QCoro::Task<QString> fetchText(QNetworkAccessManager& client, QUrl url, qint64 stageMs) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = client.get(request);
    ReplyDeadline deadline(reply, stageMs);
    // A finished stage gives the next one the full time again: with 5000 ms, a request sent at 4 s
    // moves the limit to 9 s.
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [&deadline] { deadline.restart(); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&deadline] { deadline.restart(); });
    ReplyFinished finished{reply};
    co_await finished;
    // The lambdas refer to `deadline` in this frame, so they are cut here. The reply can still be
    // read below: its deletion waits for the event loop.
    reply->disconnect();
    reply->deleteLater();
    // Asked first, because an aborted reply may already carry a status from headers that came in
    // time.
    if (deadline.expired())
        throw Error(QStringLiteral("%1 did not answer within %2 s.").arg(hostOf(url), seconds(stageMs)));
    const int status = statusOf(reply);
    if (status == 0)
        throw Error(QStringLiteral("Could not reach %1: %2.").arg(hostOf(url), reply->errorString()));
    if (status != 200) throw Error(QStringLiteral("%1 answered with HTTP %2.").arg(hostOf(url)).arg(status));
    co_return QString::fromUtf8(reply->readAll());
}

QCoro::Task<HttpAnswer> postWithin(QNetworkAccessManager& client, QNetworkRequest request, QByteArray body,
                                   qint64 limitMs) {
    const QUrl url = request.url();
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = client.post(request, body);
    ReplyDeadline deadline(reply, limitMs);
    ReplyFinished finished{reply};
    co_await finished;
    reply->disconnect();
    reply->deleteLater();
    if (deadline.expired())
        throw Error(QStringLiteral("%1 did not answer within %2 s.").arg(hostOf(url), seconds(limitMs)));
    const int status = statusOf(reply);
    if (status == 0)
        throw Error(QStringLiteral("Could not reach %1: %2.").arg(hostOf(url), reply->errorString()));
    co_return HttpAnswer{status, reply->readAll()};
}

std::unique_ptr<QNetworkAccessManager> newSpeakerClient() {
    return std::make_unique<QNetworkAccessManager>();
}

void closeSpeakerClient(std::unique_ptr<QNetworkAccessManager>& client) {
    if (!client) return;
    // Aborting finishes the open replies, so coroutines waiting on them resume with a failure.
    for (QNetworkReply* reply : client->findChildren<QNetworkReply*>()) reply->abort();
    client.release()->deleteLater();
}

bool sameHost(const QString& one, const QString& other) {
    const QHostAddress oneAddress(one);
    const QHostAddress otherAddress(other);
    // Names are not looked up, so a name and an address count as different even when they mean one
    // device.
    if (!oneAddress.isNull() || !otherAddress.isNull())
        return oneAddress.isEqual(otherAddress, QHostAddress::TolerantConversion);
    return one.compare(other, Qt::CaseInsensitive) == 0;
}

} // namespace ks
