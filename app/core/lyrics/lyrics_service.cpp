/*
 * Keeps the lyrics state of the shown track and serves single requests and look-aheads from the
 * same lookups. Each of these first lets moved() notice a changed library, mark or online setting,
 * then uses a remembered answer or calls fetch(), which joins a running lookup of the same key or
 * starts one. A lookup tries the user's lyrics, the library and, where allowed, the online cache
 * and LRCLIB. epoch_ and the flight ids keep outdated lookups from being remembered, and ticket_
 * keeps a late answer from replacing a newer show.
 */
#include "app/core/lyrics/lyrics_service.h"

#include "app/core/lyrics/lrclib.h"
#include "app/core/lyrics/online_lyrics_cache.h"
#include "app/core/lyrics/srt_lyrics_files.h"
#include "app/core/lyrics/tagged_id.h"
#include "ks_core/music_backend.h"

namespace app {
namespace {

LyricsState::Ptr noLibrary() {
    // One shared object, so set() sees the same pointer again and sends no second signal.
    static const LyricsState::Ptr state =
        LyricsState::failed(std::make_exception_ptr(ks::Error(QStringLiteral("No library is connected"))));
    return state;
}

} // namespace

LyricsService::LyricsService(LibraryGetter library, OnlineGetter findOnline, MarkGetter libraryMark, Parts parts,
                             ks::Clock& clock, QObject* parent)
    : QObject(parent), library_(std::move(library)), findOnline_(std::move(findOnline)),
      libraryMark_(std::move(libraryMark)), parts_(parts), clock_(clock), retryTimer_(clock.makeTimer()) {
    retryTimer_->onTimeout = [this] { askAgainNow(); };
}

LyricsService::~LyricsService() {
    disposed_ = true;
    retryTimer_->stop();
}

LyricsKey LyricsService::keyFor(const LyricsLibrary& library, const ks::Track& track) {
    return {library.sourceId(), track.id, track.mediaKey};
}

LyricsKey LyricsService::userKeyFor(const LyricsLibrary& library, const ks::Track& track) {
    const ks::MusicBackend* owner = library.ownerOf(track.id);
    // An id that no connected source owns falls back to the combined source id.
    const QString ownerId = owner ? owner->sourceId() : library.sourceId();
    const QString rawId = tagOfId(track.id) == localFoldersTag ? QString() : rawOfId(track.id);
    return {ownerId, rawId, track.mediaKey};
}

void LyricsService::show(std::optional<ks::Track> track) { showTrack(std::move(track), false); }

void LyricsService::retry() { showTrack(shownTrack_, true); }

void LyricsService::searchOnline() {
    const auto library = library_();
    if (!library || !shownTrack_) return;
    // Recorded before retry(), because the new lookup consults askedOnline_ to decide whether
    // LRCLIB may be asked.
    askedOnline_.insert(keyFor(*library, *shownTrack_));
    retry();
}

void LyricsService::showTrack(std::optional<ks::Track> track, bool again) {
    moved(); // may clear shownKey_ and set quietKey_, which the steps below read
    const auto library = library_();
    const std::optional<LyricsKey> key =
        track && library ? std::optional(keyFor(*library, *track)) : std::nullopt;
    shownTrack_ = track;
    // An unchanged key keeps its state or its running lookup. Without a track or a library there
    // is no key, so those cases go on to the idle and no library states.
    if (key && key == shownKey_ && !again) return;
    // A quiet lookup leaves the present answer on display instead of the loading state. It needs
    // an answer worth keeping, so a loading or failed state is replaced as usual.
    const bool quiet = !again && key && key == quietKey_ &&
                       (state_->kind == LyricsState::Kind::found || state_->kind == LyricsState::Kind::none);
    quietKey_.reset();
    shownKey_ = key;
    const quint64 ticket = ++ticket_;
    if (!track) return set(LyricsState::idle());
    if (!library) return set(noLibrary());
    if (again) {
        remembered_.remove(*key);
        // This does not stop the running lookup. It makes fetch() start a new one, and the old
        // one, no longer finding its flight id, leaves its answer unremembered.
        inFlight_.remove(*key);
    }
    if (remembered_.contains(*key)) return set(stateOf(*key, *track, touch(*key)));
    if (!quiet) set(LyricsState::loading());
    detach(awaitShow(*key, library, *track, ticket, quiet));
}

QCoro::Task<void> LyricsService::awaitShow(LyricsKey key, std::shared_ptr<LyricsLibrary> library, ks::Track track,
                                           quint64 ticket, bool quiet) {
    const auto running = fetch(key, library, track);
    std::exception_ptr failure;
    std::optional<ks::Lyrics> answer;
    try {
        answer = co_await running->wait();
    } catch (...) {
        failure = std::current_exception();
    }
    // Another show, release() or dispose() has raised the ticket meanwhile, so this answer no
    // longer belongs on display.
    if (ticket != ticket_ || disposed_) co_return;
    if (!failure) {
        const auto state = stateOf(key, track, answer);
        // The same answer again sends no signal, so views are not redrawn for nothing.
        if (quiet && LyricsState::sameAnswer(*state, *state_)) co_return;
        co_return set(state);
    }
    try {
        std::rethrow_exception(failure);
    } catch (const LrclibCancelled&) {
        // The joined lookup may have begun as a look ahead that was given up before this track was
        // shown. The ticket still matches, so the track is wanted now and gets a fresh lookup
        // instead of a failure.
        co_return showTrack(track, true);
    } catch (...) {
    }
    // A quiet lookup that fails leaves the earlier answer in place.
    if (!quiet) set(LyricsState::failed(failure));
}

void LyricsService::set(LyricsState::Ptr state) {
    if (disposed_ || state.get() == state_.get()) return;
    state_ = std::move(state);
    Q_EMIT changed();
}

LyricsState::Ptr LyricsService::stateOf(const LyricsKey& key, const ks::Track& track,
                                        const std::optional<ks::Lyrics>& lyrics) const {
    if (lyrics) return LyricsState::found(*lyrics);
    if (!Lrclib::canAsk(track)) return LyricsState::none(OnlineSearch::unavailable);
    // Tells a view whether LRCLIB was part of the search or can still be offered: with the setting
    // off and no search by hand, the result is offered.
    return LyricsState::none(asksOnline(key, track) ? OnlineSearch::asked : OnlineSearch::offered);
}

bool LyricsService::asksOnline(const LyricsKey& key, const ks::Track& track) const {
    return Lrclib::canAsk(track) && (findOnline_() || askedOnline_.contains(key));
}

bool LyricsService::wantsOnline(const LyricsKey& key, const ks::Track& track, quint64 epoch) const {
    // Asked when the request is about to go out, not when the lookup starts, so a track left
    // behind in the meantime costs no request.
    if (disposed_ || epoch != epoch_ || !asksOnline(key, track)) return false;
    if (key == shownKey_ || key == prefetchKey_) return true;
    // Tracks requested through lyricsOf() stay wanted although they are neither shown nor looked
    // ahead to.
    return openedKeys_.contains(key);
}

std::shared_ptr<LyricsService::Lookup> LyricsService::fetch(const LyricsKey& key,
                                                            std::shared_ptr<LyricsLibrary> library,
                                                            const ks::Track& track) {
    if (const auto found = inFlight_.constFind(key); found != inFlight_.constEnd() && found->lookup)
        return found->lookup;
    const quint64 flight = ++flights_;
    // The entry goes in before the lookup starts, because a lookup can finish without ever
    // suspending. It then removes its entry itself, and the search below finds nothing to attach
    // the finished lookup to.
    inFlight_.insert(key, Flight{flight, nullptr});
    auto lookup = std::make_shared<Lookup>(runLookup(key, std::move(library), track, epoch_, flight));
    if (const auto found = inFlight_.find(key); found != inFlight_.end() && found->id == flight)
        found->lookup = lookup;
    return lookup;
}

QCoro::Task<std::optional<ks::Lyrics>> LyricsService::runLookup(LyricsKey key, std::shared_ptr<LyricsLibrary> library,
                                                                ks::Track track, quint64 epoch, quint64 flight) {
    std::optional<ks::Lyrics> answer;
    try {
        answer = co_await lookup(key, std::move(library), track, epoch);
    } catch (...) {
        // Failures are not remembered, so the next request for the key tries again.
        dropFlight(key, flight);
        throw;
    }
    const auto current = inFlight_.constFind(key);
    if (epoch == epoch_ && current != inFlight_.constEnd() && current->id == flight) {
        // When the user's lyrics could not be read, the answer may lack them. It still goes to
        // those waiting but is not remembered, and the shown track is asked about again later.
        if (parts_.user.store().lastReadFailed()) askAgainLater();
        else remember(key, answer);
    }
    dropFlight(key, flight);
    co_return answer;
}

void LyricsService::dropFlight(const LyricsKey& key, quint64 flight) {
    const auto found = inFlight_.constFind(key);
    // A newer lookup may have taken over the key; its entry must stay.
    if (found != inFlight_.constEnd() && found->id == flight) inFlight_.erase(found);
}

QCoro::Task<std::optional<ks::Lyrics>> LyricsService::lookup(LyricsKey key, std::shared_ptr<LyricsLibrary> library,
                                                             ks::Track track, quint64 epoch) {
    const SharedTask<std::optional<ks::Lyrics>> own(fromLibrary(library, track));
    const std::function<std::exception_ptr()> timedOut = [] { return std::make_exception_ptr(LyricsTimedOut()); };
    // The limit covers the user's lyrics and the library together. Running over it fails the
    // lookup with LyricsTimedOut rather than moving on to LRCLIB.
    auto answer = co_await own.waitAtMost(clock_, libraryTimeoutMs, timedOut);
    if (answer) co_return answer;
    if (asksOnline(key, track)) co_return co_await fromLrclib(key, std::move(library), track, epoch);
    co_return std::nullopt;
}

QCoro::Task<std::optional<ks::Lyrics>> LyricsService::fromLibrary(std::shared_ptr<LyricsLibrary> library,
                                                                  ks::Track track) {
    // What the user added comes before anything the source has.
    if (auto mine = co_await parts_.user.lyrics(userKeyFor(*library, track))) co_return mine;
    co_return co_await library->lyrics(track);
}

QCoro::Task<std::optional<ks::Lyrics>> LyricsService::fromLrclib(LyricsKey key, std::shared_ptr<LyricsLibrary> library,
                                                                 ks::Track track, quint64 epoch) {
    const LrclibKey cacheKey = Lrclib::keyOf(track);
    auto answer = co_await parts_.cache.read(cacheKey);
    if (!answer) {
        // An automatic search waits first, so that skipping quickly through tracks sends no
        // requests: wanted is asked after the wait. A search the user asked for goes ahead at
        // once.
        if (!askedOnline_.contains(key)) co_await clock_.sleep(unaskedOnlineWaitMs);
        std::function<bool()> wanted = [this, key, track, epoch] { return wantsOnline(key, track, epoch); };
        answer = co_await parts_.lrclib.get(track, std::move(wanted));
        // An empty answer is stored too, which spares the next lookup a request. A failure throws
        // before this line and leaves the cache alone.
        co_await parts_.cache.write(cacheKey, *answer);
    }
    const auto lyrics = answer->lyrics();
    keep(track, lyrics, *library);
    co_return lyrics;
}

void LyricsService::keep(const ks::Track& track, const std::optional<ks::Lyrics>& lyrics, LyricsLibrary& library) {
    if (!lyrics || !lyrics->synced) return;
    // The values are passed as parameters because the lambda object is gone after this statement
    // while its coroutine may still be running; captures would go with it.
    detach([](SrtLyricsFiles& srt, ks::Track track, ks::Lyrics lyrics, ks::MusicBackend* owner) -> QCoro::Task<void> {
        co_await srt.save(std::move(track), std::move(lyrics), owner);
    }(parts_.srt, track, *lyrics, library.ownerOf(track.id)));
}

void LyricsService::remember(const LyricsKey& key, std::optional<ks::Lyrics> answer) {
    remembered_.putLast(key, std::move(answer));
    while (remembered_.size() > rememberedAnswers) remembered_.removeFirst();
}

std::optional<ks::Lyrics> LyricsService::touch(const LyricsKey& key) {
    remembered_.touch(key);
    // An absent key and a remembered lack of lyrics both come back empty, so callers check
    // contains() first.
    const auto* value = remembered_.find(key);
    return value ? *value : std::nullopt;
}

void LyricsService::askAgainLater() {
    // Several failed reads share one pending retry and do not push it back.
    if (retryTimer_->isActive()) return;
    retryTimer_->start(askAgainMs);
}

void LyricsService::askAgainNow() {
    if (disposed_ || !shownKey_ || !shownTrack_) return;
    remembered_.remove(*shownKey_);
    inFlight_.remove(*shownKey_);
    // The key moves from shownKey_ to quietKey_: with the first cleared, showTrack() does not
    // return early, and with the second set, it keeps the present answer on display while looking.
    quietKey_ = shownKey_;
    shownKey_.reset();
    showTrack(shownTrack_, false);
}

bool LyricsService::moved() {
    const auto library = library_();
    const Seen seen{library ? std::optional(library->sourceId()) : std::nullopt, libraryMark_(), findOnline_()};
    if (lastSeen_ && *lastSeen_ == seen) return false;
    const auto before = lastSeen_;
    lastSeen_ = seen;
    remembered_.clear();
    inFlight_.clear();
    // Lookups still running carry the old number, so their answers are not remembered and their
    // unsent LRCLIB requests are given up.
    ++epoch_;
    // When only the mark differs, the shown answer probably still holds and is checked quietly. A
    // changed source or online setting goes through the loading state.
    const bool onlyMark = before && before->sourceId == seen.sourceId && before->online == seen.online;
    quietKey_ = onlyMark ? shownKey_ : std::nullopt;
    shownKey_.reset();
    // The first call only records what it sees and reports no change.
    return before.has_value();
}

void LyricsService::backendChanged() {
    if (moved()) showTrack(shownTrack_, false);
}

QCoro::Task<std::optional<ks::Lyrics>> LyricsService::lyricsOf(ks::Track track, bool online) {
    // moved() has cleared shownKey_, so without this the shown track would keep an answer from
    // before the change.
    if (moved()) showTrack(shownTrack_, false);
    const auto library = library_();
    if (!library) co_return std::nullopt;
    const LyricsKey key = keyFor(*library, track);
    openedKeys_.insert(key);
    // Only the first online request for a key drops its earlier answer, which may have been found
    // without LRCLIB; later ones can use what is remembered.
    if (online && !askedOnline_.contains(key)) {
        askedOnline_.insert(key);
        remembered_.remove(key);
        inFlight_.remove(key);
    }
    if (remembered_.contains(key)) co_return touch(key);
    const auto running = fetch(key, library, track);
    co_return co_await running->wait();
}

QCoro::Task<void> LyricsService::prefetch(ks::Track track) {
    if (moved()) showTrack(shownTrack_, false);
    const auto library = library_();
    if (!library) co_return;
    const LyricsKey key = keyFor(*library, track);
    if (key == shownKey_ || remembered_.contains(key)) co_return;
    // Set even when a lookup is already running, so that its online request stays wanted. There is
    // one such key, so a newer look ahead lets go of the previous one.
    prefetchKey_ = key;
    if (inFlight_.contains(key)) co_return;
    try {
        const auto running = fetch(key, library, track);
        co_await running->wait();
    } catch (...) {
        // a look ahead that fails changes nothing
    }
}

std::pair<bool, bool> LyricsService::onlineFor(const ks::Track& track) const {
    return {findOnline_(), Lrclib::canAsk(track)};
}

void LyricsService::forget(const ks::Track& track, const QStringList& alsoAudio) {
    const auto library = library_();
    if (!library) return;
    const LyricsKey key = keyFor(*library, track);
    const auto stale = [&](const LyricsKey& candidate) {
        // One lyrics file can serve several audio files. If adding lyrics to one track reports the
        // path of another, that other track's answer is dropped as well.
        return candidate == key || alsoAudio.contains(candidate.mediaKey);
    };
    // The keys are gathered first because removing entries during the loops would disturb the
    // iteration.
    QList<LyricsKey> keys;
    for (const auto& [candidate, answer] : remembered_) {
        if (stale(candidate)) keys.append(candidate);
    }
    for (auto flight = inFlight_.constBegin(); flight != inFlight_.constEnd(); ++flight) {
        if (stale(flight.key())) keys.append(flight.key());
    }
    for (const LyricsKey& candidate : keys) {
        remembered_.remove(candidate);
        inFlight_.remove(candidate);
    }
    if (shownKey_ && stale(*shownKey_)) retry();
}

QCoro::Task<std::optional<AddedLyrics>> LyricsService::addLyrics(ks::Track track, QString text, UserLyricsFrom from,
                                                                 ConfirmReplace replace) {
    const auto library = library_();
    if (!library) throw ks::Error(QStringLiteral("Lyrics cannot be added here"));
    std::optional<AddedLyrics> added;
    try {
        added = co_await parts_.user.add(userKeyFor(*library, track), track, text, from, std::move(replace));
    } catch (const UserLyricsStoreException& failure) {
        // A failure other than in reading may have left changes behind, so the old answer is not
        // relied on.
        if (!failure.reading()) forget(track);
        throw;
    }
    // Nothing was added, so the remembered answers still hold.
    if (!added) co_return std::nullopt;
    forget(track, added->sharedPaths);
    co_return added;
}

QCoro::Task<RemovedLyrics> LyricsService::removeAdded(ks::Track track) {
    const auto library = library_();
    if (!library) co_return RemovedLyrics{};
    RemovedLyrics removed;
    try {
        removed = co_await parts_.user.remove(userKeyFor(*library, track), track);
    } catch (...) {
        // A removal that failed may have got partway, so the track is looked up anew in this case
        // too.
        forget(track);
        throw;
    }
    forget(track, removed.sharedPaths);
    co_return removed;
}

QCoro::Task<bool> LyricsService::canRemove(ks::Track track) {
    const auto library = library_();
    if (!library) co_return false;
    try {
        co_return co_await parts_.user.canRemove(userKeyFor(*library, track), track);
    } catch (...) {
        // A check that fails counts as no, so the caller gets no exception from it.
        co_return false;
    }
}

void LyricsService::release() {
    shownKey_.reset();
    quietKey_.reset();
    prefetchKey_.reset();
    // Makes a waiting awaitShow() end silently. Remembered answers stay, and the service can be
    // used again with show().
    ++ticket_;
    retryTimer_->stop();
}

void LyricsService::dispose() {
    // Set before the client is closed, because aborted requests can resume their lookups at once,
    // and set() and wantsOnline() must already refuse by then.
    disposed_ = true;
    retryTimer_->stop();
    shownKey_.reset();
    prefetchKey_.reset();
    ++ticket_;
    parts_.lrclib.close();
}

} // namespace app
