#include "app/backends/plex/plex_notifications.h"

#include <optional>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

bool isText(const Json& object, const char* key, const char* text) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() && found->get_ref<const std::string&>() == text;
}

std::optional<QString> textFormOf(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

} // namespace

QUrl plexNotificationsUri(const QUrl& serverAddress) {
    QUrl address = serverAddress.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    address.setScheme(serverAddress.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    address.setPath(QStringLiteral("/:/websockets/notifications"));
    address.setQuery(QStringLiteral("filters=activity"));
    return address;
}

bool plexLibraryChanged(const Json& message, const QSet<QString>& musicSectionKeys) {
    if (!message.is_object()) return false;
    const auto container = message.find("NotificationContainer");
    if (container == message.end() || !container->is_object() || !isText(*container, "type", "activity")) return false;
    const auto notifications = container->find("ActivityNotification");
    if (notifications == container->end() || !notifications->is_array()) return false;
    for (const Json& element : *notifications) {
        if (!element.is_object() || !isText(element, "event", "ended")) continue;
        const auto activity = element.find("Activity");
        if (activity == element.end() || !activity->is_object()) continue;
        const auto type = activity->find("type");
        if (type == activity->end() || !type->is_string() || !type->get_ref<const std::string&>().starts_with("library."))
            continue;
        const auto context = activity->find("Context");
        if (context == activity->end() || !context->is_object()) return true;
        const auto section = context->find("librarySectionID");
        if (section == context->end() || section->is_null()) return true;
        const std::optional<QString> key = textFormOf(*section);
        if (key && musicSectionKeys.contains(*key)) return true;
    }
    return false;
}

} // namespace app
