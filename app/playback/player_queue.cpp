// Starting contexts, putting tracks in, and the edits of the queue.

#include "app/playback/player_service.h"

#include "app/core/combined/combined_backend.h"
#include "ks_core/base/log.h"
#include "ks_core/slices.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroSignal>
#include <QPointer>
#include <QTimer>

namespace app {

namespace {

const QString queueLabel = QStringLiteral("Queue");
const QString openedLabel = QStringLiteral("Opened files");

QString messageOf(const std::exception& error) { return QString::fromUtf8(error.what()); }

// Compares the tracks' whole JSON forms, so a difference in any field written there counts as a
// change, not just a different id.
bool sameTrack(const ks::Track& a, const ks::Track& b) { return a.toJson() == b.toJson(); }

} // namespace

// Drops the turned-off tracks and reports where the track at keep ends up. With five tracks, keep
// at 3 and track 1 turned off, four remain and the result is 2. The track at keep stays even if it
// is turned off itself, since it is the one to start at. The position is empty when no keep was
// given.
QCoro::Task<std::pair<QList<ks::Track>, std::optional<int>>> PlayerService::withoutOff(QList<ks::Track> tracks,
                                                                                       QSet<QString> picked,
                                                                                       std::optional<int> keep) const {
    std::optional<int> at;
    if (!leavesOut) {
        if (keep) at = keep;
        co_return std::make_pair(std::move(tracks), at);
    }
    QList<ks::Track> kept;
    kept.reserve(tracks.size());
    ks::Slicer slicer(clock_);
    const QList<ks::Track>& all = tracks; // a const view, so that the shared list is not copied
    for (int i = 0; i < all.size(); ++i) {
        const bool isKept = keep && *keep == i;
        if (isKept || !leavesOut(all[i], picked)) {
            // Taken before the append, so the size is the index that the track is about to get.
            if (isKept) at = static_cast<int>(kept.size());
            kept.append(all[i]);
        }
        // A long list is worked through in slices, with pauses that let other work on the thread
        // run. Other methods may change the service's state meanwhile, so callers test for that
        // afterwards.
        if (slicer.isDue()) co_await slicer.pause();
    }
    co_return std::make_pair(std::move(kept), at);
}

namespace {

// What the shuffle reads of a track, copied on the UI thread so that a worker can order a long
// list without touching the entries, which the UI thread may change meanwhile.
struct ShuffleFields {
    std::optional<QString> artistId;
    QString artistName;
    std::optional<QString> albumId;
    QString albumTitle;
    ks::Duration duration{0};
    std::optional<ks::TimePoint> lastPlayed;
};

ShuffleFields fieldsOf(const ks::Track& track, std::optional<ks::TimePoint> played) {
    return {track.artistId, track.artistName, track.albumId, track.albumTitle, track.duration, played};
}

// Builds a track with only these fields set. It has no id, which is why the order is handed back
// as positions and not as tracks.
ks::Track trackOfFields(const ShuffleFields& fields) {
    ks::Track slim;
    slim.artistId = fields.artistId;
    slim.artistName = fields.artistName;
    slim.albumId = fields.albumId;
    slim.albumTitle = fields.albumTitle;
    slim.duration = fields.duration;
    slim.lastPlayed = fields.lastPlayed;
    return slim;
}

// Pairs a track with its place in the input, so that the place can be read back once the order is
// made. The pointer is borrowed from the vector in shuffledOrder().
struct ShuffleItem {
    const ks::Track* track = nullptr;
    qsizetype at = 0;
};

const ks::Track& trackOfItem(const ShuffleItem& item) { return *item.track; }

using ShuffleResult = std::pair<QList<qsizetype>, ShuffleRandom>;

// The shuffled order of the tracks as their positions, and the generator as the order left it.
ShuffleResult shuffledOrder(const std::vector<ShuffleFields>& fields, const std::optional<ShuffleFields>& first,
                            ShuffleRandom random, ks::TimePoint now) {
    std::vector<ks::Track> tracks;
    tracks.reserve(fields.size());
    for (const ShuffleFields& f : fields) tracks.push_back(trackOfFields(f));
    QList<ShuffleItem> items;
    items.reserve(static_cast<qsizetype>(tracks.size()));
    // The addresses are taken only once the vector is complete; growing it afterwards could move
    // the tracks and leave the pointers dangling.
    for (size_t i = 0; i < tracks.size(); ++i) items.append(ShuffleItem{&tracks[i], static_cast<qsizetype>(i)});
    std::optional<ks::Track> before;
    if (first) before = trackOfFields(*first);
    const LastPlayed played = [](const ks::Track& track) { return track.lastPlayed; };
    const QList<ShuffleItem> out = shuffleOrder(items, before ? &*before : nullptr, played, random, trackOfItem, now);
    QList<qsizetype> positions;
    positions.reserve(out.size());
    for (const ShuffleItem& item : out) positions.append(item.at);
    // The generator was passed by value, so its advanced state has to travel back with the order
    // for the caller to store.
    return {std::move(positions), random};
}

// The positions of the ids ordered by where each id first stands in the context, those not in it
// last, each group in the order given.
QList<qsizetype> contextOrder(const QList<QString>& ids, const QList<ks::Track>& context) {
    // Larger than the index of any context that could be held in practice, so ids without a rank
    // sort behind all the others.
    constexpr qint64 missing = qint64{1} << 30;
    QHash<QString, qint64> rank;
    rank.reserve(context.size());
    for (qsizetype i = 0; i < context.size(); ++i) rank.insert(context[i].id, i);
    std::vector<std::pair<qint64, qsizetype>> keyed;
    keyed.reserve(static_cast<size_t>(ids.size()));
    for (qsizetype j = 0; j < ids.size(); ++j) keyed.emplace_back(rank.value(ids[j], missing), j);
    // Stability keeps entries with equal keys in the order given, which matters for the unranked
    // ones as they all share one key. With ids x, b, a and the context a, b, the keys are 2^30, 1
    // and 0, and the positions come out as 2, 1, 0.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<qsizetype> positions;
    positions.reserve(ids.size());
    for (const auto& [key, j] : keyed) positions.append(j);
    return positions;
}

// Lists up to this long are ordered at once on the UI thread.
constexpr qsizetype orderHereUpTo = 2000;

} // namespace

// Returns the shuffled order as indexes into whatever trackAt reads. The fields are copied here on
// the calling thread, as the last plays come from the service; only the ordering may go to a
// worker. The list behind trackAt and the after track must outlive the pauses.
QCoro::Task<QList<qsizetype>> PlayerService::shuffledPositions(qsizetype count, TrackAt trackAt,
                                                               const ks::Track* after) {
    std::vector<ShuffleFields> fields;
    fields.reserve(static_cast<size_t>(count));
    ks::Slicer slicer(clock_);
    for (qsizetype i = 0; i < count; ++i) {
        const ks::Track& track = trackAt(i);
        fields.push_back(fieldsOf(track, lastPlayed(track)));
        if (slicer.isDue()) co_await slicer.pause();
    }
    std::optional<ShuffleFields> first;
    // The leading track serves only as what the first shuffled one follows, so it is given without
    // a last play.
    if (after) first = fieldsOf(*after, std::nullopt);
    const ks::TimePoint now{std::chrono::milliseconds(clock_.nowMs())};
    ShuffleResult result;
    if (count <= orderHereUpTo) {
        result = shuffledOrder(fields, first, *random_, now);
    } else {
        // The fields go to the worker and end there.
        const auto order = [now](std::vector<ShuffleFields> all, std::optional<ShuffleFields> lead, ShuffleRandom random) {
            return shuffledOrder(all, lead, random, now);
        };
        // The generator is copied for the worker. Its new state comes back in the result and is
        // stored below, so the next shuffle continues the sequence instead of repeating it.
        QFuture<ShuffleResult> future = QtConcurrent::run(order, std::move(fields), std::move(first), *random_);
        result = co_await future;
    }
    *random_ = result.second;
    co_return std::move(result.first);
}

// Gives the indexes that put shuffled entries back into context order. As in shuffledPositions(),
// what is needed is copied in slices first, and long lists are ordered on a worker.
QCoro::Task<QList<qsizetype>> PlayerService::contextPositions(qsizetype count, TrackAt trackAt) const {
    QList<QString> ids;
    ids.reserve(count);
    ks::Slicer slicer(clock_);
    for (qsizetype i = 0; i < count; ++i) {
        ids.append(trackAt(i).id);
        if (slicer.isDue()) co_await slicer.pause();
    }
    if (count <= orderHereUpTo) co_return contextOrder(ids, contextTracks_);
    // The worker reads its own share of the context list; a change here copies it first.
    QFuture<QList<qsizetype>> future = QtConcurrent::run(contextOrder, std::move(ids), contextTracks_);
    co_return co_await future;
}

// Shuffles whole tracks, with the lead, if given, staying first. The list is held in the
// coroutine's own frame, so the references handed out below remain valid through the waits.
QCoro::Task<QList<ks::Track>> PlayerService::shuffledTracks(QList<ks::Track> tracks, std::optional<qsizetype> lead) {
    const QList<ks::Track>& all = tracks; // a const view, so that the shared list is not copied
    // The tracks other than the lead, read in place rather than copied into a list of their own.
    const qsizetype skip = lead.value_or(all.size());
    // Closes the gap left by the lead: with five tracks and the lead at 2, the indexes 0, 1, 2, 3
    // read the tracks 0, 1, 3, 4. Without a lead skip equals the size, so no index is shifted. The
    // positions that come back must be read through this same mapping.
    const TrackAt others = [&all, skip](qsizetype i) -> const ks::Track& { return all[i < skip ? i : i + 1]; };
    const qsizetype count = lead ? all.size() - 1 : all.size();
    const QList<qsizetype> positions = co_await shuffledPositions(count, others, lead ? &all[*lead] : nullptr);
    QList<ks::Track> out;
    out.reserve(all.size());
    if (lead) out.append(all[*lead]);
    ks::Slicer slicer(clock_);
    for (qsizetype at : positions) {
        out.append(others(at));
        if (slicer.isDue()) co_await slicer.pause();
    }
    co_return out;
}

// Settles which backend new entries are made with. A queue that has one keeps it, and the one
// passed in only fills a gap. While the music is parked its own backend decides, not the loaded
// one.
CombinedBackend* PlayerService::queueFrom(CombinedBackend* backend) {
    if (parked_) {
        if (!parked_->backend) parked_->backend = backend;
        return parked_->backend;
    }
    if (!backend_) backend_ = backend;
    return backend_;
}

QCoro::Task<bool> PlayerService::backToQueue() {
    if (!audiobook_ || !audiobook_->loaded()) co_return false;
    co_return co_await audiobook_->backToQueue();
}

QCoro::Task<void> PlayerService::insert(int index, QList<QueueEntryPtr> entries) {
    if (parked_) {
        // A parked queue is a plain list without the player's part, so the index is limited by
        // hand: 9 in a list of 4 becomes 4. The parked index is not moved along, so entries have
        // to go in behind the current one.
        index = std::clamp(index, 0, static_cast<int>(parked_->entries.size()));
        for (int k = 0; k < entries.size(); ++k) parked_->entries.insert(index + k, entries[k]);
        co_return;
    }
    // The player takes audio sources rather than entries, so they are made first. That is a wait,
    // and the index refers to the queue as it stood at the call.
    QList<ks::AudioSource> sources = co_await sourcesOf(std::move(entries));
    co_await player_->insertAudioSources(index, std::move(sources));
}

// ---- playing a context

QCoro::Task<void> PlayerService::playContext(CombinedBackend* backend, QList<ks::Track> tracks, QString label,
                                             QSet<QString> picked, std::optional<bool> shuffled,
                                             std::optional<int> startAt, std::optional<QString> thumb,
                                             std::optional<QString> contextId) {
    if (tracks.isEmpty()) co_return;
    // The later start wins: once another start or a clear of the queue has come in, this one
    // leaves the queue to it.
    const quint64 mine = ++generation_;
    QPointer<PlayerService> self(this);
    // The guard is tested first, because generation_ can't be read once the service is gone. This
    // is asked after each wait before the shared state is touched.
    const auto overtaken = [this, &self, mine] { return !self || generation_ != mine; };
    // An index outside the list is pulled in: 12 for ten tracks starts at the last one, 9.
    if (startAt) startAt = std::clamp(*startAt, 0, static_cast<int>(tracks.size()) - 1);
    auto [kept, keptAt] = co_await withoutOff(std::move(tracks), picked, startAt);
    if (overtaken() || kept.isEmpty()) co_return;
    co_await backToQueue();
    if (overtaken()) co_return;
    backend_ = backend;
    // Without a value the present shuffle mode stays as it is; playPicked() and the starts of an
    // empty queue pass false and so turn it off.
    if (shuffled) shuffle_ = *shuffled;

    // Two lists run from here on: order is what plays, while kept holds the unshuffled sequence
    // that becomes the context, from which the original order can be found again.
    QList<ks::Track> order = kept;
    int start = keptAt.value_or(0);
    if (shuffle_) {
        // The track to start at leads; the others are shuffled after it.
        std::optional<qsizetype> lead;
        if (keptAt) lead = *keptAt;
        order = co_await shuffledTracks(kept, lead);
        if (overtaken()) co_return;
        start = 0;
    }
    if (keepsQueue()) {
        // Unshuffled, only the tracks from the start on are queued, so the context is cut to
        // match. Shuffled, every track is queued and the context is the whole list in its own
        // order.
        QList<ks::Track> context = shuffle_ ? kept : kept.mid(start);
        co_await playOnTop(order.mid(start), label, std::move(context), thumb, contextId);
        co_return;
    }
    QList<QueueEntryPtr> entries = co_await contextEntries(std::move(order), label, thumb, contextId);
    if (overtaken()) co_return;
    // Endless play and the radio end only now, after the last test for a later start, so a start
    // that gives way leaves them alone.
    contextTracks_ = kept;
    endless_ = false;
    radio_.reset();
    // The number goes along because loading waits too. Playback below begins only if loading
    // worked.
    const bool loadedOk = co_await load(std::move(entries), start, std::nullopt, mine);
    if (overtaken()) co_return;
    Q_EMIT changed();
    if (loadedOk) co_await play();
}

// Puts the new entries right behind the current one, removes upcoming entries that repeat them,
// and jumps to the first. The rest of the old queue then follows the new tracks.
QCoro::Task<void> PlayerService::playOnTop(QList<ks::Track> tracks, QString label, QList<ks::Track> context,
                                           std::optional<QString> thumb, std::optional<QString> contextId) {
    // Started by the caller's start: a later one wins.
    const quint64 mine = generation_;
    QPointer<PlayerService> self(this);
    QSet<QString> ids;
    for (const ks::Track& track : tracks) ids.insert(track.id);
    // Read before the waits: the tracks of upcoming entries that the new ones don't repeat. Their
    // context tracks are carried over below.
    const QList<QueueEntryPtr> ahead = upcoming();
    QSet<QString> staying;
    for (const QueueEntryPtr& entry : ahead)
        if (!ids.contains(entry->track.id)) staying.insert(entry->track.id);

    // Keeps topUp() out while the queue is half changed. It is cleared on every way out on which
    // the service still exists.
    rebuilding_ = true;
    try {
        QList<QueueEntryPtr> made = co_await contextEntries(tracks, label, thumb, contextId);
        if (!self) co_return;
        if (generation_ != mine) {
            rebuilding_ = false;
            co_return;
        }
        // The new context comes first, followed by the old context tracks still waiting in the
        // queue. Those that were already played or are repeated drop out.
        QList<ks::Track> newContext = std::move(context);
        newContext.reserve(newContext.size() + staying.size());
        for (const ks::Track& track : contextTracks_)
            if (staying.contains(track.id)) newContext.append(track);
        contextTracks_ = std::move(newContext);
        // The new entries carry the same track ids as the repeats to be removed, so only their
        // entry ids tell the two apart.
        QSet<qint64> madeIds;
        for (const QueueEntryPtr& entry : made) madeIds.insert(entry->id);
        const int c = currentIndex().value_or(0);
        co_await insert(c + 1, std::move(made));
        if (!self) co_return;
        // The upcoming entries that the new ones repeat go, found as the queue stands now: the
        // queue may have changed while the new entries were made.
        const QList<QueueEntryPtr> all = entries();
        const int now = currentIndex().value_or(-1);
        QList<int> positions;
        for (int i = now + 1; i < all.size(); ++i)
            if (!madeIds.contains(all[i]->id) && ids.contains(all[i]->track.id)) positions.append(i);
        co_await removeAround(std::move(positions));
    } catch (...) {
        if (self) rebuilding_ = false;
        throw;
    }
    if (!self) co_return;
    rebuilding_ = false;
    // Any top-up asked for during the rebuild returned at once, so it is asked for again. It runs
    // detached, as playback need not wait for it.
    detach(topUp(), "endless top-up");
    if (completed()) co_await player_->pause();
    // The index is read afresh, since the player may have moved on to another entry during the
    // waits.
    const int first = currentIndex().value_or(0) + 1;
    co_await player_->seek(0, first);
    Q_EMIT changed();
    co_await play();
}

QCoro::Task<void> PlayerService::playPicked(CombinedBackend* backend, QList<ks::Track> tracks, QString label, int index,
                                            QSet<QString> picked, std::optional<QString> thumb,
                                            std::optional<QString> contextId) {
    co_await playContext(backend, std::move(tracks), std::move(label), std::move(picked), false, index, std::move(thumb),
                         std::move(contextId));
}

// Plays one track at once without giving up the queue: it goes in as an explicit entry behind the
// current one and the player jumps there. With no queue it becomes a context of its own.
QCoro::Task<void> PlayerService::playNow(CombinedBackend* backend, ks::Track track, std::optional<QString> from,
                                         std::optional<QString> fromThumb, std::optional<QString> fromId) {
    co_await backToQueue();
    if (!hasQueue()) {
        QList<ks::Track> one{track};
        QSet<QString> picked{track.id};
        // The origin's id is passed on only together with its name; under the plain queue label it
        // would point to a place that isn't shown.
        co_await playContext(backend, std::move(one), from.value_or(queueLabel), std::move(picked), false, std::nullopt,
                             fromThumb, from ? fromId : std::nullopt);
        co_return;
    }
    if (!backend_) backend_ = backend;
    const QueueEntryPtr entry = makeEntry(track, true, from, fromThumb);
    entry->fromId = fromId;
    // Set before the insert, so that the entry to be reached is already known while the player
    // changes. A failure clears it again, as the jump will not come.
    jumpingTo_ = entry->id;
    // With nothing current this gives 0, the front of the queue.
    const int after = currentIndex().value_or(-1) + 1;
    try {
        QList<QueueEntryPtr> one{entry};
        co_await insert(after, std::move(one));
        if (completed()) co_await player_->pause();
        co_await player_->seek(0, after);
    } catch (...) {
        jumpingTo_.reset();
        throw;
    }
    // Cleared here only if the player already reports the new entry as current; otherwise it stays
    // set beyond this method.
    if (const QueueEntryPtr now = currentEntry(); now && now->id == entry->id) jumpingTo_.reset();
    Q_EMIT changed();
    co_await play();
}

QCoro::Task<void> PlayerService::addTracks(CombinedBackend* backend, QList<ks::Track> tracks, QSet<QString> picked,
                                           bool next) {
    // With no music queue and no audiobook, adding means starting to play. While an audiobook is
    // loaded the tracks go into the parked queue instead, and the book plays on.
    if (!hasQueue() && !bookLoaded()) {
        co_await playContext(backend, std::move(tracks), queueLabel, std::move(picked), false);
        co_return;
    }
    const QList<ks::Track> kept = (co_await withoutOff(std::move(tracks), picked, std::nullopt)).first;
    if (kept.isEmpty()) co_return;
    CombinedBackend* via = queueFrom(backend);
    QList<QueueEntryPtr> made;
    made.reserve(kept.size());
    for (const ks::Track& track : kept) made.append(makeEntry(track, true, std::nullopt, std::nullopt, via));
    // Worked out after the filter's wait, so that it fits the queue as it is now. Playing next
    // means behind the current entry, or at the front if there is none.
    int index = static_cast<int>(entries().size());
    if (next) index = currentIndex() ? *currentIndex() + 1 : 0;
    co_await insert(index, std::move(made));
    Q_EMIT changed();
}

QCoro::Task<void> PlayerService::addToQueue(CombinedBackend* backend, QList<ks::Track> tracks, QSet<QString> picked) {
    co_await addTracks(backend, std::move(tracks), std::move(picked), false);
}

QCoro::Task<void> PlayerService::playNext(CombinedBackend* backend, QList<ks::Track> tracks, QSet<QString> picked) {
    co_await addTracks(backend, std::move(tracks), std::move(picked), true);
}

// Opened files go behind the current entry. If music is playing it isn't interrupted and the files
// wait their turn; if not, the player jumps to the first of them and starts.
QCoro::Task<void> PlayerService::openFiles(CombinedBackend* backend, QList<ks::Track> tracks) {
    if (tracks.isEmpty()) co_return;
    co_await backToQueue();
    if (!hasQueue()) {
        QSet<QString> picked;
        // All the files count as picked by hand, so the filter for turned-off tracks is told of
        // each of them.
        for (const ks::Track& track : tracks) picked.insert(track.id);
        co_await playContext(backend, std::move(tracks), openedLabel, std::move(picked), false);
        co_return;
    }
    if (!backend_) backend_ = backend;
    // Read before the insert, which waits, so that it tells how things stood when the files were
    // opened.
    const bool wasPlaying = playing();
    const int after = currentIndex().value_or(-1) + 1;
    QList<QueueEntryPtr> made;
    for (const ks::Track& track : tracks) made.append(makeEntry(track, true, std::nullopt, std::nullopt));
    co_await insert(after, std::move(made));
    Q_EMIT changed();
    if (!wasPlaying) {
        if (completed()) co_await player_->pause();
        co_await player_->seek(0, after);
        co_await play();
    }
}

// ---- queue view edits

QCoro::Task<void> PlayerService::keepToLibraries(ks::LibraryFilter libraries) {
    // The horizon was measured over the former libraries, so the next top-up has to measure it
    // again.
    if (endless_) {
        endlessLibraries_ = libraries;
        horizon_.reset();
    }
    if (libraries) {
        const std::optional<int> c = currentIndex();
        const QList<QueueEntryPtr> all = entries();
        QList<int> outside;
        for (int i = 0; i < all.size(); ++i) {
            // The current track plays to its end even if its library is no longer wanted. Tracks
            // with the tag tested below stay as well, whatever their library.
            if (c && i == *c) continue;
            const ks::Track& track = all[i]->track;
            if (CombinedBackend::tagOf(track.id) == QStringLiteral("o")) continue;
            if (!libraries->contains(track.library.id)) outside.append(i);
        }
        if (!outside.isEmpty()) co_await removeAround(std::move(outside));
    }
    Q_EMIT changed();
    // The removals may have left fewer entries ahead than endless play wants.
    co_await topUp();
}

// Keeps everything up to the current entry and ends endless play, which would otherwise fill the
// space again at once. With nothing current it does nothing.
QCoro::Task<void> PlayerService::clearUpcoming() {
    const std::optional<int> c = currentIndex();
    if (!c) co_return;
    endless_ = false;
    endlessLibraries_.reset();
    radio_.reset();
    // Starts that are still waiting see the changed number and give up, so they can't fill the
    // queue after it was cleared.
    ++generation_;
    const QList<QueueEntryPtr> all = entries();
    QList<ks::Track> context;
    for (int i = 0; i <= *c && i < all.size(); ++i)
        if (!all[i]->isExplicit) context.append(all[i]->track);
    contextTracks_ = std::move(context);
    if (parked_) {
        parked_->entries = parked_->entries.mid(0, *c + 1);
    } else {
        // The end is exclusive: with the current entry at 3 of ten, the entries 4 to 9 go.
        co_await player_->removeAudioSourceRange(*c + 1, static_cast<int>(all.size()));
    }
    Q_EMIT changed();
}

QCoro::Task<void> PlayerService::remove(qint64 entryId) {
    const QList<QueueEntryPtr> all = entries();
    const std::optional<int> c = currentIndex();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i]->id != entryId) continue;
        // The current entry can't be removed this way. An unknown id runs through the loop without
        // any change or signal.
        if (c && *c == i) co_return;
        QList<int> one{i};
        co_await removeAround(std::move(one));
        Q_EMIT changed();
        co_return;
    }
}

