/*
 * Keeps the user's tag values in an SQLite table, one row per field, and mirrors them in memory so
 * that lookups touch no database. A change is planned against the cache, written in a transaction,
 * and taken into the cache once the write has succeeded. Large edits go slice by slice through a
 * writing thread, and while a slice is pending the other writers settle it first, since they share
 * the connection and plan from the cache. Stamps record which items changed, and a failed large
 * edit puts its finished slices back.
 */
#include "app/core/kept/tag_store.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/db/sqlite_error.h"
#include "ks_core/db/sqlite_transaction.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace app {
namespace {

// One row per kept field. The file and match_key columns describe the item, not the field, so they
// are repeated on the item's rows and have to be kept alike across them.
const QString createTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS item_tags ("
    "source_id TEXT NOT NULL, kind TEXT NOT NULL, item_id TEXT NOT NULL, field TEXT NOT NULL, "
    "value TEXT, file TEXT, match_key TEXT, set_at INTEGER NOT NULL, "
    "PRIMARY KEY (source_id, kind, item_id, field))");
const QString deleteField =
    QStringLiteral("DELETE FROM item_tags WHERE source_id = ? AND kind = ? AND item_id = ? AND field = ?");
// The primary key covers source, kind, item and field, so writing a field that is already kept
// replaces its row, including its identity and time.
const QString insertRow = QStringLiteral(
    "INSERT OR REPLACE INTO item_tags (source_id, kind, item_id, field, value, file, match_key, set_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
// Reaches the item's rows whatever their field, which brings rows not written by the current batch
// in line with the new identity.
const QString setIdentity = QStringLiteral(
    "UPDATE item_tags SET file = ?, match_key = ? WHERE source_id = ? AND kind = ? AND item_id = ?");
// The primary key makes this fail if the new id already has a row for one of the moved fields;
// rekey() checks the cache for that beforehand.
const QString moveTrack =
    QStringLiteral("UPDATE item_tags SET item_id = ? WHERE source_id = ? AND kind = 'track' AND item_id = ?");

constexpr int busyTimeoutMs = 5000;
// Dead entries are swept out once there are this many and they outnumber the live ones.
constexpr qsizetype sweepAfterDead = 1024;

// Builds the inside of an IN list: 3 gives "?,?,?", and 0 gives an empty string.
QString placeholders(qsizetype count) {
    QString marks;
    marks.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i) marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return marks;
}

// Tells damage to the file apart from passing troubles such as a lock or a full disk. Just these
// two codes lead to the file being set aside; other errors reach the caller with the file left in
// place.
bool isNotADatabase(const ks::SqliteError& error) {
    return error.primaryCode() == SQLITE_NOTADB || error.primaryCode() == SQLITE_CORRUPT;
}

// Uses std::rename because QFile::rename refuses a target that exists, while a POSIX rename
// replaces an earlier ".bad" file in one step.
void renameOver(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw ks::Error(QStringLiteral("The file %1 could not be set aside.").arg(from));
}

// Moves a damaged database aside as "<path>.bad" together with its write-ahead log and shared
// memory file ("<path>.bad-wal", "<path>.bad-shm"). Left where they were, SQLite would read the
// old log into the new file made in its place.
void setAsideDamaged(const QString& path) {
    const QString bad = path + QStringLiteral(".bad");
    // Side files of an earlier damaged database go first. If they stayed, they would sit beside
    // the newly renamed ".bad" file and be taken for its own log.
    for (const QString& side : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(bad + side) && !QFile::remove(bad + side))
            throw ks::Error(QStringLiteral("The old file %1 could not be removed.").arg(bad + side));
    renameOver(path, bad);
    for (const QString& side : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (!QFileInfo::exists(path + side)) continue;
        if (std::rename(QFile::encodeName(path + side).constData(), QFile::encodeName(bad + side).constData()) == 0)
            continue;
        // A side file that cannot be moved is deleted instead, because leaving it at the old path
        // is the worse outcome. If even that fails, the error stops a new database from being made
        // next to it.
        if (!QFile::remove(path + side))
            throw ks::Error(QStringLiteral("The file %1 could not be set aside.").arg(path + side));
    }
    ks::debugLog(QStringLiteral("a damaged file of kept tags was set aside as %1").arg(bad));
}

// Building the store also creates the table and reads its rows, so damage that shows up while
// reading surfaces here as well, not just a failure to open.
std::unique_ptr<TagStore> openFile(const QString& path, const ks::Clock& clock) {
    ks::SqliteDb::Options options;
    options.wal = true;
    options.busyTimeoutMs = busyTimeoutMs;
    // Should building the store fail, the connection closes with the half-built store.
    return std::make_unique<TagStore>(ks::SqliteDb::open(path, options), clock);
}

std::optional<ks::ItemKind> kindNamed(const QString& name) { return ks::itemKindFromString(name); }

} // namespace

