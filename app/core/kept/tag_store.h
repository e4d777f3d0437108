#pragma once

#include "app/core/combined/combined_ports.h"
#include "app/core/kept/hash_filter.h"
#include "app/core/kept/kept.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/job_thread.h"
#include "ks_core/db/sqlite_database.h"
#include "ks_core/models/item_kind.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

// The values the user edited that an item's source cannot store, kept in "tags.db" in the
// application-support folder and mirrored in full in memory, so that every item the combined
// library hands out can be looked up without touching the disk. Values are kept per source id,
// item kind, raw item id and field.
//
// After every change it emits `changed`, and it carries a change stamp: every change gives the
// items it touched the stamp it raises the store's to, so whoever remembers `stamp()` can later
// ask which items changed since (`changedSince`). UI thread only. Every statement is a
// synchronous call, except those of the slices of a sliced update, which run on the store's
// writing thread while the event loop turns; the cache takes a slice in once its transaction is
// committed, and every other use of the database first waits for the slice in flight and takes
// it in, so readers always see a cache that agrees with the committed database.
class TagStore : public QObject, public KeptTagsPort {
    Q_OBJECT

public:
    // Where a track was and what it was called when its values were kept, so that they can
    // follow it when its source gives it a new id.
    struct Identity {
        std::optional<QString> file;
        std::optional<QString> key;
    };
    using Identities = QHash<QString, Identity>; // by raw item id