QCoro::Task<void> PlayerService::skipTo(qint64 entryId) {
    co_await backToQueue();
    // Read after a parked queue has been brought back, since only then does the player hold the
    // entry that is looked for.
    const QList<QueueEntryPtr> all = loaded();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i]->id != entryId) continue;
        if (completed()) co_await player_->pause();
        co_await skipToIndex(i, true);
        co_await play();
        co_return;
    }
}

// Both places count from the first upcoming entry: with the current one at 4, a move from 0 to 2
// takes the entry at 5 to 7. For the parked list the range is tested here, as moving within a list
// needs valid indexes.
QCoro::Task<void> PlayerService::moveUpcoming(int from, int to) {
    const std::optional<int> c = currentIndex();
    if (!c) co_return;
    const int a = *c + 1 + from;
    const int b = *c + 1 + to;
    if (parked_) {
        if (a < 0 || a >= parked_->entries.size() || b < 0 || b >= parked_->entries.size()) co_return;
        parked_->entries.move(a, b);
    } else {
        co_await player_->moveAudioSource(a, b);
    }
    Q_EMIT changed();
}

// Moves an entry to play next by removing it and making a new explicit one without an origin, so
// it no longer counts as part of the context.
QCoro::Task<void> PlayerService::playNextEntry(QueueEntryPtr entry) {
    if (!entry) co_return;
    const QList<QueueEntryPtr> all = entries();
    int p = -1;
    for (int i = 0; i < all.size(); ++i)
        if (all[i]->id == entry->id) p = i;
    const std::optional<int> c = currentIndex();
    // Nothing to do if the entry has left the queue, nothing is current, it is itself current, or
    // it already stands next as an explicit entry. A context entry that stands next is still
    // replaced, to make it explicit.
    if (p < 0 || !c || p == *c || (p == *c + 1 && all[p]->isExplicit)) co_return;
    QList<int> one{p};
    co_await removeAround(std::move(one));
    // Read again after the removal: if the entry stood before the current one, at 2 with 5
    // current, the current one is now at 4 and the new entry goes in at 5.
    const int after = currentIndex().value_or(-1) + 1;
    CombinedBackend* via = parked_ ? parked_->backend : backend_;
    QList<QueueEntryPtr> fresh{makeEntry(entry->track, true, std::nullopt, std::nullopt, via)};
    co_await insert(after, std::move(fresh));
    Q_EMIT changed();
}

