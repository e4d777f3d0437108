/*
 * Holds the combined library's playlists and derives what is shown in two steps: all_ is put in
 * order as arranged_, and visible_ is that without the pending deletes. Whatever changes all_,
 * savedOrder_ or pending_ must call arrange() and then emit changed(), or the derived lists go
 * stale. A delete passes from deleteLater() through a timer to commit(), unless undoDelete() comes
 * first. Work that awaits the backend notes generation_ beforehand and compares it afterwards,
 * because reset() raises it and older answers no longer belong to these lists.
 */
#include "app/state/playlists_store.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/preferences.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <algorithm>
#include <vector>

namespace app {
namespace {

const QString orderPrefix = QStringLiteral("playlists.order.");

QStringList idsOf(const QList<ks::Playlist>& playlists) {
    QStringList ids;
    ids.reserve(playlists.size());
    for (const ks::Playlist& playlist : playlists) ids.append(playlist.id);
    return ids;
}

} // namespace

PlaylistsStore::PlaylistsStore(Preferences* preferences, ks::Clock& clock, QObject* parent)
    : QObject(parent), preferences_(preferences), clock_(clock) {}

// Others may still hold a PendingDelete through its shared pointer, and its timer's callback uses
// this store, so the timers must not fire after the store is gone.
PlaylistsStore::~PlaylistsStore() {
    for (const auto& pending : std::as_const(pending_))
        if (pending->timer) pending->timer->stop();
}

QList<ks::Playlist> PlaylistsStore::aToZ(QList<ks::Playlist> playlists) {
    std::stable_sort(playlists.begin(), playlists.end(), [](const ks::Playlist& a, const ks::Playlist& b) {
        const int byName = CombinedBackend::cmp(a.title, b.title);
        // The id decides between equal names, so two playlists called Mix keep the same order
        // however the library lists them.
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    return playlists;
}

// Rebuilds both derived lists. Playlists missing from the saved order come first, A to Z, then the
// saved ones: with a, b, c by name and a saved order of c, a the result is b, c, a. Pending
// deletes keep their place in arranged_, so an undo brings them back where they were.
void PlaylistsStore::arrange() {
    const QList<ks::Playlist> byName = aToZ(all_);
    if (!savedOrder_) {
        arranged_ = byName;
    } else {
        QHash<QString, qsizetype> position;
        // The first position counts when an id was saved twice; ids without a playlist have no
        // effect.
        for (qsizetype i = 0; i < savedOrder_->size(); ++i)
            if (!position.contains(savedOrder_->at(i))) position.insert(savedOrder_->at(i), i);
        QList<ks::Playlist> unplaced, placed;
        for (const ks::Playlist& playlist : byName) (position.contains(playlist.id) ? placed : unplaced).append(playlist);
        std::stable_sort(placed.begin(), placed.end(), [&position](const ks::Playlist& a, const ks::Playlist& b) {
            return position.value(a.id) < position.value(b.id);
        });
        arranged_ = unplaced + placed;
    }
    visible_.clear();
    for (const ks::Playlist& playlist : std::as_const(arranged_))
        if (!pending_.contains(playlist.id)) visible_.append(playlist);
}

void PlaylistsStore::useOrderOf(const CombinedBackend& backend) {
    const QString key = backend.filterKey().value_or(backend.sourceId());
    // Within one scope the order in memory stands, so a reload does not read the preferences
    // again.
    if (orderKey_ == key) return;
    orderKey_ = key;
    const std::optional<QStringList> stored = preferences_ ? preferences_->getStringList(orderPrefix + key) : std::nullopt;
    // An empty stored list counts as no order, so savedOrder_ is A to Z when absent and holds ids
    // otherwise.
    if (stored && !stored->isEmpty()) savedOrder_ = *stored;
    else savedOrder_.reset();
}

void PlaylistsStore::saveOrder() {
    // Before the first load, and after a reset until the next one, the scope is unknown and there
    // is no key to save under.
    if (!preferences_ || !orderKey_) return;
    const QString key = orderPrefix + *orderKey_;
    if (savedOrder_) ks::runDetached(preferences_->setStringList(key, *savedOrder_), QStringLiteral("playlist order not saved: "));
    else ks::runDetached(preferences_->remove(key), QStringLiteral("playlist order not saved: "));
}

QCoro::Task<QList<ks::Playlist>> PlaylistsStore::load(CombinedBackend& backend, bool force) {
    if (loaded_ && !force) co_return QList<ks::Playlist>(visible_); // a copy: a returned lvalue is moved from
    // Taken before the await, so that a reset() during the read can be noticed when the answer
    // arrives.
    const quint64 generation = generation_;
    QList<ks::Playlist> answer;
    try {
        answer = co_await backend.playlists();
    } catch (...) {
        Q_EMIT changed();
        throw;
    }
    // The answer came from the sources before a reset. It is dropped, and the caller gets the
    // lists as they stand now.
    if (generation != generation_) {
        Q_EMIT changed();
        co_return QList<ks::Playlist>(visible_); // a copy: a returned lvalue is moved from
    }
    // May still contain playlists whose delete is pending; arrange() hides them, so a reload
    // within the undo window does not bring them back.
    all_ = std::move(answer);
    useOrderOf(backend);
    arrange();
    loaded_ = true;
    const QStringList ids = idsOf(all_);
    const QSet<QString> present(ids.begin(), ids.end());
    // keys() gives a separate list, so entries can be removed from the hash during the loop.
    for (const QString& id : libraries_.keys())
        if (!present.contains(id)) libraries_.remove(id);
    for (const QString& id : contents_.keys())
        if (!present.contains(id)) contents_.remove(id);
    Q_EMIT changed();
    co_return QList<ks::Playlist>(visible_); // a copy: a returned lvalue is moved from
}

void PlaylistsStore::reset() {
    // Has to come before the lists are cleared and the generation is raised: flushDeletes()
    // collects the pending deletes from them, and each commit notes the old generation, so it
    // finishes its delete without touching the new lists. The lambda captures nothing and takes
    // the task as a parameter, since the coroutine outlives the lambda object.
    ks::runDetached(
        [](QCoro::Task<QList<bool>> flushed) -> QCoro::Task<void> { co_await std::move(flushed); }(flushDeletes()),
        QStringLiteral("playlist deletes at a change of sources: "));
    pending_.clear();
    pendingOrder_.clear();
    all_.clear();
    arranged_.clear();
    visible_.clear();
    loaded_ = false;
    libraries_.clear();
    contents_.clear();
    orderKey_.reset();
    savedOrder_.reset();
    ++generation_;
    Q_EMIT changed();
}

// Accepts a part of the playlists, such as those left by a filter, and moves only these among the
// places they already hold. With a, b, c, d arranged and d, b dropped, a and c stay put and the
// result is a, d, c, b.
void PlaylistsStore::reorder(const QStringList& ids) {
    const QStringList current = idsOf(arranged_);
    const QSet<QString> arrangedIds(current.begin(), current.end());
    QStringList kept;
    QSet<QString> seen;
    for (const QString& id : ids)
        if (arrangedIds.contains(id) && !seen.contains(id)) {
            seen.insert(id);
            kept.append(id);
        }
    QStringList order;
    qsizetype next = 0;
    // kept has one id for each place marked in seen, so next stays within it as long as the
    // arranged ids are distinct.
    for (const QString& id : current) order.append(seen.contains(id) ? kept.at(next++) : id);
    if (order == current) return;
    if (order == idsOf(aToZ(all_))) {
        savedOrder_.reset();
    } else {
        QStringList saved = order;
        const QSet<QString> inOrder(order.begin(), order.end());
        // Saved ids without a playlist at present go to the end instead of being lost: a saved x,
        // a, b reordered to b, a becomes b, a, x.
        if (savedOrder_)
            for (const QString& id : *savedOrder_)
                if (!inOrder.contains(id)) saved.append(id);
        savedOrder_ = saved;
    }
    saveOrder();
    arrange();
    Q_EMIT changed();
}

void PlaylistsStore::sortAToZ() {
    if (!savedOrder_) return;
    savedOrder_.reset();
    saveOrder();
    arrange();
    Q_EMIT changed();
}

std::shared_ptr<PendingDelete> PlaylistsStore::deleteLater(CombinedBackend& backend, const ks::Playlist& playlist) {
    // Also holds while the delete is already being carried out, since the entry leaves pending_
    // only when the source has answered.
    if (const auto held = pending_.value(playlist.id)) return held;
    // Runs over a copy because a commit that finishes at once takes its id out of pendingOrder_.
    // With the others committed here, the newest delete is the one that can still be undone.
    for (const QString& id : QStringList(pendingOrder_))
        if (const auto other = pending_.value(id)) ks::runDetached(
            [](QCoro::Task<bool> committed) -> QCoro::Task<void> { co_await std::move(committed); }(commit(other)),
            QStringLiteral("playlist delete: "));
    auto pending = std::make_shared<PendingDelete>();
    pending->playlist = playlist;
    pending->dueMs = clock_.monotonicMs() + PendingDelete::delayMs;
    // Kept as a plain pointer, so the backend has to live until the delete is committed or undone.
    pending->backend = &backend;
    pending->timer = clock_.makeTimer();
    // Weak, because the pending delete owns the timer and the timer owns this callback; a shared
    // pointer would keep all three alive in a circle.
    pending->timer->onTimeout = [this, weak = std::weak_ptr<PendingDelete>(pending)] {
        if (const auto due = weak.lock())
            ks::runDetached([](QCoro::Task<bool> committed) -> QCoro::Task<void> { co_await std::move(committed); }(commit(due)),
                            QStringLiteral("playlist delete: "));
    };
    pending->timer->start(PendingDelete::delayMs);
    pending_.insert(playlist.id, pending);
    pendingOrder_.append(playlist.id);
    arrange();
    Q_EMIT changed();
    return pending;
}

bool PlaylistsStore::undoDelete(const QString& playlistId) {
    const auto pending = pending_.value(playlistId);
    // Once committed, the request may already be with the source, so there is nothing left to
    // cancel.
    if (!pending || pending->committed) return false;
    pending->timer->stop();
    pending_.remove(playlistId);
    pendingOrder_.removeOne(playlistId);
    arrange();
    Q_EMIT changed();
    // Comes last, so those waiting on done() are answered when the playlist is back in the lists.
    pending->outcome->finish(false);
    return true;
}

// Reached from the timer, from a later deleteLater() and from flushDeletes(), possibly for the
// same delete. The first call sends the request; further ones wait for its outcome. The shared
// pointer is taken by value to keep the entry alive across the await.
QCoro::Task<bool> PlaylistsStore::commit(std::shared_ptr<PendingDelete> pending) {
    if (pending->committed) {
        const bool deleted = co_await pending->done();
        co_return deleted;
    }
    // Set before the await, so that neither an undo nor a second commit can slip in while the
    // source works.
    pending->committed = true;
    if (pending->timer) pending->timer->stop();
    const quint64 generation = generation_;
    const QString id = pending->playlist.id;
    bool deleted = false;
    try {
        co_await pending->backend->deletePlaylist(id);
        deleted = true;
    } catch (...) {
        // Not rethrown: callers see false, and the text is in place before the outcome wakes them.
        pending->error = ks::messageOf(std::current_exception());
    }
    // After a reset the lists belong to other sources and stay untouched, yet the outcome below is
    // still finished for those who wait.
    if (generation == generation_) {
        if (pending_.value(id) == pending) {
            pending_.remove(id);
            pendingOrder_.removeOne(id);
        }
        if (deleted) forget(id);
        // After a failed delete this shows the playlist again, as its id is no longer pending.
        arrange();
        Q_EMIT changed();
    }
    pending->outcome->finish(deleted);
    co_return deleted;
}

// Leaves arranged_ and visible_ as they are, so the caller must arrange() afterwards.
void PlaylistsStore::forget(const QString& playlistId) {
    all_.removeIf([&playlistId](const ks::Playlist& playlist) { return playlist.id == playlistId; });
    libraries_.remove(playlistId);
    contents_.remove(playlistId);
    if (savedOrder_ && savedOrder_->removeAll(playlistId) > 0) {
        // An order without ids is turned into no order, which makes saveOrder() remove the key
        // instead of storing an empty list.
        if (savedOrder_->isEmpty()) savedOrder_.reset();
        saveOrder();
    }
}

QCoro::Task<QList<bool>> PlaylistsStore::flushDeletes() {
    std::vector<QCoro::Task<bool>> commits;
    // Starts all commits before waiting for the first, so the deletes run side by side and the
    // slowest sets the total time. The answers keep the order in which the deletes were asked.
    for (const QString& id : QStringList(pendingOrder_))
        if (const auto pending = pending_.value(id)) commits.push_back(commit(pending));
    QList<bool> outcomes;
    for (QCoro::Task<bool>& each : commits) {
        const bool deleted = co_await std::move(each);
        outcomes.append(deleted);
    }
    co_return outcomes;
}

void PlaylistsStore::dispose() {
    for (const auto& pending : std::as_const(pending_))
        if (pending->timer) pending->timer->stop();
    disconnect(this, &PlaylistsStore::changed, nullptr, nullptr);
}

QCoro::Task<void> PlaylistsStore::rename(CombinedBackend& backend, QString playlistId, QString name) {
    co_await backend.renamePlaylist(playlistId, name);
    co_await load(backend, true);
}

QCoro::Task<void> PlaylistsStore::setCover(CombinedBackend& backend, QString playlistId, QByteArray picture) {
    co_await backend.setPlaylistCover(playlistId, picture);
    co_await load(backend, true);
}

QCoro::Task<void> PlaylistsStore::addTracks(CombinedBackend& backend, QString playlistId, QStringList trackIds) {
    co_await backend.addToPlaylist(playlistId, trackIds);
    // What was learned is out of date once the tracks are added. learnLibraries() reads the
    // entries again, and until then the playlist shows under any selection.
    libraries_.remove(playlistId);
    contents_.remove(playlistId);
    co_await load(backend, true);
}

QCoro::Task<ks::Playlist> PlaylistsStore::create(CombinedBackend& backend, QString name, std::optional<QString> home,
                                                 QStringList trackIds) {
    ks::Playlist made = co_await backend.createPlaylist(name, trackIds, home);
    co_await load(backend, true);
    co_return made;
}

// Albums count entries while tracks are a set: t1, t1 and t2 from one album give that album 3 and
// two tracks.
void PlaylistsStore::noteItems(const QString& playlistId, const QList<ks::PlaylistItem>& items, bool notify) {
    PlaylistContents contents;
    QSet<QString> libraries;
    for (const ks::PlaylistItem& item : items) {
        if (item.track.albumId) ++contents.albums[*item.track.albumId];
        contents.tracks.insert(item.track.id);
        libraries.insert(item.track.library.id);
    }
    const auto previous = contents_.constFind(playlistId);
    const auto known = libraries_.constFind(playlistId);
    // Compared before the inserts below, which overwrite the old values and may invalidate both
    // iterators.
    const bool unchanged = known != libraries_.constEnd() && *known == libraries && previous != contents_.constEnd() &&
                           *previous == contents;
    contents_.insert(playlistId, contents);
    libraries_.insert(playlistId, libraries);
    if (!unchanged && notify) Q_EMIT changed();
}

// Works in rounds: with ten unlearned playlists it reads 4, 4 and 2. Each round looks at visible_
// afresh, since the list may change during the awaits, and stops when nothing is left or a reset
// came.
QCoro::Task<void> PlaylistsStore::learnLibraries(CombinedBackend& backend) {
    if (learning_) co_return;
    learning_ = true;
    const quint64 generation = generation_;
    try {
        while (generation == generation_) {
            QStringList batch;
            for (const ks::Playlist& playlist : std::as_const(visible_)) {
                if (libraries_.contains(playlist.id)) continue;
                batch.append(playlist.id);
                if (batch.size() == learnAtOnce) break;
            }
            if (batch.isEmpty()) break;
            std::vector<QCoro::Task<QList<ks::PlaylistItem>>> reads;
            // The reads start here and are awaited one after another below, so a round takes about
            // as long as its slowest read.
            for (const QString& id : batch) reads.push_back(backend.playlistItems(id));
            for (qsizetype i = 0; i < batch.size(); ++i) {
                try {
                    const QList<ks::PlaylistItem> items = co_await std::move(reads[i]);
                    if (generation == generation_) noteItems(batch[i], items, false);
                } catch (...) {
                    // A failed read is noted as empty. Otherwise the playlist would be picked
                    // again in each round and the loop would not end.
                    if (generation == generation_) {
                        libraries_.insert(batch[i], {});
                        contents_.insert(batch[i], {});
                    }
                }
            }
            // Once per round, which is why noteItems() is told not to notify.
            Q_EMIT changed();
        }
    } catch (...) {
        // Left set, it would make later calls return at once without learning anything.
        learning_ = false;
        throw;
    }
    learning_ = false;
    // Calls made during this run returned at once, so after a reset listeners hear of it when the
    // flag is down and learning can start again.
    if (generation != generation_) Q_EMIT changed();
}

int PlaylistsStore::unlearned() const {
    int count = 0;
    for (const ks::Playlist& playlist : visible_)
        if (!libraries_.contains(playlist.id)) ++count;
    return count;
}

// No value means not learned yet; an empty set means no entries or a failed read.
std::optional<QSet<QString>> PlaylistsStore::librariesOf(const QString& playlistId) const {
    const auto it = libraries_.constFind(playlistId);
    if (it == libraries_.constEnd()) return std::nullopt;
    return *it;
}

bool PlaylistsStore::isVisible(const QString& playlistId, const std::optional<QSet<QString>>& selected) const {
    if (!selected) return true;
    const auto it = libraries_.constFind(playlistId);
    // Empty counts as unknown here, so a playlist without entries or with a failed read is not
    // hidden by a selection.
    if (it == libraries_.constEnd() || it->isEmpty()) return true;
    return it->intersects(*selected);
}

QList<ks::Playlist> PlaylistsStore::visibleFor(const std::optional<QSet<QString>>& selected) const {
    if (!selected) return visible_;
    QList<ks::Playlist> shown;
    for (const ks::Playlist& playlist : visible_)
        if (isVisible(playlist.id, selected)) shown.append(playlist);
    return shown;
}

// Adds the album's entries to the given tracks found, each track counted once: 2 entries of the
// album and one other track give 3. Playlists not learned yet are left out.
QList<std::pair<ks::Playlist, int>> PlaylistsStore::holding(const std::optional<QString>& albumId,
                                                            const QSet<QString>& trackIds) const {
    QList<std::pair<ks::Playlist, int>> found;
    for (const ks::Playlist& playlist : visible_) {
        const auto contents = contents_.constFind(playlist.id);
        if (contents == contents_.constEnd()) continue;
        int count = albumId ? contents->albums.value(*albumId) : 0;
        for (const QString& id : trackIds)
            if (contents->tracks.contains(id)) ++count;
        if (count >= 1) found.append({playlist, count});
    }
    return found;
}

} // namespace app
