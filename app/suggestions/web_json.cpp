/*
 * Fetches JSON from a web service and turns each kind of failure into the caller's own exception.
 * address() builds the URL, get() sends it and returns the parsed answer, and textOf() and
 * numberOf() then read members without throwing on an unexpected shape. Failures in get() surface
 * where the caller awaits it.
 */
#include "app/suggestions/web_json.h"

#include "ks_core/base/log.h"
#include "ks_core/base/reply_finished.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace app {

WebJson::WebJson(QString userAgent, QString service, Failure failure)
    : userAgent_(std::move(userAgent)), service_(std::move(service)), failure_(std::move(failure)),
      network_(std::make_unique<QNetworkAccessManager>()) {}

// Defined here, where QNetworkAccessManager is a complete type: the header only declares it, and
// unique_ptr needs the whole type to delete it.
WebJson::~WebJson() = default;

QString WebJson::textOf(const nlohmann::json& json, const char* key) {
    if (!json.is_object()) return {};
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return {};
    return QString::fromStdString(found->get<std::string>());
}

std::optional<qint64> WebJson::numberOf(const nlohmann::json& json, const char* key) {
    if (!json.is_object()) return std::nullopt;
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number()) return std::nullopt;
    // Any JSON number passes, and a fraction is cut off: 3.7 gives 3.
    return found->get<qint64>();
}

QUrl WebJson::address(const QUrl& base, const QString& path, const QList<std::pair<QString, QString>>& query) {
    QUrl url = base;
    // Trailing slashes go so that "/v1/" and "/artist" join as "/v1/artist"; `path` must bring its
    // own leading slash.
    QString under = base.path();
    while (under.endsWith(QLatin1Char('/'))) under.chop(1);
    url.setPath(under + path);
    QUrlQuery items;
    // Only the value is encoded here ("a&b" becomes "a%26b"), so names must be plain.
    for (const auto& [name, value] : query) items.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(items);
    return url;
}

QCoro::Task<nlohmann::json> WebJson::get(QUrl url, bool missingIsNull) {
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent_.toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network_->get(request);
    ks::ReplyFinished finished{reply};
    co_await finished;
    // Deletion waits for the event loop, so the reply can still be read below as long as nothing
    // there suspends.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // The address's query holds what was searched for: only the host goes to the log.
        ks::debugLog(QStringLiteral("%1 (%2) could not be reached: %3").arg(service_, url.host(), reply->errorString()));
        fail(QStringLiteral("%1 could not be reached.").arg(service_));
    }
    const int code = status.toInt();
    // Must come before the range check below, which would turn the 404 into an error.
    if (code == 404 && missingIsNull) co_return nlohmann::json();
    if (code == 429 || code == 503) fail(QStringLiteral("%1 is busy. Try again in a moment.").arg(service_));
    if (code < 200 || code >= 300) fail(QStringLiteral("%1 answered with an error (%2).").arg(service_).arg(code));
    // With exceptions off, a malformed body gives a discarded value instead of a throw.
    nlohmann::json parsed = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    if (parsed.is_discarded()) fail(QStringLiteral("%1 sent an answer that could not be read.").arg(service_));
    co_return parsed;
}

} // namespace app
