#pragma once

#include "app/core/shared_outcome.h"
#include "app/smart/smart_rules.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/album.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace app {

class CombinedBackend;
class PlaylistsStore;
class Preferences;

// The rules of the user's smart playlists, and the bringing of a smart playlist's entries in line
// with them. The rules travel in the playlist's description; for a source that does not keep the
// description word for word a copy stays under "smart.rules.<source id>.<raw playlist id>", which
// wins over the description. UI thread only.
class SmartPlaylists : public QObject {
    Q_OBJECT

public:
    // Track ids added to a playlist in one call.
    static constexpr int addBatch = 200;

    explicit SmartPlaylists(Preferences* preferences, const ks::Clock& clock = ks::Clock::system(),
                            QObject* parent = nullptr);

    // The ids of the audiobook libraries, whose tracks never enter a smart playlist.
    void setBookLibraries(std::function<QSet<QString>()> bookLibraries) { bookLibraries_ = std::move(bookLibraries); }

    std::optional<SmartRules> rulesOf(const CombinedBackend& backend, const ks::Playlist& playlist) const;
    bool isSmart(const CombinedBackend& backend, const ks::Playlist& playlist) const {
        return rulesOf(backend, playlist).has_value();
    }
    static QString keyOf(const CombinedBackend& backend, const QString& playlistId);

    // The tracks a smart playlist at `home` (none: one still to be made) holds now.
    QList<ks::Track> pick(const CombinedBackend& backend, const SmartRules& rules, const QList<ks::Album>& albums,
                          const std::optional<QString>& home, const QList<ks::Track>& tracks);
    QCoro::Task<QList<ks::Track>> pickInSlices(const CombinedBackend& backend, SmartRules rules, QList<ks::Album> albums,
                                               QList<ks::Track> tracks, QList<ks::Track> current = {},
                                               std::optional<QString> home = std::nullopt);

    // Brings the playlist in line with the rules; true when it changed. Refreshes of one playlist
    // run one after another; a playlist whose source has no track among `tracks` (offline) is
    // left alone.
    QCoro::Task<bool> refresh(CombinedBackend& backend, ks::Playlist playlist, SmartRules rules,
                              QList<ks::Album> albums, QList<ks::Track> tracks);
    bool isRefreshing(const QString& playlistId) const { return refreshing_.contains(playlistId); }

    // Makes a smart playlist in the default home holding the tracks (the result of `pick`).
    QCoro::Task<ks::Playlist> create(CombinedBackend& backend, PlaylistsStore& store, QString name, SmartRules rules,
                                     QList<ks::Track> tracks);
    // New rules and name for a smart playlist, whose entries then follow them.
    QCoro::Task<ks::Playlist> update(CombinedBackend& backend, PlaylistsStore& store, ks::Playlist playlist,
                                     QString name, SmartRules rules, QList<ks::Album> albums, QList<ks::Track> tracks);
    // Drops the kept copy of a deleted playlist's rules.
    QCoro::Task<void> forget(const CombinedBackend& backend, QString playlistId);

    // Appends the tracks in batches of 200, one call after another.
    static QCoro::Task<void> add(CombinedBackend& backend, QString playlistId, QStringList trackIds);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> refreshNow(CombinedBackend& backend, ks::Playlist playlist, SmartRules rules,
                                 QList<ks::Album> albums, QList<ks::Track> tracks);
    QCoro::Task<std::optional<ks::Playlist>> keepRules(CombinedBackend& backend, PlaylistsStore& store,
                                                       QString playlistId, QString name, SmartRules rules);
    static std::optional<QString> homeTagOf(const CombinedBackend& backend, const std::optional<QString>& home);

    Preferences* preferences_;
    const ks::Clock& clock_;
    std::mt19937 random_;
    std::function<QSet<QString>()> bookLibraries_;
    // The latest refresh of each playlist; a new one waits for it.
    QHash<QString, std::shared_ptr<SharedOutcome<bool>>> refreshing_;
};

} // namespace app
