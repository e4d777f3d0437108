/*
 * Turns crash events and breadcrumbs into the ordered JSON the crash-report service reads, and
 * reads breadcrumbs back from it. The event form builds on the breadcrumb form. The two breadcrumb
 * functions have to agree on their key names, because the crash marker's snapshot is written with
 * one and read back with the other. Optional parts are left out when empty instead of being sent
 * as empty values. Text crosses between QString and UTF-8 through two small helpers, and event ids
 * come from the system's random generator.
 */
#include "app/crash/crash_event.h"

#include <QRandomGenerator>

namespace app {

std::string utf8(const QString& text) { return text.toStdString(); }
QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

nlohmann::ordered_json toJson(const CrashBreadcrumb& breadcrumb) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["timestamp"] = breadcrumb.timestamp;
    if (!breadcrumb.category.isEmpty()) json["category"] = utf8(breadcrumb.category);
    if (!breadcrumb.message.isEmpty()) json["message"] = utf8(breadcrumb.message);
    json["level"] = utf8(breadcrumb.level);
    if (!breadcrumb.data.empty()) json["data"] = breadcrumb.data;
    return json;
}

// Each field is type-checked before it is read, so a wrong type leaves the default instead of
// throwing: {"timestamp": 5, "level": 3} gives the time 5.0 and the level "info". Input that is
// not an object gives a default breadcrumb.
CrashBreadcrumb breadcrumbFromJson(const nlohmann::ordered_json& json) {
    CrashBreadcrumb breadcrumb;
    if (!json.is_object()) return breadcrumb;
    if (auto it = json.find("timestamp"); it != json.end() && it->is_number()) breadcrumb.timestamp = it->get<double>();
    if (auto it = json.find("category"); it != json.end() && it->is_string()) breadcrumb.category = fromUtf8(it->get<std::string>());
    if (auto it = json.find("message"); it != json.end() && it->is_string()) breadcrumb.message = fromUtf8(it->get<std::string>());
    if (auto it = json.find("level"); it != json.end() && it->is_string()) breadcrumb.level = fromUtf8(it->get<std::string>());
    if (auto it = json.find("data"); it != json.end() && it->is_object()) breadcrumb.data = *it;
    return breadcrumb;
}

nlohmann::ordered_json toJson(const CrashEvent& event) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["event_id"] = utf8(event.eventId);
    json["timestamp"] = event.timestamp;
    json["platform"] = "native";
    json["level"] = utf8(event.level);
    if (!event.release.isEmpty()) json["release"] = utf8(event.release);
    if (!event.environment.isEmpty()) json["environment"] = utf8(event.environment);
    // nlohmann reads a braced list as an object when its items are all pairs that start with text,
    // so this becomes {"formatted": ...}; the double braces below depend on the same rule.
    if (!event.message.isEmpty()) json["message"] = {{"formatted", utf8(event.message)}};
    if (!event.exceptions.empty()) {
        nlohmann::ordered_json values = nlohmann::ordered_json::array();
        for (const CrashException& exception : event.exceptions) {
            nlohmann::ordered_json value = {{"type", utf8(exception.type)}, {"value", utf8(exception.value)}};
            // The test is on the optional and not on its number, so an error code of 0 is still
            // written.
            if (exception.osErrorCode)
                value["mechanism"] = {{"type", "generic"}, {"meta", {{"errno", {{"number", *exception.osErrorCode}}}}}};
            if (!exception.frames.isEmpty()) {
                nlohmann::ordered_json frames = nlohmann::ordered_json::array();
                // The service lists frames outermost first.
                for (auto it = exception.frames.crbegin(); it != exception.frames.crend(); ++it)
                    frames.push_back({{"function", utf8(*it)}});
                value["stacktrace"] = {{"frames", frames}};
            }
            values.push_back(std::move(value));
        }
        json["exception"] = {{"values", values}};
    }
    if (!event.breadcrumbs.empty()) {
        nlohmann::ordered_json values = nlohmann::ordered_json::array();
        for (const CrashBreadcrumb& breadcrumb : event.breadcrumbs) values.push_back(toJson(breadcrumb));
        json["breadcrumbs"] = {{"values", values}};
    }
    if (event.request) {
        nlohmann::ordered_json request = {{"url", utf8(event.request->url)}};
        if (!event.request->query.isEmpty()) request["query_string"] = utf8(event.request->query);
        if (!event.request->fragment.isEmpty()) request["fragment"] = utf8(event.request->fragment);
        json["request"] = std::move(request);
    }
    if (!event.tags.empty()) json["tags"] = event.tags;
    if (!event.extra.empty()) json["extra"] = event.extra;
    if (!event.contexts.empty()) json["contexts"] = event.contexts;
    return json;
}

QString newEventId() {
    QString id;
    id.reserve(32);
    // Four 32-bit numbers of 8 digits each give the 32 digits. The zero padding keeps that length:
    // 0xab becomes "000000ab".
    for (int i = 0; i < 4; ++i) id += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return id;
}

} // namespace app