    struct ItemKey {
        QString sourceId;
        ks::ItemKind kind = ks::ItemKind::track;
        QString rawId;
        friend bool operator==(const ItemKey&, const ItemKey&) = default;
        friend size_t qHash(const ItemKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.sourceId, static_cast<int>(key.kind), key.rawId);
        }
    };

    // One row of item_tags with all its columns, as read before a sliced update.
    struct Row {
        QString sourceId;
        QString kind;
        QString itemId;
        QString field;
        std::optional<QString> value;
        std::optional<QString> file;
        std::optional<QString> matchKey;
        qint64 setAt = 0;
    };

    // Items written in one transaction of a sliced update.
    static constexpr qsizetype sliceSize = 250;

    // Builds the store over an open database: creates item_tags when missing and loads every row.
    // Fails with the database's error.
    explicit TagStore(ks::SqliteDb db, const ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~TagStore() override;

    // A store over the database file at the path (created when missing) in WAL mode with a busy
    // time-out of 5 s. A file that is not a database or is damaged is set aside as "<path>.bad",
    // its "-wal" and "-shm" files with it, and a new one is made; any other failure passes on.
    static std::unique_ptr<TagStore> open(const QString& path, const ks::Clock& clock = ks::Clock::system());
    // A store over a new database in memory: nothing survives the run.
    static std::unique_ptr<TagStore> inMemory(const ks::Clock& clock = ks::Clock::system());

    // The kept values of the item, or none; answers at once when nothing is kept at all.
    std::optional<Kept> kept(const QString& sourceId, ks::ItemKind kind, const QString& rawId) const;
    // The same without a copy: the cache's own entry, valid until the store next changes.
    const Kept* find(const QString& sourceId, ks::ItemKind kind, const QString& rawId) const {
        return keptCount_ == 0 ? nullptr : item(sourceId, kind, rawId);
    }
    // The items of the source and kind with their kept values, in the order they entered the cache.
    QList<std::pair<QString, Kept>> itemsOf(const QString& sourceId, ks::ItemKind kind) const;
    bool isEmpty() const { return keptCount_ == 0; }
    qsizetype keptCount() const { return keptCount_; }
    qint64 stamp() const { return stamp_; }
    // The items changed after the stamp (in no particular order).
    QList<ItemKey> changedSince(qint64 stamp) const;

    // Drops `drop` and keeps `keep` for the items in one transaction, then updates the cache and
    // the stamps and notifies once. A field both dropped and kept ends up kept. Answers whether
    // anything changed; fails with the database's error, leaving everything as it was. (The
    // asynchronous update of the port below is the sliced one without identities.)
    bool update(const QString& sourceId, ks::ItemKind kind, const QStringList& rawIds,
                const QList<ks::MetadataField>& drop, const ks::MetadataValues& keep, const Identities& identities);
    // The same for any number of items, in transactions of at most 250 items with a turn of the
    // event loop between them and one notification at the end. A failed slice puts back the
    // fields the update wrote in the slices done before it, then fails; what other updates wrote
    // to the same items meanwhile stays.
    QCoro::Task<bool> updateInSlices(QString sourceId, ks::ItemKind kind, QStringList rawIds,
                                     QList<ks::MetadataField> drop = {}, ks::MetadataValues keep = {},
                                     Identities identities = {});
    // Moves a track's kept values from the id it had to the id it has now. Answers false when
    // there is nothing to move, the ids are equal or the new id keeps values already; a database
    // failure is logged and answers false. Does not notify: the caller does once its pass is done.
    bool rekey(const QString& sourceId, const QString& oldRawId, const QString& newRawId);
    // Notifies the listeners of changes made without notification (rekey).
    void notifyChanged() { Q_EMIT changed(); }

    // The port the combined library reads through.
    bool holdsAny() const override { return !isEmpty(); }
    QSet<QString> keptFieldNames(const QString& sourceId, ks::ItemKind kind, const QString& rawId) const override;
    QStringList keptNames(const QString& sourceId, ks::ItemKind kind, ks::MetadataField field) const override;
    QCoro::Task<void> update(QString sourceId, ks::ItemKind kind, QStringList rawIds, QList<ks::MetadataField> drop,
                             ks::MetadataValues keep) override;

    // Closes the database and drops the listeners; the cache stays readable. Also done by the
    // destructor.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    struct Slot {
        QString rawId;
        Kept kept;
        bool live = true;
    };
    // The items of one source and kind in the order they entered the cache; removed items leave
    // a dead slot until there are many.
    // A raw id with its hash. Most ids looked up are not kept: with the hash in the table, such
    // a look-up tells the ids it meets apart by their hashes, without reading each one's text.
    struct HashedId {
        QString id;
        size_t hash = 0;
        explicit HashedId(const QString& rawId) : id(rawId), hash(qHash(rawId, QHashSeed::globalSeed())) {}
        friend bool operator==(const HashedId& a, const HashedId& b) { return a.hash == b.hash && a.id == b.id; }
        friend size_t qHash(const HashedId& key, size_t) { return key.hash; } // already seeded
    };
    struct KindItems {
        QHash<HashedId, qsizetype> slotOf;
        HashFilter mayHold; // the ids of slotOf, asked first
        std::vector<Slot> entries;
        qsizetype dead = 0;

        void addSlot(const HashedId& id, qsizetype slot);
    };
    using SourceItems = std::array<KindItems, 3>; // artist, album, track

    // Each kept value of an update as it is stored and as the database would give it back.
    struct Written {
        QString name;
        QString json;
        std::optional<KeptValue> value;
    };
    // What one item's part of a batch does: its statements, then what the cache does once the
    // transaction is committed.
    struct CacheStep {
        QString rawId;
        QStringList dropped;
        bool keeps = false;
        bool newIdentity = false; // every row of the item gets the file and key below
        std::optional<QString> file;
        std::optional<QString> key;
    };
    // One batch worked out from the cache before any statement runs.
    struct BatchPlan {
        QString sourceId;
        ks::ItemKind kind = ks::ItemKind::track;
        qint64 setAt = 0;
        QList<Written> written;
        std::vector<CacheStep> steps;
        QStringList changedIds;
    };

    struct SliceDone {
        QStringList ids;
        QList<Row> rows;       // the slice's rows as they were before it
        Identities identities; // the identity of each item that was kept before it
        // What other updates wrote to the slice's items after it: theirs, not to be put back.
        QSet<QString> idSet;
        QSet<std::pair<QString, QString>> writtenFields; // raw id, field name
        QSet<QString> writtenIdentities;                 // raw ids
    };
    // A sliced update between its slices, so that other updates can note what they write to the
    // items of the slices it has done.
    struct SlicedUpdate {
        QString sourceId;
        ks::ItemKind kind = ks::ItemKind::track;
        QList<SliceDone> done;
    };

    // One slice of a sliced update whose statements run on the writing thread.
    struct SliceRun {
        SlicedUpdate* update = nullptr;
        SliceDone before; // its rows are read by the job
        BatchPlan plan;
        QFuture<void> job;
        std::exception_ptr failure; // set by the job
        bool settled = false;       // taken into the cache, or its failure noted
        bool changed = false;
    };

    void load();
    const Kept* item(const QString& sourceId, ks::ItemKind kind, const QString& rawId) const;
    Kept* item(const QString& sourceId, ks::ItemKind kind, const QString& rawId, bool create);
    // Removes the item's Kept from the cache; answers whether it was there.
    bool removeItem(const QString& sourceId, ks::ItemKind kind, const QString& rawId);
    void forgetIfBare(const QString& sourceId, ks::ItemKind kind, const QString& rawId);
    BatchPlan planBatch(const QString& sourceId, ks::ItemKind kind, const QStringList& rawIds,
                        const QList<ks::MetadataField>& drop, const ks::MetadataValues& keep,
                        const Identities& identities) const;
    // The batch's statements in one transaction; fails with the database's error, rolled back.
    static void writeBatch(ks::SqliteDb& db, const BatchPlan& plan);
    // The cache, the stamps and the notes of sliced updates in flight after a committed batch;
    // answers whether anything changed.
    bool takeIn(const BatchPlan& plan, bool notify, const SlicedUpdate* own = nullptr);
    static QList<Row> rowsOf(ks::SqliteDb& db, const QString& sourceId, ks::ItemKind kind, const QStringList& rawIds);
    // Waits for the slice in flight, if any, and takes it in (or notes its failure for its update).
    void settlePending();
    QCoro::Task<void> pendingSettled();
    void settle(SliceRun& run);
    ks::JobThread& writer();
    void writeBack(const SlicedUpdate& update, const QStringList& names, bool keeps);
    void markChanged();

    // The last item asked for of each kind, found or not: the tracks of a list come album by album,
    // and each asks for its album. Forgotten whenever an item enters or leaves the cache.
    struct LastFound {
        QString sourceId;
        QString rawId;
        const Kept* kept = nullptr;
        bool held = false;
    };
    void forgetLastFound() const { lastFound_ = {}; }

    ks::SqliteDb db_;
    const ks::Clock& clock_;
    QHash<QString, SourceItems> bySource_;
    mutable std::array<LastFound, 3> lastFound_; // by kind, as SourceItems
    qsizetype keptCount_ = 0;
    qint64 stamp_ = 0;
    QHash<ItemKey, qint64> itemStamps_;
    std::vector<SlicedUpdate*> slicedInFlight_;
    std::shared_ptr<SliceRun> pending_;
    std::unique_ptr<ks::JobThread> writer_; // made for the first sliced update
};

// Opens the store of this run over "tags.db" in the folder, creating the folder with its parents.
// When that fails: logs "the tags kept on this computer could not be opened, so they are kept for
// this session only: …", hands the failure to `onFailure` once, and gives a store in memory.
using TagStoreFailure = std::function<void(const std::exception_ptr&)>;
std::unique_ptr<TagStore> openTagStore(const QString& folder, const TagStoreFailure& onFailure,
                                       const ks::Clock& clock = ks::Clock::system());

} // namespace app