// The table has to exist before load() selects from it.
TagStore::TagStore(ks::SqliteDb db, const ks::Clock& clock, QObject* parent)
    : QObject(parent), db_(std::move(db)), clock_(clock) {
    db_.exec(createTable);
    load();
}

TagStore::~TagStore() { dispose(); }

// Tries the file, and on damage sets it aside and tries once more with a fresh one. The second
// attempt is outside the try block, so its failure goes to the caller and cannot loop. By then the
// first connection is closed, as unwinding destroyed it before the rename.
std::unique_ptr<TagStore> TagStore::open(const QString& path, const ks::Clock& clock) {
    try {
        return openFile(path, clock);
    } catch (const ks::SqliteError& error) {
        if (!isNotADatabase(error)) throw;
    }
    setAsideDamaged(path);
    return openFile(path, clock);
}

std::unique_ptr<TagStore> TagStore::inMemory(const ks::Clock& clock) {
    return std::make_unique<TagStore>(ks::SqliteDb::inMemory(), clock);
}

// The pending slice must finish before the database closes, because its job uses this connection
// from the writing thread.
void TagStore::dispose() {
    settlePending();
    db_.close();
    disconnect();
}

// Fills the cache row by row; rows of the same item meet in one entry, found or made by item().
// Rows whose kind is not recognised are skipped but stay in the table. No item stamps are set, so
// changedSince() does not report items that were merely loaded.
void TagStore::load() {
    ks::SqliteStatement rows =
        db_.prepare(QStringLiteral("SELECT source_id, kind, item_id, field, value, file, match_key FROM item_tags"));
    while (rows.step()) {
        const std::optional<ks::ItemKind> kind = kindNamed(rows.text(1));
        if (!kind) continue;
        Kept* kept = item(rows.text(0), *kind, rows.text(2), true);
        std::optional<KeptValue> value;
        if (!rows.isNull(4)) {
            try {
                value = decodeKept(rows.text(4));
            } catch (const nlohmann::json::exception&) {
                continue; // not JSON: passed over, the item's other rows still count
            }
        }
        kept->set(rows.text(3), std::move(value));
        if (!rows.isNull(5)) kept->file = rows.text(5);
        if (!rows.isNull(6)) kept->matchKey = rows.text(6);
    }
}

// Looks in three steps: the last answer for this kind, then the mayHold filter, then the hash
// table. The filter can say yes for an id that is absent but not no for one that is present, so a
// no saves the table lookup. A miss is remembered too, which is why adding an item must call
// forgetLastFound(). The pointer goes stale once items of that kind are added or removed.
const Kept* TagStore::item(const QString& sourceId, ks::ItemKind kind, const QString& rawId) const {
    LastFound& last = lastFound_[std::size_t(kind)];
    if (last.held && last.rawId == rawId && last.sourceId == sourceId) return last.kept;
    const Kept* found = nullptr;
    if (const auto source = bySource_.constFind(sourceId); source != bySource_.cend()) {
        const KindItems& items = (*source)[std::size_t(kind)];
        const HashedId id(rawId);
        if (items.mayHold.mayHold(id.hash))
            if (const auto slot = items.slotOf.constFind(id); slot != items.slotOf.cend())
                found = &items.entries[std::size_t(*slot)].kept;
    }
    last = {sourceId, rawId, found, true};
    return found;
}

