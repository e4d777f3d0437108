#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// The address of a Jellyfin ("socket") or Emby ("embywebsocket") server's live socket under the
// base path: "wss" for an https server, "ws" otherwise, with the token and the device id.
QUrl jellyfinSocketUri(const QUrl& base, const QString& deviceId, bool emby, const QString& token);

// Whether a decoded socket message says that one of the music libraries changed: a
// "LibraryChanged" message whose "CollectionFolders" names one of them, or names none at all.
bool jellyfinLibraryChanged(const std::optional<nlohmann::ordered_json>& message, const QSet<QString>& libraryIds);

} // namespace app
