#pragma once

#include "ks_core/base/clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QNetworkRequest>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace app {

// An answer of a scrobble service: its status, body and headers (names in lower case).
struct ScrobbleAnswer {
    int status = 0;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;
};

// Sends the requests of one scrobble client: each with the program's User-Agent, given at most
// 20 seconds on the clock, its answer taken up to the size limit of a short exchange. A request
// that gets no answer (no connection, a socket or TLS failure, the time-out) fails with
// ScrobbleError(unreachable). Nothing of a request's address, query or headers reaches a log line
// or an error text: keys and tokens travel there. Used on the UI thread only.
class ScrobbleWeb {
public:
    static constexpr qint64 timeoutMs = 20'000;

    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    // The User-Agent is asked for at each request, since the program's version is read after the
    // clients are made; without a function it is the program's own.
    ScrobbleWeb(std::function<QString()> userAgent, ks::Clock& clock);
    // Ends the requests still running: each fails as unreachable.
    ~ScrobbleWeb();

    QCoro::Task<ScrobbleAnswer> get(QUrl url, Headers headers = {});
    QCoro::Task<ScrobbleAnswer> post(QUrl url, QByteArray contentType, QByteArray body, Headers headers = {});

    // Name=value pairs joined by "&", each name and value percent-encoded as UTF-8 so that no
    // value can end its pair or add another: the form of a query and of a form-encoded body.
    static QByteArray formOf(const QList<std::pair<QString, QString>>& pairs);
    // The address of a path under a base address (the base's own path kept in front).
    static QUrl under(const QUrl& base, const QString& path);

private:
    QCoro::Task<ScrobbleAnswer> send(QByteArray method, QUrl url, Headers headers, QByteArray body);

    std::function<QString()> userAgent_;
    ks::Clock& clock_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QList<QNetworkReply*> running_;
};

} // namespace app