// The changeable lookup, which adds an empty entry when `create` is set. Adding may move the
// entries in memory, so callers fetch the pointer afresh for each item instead of holding it
// across additions.
Kept* TagStore::item(const QString& sourceId, ks::ItemKind kind, const QString& rawId, bool create) {
    auto source = bySource_.find(sourceId);
    if (source == bySource_.end()) {
        if (!create) return nullptr;
        forgetLastFound();
        source = bySource_.insert(sourceId, SourceItems{});
    }
    KindItems& items = (*source)[std::size_t(kind)];
    if (const auto slot = items.slotOf.constFind(HashedId(rawId)); slot != items.slotOf.cend())
        return &items.entries[std::size_t(*slot)].kept;
    if (!create) return nullptr;
    // The remembered answer may be a miss for this very id, or a pointer into the entries that
    // push_back is about to move.
    forgetLastFound();
    // The slot number is the size before push_back, which is the index the new entry gets.
    items.addSlot(HashedId(rawId), qsizetype(items.entries.size()));
    items.entries.push_back({rawId, Kept{}, true});
    ++keptCount_;
    return &items.entries.back().kept;
}

void TagStore::KindItems::addSlot(const HashedId& id, qsizetype slot) {
    slotOf.insert(id, slot);
    // When the filter is full it is emptied and refilled from the table, which already contains
    // the new id, so the id needs no separate add in this branch.
    if (!mayHold.hasRoomFor(std::size_t(slotOf.size()))) {
        mayHold.reset(std::size_t(slotOf.size()));
        for (auto each = slotOf.keyBegin(); each != slotOf.keyEnd(); ++each) mayHold.add(each->hash);
    } else {
        mayHold.add(id.hash);
    }
}

// Removal marks the slot dead instead of erasing it, so the slot numbers of the other items stay
// right. The filter keeps the removed id, which costs at most a needless table lookup.
bool TagStore::removeItem(const QString& sourceId, ks::ItemKind kind, const QString& rawId) {
    const auto source = bySource_.find(sourceId);
    if (source == bySource_.end()) return false;
    KindItems& items = (*source)[std::size_t(kind)];
    const auto slot = items.slotOf.find(HashedId(rawId));
    if (slot == items.slotOf.end()) return false;
    forgetLastFound();
    Slot& gone = items.entries[std::size_t(*slot)];
    gone.live = false;
    gone.kept = Kept{};
    items.slotOf.erase(slot);
    ++items.dead;
    --keptCount_;
    // Both conditions must hold: 1024 dead among 2047 entries start a sweep (2048 > 2047), but
    // 1024 among 2048 do not. The sweep copies the order of the live entries, renumbers them from
    // 0 and rebuilds table and filter.
    if (items.dead >= sweepAfterDead && items.dead * 2 > qsizetype(items.entries.size())) {
        std::vector<Slot> live;
        live.reserve(items.entries.size() - std::size_t(items.dead));
        items.slotOf.clear();
        items.mayHold.reset(live.capacity());
        for (Slot& each : items.entries) {
            if (!each.live) continue;
            items.addSlot(HashedId(each.rawId), qsizetype(live.size()));
            live.push_back(std::move(each));
        }
        items.entries = std::move(live);
        items.dead = 0;
    }
    return true;
}

// An entry without values would still count as kept, so it is removed after its last field is
// dropped. Its file and match key go with it.
void TagStore::forgetIfBare(const QString& sourceId, ks::ItemKind kind, const QString& rawId) {
    const Kept* kept = item(sourceId, kind, rawId);
    if (kept && kept->values().isEmpty()) removeItem(sourceId, kind, rawId);
}

// Hands out a copy, which stays valid when the store changes later. The count check spares the
// lookup while nothing is kept at all.
std::optional<Kept> TagStore::kept(const QString& sourceId, ks::ItemKind kind, const QString& rawId) const {
    if (keptCount_ == 0) return std::nullopt;
    const Kept* found = item(sourceId, kind, rawId);
    if (!found) return std::nullopt;
    return *found;
}

QList<std::pair<QString, Kept>> TagStore::itemsOf(const QString& sourceId, ks::ItemKind kind) const {
    QList<std::pair<QString, Kept>> all;
    const auto source = bySource_.constFind(sourceId);
    if (source == bySource_.cend()) return all;
    const KindItems& items = (*source)[std::size_t(kind)];
    all.reserve(qsizetype(items.entries.size()) - items.dead);
    for (const Slot& slot : items.entries)
        if (slot.live) all.append({slot.rawId, slot.kept});
    return all;
}

