#include "app/core/answer_body.h"

#include "app/core/unreadable_answer.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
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
    // copied out in one go, holding this thread.
    reply.setReadBufferSize(bufferedBytes);
}

QByteArray AnswerBody::take() {
    readArrived();
    if (overLimit_)
        throw UnreadableAnswer(QStringLiteral("it is larger than ") + sizeWords(limitBytes_));
    return std::exchange(body_, {});
}

void AnswerBody::readArrived() {
    // An aborted reply is closed: nothing more can be read from it.
    if (!reply_.isOpen()) return;
    if (overLimit_) {
        reply_.skip(reply_.bytesAvailable());
        return;
    }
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
    // Aborted from the event loop, not from here: the abort finishes the reply at once, and its
    // awaiter may resume and let go of this object before the abort returns.
    QTimer::singleShot(0, &reply_, [reply = QPointer<QNetworkReply>(&reply_)] {
        if (reply && !reply->isFinished()) reply->abort();
    });
}

} // namespace app
