// Endless play: "Everything" and radios, the first picks and the top-up that keeps 25 context
// entries ahead of the current one.

#include "app/playback/player_service.h"

#include "app/core/combined/combined_backend.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QPointer>

namespace app {

namespace {

const QString everythingLabel = QStringLiteral("Everything");

constexpr int aheadWanted = PlayerService::endlessAhead;
// Each request asks for far more tracks than one top-up needs, since some drop out in playable()
// and as already queued before picksOf() chooses among the rest.
constexpr int everythingPool = 200;

constexpr ks::Duration oneDay = std::chrono::hours(24);
constexpr ks::Duration oneHour = std::chrono::hours(1);

// The number of tracks of the libraries, or none when the count failed.
QCoro::Task<std::optional<qint64>> countOf(CombinedBackend* backend, ks::LibraryFilter libraries) {
    try {
        // The count only refines the horizon, so a failure here is logged and turned into none;
        // endlessPool() then falls back to one day instead of giving up the start.
        co_return co_await backend->trackTotal(libraries);
    } catch (...) {
        ks::debugLog(QStringLiteral("track count for endless play failed: ") + ks::messageOf(std::current_exception()));
    }
    co_return std::nullopt;
}

} // namespace

// Takes the audiobook libraries out of a filter. An unset filter can't have anything subtracted,
// so it is first written out as the ids of the backend's libraries: with a, b and c known and c
// holding books, the result is {a, b}. It stays unset only when there are no book libraries. A set
// that ends up empty means that no library is left, and callers test for that before they ask for
// tracks.
ks::LibraryFilter PlayerService::musicOf(CombinedBackend* backend, const ks::LibraryFilter& libraries) const {
    const QSet<QString> books = bookLibraries ? bookLibraries() : QSet<QString>{};
    if (books.isEmpty()) return libraries;
    QSet<QString> ids;
    if (libraries) {
        ids = *libraries;
    } else if (backend) {
        for (const ks::Library& library : backend->libraries()) ids.insert(library.id);
    }
    ids.subtract(books);
    return ids;
}

QList<ks::Track> PlayerService::playable(QList<ks::Track> tracks) const {
    // Nothing here was picked by hand, so the turned-off test gets an empty set of exceptions.
    // Either hook may be unbound, and its test then drops nothing.
    const QSet<QString> keep;
    tracks.removeIf([&](const ks::Track& track) {
        return (leavesOut && leavesOut(track, keep)) || (isBook && isBook(track));
    });
    return tracks;
}

// The playing time of the mix's whole pool: 40 tracks averaging 4 minutes give 160 minutes. An
// empty pool has no average, so an hour stands in.
ks::Duration PlayerService::radioHorizon(const RadioMix& radio) {
    const QList<ks::Track>& pool = radio.pool();
    if (pool.isEmpty()) return oneHour;
    return shuffle::averageLength(pool) * pool.size();
}

QList<ks::Track> PlayerService::picksOf(const QList<ks::Track>& pool, int count, ks::Duration horizon,
                                        const QList<ks::Track>& before) const {
    const LastPlayed played = [this](const ks::Track& track) { return lastPlayed(track); };
    const ks::TimePoint now{std::chrono::milliseconds(clock_.nowMs())};
    return pickEndless(pool, count, horizon, played, now, before);
}

// Fetches random tracks together with the horizon, the playing time of all allowed libraries. The
// horizon is worked out once and kept in horizon_ until a new start, a restore or a change of
// libraries resets it, so later top-ups need just the one request.
QCoro::Task<std::pair<QList<ks::Track>, ks::Duration>> PlayerService::endlessPool(CombinedBackend* backend,
                                                                                  ks::LibraryFilter libraries) {
    const ks::LibraryFilter allowed = musicOf(backend, libraries);
    if (none(allowed)) co_return std::make_pair(QList<ks::Track>(), oneDay);
    // The count runs beside the pool's request, once per start of endless play.
    std::optional<QCoro::Task<std::optional<qint64>>> counting;
    if (!horizon_) counting.emplace(countOf(backend, allowed));
    QList<ks::Track> pool = co_await backend->randomTracks(allowed, everythingPool);
    pool = playable(std::move(pool));
    if (counting) {
        // The service may be destroyed while the count is awaited, and horizon_ is a member, so
        // the guard is tested before it is read or written.
        QPointer<PlayerService> self(this);
        const std::optional<qint64> count = co_await std::move(*counting);
        if (!self) co_return std::make_pair(pool, oneDay);
        ks::Duration horizon = oneDay;
        // The average length in the sample stands for the whole library: 10,000 tracks at 4
        // minutes are 40,000 minutes, almost 28 days. Without a usable count or sample the day set
        // above is stored, and the count is not tried again until horizon_ is reset.
        if (count && *count > 0 && !pool.isEmpty()) horizon = shuffle::averageLength(pool) * *count;
        horizon_ = horizon;
    }
    // A reset during the request for tracks can leave horizon_ empty even though it was set on
    // entry, hence the fallback.
    co_return std::make_pair(pool, horizon_.value_or(oneDay));
}

QCoro::Task<void> PlayerService::topUp() {
    // One top-up runs at a time, and none while playOnTop() or playRadio() is rebuilding the
    // queue, because both would insert entries around the same positions. Those flags make this
    // return at once rather than wait, so playOnTop() asks again when it has finished.
    if (!endless_ || !backend_ || bookLoaded() || toppingUp_ || rebuilding_ || radioStarting_) co_return;
    // Only the shortfall is fetched: with 18 entries still to come and 25 wanted, 7 are asked for.
    const int wanted = aheadWanted - static_cast<int>(later().size());
    if (wanted <= 0) co_return;
    toppingUp_ = true;
    QPointer<PlayerService> self(this);
    std::exception_ptr failure;
    try {
        co_await topUpBy(wanted);
    } catch (...) {
        // The exception is held until toppingUp_ has been cleared; a flag left set would stop
        // every later top-up. It ends in the log, so callers of topUp() don't see it.
        failure = std::current_exception();
    }
    if (!self) co_return;
    toppingUp_ = false;
    if (failure) ks::debugLog(QStringLiteral("endless top-up failed: ") + ks::messageOf(failure));
}

// Appends up to the wanted number of entries, from the radio's mix if there is one and otherwise
// from the random pool. The queue's contents are noted before the waits, and the state that
// decides whether the result still fits is tested again after them.
QCoro::Task<void> PlayerService::topUpBy(int wanted) {
    QList<ks::Track> queued;
    QSet<QString> queuedIds;
    for (const QueueEntryPtr& entry : entries()) {
        queued.append(entry->track);
        queuedIds.insert(entry->track.id);
    }
    // The mix stays alive through the waits even when another start lets it go.
    const std::shared_ptr<RadioMix> radio = radio_;
    CombinedBackend* backend = backend_;
    const ks::LibraryFilter allowed = musicOf(backend, endlessLibraries_);
    QPointer<PlayerService> self(this);

    QList<ks::Track> pool;
    ks::Duration horizon = oneDay;
    if (!radio) {
        std::tie(pool, horizon) = co_await endlessPool(backend, endlessLibraries_);
    } else {
        // With no library allowed the pool stays empty, which leads to no picks and a return
        // further down.
        if (!none(allowed)) {
            std::optional<ks::Track> last;
            if (!queued.isEmpty()) last = queued.last();
            QList<ks::Track> fresh = co_await radio->fresh(*backend, std::move(last), allowed, queuedIds, wanted);
            pool = playable(std::move(fresh));
        }
        horizon = radioHorizon(*radio);
    }
    if (!self) co_return;
    // The pool may repeat tracks that stand anywhere in the queue, already played ones included,
    // so they are dropped by id before picking.
    pool.removeIf([&](const ks::Track& track) { return queuedIds.contains(track.id); });
    const QList<ks::Track> picks = picksOf(pool, wanted, horizon, queued);
    // The queue, endless play or the radio may have changed during the waits.
    if (picks.isEmpty() || !endless_ || bookLoaded() || radio_ != radio) co_return;
    // The mix is told of the tracks only after the last test that could discard them, so a top-up
    // that is given up doesn't count them as served.
    if (radio) radio->served(picks);
    contextTracks_.append(picks);
    const QString label = radio ? radio->label() : everythingLabel;
    const std::optional<QString> thumb = radio ? radio->seed().thumb : std::nullopt;
    QList<QueueEntryPtr> made = co_await contextEntries(picks, label, thumb);
    if (!self) co_return;
    co_await insert(static_cast<int>(player_->sequence().size()), std::move(made));
    if (!self) co_return;
    Q_EMIT changed();
}

QCoro::Task<void> PlayerService::playEverything(CombinedBackend* backend, ks::LibraryFilter libraries) {
    // A later start or a clearing of the queue raises the number again, which is how this one
    // finds out after its request that the queue is no longer its own.
    const quint64 generation = ++generation_;
    horizon_.reset();
    QPointer<PlayerService> self(this);
    auto [pool, horizon] = co_await endlessPool(backend, libraries);
    if (!self) co_return;
    // If nothing can be picked, the return below comes before the present queue, backend and modes
    // have been touched.
    const QList<ks::Track> picks = picksOf(pool, aheadWanted, horizon, {});
    if (picks.isEmpty() || generation_ != generation) co_return;
    co_await backToQueue();
    backend_ = backend;
    shuffle_ = false;
    endless_ = true;
    endlessLibraries_ = libraries;
    // Without a mix, topUpBy() draws from the random pool, so a former radio has to go here.
    radio_.reset();
    if (keepsQueue()) {
        co_await playOnTop(picks, everythingLabel, picks, std::nullopt);
        co_return;
    }
    contextTracks_ = picks;
    QList<QueueEntryPtr> made = co_await contextEntries(picks, everythingLabel, std::nullopt);
    const bool loadedOk = co_await load(std::move(made), 0);
    Q_EMIT changed();
    if (loadedOk) co_await play();
}

// Starts a radio in one of three ways: around the current track when that is the track asked for,
// on top of a queue that is to be kept, or as a new queue. False means that nothing could be
// started or the service has gone; being overtaken by a later start counts as true.
QCoro::Task<bool> PlayerService::playRadio(CombinedBackend* backend, ks::RadioSeed seed, std::optional<ks::Track> track,
                                           std::optional<QString> label, ks::LibraryFilter libraries) {
    const ks::LibraryFilter music = musicOf(backend, libraries);
    if (none(music)) co_return false;
    const quint64 generation = ++generation_;
    const auto mix = std::make_shared<RadioMix>(seed, std::move(label), random_, similarArtists);
    QSet<QString> asked;
    // The seed track is named as already used, so that the mix need not offer it again.
    if (track) asked.insert(track->id);
    QPointer<PlayerService> self(this);
    QList<ks::Track> fresh = co_await mix->fresh(*backend, track, music, asked, aheadWanted);
    if (!self) co_return false;
    // A later start owns the queue now.
    if (generation_ != generation) co_return true;
    fresh = playable(std::move(fresh));

    std::optional<ks::Track> lead = track;
    // Without a track to start from, the mix's opener leads, provided it passes the same filter as
    // the picks.
    if (!lead && mix->opener()) {
        const ks::Track& opener = *mix->opener();
        if (!playable(QList<ks::Track>{opener}).isEmpty()) lead = opener;
    }
    QList<ks::Track> before;
    if (lead) {
        fresh.removeIf([&](const ks::Track& t) { return t.id == lead->id; });
        before.append(*lead);
    }
    // The lead counts towards the batch: with one, 24 picks are chosen to make 25, and the lead is
    // given as what comes before them.
    const QList<ks::Track> picks = picksOf(fresh, lead ? aheadWanted - 1 : aheadWanted, radioHorizon(*mix), before);
    const QList<ks::Track> batch = before + picks;
    if (batch.isEmpty()) co_return false;
    mix->served(batch);

    const bool cameBack = co_await backToQueue();
    if (!self) co_return false;
    const QueueEntryPtr now = queueEntry();
    // Compared before backend_ is overwritten below. When the asked track is already current on
    // the same backend it stays loaded, and only what follows it is replaced.
    const bool inPlace = track && now && now->track.id == track->id && backend == backend_;
    backend_ = backend;
    shuffle_ = false;
    endless_ = true;
    endlessLibraries_ = libraries;
    radio_ = mix;

    if (inPlace) {
        const int c = *currentIndex();
        QSet<QString> pickedIds;
        for (const ks::Track& picked : picks) pickedIds.insert(picked.id);
        QList<QueueEntryPtr> staying;
        QSet<QString> stayingContext;
        // Unless the setting clears the queue on play, upcoming entries stay behind the picks,
        // except those whose track was just picked. Explicit ones stay too but are not noted for
        // the context.
        if (!(clearOnPlay && clearOnPlay())) {
            for (const QueueEntryPtr& entry : upcoming()) {
                if (pickedIds.contains(entry->track.id)) continue;
                staying.append(entry);
                if (!entry->isExplicit) stayingContext.insert(entry->track.id);
            }
        }
        QList<ks::Track> context;
        // The context is put together again in queue order: what stands up to the current entry,
        // then the picks, then the old context tracks that stay.
        const QList<QueueEntryPtr> all = entries();
        for (int i = 0; i <= c && i < all.size(); ++i)
            if (!all[i]->isExplicit) context.append(all[i]->track);
        context.append(picks);
        for (const ks::Track& old : std::as_const(contextTracks_))
            if (stayingContext.contains(old.id)) context.append(old);
        contextTracks_ = std::move(context);
        // Holds off topUp() while the entries are made and swapped. It is cleared on failure too,
        // or endless play would stop refilling.
        radioStarting_ = true;
        try {
            QList<QueueEntryPtr> made = co_await contextEntries(picks, mix->label(), mix->seed().thumb);
            made.append(staying);
            co_await replaceFrom(c + 1, std::move(made));
        } catch (...) {
            if (self) radioStarting_ = false;
            throw;
        }
        if (!self) co_return true;
        radioStarting_ = false;
        Q_EMIT changed();
        // The music came back from behind an audiobook, so it has to be started; otherwise the
        // current track simply goes on as it was.
        if (cameBack) detach(play(), "radio playback");
        co_return true;
    }

    if (keepsQueue()) {
        radioStarting_ = true;
        try {
            co_await playOnTop(batch, mix->label(), batch, mix->seed().thumb);
        } catch (...) {
            if (self) radioStarting_ = false;
            throw;
        }
        if (self) radioStarting_ = false;
        co_return true;
    }

    contextTracks_ = batch;
    radioStarting_ = true;
    bool loadedOk = false;
    try {
        QList<QueueEntryPtr> made = co_await contextEntries(batch, mix->label(), mix->seed().thumb);
        loadedOk = co_await load(std::move(made), 0);
    } catch (...) {
        if (self) radioStarting_ = false;
        throw;
    }
    if (!self) co_return true;
    radioStarting_ = false;
    Q_EMIT changed();
    if (loadedOk) co_await play();
    co_return true;
}

} // namespace app