// Compares strictly, so passing the stamp seen last gives what changed after it. Items that have
// since lost all their values are listed too, since their stamps outlive their entries.
QList<TagStore::ItemKey> TagStore::changedSince(qint64 stamp) const {
    QList<ItemKey> changed;
    for (auto each = itemStamps_.cbegin(); each != itemStamps_.cend(); ++each)
        if (each.value() > stamp) changed.append(each.key());
    return changed;
}

void TagStore::markChanged() {
    ++stamp_;
    Q_EMIT changed();
}

// The immediate form, run wholly on the calling thread. The order matters: settling first makes
// the cache match the table before planning, and writing before takeIn() means a failed write
// throws with the cache untouched.
bool TagStore::update(const QString& sourceId, ks::ItemKind kind, const QStringList& rawIds,
                      const QList<ks::MetadataField>& drop, const ks::MetadataValues& keep,
                      const Identities& identities) {
    settlePending();
    const BatchPlan plan = planBatch(sourceId, kind, rawIds, drop, keep, identities);
    writeBatch(db_, plan);
    return takeIn(plan, true);
}

// Works out the whole batch without changing anything. Dropped names are listed just for items
// that have them, so dropping a field that is not kept is no change. Keeping any value counts as a
// change, even if the same value was kept before.
TagStore::BatchPlan TagStore::planBatch(const QString& sourceId, ks::ItemKind kind, const QStringList& rawIds,
                                        const QList<ks::MetadataField>& drop, const ks::MetadataValues& keep,
                                        const Identities& identities) const {
    BatchPlan plan{sourceId, kind, clock_.nowMs(), {}, {}, {}};
    for (const auto& [field, value] : keep) {
        const QString json = encodeKept(value);
        // The cache gets the value decoded from the JSON being written, so it holds what a later
        // load from the table would yield.
        plan.written.append({ks::toString(field), json, decodeKept(json)});
    }
    plan.steps.reserve(std::size_t(rawIds.size()));
    for (const QString& rawId : rawIds) {
        const Kept* existing = item(sourceId, kind, rawId);
        CacheStep step{rawId, {}, false, false, {}, {}};
        bool changed = false;
        for (const ks::MetadataField field : drop) {
            const QString name = ks::toString(field);
            if (!existing || !existing->hasName(name)) continue;
            changed = true;
            step.dropped.append(name);
        }
        if (!plan.written.isEmpty()) {
            changed = true;
            const auto identity = identities.constFind(rawId);
            const bool known = identity != identities.cend();
            // File and key fall back separately: the identity given by the caller, then the one
            // already kept, then none. An identity with just a key therefore replaces the key and
            // leaves the known file.
            step.file = known && identity->file ? identity->file : (existing ? existing->file : std::nullopt);
            step.key = known && identity->key ? identity->key : (existing ? existing->matchKey : std::nullopt);
            step.newIdentity = existing && (existing->file != step.file || existing->matchKey != step.key);
            step.keeps = true;
        }
        if (changed) plan.changedIds.append(rawId);
        plan.steps.push_back(std::move(step));
    }
    return plan;
}

// Works from the connection and the plan alone and does not touch the cache, so it can run on the
// writing thread. Drops come before inserts, so a field that is both dropped and kept ends up
// kept. One transaction covers the batch.
void TagStore::writeBatch(ks::SqliteDb& db, const BatchPlan& plan) {
    const QString kindName = ks::toString(plan.kind);
    ks::SqliteTransaction transaction(db);
    for (const CacheStep& step : plan.steps) {
        for (const QString& name : step.dropped) {
            ks::SqliteDb::CachedStatement statement = db.cached(deleteField);
            statement->bindAll(plan.sourceId, kindName, step.rawId, name);
            statement->step();
        }
        if (!step.keeps) continue;
        for (const Written& each : plan.written) {
            ks::SqliteDb::CachedStatement statement = db.cached(insertRow);
            statement->bindAll(plan.sourceId, kindName, step.rawId, each.name, each.json, step.file, step.key, plan.setAt);
            statement->step();
        }
        // The inserts above already carry the new identity; this brings the item's other rows
        // along.
        if (step.newIdentity) {
            ks::SqliteDb::CachedStatement statement = db.cached(setIdentity);
            statement->bindAll(step.file, step.key, plan.sourceId, kindName, step.rawId);
            statement->step();
        }
    }
    transaction.commit();
}

