#pragma once

#include "app/core/shared_outcome.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/playlist_item.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace app {

class CombinedBackend;
class Preferences;

// A playlist whose deletion waits for its undo window.
struct PendingDelete {
    static constexpr qint64 delayMs = 5000;

    ks::Playlist playlist;
    qint64 dueMs = 0; // on the store's clock
    CombinedBackend* backend = nullptr;
    std::unique_ptr<ks::ClockTimer> timer;
    bool committed = false;
    std::optional<QString> error; // of a failed delete
    std::shared_ptr<SharedOutcome<bool>> outcome = std::make_shared<SharedOutcome<bool>>();

    // True once the source deleted the playlist; false when the delete was undone or failed.
    QCoro::Task<bool> done() const { return SharedOutcome<bool>::wait(outcome); }
};

// What a playlist is known to hold, from its entries.
struct PlaylistContents {
    QHash<QString, int> albums; // album id to the number of the playlist's entries from it
    QSet<QString> tracks;
    friend bool operator==(const PlaylistContents&, const PlaylistContents&) = default;
};

// The playlists of the combined library as the sidebar and the menus show them: in the user's
// own order, kept per source scope under "playlists.order.<scope key>" (absent while the user
// keeps A to Z), without the playlists whose deletion waits for its undo window, and with what
// each playlist holds once its entries were read. UI thread only.
class PlaylistsStore : public QObject {
    Q_OBJECT

public:
    // Playlists whose entries are read at once while learning.
    static constexpr int learnAtOnce = 4;

    explicit PlaylistsStore(Preferences* preferences, ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~PlaylistsStore() override;

    const QList<ks::Playlist>& all() const { return all_; }
    const QList<ks::Playlist>& arranged() const { return arranged_; }
    const QList<ks::Playlist>& visible() const { return visible_; }
    bool isLoaded() const { return loaded_; }
    const std::optional<QStringList>& savedOrder() const { return savedOrder_; }
    std::shared_ptr<PendingDelete> pendingFor(const QString& playlistId) const { return pending_.value(playlistId); }

    // The visible playlists, read from the library on the first call or when forced. A failed
    // read notifies (so that views stop waiting) and passes the failure on.
    QCoro::Task<QList<ks::Playlist>> load(CombinedBackend& backend, bool force = false);
    // For a change of sources: commits the pending deletes, forgets every list; answers that
    // arrive afterwards are dropped.
    void reset();

    // Takes the order the user dropped the playlists in; ids of playlists not arranged, and
    // repeats, are ignored. An order equal to A to Z removes the saved one.
    void reorder(const QStringList& ids);
    void sortAToZ();

    // Hides the playlist and deletes it 5 s later unless undone; commits any other pending delete
    // at once. Asked twice for one playlist, gives the same pending delete.
    std::shared_ptr<PendingDelete> deleteLater(CombinedBackend& backend, const ks::Playlist& playlist);
    // Whether a pending delete was cancelled (the playlist shows again).
    bool undoDelete(const QString& playlistId);
    // Commits every pending delete and waits for them (the quit waits at most 2 s for this).
    QCoro::Task<QList<bool>> flushDeletes();
    // Stops the pending timers without deleting anything.
    void dispose();

    QCoro::Task<void> rename(CombinedBackend& backend, QString playlistId, QString name);
    QCoro::Task<void> setCover(CombinedBackend& backend, QString playlistId, QByteArray picture);
    QCoro::Task<void> addTracks(CombinedBackend& backend, QString playlistId, QStringList trackIds);
    QCoro::Task<ks::Playlist> create(CombinedBackend& backend, QString name, std::optional<QString> home = std::nullopt,
                                     QStringList trackIds = {});

    // Reads the entries of the visible playlists not learned yet, a few at a time.
    QCoro::Task<void> learnLibraries(CombinedBackend& backend);
    // Learns what a playlist holds from its entries.
    void noteItems(const QString& playlistId, const QList<ks::PlaylistItem>& items, bool notify = true);
    int unlearned() const;
    std::optional<QSet<QString>> librariesOf(const QString& playlistId) const;
    // Shown when there is no selection, when its libraries are not known, or when one is selected.
    bool isVisible(const QString& playlistId, const std::optional<QSet<QString>>& selected) const;
    QList<ks::Playlist> visibleFor(const std::optional<QSet<QString>>& selected) const;
    // The visible playlists that hold tracks of the album or some of the tracks, with how many.
    QList<std::pair<ks::Playlist, int>> holding(const std::optional<QString>& albumId,
                                                const QSet<QString>& trackIds) const;

    // Playlists by name in lower case (code units), then by id.
    static QList<ks::Playlist> aToZ(QList<ks::Playlist> playlists);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> commit(std::shared_ptr<PendingDelete> pending);
    void useOrderOf(const CombinedBackend& backend);
    void saveOrder();
    void arrange();
    void forget(const QString& playlistId);

    Preferences* preferences_;
    ks::Clock& clock_;
    QList<ks::Playlist> all_;
    QList<ks::Playlist> arranged_;
    QList<ks::Playlist> visible_;
    bool loaded_ = false;
    std::optional<QString> orderKey_;
    std::optional<QStringList> savedOrder_;
    QHash<QString, std::shared_ptr<PendingDelete>> pending_;
    QStringList pendingOrder_; // the ids of pending_ in the order they were asked
    QHash<QString, QSet<QString>> libraries_;
    QHash<QString, PlaylistContents> contents_;
    bool learning_ = false;
    quint64 generation_ = 0;
};

} // namespace app
