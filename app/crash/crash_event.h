#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace app {

// One step the program took before a report: a request, a screen change, a log line.
struct CrashBreadcrumb {
    double timestamp = 0; // seconds since 1970 in UTC
    QString category;
    QString message;
    QString level = QStringLiteral("info");
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
};

// A failure carried by a report. File-system failures also carry the system's error code.
struct CrashException {
    QString type;
    QString value; // the failure's text
    std::optional<int> osErrorCode;
    QStringList frames; // innermost first
};

// The address a failing request went to: without its query and fragment, which stand apart.
struct CrashRequest {
    QString url;
    QString query;
    QString fragment;
};

// One report for the crash-report service.
struct CrashEvent {
    QString eventId;      // 32 lowercase hexadecimal digits
    double timestamp = 0; // seconds since 1970 in UTC
    QString level = QStringLiteral("error");
    QString message;
    QString release;
    QString environment;
    std::vector<CrashException> exceptions;
    std::vector<CrashBreadcrumb> breadcrumbs;
    std::optional<CrashRequest> request;
    nlohmann::ordered_json tags = nlohmann::ordered_json::object();
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();
    nlohmann::ordered_json contexts = nlohmann::ordered_json::object();
};

// The context that names where a caught error came from: "library" (the component) and "context"
// (what it was doing). Reports of the image cache's writes carry it.
inline constexpr const char* errorDetailsContext = "error_details";
// The component name the image cache's file store reports under.
inline constexpr const char* imageCacheFileStore = "image cache file store";
// The exception type of file-system failures.
inline constexpr const char* fileSystemExceptionType = "FileSystemException";

// The event's JSON form as the service reads it.
nlohmann::ordered_json toJson(const CrashEvent& event);
nlohmann::ordered_json toJson(const CrashBreadcrumb& breadcrumb);
// A breadcrumb read back from its JSON form; fields that are missing keep their defaults.
CrashBreadcrumb breadcrumbFromJson(const nlohmann::ordered_json& json);

// 32 lowercase hexadecimal digits from 16 secure random bytes.
QString newEventId();

std::string utf8(const QString& text);
QString fromUtf8(const std::string& text);

} // namespace app