// Brings the cache in line with a batch that has been written. `own` is the sliced update the
// batch belongs to, if any; without `notify` the stamp still advances but no signal goes out.
bool TagStore::takeIn(const BatchPlan& plan, bool notify, const SlicedUpdate* own) {
    if (plan.changedIds.isEmpty()) return false;
    const QString& sourceId = plan.sourceId;
    const ks::ItemKind kind = plan.kind;

    // Other sliced updates under way may have to undo their finished slices later. Fields and
    // identities written here over those slices are noted, so that writeBack() leaves them alone.
    // Unfinished slices need no note, as they read their earlier rows when their turn comes.
    for (SlicedUpdate* sliced : slicedInFlight_) {
        if (sliced == own || sliced->sourceId != sourceId || sliced->kind != kind) continue;
        for (SliceDone& slice : sliced->done) {
            for (const CacheStep& step : plan.steps) {
                if (!slice.idSet.contains(step.rawId)) continue;
                for (const QString& name : step.dropped) slice.writtenFields.insert({step.rawId, name});
                if (!step.keeps) continue;
                for (const Written& each : plan.written) slice.writtenFields.insert({step.rawId, each.name});
                slice.writtenIdentities.insert(step.rawId);
            }
        }
    }

    for (const CacheStep& step : plan.steps) {
        if (!step.dropped.isEmpty()) {
            if (Kept* kept = item(sourceId, kind, step.rawId, false))
                for (const QString& name : step.dropped) kept->remove(name);
        }
        if (step.keeps) {
            Kept* kept = item(sourceId, kind, step.rawId, true);
            for (const Written& each : plan.written) kept->set(each.name, each.value);
            kept->file = step.file;
            kept->matchKey = step.key;
        }
        forgetIfBare(sourceId, kind, step.rawId);
    }
    // The stamp is raised just below, so the items get the value it is about to have; a reader
    // holding the old stamp then finds them.
    for (const QString& rawId : plan.changedIds) itemStamps_.insert({sourceId, kind, rawId}, stamp_ + 1);
    if (notify) {
        markChanged();
    } else {
        ++stamp_;
    }
    return true;
}

// The thread is made on the first large edit, so a store that sees just small ones has none.
ks::JobThread& TagStore::writer() {
    if (!writer_) writer_ = std::make_unique<ks::JobThread>(QStringLiteral("kept tags"));
    return *writer_;
}

// May be reached twice for one slice, from the update itself and from someone who waited for it,
// so the flag makes the second call do nothing. A failed slice is not added to `done`, because its
// transaction was not committed and there is nothing of it to undo.
void TagStore::settle(SliceRun& run) {
    if (run.settled) return;
    run.settled = true;
    if (pending_.get() == &run) pending_.reset();
    if (run.failure) return; // its update puts back what it wrote before
    run.update->done.append(std::move(run.before));
    run.changed = takeIn(run.plan, false, run.update);
}

void TagStore::settlePending() {
    if (!pending_) return;
    // Holds its own reference, since settle() resets pending_ while still working on the run.
    const std::shared_ptr<SliceRun> run = pending_;
    // Not an open-ended wait: each of the slice's statements gives up after the busy time-out.
    run->job.waitForFinished();
    settle(*run);
}

// The waiting form of settlePending() for coroutines. It loops because another update may have
// started a new slice by the time this one resumes, and checks `self` because the store may be
// gone after an await.
QCoro::Task<void> TagStore::pendingSettled() {
    const QPointer<TagStore> self(this);
    while (self && pending_) {
        const std::shared_ptr<SliceRun> run = pending_;
        co_await run->job;
        if (self) settle(*run);
    }
}

