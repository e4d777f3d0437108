/*
 * Derives the URL that envelopes are posted to from the address built into the program; an address
 * that lacks a needed part gives no URL, and the client then posts nothing.
 */
#include "app/crash/crash_service_address.h"

#include <QUrlQuery>

namespace app {

QString CrashServiceAddress::ofThisBuild() { return QStringLiteral(KS_CRASH_REPORT_ADDRESS); }

std::optional<QUrl> CrashServiceAddress::endpointOf(const QString& address) {
    const QUrl dsn(address, QUrl::StrictMode);
    if (!dsn.isValid() || dsn.host().isEmpty()) return std::nullopt;
    const QString key = dsn.userName();
    QString project = dsn.path();
    while (project.startsWith(QLatin1Char('/'))) project.remove(0, 1);
    if (key.isEmpty() || project.isEmpty()) return std::nullopt;
    QUrl endpoint;
    endpoint.setScheme(dsn.scheme());
    endpoint.setHost(dsn.host());
    // An address without a port gives -1 here, which leaves the endpoint's port unset too.
    endpoint.setPort(dsn.port());
    endpoint.setPath(QStringLiteral("/api/") + project + QStringLiteral("/envelope/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("sentry_key"), key);
    query.addQueryItem(QStringLiteral("sentry_version"), QStringLiteral("7"));
    endpoint.setQuery(query);
    return endpoint;
}

} // namespace app
