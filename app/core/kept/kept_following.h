#pragma once

#include "app/core/kept/kept.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/album.h"
#include "ks_core/models/item_kind.h"
#include "ks_core/models/track.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {

class CombinedBackend;
class TagStore;

// An album that has kept values, as the combined library shows it, with what its source gives.
struct KeptAlbum {
    ks::Album album;
    Kept kept;
    std::optional<QString> ownArtistId; // the source's own album-artist id, tagged
    QString ownArtistLine;              // the source's own artist line
};

// A track that has kept values, as the combined library shows it.
struct KeptTrack {
    ks::Track track;
    Kept kept;
};

// The albums and the tracks that have kept values, each read from its source and shown with its
// kept values, for the lists that must show items as their kept values make them (an album under a
// kept genre, a track under a kept artist). Each list is a snapshot refreshed item by item: only
// items that are new, whose kept values changed, that were just edited on their source, or (for
// tracks) whose album's kept values changed are read again. Reading the kept tracks also follows
// tracks their source replaced under a new id: their kept values move to the new id.
//
// Repeated asks with nothing changed answer the memo without any work; callers asking while a
// refresh runs share it. A list made while a source could not be read is answered to those who
// asked for it but not kept as the memo: the next ask reads what was missing. UI thread only.
class KeptFollowing : public QObject {
    Q_OBJECT

public:
    // The store may be none. Both must outlive this object.
    KeptFollowing(CombinedBackend& combined, TagStore* store, const ks::Clock& clock = ks::Clock::system(),
                  QObject* parent = nullptr);
    ~KeptFollowing() override;

    QCoro::Task<QList<KeptAlbum>> keptAlbums();
    QCoro::Task<QList<KeptTrack>> keptTracks();

    // The item key of the memos: the source's tag, NUL and the raw id.
    static QString itemKey(const QString& tag, const QString& rawId);

    // The dirty marks: a counter and, per kind and item key, the mark of the item's last edit sent
    // to its source.
    qint64 dirtyCounter() const { return dirtyCounter_; }

private:
    template <typename Record>
    struct Snapshot {
        qint64 stamp = -1;
        qint64 mark = 0;
        QString sourceId;
        // Item key to its record, or none when the item is known and not shown; in the order of
        // the sources and of the store.
        QList<std::pair<QString, std::optional<Record>>> items;
        QHash<QString, qsizetype> at;
        void clear() {
            stamp = -1;
            mark = 0;
            sourceId.clear();
            items.clear();
            at.clear();
        }
    };

    // A list as a refresh made it; incomplete when a source could not be read for some items.
    template <typename Record>
    struct Refreshed {
        QList<Record> items;
        bool complete = true;
    };

    // A result shared by everyone who asks while it is being worked out.
    template <typename Record>
    struct Shared {
        bool done = false;
        bool complete = true;
        QList<Record> value;
        std::exception_ptr failure;
        std::vector<std::coroutine_handle<>> waiting;
    };
    template <typename Record>
    struct Memo {
        qint64 stamp = 0;
        QString sourceId;
        std::shared_ptr<Shared<Record>> value;
    };

    template <typename Record>
    using Answer = QHash<QString, std::optional<Record>>; // by raw id; a missing id was not read
    template <typename Record>
    using Fetch = std::function<QCoro::Task<Answer<Record>>(QString tag, ks::MusicBackend* source, QStringList rawIds,
                                                            QHash<QString, Kept> kept)>;

    // The memo's list while the store and the sources are as they were when it was made; else a
    // new one, which is kept as the memo only when it is complete.
    template <typename Record>
    QCoro::Task<QList<Record>> once(std::optional<Memo<Record>>& memo,
                                    std::function<QCoro::Task<Refreshed<Record>>()> work);
    template <typename Record>
    static QCoro::Task<void> fill(std::shared_ptr<Shared<Record>> shared, std::optional<Memo<Record>>& memo,
                                  QCoro::Task<Refreshed<Record>> work);
    template <typename Record>
    static QCoro::Task<QList<Record>> await(std::shared_ptr<Shared<Record>> shared);

    template <typename Record>
    QCoro::Task<Refreshed<Record>> refreshed(Snapshot<Record>& snapshot, ks::ItemKind kind, Fetch<Record> fetch,
                                         std::function<QSet<QString>(const Snapshot<Record>&)> alsoStale);
    template <typename Record>
    QSet<QString> changedKeys(const Snapshot<Record>& snapshot, ks::ItemKind kind) const;

    QCoro::Task<Answer<KeptAlbum>> fetchAlbums(QString tag, ks::MusicBackend* source, QStringList rawIds,
                                               QHash<QString, Kept> kept);
    QCoro::Task<void> readAlbum(QString tag, ks::MusicBackend* source, std::shared_ptr<Answer<KeptAlbum>> answer,
                                QString rawId, Kept kept);
    QCoro::Task<Answer<KeptTrack>> fetchTracks(QString tag, ks::MusicBackend* source, QStringList rawIds,
                                               QHash<QString, Kept> kept);
    QCoro::Task<void> followGone(QString tag, ks::MusicBackend* source, QStringList rawIds, QHash<QString, Kept> kept);
    QCoro::Task<std::optional<QString>> newTrack(QString tag, ks::MusicBackend* source, QString oldRawId, Kept kept);

    void markDirty(const QString& tag, ks::ItemKind kind, const QStringList& rawIds);
    void forgetSnapshots();

    CombinedBackend& combined_;
    TagStore* store_;
    const ks::Clock& clock_;
    std::optional<Memo<KeptAlbum>> albumsMemo_;
    std::optional<Memo<KeptTrack>> tracksMemo_;
    Snapshot<KeptAlbum> albums_;
    Snapshot<KeptTrack> tracks_;
    bool tracksMoved_ = false;
    qint64 dirtyCounter_ = 0;
    QHash<std::pair<int, QString>, qint64> dirtyMarks_;
};

} // namespace app