// Splits a large edit so the event loop can turn between slices; an edit that fits in one slice is
// written at once by update(). The price is that the edit is not one transaction, so on failure
// the finished slices are put back by hand and the error is thrown on.
QCoro::Task<bool> TagStore::updateInSlices(QString sourceId, ks::ItemKind kind, QStringList rawIds,
                                           QList<ks::MetadataField> drop, ks::MetadataValues keep,
                                           Identities identities) {
    const QStringList ids = rawIds;
    if (ids.size() <= sliceSize) co_return update(sourceId, kind, ids, drop, keep, identities);

    // Other updates may write the same items while this one waits between its slices; should a
    // later slice fail, what they wrote is theirs and stays.
    const QPointer<TagStore> self(this);
    SlicedUpdate sliced{sourceId, kind, {}};
    slicedInFlight_.push_back(&sliced);
    // Takes this update off the in-flight list however the coroutine ends, since the list points
    // into its frame. If the store is already gone, so is the list.
    struct StopNoting {
        const QPointer<TagStore>& store;
        SlicedUpdate* update;
        ~StopNoting() {
            if (store) std::erase(store->slicedInFlight_, update);
        }
    } stopNoting{self, &sliced};

    bool anyChanged = false;
    std::exception_ptr failure;
    ks::SqliteDb* const db = &db_;
    for (qsizetype start = 0; start < ids.size(); start += sliceSize) {
        // One slice in flight at a time: another update's slice is taken in before this one is
        // worked out from the cache.
        co_await pendingSettled();
        if (!self) co_return false;
        auto run = std::make_shared<SliceRun>();
        run->update = &sliced;
        const QStringList slice = ids.mid(start, sliceSize);
        run->before = {slice, {}, {}, QSet<QString>(slice.cbegin(), slice.cend()), {}, {}};
        // Identities come from the cache and are therefore read here, not in the job, which stays
        // away from the cache.
        for (const QString& rawId : slice)
            if (const Kept* existing = item(sourceId, kind, rawId))
                run->before.identities.insert(rawId, {existing->file, existing->matchKey});
        try {
            // A planning failure is caught rather than let out, so that slices already written are
            // still put back below.
            run->plan = planBatch(sourceId, kind, slice, drop, keep, identities);
        } catch (...) {
            failure = std::current_exception();
            break;
        }
        // The slice's reading and writing run on the writing thread while the event loop turns.
        std::function<void()> job = [db, run] {
            try {
                // The earlier rows must be read before the write, in the same job, or they would
                // show this slice's own values.
                run->before.rows = rowsOf(*db, run->plan.sourceId, run->plan.kind, run->before.ids);
                writeBatch(*db, run->plan);
            } catch (...) {
                run->failure = std::current_exception();
            }
        };
        run->job = writer().run<void>(std::move(job));
        // Set before the await, so that update(), rekey() or dispose() called meanwhile can find
        // the slice and wait for it.
        pending_ = run;
        co_await run->job;
        if (!self) co_return false;
        // Does nothing if another call settled the slice while this coroutine was suspended; the
        // outcome is kept in the run either way.
        settle(*run);
        if (run->failure) {
            failure = run->failure;
            break;
        }
        anyChanged = anyChanged || run->changed;
    }
    if (failure) {
        QStringList names;
        for (const ks::MetadataField field : drop) names.append(ks::toString(field));
        for (const auto& [field, value] : keep) names.append(ks::toString(field));
        names.removeDuplicates();
        writeBack(sliced, names, !keep.empty());
        std::rethrow_exception(failure);
    }
    // The slices raised the stamp silently, so listeners hear of the whole edit once.
    if (anyChanged) Q_EMIT changed();
    co_return anyChanged;
}

// Parameters 1 and 2 are source and kind, so the ids start at 3. The slice size plus two has to
// stay within SQLite's limit on bound parameters.
QList<TagStore::Row> TagStore::rowsOf(ks::SqliteDb& db, const QString& sourceId, ks::ItemKind kind,
                                      const QStringList& rawIds) {
    QList<Row> rows;
    if (rawIds.isEmpty()) return rows;
    ks::SqliteStatement statement = db.prepare(
        QStringLiteral("SELECT source_id, kind, item_id, field, value, file, match_key, set_at FROM item_tags "
                       "WHERE source_id = ? AND kind = ? AND item_id IN (%1)")
            .arg(placeholders(rawIds.size())));
    statement.bind(1, sourceId);
    statement.bind(2, ks::toString(kind));
    for (qsizetype i = 0; i < rawIds.size(); ++i) statement.bind(int(i) + 3, rawIds[i]);
    while (statement.step()) {
        rows.append({statement.text(0), statement.text(1), statement.text(2), statement.text(3),
                     statement.optionalText(4), statement.optionalText(5), statement.optionalText(6),
                     statement.int64(7)});
    }
    return rows;
}

