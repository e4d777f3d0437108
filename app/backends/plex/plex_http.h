#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace app::plex {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// What a Plex server or the account service answered.
struct Answer {
    int status = 0;
    QByteArray body;
};

// The longest a request may go without any bytes moving, connection included.
inline constexpr int requestTimeoutMs = 30'000;

// Sends one request and reads its answer whole. An answer with any HTTP status is returned; no
// whole answer fails as ensureAnswered says (refused, reset, timed out or cancelled with a
// NetworkFailure), naming the host only, never the address's query or the headers, where tokens
// travel, and an answer larger than the request's limit (AnswerLimit) fails with UnreadableAnswer.
// `started` is given the reply as soon as it exists, so that a caller can cancel it.
QCoro::Task<Answer> send(QNetworkAccessManager& network, QByteArray method, QUrl url, Headers headers,
                         QByteArray body = {}, int timeoutMs = requestTimeoutMs,
                         std::function<void(QNetworkReply*)> started = {});

// The address's scheme, host and port, for messages.
QString hostOf(const QUrl& url);

// A text as one path segment: everything but unreserved characters percent-encoded.
QString pathSegment(const QString& text);

} // namespace app::plex
