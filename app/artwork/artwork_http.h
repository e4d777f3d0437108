#pragma once

#include "ks_core/base/error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace app {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// A whole HTTP answer, whatever its status.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
    HttpHeaders headers;

    // A header's value, names compared without regard to case; empty when absent.
    QByteArray header(const QByteArray& name) const;
};

// An answer whose body went past the size the request allows; nothing of it is kept.
class AnswerTooLarge : public ks::Error {
public:
    AnswerTooLarge() : ks::Error(QStringLiteral("The answer was larger than allowed.")) {}
};

// The HTTP client of one artwork source: whole answers within a time-out and a size limit. A
// failure to reach the service (refused, reset, no answer in time, no host, TLS) fails with the
// ArtworkSearchError that says the services could not be reached; so does every request once the
// client is closed, which also ends the requests under way. Used on the UI thread only.
class ArtworkHttp {
public:
    // Far above any search answer the services send.
    static constexpr qint64 answerLimit = qint64(16) << 20;

    ArtworkHttp();
    ~ArtworkHttp();

    QCoro::Task<HttpAnswer> get(QUrl url, HttpHeaders headers, int timeoutMs, qint64 limitBytes = answerLimit);
    QCoro::Task<HttpAnswer> post(QUrl url, HttpHeaders headers, QByteArray body, int timeoutMs,
                                 qint64 limitBytes = answerLimit);
    // The status of a HEAD request.
    QCoro::Task<int> head(QUrl url, HttpHeaders headers, int timeoutMs);

    void close();
    bool closed() const { return closed_; }
    // For requests that read their answer themselves; none once closed.
    QNetworkAccessManager* network();
    static QNetworkRequest request(const QUrl& url, const HttpHeaders& headers);
    // Aborts the reply when it has not finished within `timeoutMs`.
    static void limitTime(QNetworkReply* reply, int timeoutMs);

private:
    QCoro::Task<HttpAnswer> whole(QNetworkReply* reply, int timeoutMs, qint64 limitBytes);

    std::unique_ptr<QNetworkAccessManager> network_;
    bool closed_ = false;
};

} // namespace app
