#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace app {

// The address of a media server's notification socket: "wss" for an https server, "ws"
// otherwise, with only the activity notifications asked for.
QUrl plexNotificationsUri(const QUrl& serverAddress);

// Whether a decoded socket message says that a library activity of a music section (or of no
// section in particular) has ended.
bool plexLibraryChanged(const nlohmann::ordered_json& message, const QSet<QString>& musicSectionKeys);

} // namespace app