// Undoes the finished slices of a failed update, first in the table and then in the cache. `names`
// are the fields the update dropped or kept, and `keeps` tells whether it also gave items a new
// identity. What other updates wrote in the meantime is left as it is.
void TagStore::writeBack(const SlicedUpdate& update, const QStringList& names, bool keeps) {
    settlePending();
    const QList<SliceDone>& done = update.done;
    if (done.isEmpty()) return;
    const QString& sourceId = update.sourceId;
    const ks::ItemKind kind = update.kind;
    const QString kindName = ks::toString(kind);
    // Each slice's rows before it by item.
    std::vector<QHash<QString, QList<const Row*>>> rowsBefore(std::size_t(done.size()));
    // The lists point into the rows held by `done`, which must not change while they are in use.
    for (qsizetype at = 0; at < done.size(); ++at)
        for (const Row& row : done[at].rows) rowsBefore[std::size_t(at)][row.itemId].append(&row);
    const auto rowOf = [&rowsBefore](qsizetype at, const QString& rawId, const QString& name) -> const Row* {
        for (const Row* row : rowsBefore[std::size_t(at)].value(rawId))
            if (row->field == name) return row;
        return nullptr;
    };
    const QString setRowIdentity = QStringLiteral(
        "UPDATE item_tags SET file = ?, match_key = ? WHERE source_id = ? AND kind = ? AND item_id = ? AND field = ?");

    // Later slices first: an id given twice ends up as it was before its first slice.
    try {
        ks::SqliteTransaction transaction(db_);
        // With an id in slices 0 and 2, the rows saved for slice 2 already hold what slice 0
        // wrote. Undoing 2 and then 0 ends at the original values.
        for (qsizetype at = done.size() - 1; at >= 0; --at) {
            const SliceDone& slice = done[at];
            for (const QString& rawId : slice.ids) {
                const bool identityIsOurs = !slice.writtenIdentities.contains(rawId);
                const Kept* now = item(sourceId, kind, rawId);
                for (const QString& name : names) {
                    if (slice.writtenFields.contains({rawId, name})) continue;
                    ks::SqliteDb::CachedStatement remove = db_.cached(deleteField);
                    remove->bindAll(sourceId, kindName, rawId, name);
                    remove->step();
                    const Row* row = rowOf(at, rawId, name);
                    if (!row) continue;
                    // If another update has given the item an identity since, the restored row
                    // takes that one, so the item's rows do not disagree.
                    const std::optional<QString> file = identityIsOurs || !now ? row->file : now->file;
                    const std::optional<QString> key = identityIsOurs || !now ? row->matchKey : now->matchKey;
                    ks::SqliteDb::CachedStatement insert = db_.cached(insertRow);
                    insert->bindAll(row->sourceId, row->kind, row->itemId, row->field, row->value, file, key, row->setAt);
                    insert->step();
                }
                // Keeping a value gave the item's other rows the update's identity as well.
                if (!keeps || !identityIsOurs) continue;
                for (const Row* row : rowsBefore[std::size_t(at)].value(rawId)) {
                    if (names.contains(row->field)) continue;
                    ks::SqliteDb::CachedStatement restore = db_.cached(setRowIdentity);
                    restore->bindAll(row->file, row->matchKey, sourceId, kindName, rawId, row->field);
                    restore->step();
                }
            }
        }
        transaction.commit();
    } catch (const std::exception& failure) {
        // The cache is left alone here too, so it goes on matching the table, and the caller still
        // throws the error that started this.
        ks::debugLog(QStringLiteral("kept tags could not be put back after a failed edit: ") + ks::messageOf(failure));
        return;
    }

    for (qsizetype at = done.size() - 1; at >= 0; --at) {
        const SliceDone& slice = done[at];
        for (const QString& rawId : slice.ids) {
            // Dropping its last field may have removed the item, so it is made again if needed;
            // forgetIfBare() below takes it away if nothing comes back.
            Kept* kept = item(sourceId, kind, rawId, true);
            for (const QString& name : names) {
                if (slice.writtenFields.contains({rawId, name})) continue;
                kept->remove(name);
                const Row* row = rowOf(at, rawId, name);
                if (!row) continue;
                try {
                    kept->set(name, row->value ? decodeKept(*row->value) : std::nullopt);
                } catch (const nlohmann::json::exception&) {
                    // not JSON: passed over, as when the store is loaded
                }
            }
            if (!slice.writtenIdentities.contains(rawId)) {
                const auto before = slice.identities.constFind(rawId);
                // An item without an entry before the slice had no identity, so it goes back to
                // none.
                kept->file = before != slice.identities.cend() ? before->file : std::nullopt;
                kept->matchKey = before != slice.identities.cend() ? before->key : std::nullopt;
            }
            forgetIfBare(sourceId, kind, rawId);
            itemStamps_.insert({sourceId, kind, rawId}, stamp_ + 1);
        }
    }
    markChanged();
}

