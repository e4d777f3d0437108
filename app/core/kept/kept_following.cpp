/*
 * Reads the albums and tracks that have kept values from their sources, and reads again just those
 * that may have changed. An ask goes through once, which answers from a memo or starts refreshed;
 * that finds the stale items from store stamps and dirty marks, fetches them per source and merges
 * them with the snapshot's earlier records. Edits, other asks or a forgetting can come in while a
 * coroutine is suspended, so stamp, mark and generation are noted before the first read and decide
 * whether the result may be stored. Reading tracks ends by moving the kept values of replaced
 * tracks to their new ids.
 */
#include "app/core/kept/kept_following.h"

#include "app/core/combined/combined_backend.h"
#include "app/core/kept/tag_store.h"
#include "ks_core/base/log.h"
#include "ks_core/slices.h"

#include <QRegularExpression>

namespace app {
namespace {

// Tracks are read from a source this many at a time, one batch after the other.
constexpr qsizetype trackBatch = 100;
// What a search for a track that took a gone track's place asks for at most.
constexpr int searchLimit = 50;

// newTrack compares the result directly with a kept match key, so a key matches only when it is in
// this trimmed, lower-case form itself.
QString foldedTitle(const QString& text) { return text.trimmed().toLower(); }

// The last part of a path, on either kind of separator, without its last extension.
QString bareFileName(const QString& path) {
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    // Just the last dot and what follows it go: "01 Song.live.flac" becomes "01 Song.live". A name
    // such as ".flac" becomes empty, which newTrack checks before it searches.
    static const QRegularExpression extension(QStringLiteral("\\.[^.]*$"));
    QString name = path.split(separators).last();
    name.remove(extension);
    return name;
}

} // namespace

KeptFollowing::KeptFollowing(CombinedBackend& combined, TagStore* store, const ks::Clock& clock, QObject* parent)
    : QObject(parent), combined_(combined), store_(store), clock_(clock) {
    // Dropping the memos leaves the snapshots, so the next ask runs a refresh that can still reuse
    // most records. Work under way is not cut off: its shared result is held by those waiting for
    // it.
    connect(&combined_, &CombinedBackend::keptListsForgotten, this, [this] {
        albumsMemo_.reset();
        tracksMemo_.reset();
    });
    connect(&combined_, &CombinedBackend::snapshotsForgotten, this, &KeptFollowing::forgetSnapshots);
    connect(&combined_, &CombinedBackend::itemsMarkedDirty, this, &KeptFollowing::markDirty);
}

KeptFollowing::~KeptFollowing() = default;

// The NUL keeps pairs apart that would read the same when joined: tag "a" with id "bc" and tag
// "ab" with id "c" give different keys.
QString KeptFollowing::itemKey(const QString& tag, const QString& rawId) { return tag + QChar(u'\0') + rawId; }

// Every id gets a higher mark than the one before, and a later edit of the same item replaces its
// mark. Marks stay after a refresh, because the album marks are compared with the track snapshot
// too, which may be older than the album snapshot.
void KeptFollowing::markDirty(const QString& tag, ks::ItemKind kind, const QStringList& rawIds) {
    for (const QString& rawId : rawIds) dirtyMarks_.insert({int(kind), itemKey(tag, rawId)}, ++dirtyCounter_);
}

// Clearing sets the stamps to -1, which makes the next refresh read everything. The counter is not
// set back, so marks given later stay above those a running refresh has noted.
void KeptFollowing::forgetSnapshots() {
    albums_.clear();
    tracks_.clear();
    dirtyMarks_.clear();
}

// Runs the work once for all callers and hands them the outcome. Nobody awaits this task, so a
// failure is stored in the shared result for await to rethrow, instead of being lost here.
template <typename Record>
QCoro::Task<void> KeptFollowing::fill(std::shared_ptr<Shared<Record>> shared, std::optional<Memo<Record>>& memo,
                                      QCoro::Task<Refreshed<Record>> work) {
    try {
        Refreshed<Record> made = co_await work;
        shared->value = std::move(made.items);
        shared->complete = made.complete;
    } catch (...) {
        shared->failure = std::current_exception();
    }
    // Set before anyone is resumed, so a caller arriving from now on takes the result without
    // suspending. The memo is dropped only if it still holds this result; a newer ask may have put
    // its own there meanwhile.
    shared->done = true;
    // Those waiting get what was made; the next ask makes a new list.
    if ((shared->failure || !shared->complete) && memo && memo->value == shared) memo.reset();
    // Resuming runs a caller right here until it suspends or ends, so the list of handles is moved
    // out first and the loop does not depend on the shared one.
    const auto waiting = std::move(shared->waiting);
    for (const auto& next : waiting) next.resume();
}

// The pointer is taken by value: it keeps the result alive in this coroutine's frame even after
// the memo that held it is gone.
template <typename Record>
QCoro::Task<QList<Record>> KeptFollowing::await(std::shared_ptr<Shared<Record>> shared) {
    struct Awaiter {
        Shared<Record>* shared;
        bool await_ready() const noexcept { return shared->done; }
        // No lock is needed between the check of done and this line, since everything runs on the
        // UI thread.
        void await_suspend(std::coroutine_handle<> waiting) { shared->waiting.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    Awaiter done{shared.get()};
    co_await done;
    if (shared->failure) std::rethrow_exception(shared->failure);
    QList<Record> value = shared->value; // a copy: every caller gets the whole list
    co_return value;
}

template <typename Record>
QCoro::Task<QList<Record>> KeptFollowing::once(std::optional<Memo<Record>>& memo,
                                               std::function<QCoro::Task<Refreshed<Record>>()> work) {
    // Noted before the work starts. If the store's stamp moves while the work runs, the memo no
    // longer matches and the next ask refreshes again.
    const qint64 stamp = store_->stamp();
    const QString sourceId = combined_.sourceId();
    if (memo && memo->stamp == stamp && memo->sourceId == sourceId) co_return co_await await(memo->value);
    auto shared = std::make_shared<Shared<Record>>();
    // The memo must be in place before work() is called: fill may finish without suspending, and
    // it can drop an incomplete result only from a memo that is already set. For the same reason
    // the wait below uses the local pointer, not the memo.
    memo = Memo<Record>{stamp, sourceId, shared};
    fill(shared, memo, work()); // runs on by itself; everyone who asks meanwhile waits on `shared`
    co_return co_await await(shared);
}

QCoro::Task<QList<KeptAlbum>> KeptFollowing::keptAlbums() {
    if (!store_ || store_->isEmpty()) co_return QList<KeptAlbum>{};
    const auto fetch = [this](QString tag, ks::MusicBackend* source, QStringList rawIds, QHash<QString, Kept> kept) {
        return fetchAlbums(std::move(tag), source, std::move(rawIds), std::move(kept));
    };
    // Named, not converted inside the co_await below (GCC 12 destroys such a temporary twice).
    const std::function<QCoro::Task<Refreshed<KeptAlbum>>()> work = [this, fetch] {
        // The empty last argument means that no further items are stale: an album's record depends
        // on its own changes alone, unlike a track's.
        return refreshed<KeptAlbum>(albums_, ks::ItemKind::album, fetch, {});
    };
    co_return co_await once<KeptAlbum>(albumsMemo_, work);
}

QCoro::Task<QList<KeptTrack>> KeptFollowing::keptTracks() {
    if (!store_ || store_->isEmpty()) co_return QList<KeptTrack>{};
    const auto fetch = [this](QString tag, ks::MusicBackend* source, QStringList rawIds, QHash<QString, Kept> kept) {
        return fetchTracks(std::move(tag), source, std::move(rawIds), std::move(kept));
    };
    // Tracks whose album's kept values changed since the tracks were last refreshed are read again.
    const auto alsoStale = [this](const Snapshot<KeptTrack>& snapshot) {
        QSet<QString> stale;
        // Asks for albums changed since the track snapshot, not since the album snapshot. Both use
        // the same stamps and marks, so the answer is right even if keptAlbums has run in between.
        const QSet<QString> albums = changedKeys(snapshot, ks::ItemKind::album);
        if (albums.isEmpty()) return stale;
        for (const auto& [key, record] : snapshot.items) {
            if (!record || !record->track.albumId) continue;
            const QString& albumId = *record->track.albumId;
            // The record carries the tagged album id, so it is split into tag and raw id to build
            // the key that changedKeys uses.
            const std::optional<QString> tag = ids::tagOf(albumId);
            if (tag && albums.contains(itemKey(*tag, ids::raw(albumId)))) stale.insert(key);
        }
        return stale;
    };
    const std::function<QCoro::Task<Refreshed<KeptTrack>>()> work = [this, fetch, alsoStale] {
        return refreshed<KeptTrack>(tracks_, ks::ItemKind::track, fetch, alsoStale);
    };
    co_return co_await once<KeptTrack>(tracksMemo_, work);
}

// Joins two kinds of change: values changed in the store, which are known by source id and
// translated to the tag, and edits sent to a source, which are marked by tag already. Store
// changes of a source that is not among the combined ones are passed over.
template <typename Record>
QSet<QString> KeptFollowing::changedKeys(const Snapshot<Record>& snapshot, ks::ItemKind kind) const {
    QSet<QString> changed;
    QHash<QString, QString> tagOf;
    for (const CombinedBackend::TaggedSource& each : combined_.sources()) tagOf.insert(each.source->sourceId(), each.tag);
    if (store_) {
        for (const TagStore::ItemKey& key : store_->changedSince(snapshot.stamp)) {
            if (key.kind != kind) continue;
            const auto tag = tagOf.constFind(key.sourceId);
            if (tag != tagOf.cend()) changed.insert(itemKey(*tag, key.rawId));
        }
    }
    // With snapshot.mark at 7, an item marked 9 is read again and one marked 7 is not: the mark
    // was noted before that refresh began reading, so edit 7 came before it.
    for (auto mark = dirtyMarks_.cbegin(); mark != dirtyMarks_.cend(); ++mark)
        if (mark.key().first == int(kind) && mark.value() > snapshot.mark) changed.insert(mark.key().second);
    return changed;
}

template <typename Record>
QCoro::Task<KeptFollowing::Refreshed<Record>> KeptFollowing::refreshed(Snapshot<Record>& snapshot, ks::ItemKind kind,
                                                    Fetch<Record> fetch,
                                                    std::function<QSet<QString>(const Snapshot<Record>&)> alsoStale) {
    // Taken before any read. An edit made while a source is being read gets a higher mark than
    // notedMark, so the next refresh reads that item again.
    const qint64 notedStamp = store_->stamp();
    const qint64 notedMark = dirtyCounter_;
    const quint64 generation = combined_.snapshotGeneration();
    const QString sourceId = combined_.sourceId();
    const bool fresh = snapshot.stamp == -1 || snapshot.sourceId != sourceId;

    QList<std::pair<QString, std::optional<Record>>> before;
    QHash<QString, qsizetype> beforeAt;
    QSet<QString> stale;
    if (!fresh) {
        // Copies, because the snapshot can be cleared or replaced by another refresh while this
        // one waits for its sources.
        before = snapshot.items;
        beforeAt = snapshot.at;
        stale = changedKeys(snapshot, kind);
        if (alsoStale) stale.unite(alsoStale(snapshot));
    }

    // Every item the store keeps for the kind, source by source; the fetches of all sources run
    // together.
    QStringList seen;
    QStringList askedTags;
    QList<QStringList> askedIds;
    std::vector<QCoro::Task<Answer<Record>>> fetches;
    for (const CombinedBackend::TaggedSource& each : combined_.sources()) {
        QStringList toRead;
        QHash<QString, Kept> keptOf;
        for (const auto& [rawId, kept] : store_->itemsOf(each.source->sourceId(), kind)) {
            const QString key = itemKey(each.tag, rawId);
            seen.append(key);
            // Everything else keeps the record it had, without asking its source.
            if (fresh || stale.contains(key) || !beforeAt.contains(key)) {
                toRead.append(rawId);
                keptOf.insert(rawId, kept);
            }
        }
        if (toRead.isEmpty()) continue;
        askedTags.append(each.tag);
        askedIds.append(toRead);
        // A QCoro task starts running when it is called, so the loop below merely collects the
        // answers. The three lists grow together, and the same index means the same source in
        // each.
        fetches.push_back(fetch(each.tag, each.source, toRead, std::move(keptOf)));
    }

    bool complete = true;
    QHash<QString, std::optional<Record>> read;
    for (std::size_t i = 0; i < fetches.size(); ++i) {
        const Answer<Record> answer = co_await fetches[i];
        for (const QString& rawId : askedIds[qsizetype(i)]) {
            const auto found = answer.constFind(rawId);
            // A missing id means the read failed and must be repeated. An id present without a
            // record is a finished answer: the item is known and not shown.
            if (found == answer.cend()) {
                complete = false;
            } else {
                read.insert(itemKey(askedTags[qsizetype(i)], rawId), *found);
            }
        }
    }

    // The items still kept, each with what was just read or what was known of it; items no
    // longer kept and those of sources gone drop out.
    QList<std::pair<QString, std::optional<Record>>> items;
    QHash<QString, qsizetype> at;
    for (const QString& key : seen) {
        if (at.contains(key)) continue;
        if (const auto fetched = read.constFind(key); fetched != read.cend()) {
            at.insert(key, items.size());
            items.append({key, *fetched});
        } else if (const auto known = beforeAt.constFind(key); known != beforeAt.cend()) {
            // Reached too by a stale item whose read failed: it shows its earlier record for now.
            // One that was never read is left out.
            at.insert(key, items.size());
            items.append(before[*known]);
        }
    }

    // A refresh that began later may have stored a newer stamp already, and a new generation means
    // the snapshots were forgotten meanwhile. In both cases the list still goes to its callers but
    // does not overwrite the snapshot.
    if (notedStamp >= snapshot.stamp && generation == combined_.snapshotGeneration()) {
        snapshot.items = items;
        snapshot.at = at;
        snapshot.sourceId = sourceId;
        // Say the snapshot stands at 37 and 40 was noted. If one read fails, the items are stored
        // but the stamp stays 37, so whatever changed since 37 counts as stale again next time.
        if (complete) {
            snapshot.stamp = notedStamp;
            snapshot.mark = notedMark;
        }
    }
    // Told only after the snapshot is stored. The flag is cleared first, so an ask set off by the
    // notice does not give it again.
    if (tracksMoved_) {
        tracksMoved_ = false;
        store_->notifyChanged();
    }
    Refreshed<Record> shown;
    shown.complete = complete;
    shown.items.reserve(items.size());
    for (const auto& [key, record] : items)
        if (record) shown.items.append(*record);
    co_return shown;
}

QCoro::Task<KeptFollowing::Answer<KeptAlbum>> KeptFollowing::fetchAlbums(QString tag, ks::MusicBackend* source,
                                                                         QStringList rawIds, QHash<QString, Kept> kept) {
    auto answer = std::make_shared<Answer<KeptAlbum>>();
    // Refers to this coroutine's own parameters, which stay alive while it waits for all the reads
    // below.
    const auto readOne = [this, &tag, source, &answer, &kept](const QString& rawId) {
        return readAlbum(tag, source, answer, rawId, kept.value(rawId));
    };
    co_await ks::eachAtOnce(rawIds, readOne, clock_);
    co_return std::move(*answer);
}

QCoro::Task<void> KeptFollowing::readAlbum(QString tag, ks::MusicBackend* source,
                                           std::shared_ptr<Answer<KeptAlbum>> answer, QString rawId, Kept kept) {
    try {
        const std::optional<ks::Album> album = co_await source->album(rawId);
        // An album that is gone or in a library turned off gets an answer without a record, so it
        // is not read again until something about it changes.
        if (!album || combined_.isOff(tag, album->library)) {
            answer->insert(rawId, std::nullopt);
            co_return;
        }
        // Taken from the source's album, before kept values can put another artist in its place.
        std::optional<QString> ownArtistId;
        if (album->artistId) ownArtistId = ids::tag(tag, *album->artistId);
        answer->insert(rawId, KeptAlbum{combined_.albumOf(*album, tag), std::move(kept), std::move(ownArtistId),
                                        album->artistName});
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("the album ") + rawId + QStringLiteral(" kept tags are for could not be read: ") +
                     ks::messageOf(failure));
    }
}

QCoro::Task<KeptFollowing::Answer<KeptTrack>> KeptFollowing::fetchTracks(QString tag, ks::MusicBackend* source,
                                                                         QStringList rawIds, QHash<QString, Kept> kept) {
    Answer<KeptTrack> answer;
    QStringList notFound;
    ks::Slicer slicer(clock_);
    // 250 ids make batches of 100, 100 and 50. If the second fails, the first 100 answers stand
    // and the other 150 ids stay missing, which makes the refresh incomplete.
    for (qsizetype from = 0; from < rawIds.size(); from += trackBatch) {
        const QStringList batch = rawIds.mid(from, trackBatch);
        QList<ks::Track> tracks;
        try {
            tracks = co_await source->tracksById(batch);
        } catch (const std::exception& failure) {
            ks::debugLog(QStringLiteral("the tracks kept tags are for could not be read: ") + ks::messageOf(failure));
            break;
        }
        QHash<QString, qsizetype> byId;
        // Tracks are looked up by id, not by position, so the source may answer in another order
        // or leave some out.
        for (qsizetype i = 0; i < tracks.size(); ++i) byId.insert(tracks[i].id, i);
        for (const QString& rawId : batch) {
            const auto found = byId.constFind(rawId);
            if (found == byId.cend()) {
                notFound.append(rawId);
                answer.insert(rawId, std::nullopt);
                continue;
            }
            const ks::Track& track = tracks[*found];
            if (combined_.isOff(tag, track.library)) {
                answer.insert(rawId, std::nullopt);
                continue;
            }
            answer.insert(rawId, KeptTrack{combined_.trackOf(track, tag), kept.value(rawId)});
        }
        if (slicer.isDue()) co_await slicer.pause();
    }
    co_await followGone(tag, source, notFound, kept);
    co_return answer;
}

// A track missing from an answer is not enough to move its kept values: the source must also say
// that it is gone. If that question fails, the kept values stay under the old id.
QCoro::Task<void> KeptFollowing::followGone(QString tag, ks::MusicBackend* source, QStringList rawIds,
                                            QHash<QString, Kept> kept) {
    if (!store_ || rawIds.isEmpty()) co_return;
    QSet<QString> gone;
    try {
        gone = co_await source->tracksGone(rawIds);
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("which of the tracks kept tags are for are gone could not be asked: ") +
                     ks::messageOf(failure));
        co_return;
    }
    const QString sourceId = source->sourceId();
    for (const QString& rawId : rawIds) {
        const auto keptOf = kept.constFind(rawId);
        if (!gone.contains(rawId) || keptOf == kept.cend()) continue;
        try {
            const std::optional<QString> newId = co_await newTrack(tag, source, rawId, *keptOf);
            // The order matters: values already kept for the new id are not overwritten, and the
            // flag is raised only when the store has really moved something.
            if (newId && !store_->kept(sourceId, ks::ItemKind::track, *newId) && store_->rekey(sourceId, rawId, *newId))
                tracksMoved_ = true;
        } catch (const std::exception& failure) {
            ks::debugLog(QStringLiteral("the track ") + rawId +
                         QStringLiteral(" kept tags are for could not be looked for by its file: ") +
                         ks::messageOf(failure));
        }
    }
}

QCoro::Task<std::optional<QString>> KeptFollowing::newTrack(QString tag, ks::MusicBackend* source, QString oldRawId,
                                                            Kept kept) {
    if (!kept.file || kept.file->isEmpty()) co_return std::nullopt;
    const QString matchKey = kept.matchKey.value_or(QString());
    // Without a match key, "/music/Ann/01 Song.flac" is searched for as "01 Song".
    const QString query = (matchKey.isEmpty() ? bareFileName(*kept.file) : matchKey).trimmed();
    if (query.isEmpty()) co_return std::nullopt;

    const ks::SearchResults found = co_await source->search(query, searchLimit);
    QList<ks::Track> candidates;
    QStringList withoutFile;
    for (const ks::Track& track : found.tracks) {
        if (!matchKey.isEmpty() && foldedTitle(track.title) != matchKey) continue;
        if (track.file && !track.file->isEmpty()) {
            candidates.append(track);
        } else {
            // A search result may come without its file, which is what decides, so such tracks are
            // read in full by id.
            withoutFile.append(track.id);
        }
    }
    if (!withoutFile.isEmpty()) candidates.append(co_await source->tracksById(withoutFile));

    std::optional<ks::Track> match;
    int matches = 0;
    for (const ks::Track& track : candidates) {
        if (track.file != kept.file) continue;
        ++matches;
        match = track;
    }
    // Two tracks with the same file leave it open which one is the successor, so nothing moves
    // then. The count also makes sure that match holds a track before it is used.
    if (matches != 1 || match->id == oldRawId) co_return std::nullopt;
    if (combined_.isOff(tag, match->library)) co_return std::nullopt;
    co_return match->id;
}

} // namespace app
