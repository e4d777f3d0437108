#include "app/core/answer_body.h"

#include "app/core/unreadable_answer.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace app {

AnswerBody::AnswerBody(QNetworkReply& reply, qint64 limitBytes) : reply_(reply), limitBytes_(limitBytes) {
    connect(&reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant declared = reply_.header(QNetworkRequest::ContentLengthHeader);
        if (!declared.isValid()) return;
        const qint64 length = declared.toLongLong();
        if (length > limitBytes_) stop();
        else if (length > body_.capacity()) body_.reserve(qsizetype(length));
    });
    connect(&reply, &QNetworkReply::readyRead, this, &AnswerBody::readArrived);
}

QByteArray AnswerBody::take() {
    readArrived();
    if (overLimit_)
        throw UnreadableAnswer(QStringLiteral("it is larger than %1 MB").arg(limitBytes_ >> 20));
    return std::exchange(body_, {});
}

void AnswerBody::readArrived() {
    if (overLimit_) {
        if (reply_.isOpen()) reply_.skip(reply_.bytesAvailable());
        return;
    }
    if (body_.size() + reply_.bytesAvailable() > limitBytes_) {
        stop();
        return;
    }
    body_.append(reply_.readAll());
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