// Moves a track's kept values to a new id. It refuses when there is nothing to move, when the ids
// are equal, or when the new id has kept values of its own, which are not merged or overwritten. A
// failed write is logged and leaves the cache as it was.
bool TagStore::rekey(const QString& sourceId, const QString& oldRawId, const QString& newRawId) {
    settlePending();
    const Kept* old = item(sourceId, ks::ItemKind::track, oldRawId);
    if (!old || oldRawId == newRawId || item(sourceId, ks::ItemKind::track, newRawId)) return false;
    try {
        db_.run(moveTrack, newRawId, sourceId, oldRawId);
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("kept tags could not follow ") + oldRawId + QStringLiteral(" to ") + newRawId +
                     QStringLiteral(": ") + ks::messageOf(failure));
        return false;
    }
    // Copied before the removal, because removeItem() empties the very entry `old` points to.
    Kept moved = *old;
    removeItem(sourceId, ks::ItemKind::track, oldRawId);
    *item(sourceId, ks::ItemKind::track, newRawId, true) = std::move(moved);
    itemStamps_.insert({sourceId, ks::ItemKind::track, oldRawId}, stamp_ + 1);
    itemStamps_.insert({sourceId, ks::ItemKind::track, newRawId}, stamp_ + 1);
    // The stamp advances without a signal, so the move is found through changedSince() and not
    // announced.
    ++stamp_;
    return true;
}

QSet<QString> TagStore::keptFieldNames(const QString& sourceId, ks::ItemKind kind, const QString& rawId) const {
    QSet<QString> names;
    if (const Kept* found = keptCount_ ? item(sourceId, kind, rawId) : nullptr)
        for (const auto& [name, value] : found->values()) names.insert(name);
    return names;
}

// Gathers the names over the live items in the order of their slots; a name kept for several items
// appears several times.
QStringList TagStore::keptNames(const QString& sourceId, ks::ItemKind kind, ks::MetadataField field) const {
    QStringList names;
    const auto source = bySource_.constFind(sourceId);
    if (source == bySource_.cend()) return names;
    for (const Slot& slot : (*source)[std::size_t(kind)].entries)
        if (slot.live) names.append(slot.kept.names(field));
    return names;
}

// Runs the sliced update for callers with no use for whether anything changed; failures still
// reach them through the await.
QCoro::Task<void> TagStore::update(QString sourceId, ks::ItemKind kind, QStringList rawIds,
                                   QList<ks::MetadataField> drop, ks::MetadataValues keep) {
    co_await updateInSlices(std::move(sourceId), kind, std::move(rawIds), std::move(drop), std::move(keep));
}

// Returns a usable store even when the file cannot be had: any failure, including an empty folder
// name, is logged, passed to `onFailure` if given, and answered with an empty store in memory.
std::unique_ptr<TagStore> openTagStore(const QString& folder, const TagStoreFailure& onFailure,
                                       const ks::Clock& clock) {
    try {
        if (folder.isEmpty() || !QDir().mkpath(folder))
            throw ks::Error(QStringLiteral("The folder for kept tags (%1) could not be made.").arg(folder));
        return TagStore::open(QDir(folder).filePath(QStringLiteral("tags.db")), clock);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        ks::debugLog(QStringLiteral("the tags kept on this computer could not be opened, so they are kept for this "
                                    "session only: ") +
                     ks::messageOf(failure));
        if (onFailure) onFailure(failure);
        return TagStore::inMemory(clock);
    }
}

} // namespace app
