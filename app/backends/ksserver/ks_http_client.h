#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <QCoroTask>

namespace app {

using KsHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request to a KS Server.
struct KsRequest {
    QByteArray method;
    QUrl url;
    KsHeaders headers;
    QByteArray body;
    // The longest the request may go without any bytes moving, connection included.
    int timeoutMs = 30'000;
};

// A whole HTTP answer of a KS Server, whatever its status.
struct KsAnswer {
    int status = 0;
    QByteArray body;
    KsHeaders headers;

    // The value of a header, names compared without regard to case; empty when absent.
    QByteArray header(const QByteArray& name) const;
};

// The HTTP client kind that KS Server requests go through: the pinned client, and clients that
// wrap it.
class KsHttpClient {
public:
    virtual ~KsHttpClient() = default;
    virtual QCoro::Task<KsAnswer> send(KsRequest request) = 0;
    virtual void close() = 0;
};

} // namespace app