// ---- removals around the current entry

QCoro::Task<void> PlayerService::removeAround(QList<int> positions) {
    if (positions.isEmpty()) co_return;
    if (parked_) {
        // Positions have to come in ascending order. Working from the back keeps the remaining
        // ones valid: for 2 and 5, removing 2 first would turn the entry at 5 into the one at 4.
        for (auto k = positions.size() - 1; k >= 0; --k) {
            const int i = positions[k];
            if (i < 0 || i >= parked_->entries.size()) continue;
            parked_->entries.removeAt(i);
            // Each removal before the current entry moves it one place forward, and the index
            // follows it.
            if (i < parked_->index) --parked_->index;
        }
        co_return;
    }
    const QueueEntryPtr held = currentEntry();
    // The player may report other indexes while sources go one by one. The current entry is
    // therefore remembered by id, and editing_ marks the time of the change.
    heldId_ = held ? std::optional<qint64>(held->id) : std::nullopt;
    heldIndex_ = player_->currentIndex();
    editing_ = true;
    std::exception_ptr failure;
    try {
        for (auto k = positions.size() - 1; k >= 0; --k) co_await player_->removeAudioSourceAt(positions[k]);
    } catch (...) {
        // Kept back so that editing_ is cleared and the held entry looked at even after a partial
        // removal; it is thrown again at the end.
        failure = std::current_exception();
    }
    editing_ = false;
    const std::optional<int> index = player_->currentIndex();
    const QList<ks::AudioSource> sequence = player_->sequence();
    const QueueEntryPtr there = index && *index < sequence.size() ? entryOf(sequence[*index]) : QueueEntryPtr{};
    // Once the player again names the remembered entry as current, the hold ends and heldMoved()
    // is woken. Otherwise the id stays held, with the index the player reports at this point.
    if (there && heldId_ && there->id == *heldId_) {
        heldId_.reset();
        Q_EMIT heldSettled();
    } else if (heldId_) {
        heldIndex_ = index;
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> PlayerService::heldMoved() {
    if (!heldId_) co_return;
    // Waits for the player to settle on the held entry, but for one second at most, so a signal
    // that doesn't come can't block the caller for good.
    co_await qCoro(this, &PlayerService::heldSettled, std::chrono::seconds(1));
}

// Tests the track's own id first, then its album and its main artist, and leaves other credits to
// the hook. Without the hook they don't count.
bool PlayerService::hit(const ks::Track& track, const QSet<OffKey>& keys) const {
    if (keys.contains({ks::ItemKind::track, track.id})) return true;
    if (track.albumId && keys.contains({ks::ItemKind::album, *track.albumId})) return true;
    if (track.artistId && keys.contains({ks::ItemKind::artist, *track.artistId})) return true;
    return creditedTo && creditedTo(track, keys);
}

// Takes everything that the keys cover out of the queue. The current entry is handled apart from
// the others, as playback first has to move to another one.
QCoro::Task<void> PlayerService::removeTurnedOff(QSet<OffKey> keys) {
    {
        const QList<QueueEntryPtr> all = entries();
        const std::optional<int> c = currentIndex();
        QList<int> covered;
        for (int i = 0; i < all.size(); ++i)
            if ((!c || i != *c) && hit(all[i]->track, keys)) covered.append(i);
        if (!covered.isEmpty()) co_await removeAround(std::move(covered));
    }
    if (parked_) {
        Parked& p = *parked_;
        if (p.index >= 0 && p.index < p.entries.size() && hit(p.entries[p.index]->track, keys)) {
            std::optional<int> next;
            // Removing the current entry lets the following one slide into its index, so the index
            // stays: with 2 of five removed, the former 3 is the new 2. Only the wrap to the front
            // sets it to 0. If nothing can follow, the entry stays, set back to its beginning.
            if (p.index + 1 < p.entries.size()) next = p.index + 1;
            else if (repeat_ == RepeatMode::all && p.entries.size() > 1) next = 0;
            if (next) {
                p.entries.removeAt(p.index);
                if (*next == 0) p.index = 0;
            }
            p.position = ks::Duration{0};
        }
        Q_EMIT changed();
        co_return;
    }
    if (const QueueEntryPtr now = currentEntry(); now && hit(now->track, keys)) {
        // The removal above may have left the player's index unsettled, and the next entry is
        // counted from it.
        co_await heldMoved();
        // If the current entry is the last one, endless play gets the chance to add a successor
        // before one is looked for.
        if (endless_ && currentIndex() && *currentIndex() + 1 == entries().size()) co_await topUp();
        const std::optional<int> c = currentIndex();
        const int count = static_cast<int>(entries().size());
        std::optional<int> next;
        if (c && *c + 1 < count) next = *c + 1;
        else if (repeat_ == RepeatMode::all && count > 1) next = 0;
        if (!next) {
            // With nothing to go on to, the track stays in the queue, paused at its beginning.
            co_await player_->pause();
            co_await player_->seek(0);
        } else {
            // The entry is still current here, so it isn't removed but noted by id, before the
            // seek that leaves it.
            dropOnLeave_.insert(now->id);
            if (completed()) co_await player_->pause();
            co_await player_->seek(0, *next);
        }
    }
    Q_EMIT changed();
    co_await topUp();
}

// Fetches the tracks of the listed entries anew and writes them into the entries. The map returned
// holds the tracks by their former ids, so that copies held elsewhere can be brought up to date.
// Without ids every entry counts as touched; otherwise a match on the track, its album or any
// credited artist is enough.
QCoro::Task<QHash<QString, ks::Track>> PlayerService::readAgain(CombinedBackend* backend, QList<QueueEntryPtr> list,
                                                                 std::optional<QSet<QString>> ids) {
    QHash<QString, ks::Track> map;
    if (!backend || list.isEmpty()) co_return map;
    const auto touched = [&](const ks::Track& track) {
        if (!ids) return true;
        if (ids->contains(track.id)) return true;
        if (track.albumId && ids->contains(*track.albumId)) return true;
        if (track.artistId && ids->contains(*track.artistId)) return true;
        for (const ks::ArtistRef& ref : track.artists)
            if (ref.id && ids->contains(*ref.id)) return true;
        for (const ks::ArtistRef& ref : track.albumArtists)
            if (ref.id && ids->contains(*ref.id)) return true;
        return false;
    };
    QStringList wanted;
    QSet<QString> seen;
    for (const QueueEntryPtr& entry : list) {
        // A track queued several times is asked for once.
        if (!touched(entry->track) || seen.contains(entry->track.id)) continue;
        seen.insert(entry->track.id);
        wanted.append(entry->track.id);
    }
    if (!wanted.isEmpty()) {
        try {
            const QList<ks::Track> read = co_await backend->tracksById(wanted);
            for (const ks::Track& track : read) map.insert(track.id, track);
        } catch (const std::exception& error) {
            ks::debugLog(QStringLiteral("the queue could not be read again after an edit: ") + messageOf(error));
            // After a failed read the entries keep their present tracks, and the empty map tells
            // the caller that there is nothing to pass on.
            co_return {};
        }
    }
    for (const QueueEntryPtr& entry : list) {
        const QString oldId = entry->track.id;
        auto found = map.constFind(oldId);
        ks::Track fresh = found != map.constEnd() ? *found : backend->keptOver(entry->track);
        // A track that wasn't read goes through the backend's keptOver(). It enters the map only
        // if that changed it, so an edit that touched nothing leaves the map empty.
        if (found == map.constEnd() && !sameTrack(fresh, entry->track)) map.insert(oldId, fresh);
        // The list holds pointers, so the queue's own entries change in place and the player's
        // sources need no rebuilding.
        entry->track = std::move(fresh);
    }
    co_return map;
}

QCoro::Task<void> PlayerService::refreshTracks(std::optional<QSet<QString>> ids) {
    // Both lists are read at once.
    QCoro::Task<QHash<QString, ks::Track>> loadedRead = readAgain(backend_, loaded(), ids);
    std::optional<QCoro::Task<QHash<QString, ks::Track>>> parkedRead;
    if (parked_) parkedRead.emplace(readAgain(parked_->backend, parked_->entries, ids));
    QHash<QString, ks::Track> merged = co_await loadedRead;
    if (parkedRead) {
        const QHash<QString, ks::Track> more = co_await *parkedRead;
        // Where both queues hold the same track, the version read for the parked one stays.
        for (auto it = more.constBegin(); it != more.constEnd(); ++it) merged.insert(it.key(), it.value());
    }
    if (merged.isEmpty()) co_return;
    // The context keeps copies of its own, which the change to the entries doesn't reach.
    for (ks::Track& track : contextTracks_) {
        auto found = merged.constFind(track.id);
        if (found != merged.constEnd()) track = *found;
    }
    Q_EMIT changed();
}

QCoro::Task<void> PlayerService::clearQueue() {
    endless_ = false;
    endlessLibraries_.reset();
    radio_.reset();
    // A start that is still waiting sees that it was overtaken and doesn't fill the emptied queue.
    ++generation_;
    contextTracks_.clear();
    if (!parked_) {
        co_await player_->stop();
        co_await player_->clearAudioSources();
    } else {
        // The player belongs to the audiobook here and is left running. The parked queue stays in
        // place but empty, with index and position back at the start.
        parked_->entries.clear();
        parked_->index = 0;
        parked_->position = ks::Duration{0};
    }
    Q_EMIT changed();
}

// ---- the stored queue

QCoro::Task<void> PlayerService::restore(CombinedBackend* library, SavedQueue saved) {
    if (saved.entries.isEmpty()) co_return;
    shuffle_ = saved.shuffle;
    repeat_ = saved.repeat;
    endless_ = saved.endless;
    endlessLibraries_ = saved.endlessLibraries;
    horizon_.reset();
    radio_.reset();
    // Only endless play with a seed brings a radio back. Endless play without one goes on as
    // "Everything", since topUpBy() goes by whether there is a mix.
    if (saved.endless && saved.radioSeed)
        radio_ = std::make_shared<RadioMix>(*saved.radioSeed, saved.radioLabel, random_, similarArtists);
    QList<ks::Track> context;
    for (const SavedQueue::Entry& entry : std::as_const(saved.entries))
        if (!entry.isExplicit) context.append(entry.track);
    contextTracks_ = std::move(context);
    const int count = static_cast<int>(saved.entries.size());
    // The stored index may not fit the stored entries: 7 with five entries becomes 4. The empty
    // list was ruled out above, so the upper limit is at least 0.
    const int start = std::clamp(saved.index, 0, count - 1);
    QList<QueueEntryPtr> made;
    made.reserve(count);
    for (int i = 0; i < count; ++i) {
        const SavedQueue::Entry& entry = saved.entries[i];
        std::optional<QString> from;
        std::optional<QString> fromThumb;
        std::optional<QString> fromId;
        // Origins are matched to entries by index and may be absent or fewer. Context entries
        // beyond them take the label and picture stored for the whole queue; explicit ones get
        // none.
        if (saved.origins && i < saved.origins->size()) {
            from = (*saved.origins)[i].from;
            fromThumb = (*saved.origins)[i].fromThumb;
            fromId = (*saved.origins)[i].fromId;
        } else if (!entry.isExplicit) {
            from = saved.label;
            fromThumb = saved.thumb;
        }
        made.append(makeEntry(entry.track, entry.isExplicit, std::move(from), std::move(fromThumb), library));
        made.last()->fromId = std::move(fromId);
    }
    ks::Duration position = saved.position;
    const ks::Duration length = saved.entries[start].track.duration;
    // A place at or past the end would finish the track at once, so it starts over: 200 s into a
    // track of 200 s becomes 0. With a length of 0 there is nothing to compare, and the place is
    // kept.
    if (length > ks::Duration{0} && position >= length) position = ks::Duration{0};
    if (position < ks::Duration{0}) position = ks::Duration{0};
    if (!bookLoaded()) {
        backend_ = library;
        // Set before loading, so that it already holds while the player takes in the queue, and
        // taken back if loading fails. The queue is only loaded here; nothing calls play().
        restoredAt_ = position > ks::Duration{0};
        QPointer<PlayerService> self(this);
        const bool loadedOk = co_await load(std::move(made), start, position.count());
        if (!self) co_return;
        if (!loadedOk) restoredAt_ = false;
        else co_await player_->setLoopMode(loopModeOf(repeat_));
    } else {
        // An audiobook the user started before the restore ran keeps playing; the music waits.
        parked_ = Parked{std::move(made), start, position, library};
    }
    Q_EMIT changed();
}

} // namespace app
