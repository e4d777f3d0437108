#pragma once

#include "app/sources/saved_server.h"
#include "ks_core/library_watcher.h"
#include "ks_core/music_backend.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace app {

// Deletes a source once the event loop is back: the combined library may still hold it until
// the next composition, and a request of it may still be finishing.
struct LaterDelete {
    void operator()(ks::MusicBackend* backend) const;
};
using OwnedBackend = std::unique_ptr<ks::MusicBackend, LaterDelete>;

// One saved server with its live state: the open connection, since when it is offline, its
// failure texts, whether an attempt runs and whether the server refused the saved sign-in.
class ServerSource {
public:
    explicit ServerSource(SavedServer saved) : saved(std::move(saved)) {}
    ServerSource(const ServerSource&) = delete;
    ServerSource& operator=(const ServerSource&) = delete;

    SavedServer saved;
    bool connecting = false;
    bool signedOut = false;
    std::unique_ptr<ks::LibraryWatcher> watcher;
    ks::MusicBackend* watched = nullptr; // the backend the watcher watches

    ks::MusicBackend* backend() const { return backend_.get(); }
    // A backend clears the offline time and the last failure and the signed-out mark; none
    // stamps the offline time unless it is already set.
    void setBackend(OwnedBackend backend, const QDateTime& now = QDateTime::currentDateTime());
    // Lets go of the backend (stamping the offline time as setBackend does) and hands it over.
    OwnedBackend takeBackend(const QDateTime& now = QDateTime::currentDateTime());
    std::optional<QDateTime> offlineSince() const { return offlineSince_; }

    std::optional<QString> error() const { return error_; }
    std::optional<QString> lastError() const { return lastError_; }
    // A text is also kept as the last failure; none leaves the last failure alone.
    void setError(std::optional<QString> error);

    // "Plex", "Navidrome", "Jellyfin", "Emby", "KS Server", or none for another kind.
    static std::optional<QString> kindLabel(const QString& kind);
    // What the server calls itself, else the kind's label ("Server" for an unknown kind); a
    // Subsonic server adds " on " and the host of its address.
    QString ownName() const;
    // The user's label when set, else ownName.
    QString name() const;

private:
    OwnedBackend backend_;
    std::optional<QDateTime> offlineSince_;
    std::optional<QString> error_;
    std::optional<QString> lastError_;
};

} // namespace app
