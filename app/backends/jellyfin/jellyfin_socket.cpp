/*
 * Builds the live-socket address for a server and decides from its decoded messages whether the
 * music libraries need another look; both functions are stateless.
 */
#include "app/backends/jellyfin/jellyfin_socket.h"


namespace app {

QUrl jellyfinSocketUri(const QUrl& base, const QString& deviceId, bool emby, const QString& token) {
    QUrl address = base.adjusted(QUrl::RemoveFragment);
    address.setScheme(base.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    address.setPath(base.path() + (emby ? QStringLiteral("/embywebsocket") : QStringLiteral("/socket")));
    // Both values are percent-encoded, so an "&" or "=" inside a token cannot split the query. The
    // result is plain ASCII, which makes the Latin-1 conversion below lossless.
    const QByteArray query = (emby ? QByteArrayLiteral("api_key=") : QByteArrayLiteral("ApiKey=")) +
                             QUrl::toPercentEncoding(token) + "&deviceId=" + QUrl::toPercentEncoding(deviceId);
    address.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return address;
}

bool jellyfinLibraryChanged(const std::optional<nlohmann::ordered_json>& message, const QSet<QString>& libraryIds) {
    if (!message || !message->is_object()) return false;
    const auto type = message->find("MessageType");
    if (type == message->end() || !type->is_string() || type->get_ref<const std::string&>() != "LibraryChanged")
        return false;
    const auto data = message->find("Data");
    // Without usable folder details the change could concern any library, so it counts as a match.
    // Folders that are listed but match none give false.
    if (data == message->end() || !data->is_object()) return true;
    const auto folders = data->find("CollectionFolders");
    if (folders == data->end() || !folders->is_array() || folders->empty()) return true;
    for (const auto& folder : *folders)
        if (folder.is_string() && libraryIds.contains(QString::fromStdString(folder.get<std::string>()))) return true;
    return false;
}

} // namespace app
