/*
 * Builds a request address from a base, a path below it and an encoded query.
 */
#include "app/artwork/artwork_services.h"

#include <QStringList>

namespace app {

QUrl serviceAddress(const QUrl& base, const QString& path, const QList<std::pair<QString, QString>>& query) {
    QUrl url = base;
    // A base path "/api/" loses its slash, so that with "/x" it gives "/api/x".
    QString under = base.path();
    while (under.endsWith(QLatin1Char('/'))) under.chop(1);
    url.setPath(under + path, QUrl::TolerantMode);
    QStringList items;
    // A value "A&B" is written as "A%26B" and stays one value.
    for (const auto& [name, value] : query)
        items.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
    url.setQuery(items.isEmpty() ? QString() : items.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

} // namespace app
