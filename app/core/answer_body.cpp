#include "app/core/answer_body.h"

#include "app/core/unreadable_answer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace app {
namespace {

// The most bytes a reply holds unread before it waits for them to be taken.
constexpr qint64 bufferedBytes = qint64(1) << 20;

// A limit as it is told: "128 MB", "64 KB" or "800 bytes", rounded up to the unit (a limit below
// a unit is never told as 0 of it).
QString sizeWords(qint64 bytes) {
    constexpr qint64 kilo = 1024;
    constexpr qint64 mega = kilo * kilo;
    if (bytes >= mega) return QStringLiteral("%1 MB").arg((bytes + mega - 1) / mega);
    if (bytes >= kilo) return QStringLiteral("%1 KB").arg((bytes + kilo - 1) / kilo);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

AnswerBody::AnswerBody(QNetworkReply& reply, qint64 limitBytes) : reply_(reply), limitBytes_(limitBytes) {
    connect(&reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant declared = reply_.header(QNetworkRequest::ContentLengthHeader);
        if (!declared.isValid()) return;
        const qint64 length = declared.toLongLong();
        if (length > limitBytes_) stop();
        else if (length > body_.capacity()) body_.reserve(qsizetype(length));
    });
    connect(&reply, &QNetworkReply::readyRead, this, &AnswerBody::readArrived);
    // The reply holds at most this much unread: a large answer that piled up in it would be
    // copied out in one go, holding this thread, and the HTTP client, on its own thread, would
    // take in all that a fast server sends while this thread is busy.
    reply.setReadBufferSize(bufferedBytes);
    // Qt's HTTP client drops a size given before a request that carries a body (an empty one
    // too) has started; such a request starts on the event loop's next turn, so the size is
    // given again right after, before its answer can arrive. Given again it changes nothing.
    QTimer::singleShot(0, &reply, [reply = &reply] {
        if (!reply->isFinished()) reply->setReadBufferSize(bufferedBytes);
    });
}

QNetworkReply* sendForAnswer(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& method,
                             const QByteArray& body) {
    if (method == "GET" && body.isEmpty()) return network.get(request);
    return network.sendCustomRequest(request, method, body);
}

QByteArray AnswerBody::take() {
    readArrived();
    if (overLimit_)
        throw UnreadableAnswer(QStringLiteral("it is larger than ") + sizeWords(limitBytes_));
    return std::exchange(body_, {});
}

void AnswerBody::readArrived() {
    // An aborted reply is closed: nothing more can be read from it.
    if (!reply_.isOpen() || overLimit_) return;
    const qint64 available = reply_.bytesAvailable();
    if (available <= 0) return;
    if (body_.size() + available > limitBytes_) {
        stop();
        return;
    }
    // Read straight into the body, with no buffer of its own in between.
    const qsizetype at = body_.size();
    body_.resize(at + qsizetype(available));
    const qint64 read = reply_.read(body_.data() + at, available);
    body_.resize(at + qsizetype(std::max<qint64>(read, 0)));
}

void AnswerBody::stop() {
    overLimit_ = true;
    body_ = {};
    // Aborted here and now: a connection left open until the event loop's next turn takes in all
    // that the system's buffers hold. The abort finishes the reply, and its awaiter may resume
    // and let go of this object before the abort returns, so nothing of it is touched after.
    QNetworkReply& reply = reply_;
    if (!reply.isFinished()) reply.abort();
}

} // namespace app
