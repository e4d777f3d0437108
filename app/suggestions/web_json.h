#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace app {

// Reads JSON answers of the public web services that suggestions come from: one GET each, with
// the program's User-Agent and a time-out. Any failure is thrown by `fail` as the caller's own
// error (made by `failure`) with a sentence naming the service. Used on the UI thread only.
class WebJson {
public:
    static constexpr int timeoutMs = 15'000;

    using Failure = std::function<std::exception_ptr(const QString& sentence)>;

    WebJson(QString userAgent, QString service, Failure failure);
    ~WebJson();

    // The address of a path under the service's base address, with the query's values encoded
    // so that no value can change the path or add a parameter.
    static QUrl address(const QUrl& base, const QString& path, const QList<std::pair<QString, QString>>& query = {});

    // A member of an answer's object, or nothing when the answer is not an object or the member
    // is missing or of another type.
    static QString textOf(const nlohmann::json& json, const char* key);
    static std::optional<qint64> numberOf(const nlohmann::json& json, const char* key);

    // The parsed answer; a 404 answers null when `missingIsNull`.
    QCoro::Task<nlohmann::json> get(QUrl url, bool missingIsNull = false);

private:
    [[noreturn]] void fail(const QString& sentence) const { std::rethrow_exception(failure_(sentence)); }

    QString userAgent_;
    QString service_;
    Failure failure_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

} // namespace app
