/*
 * Takes each server source's artists index through load, check and build, as coroutines on one
 * thread. A check loads the stored index, compares change marks and file-tag row counts, and
 * builds when they differ; a build puts the new index into the state, saves it, announces a change
 * and may go on to read files. Loads and builds are shared: the first caller starts one, later
 * callers wait on the same SharedOutcome. Coroutines hold their own StatePtr across suspensions,
 * so a state removed from the map stays valid for them, and what they learned before a suspension
 * must be tested again after it.
 */
#include "app/core/artists/artists_indexing.h"

#include "app/core/combined/combined_backend.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/worker_thread.h"

#include <QCoroFuture>

namespace app {
namespace {

// Counts an operation as under way while it lives.
class Running {
public:
    // As a local of a coroutine it counts through every suspension until the coroutine ends, by
    // return or by exception; isIdle() reads that count.
    explicit Running(int& count) : count_(count) { ++count_; }
    ~Running() { --count_; }
    // A copy would count down a second time without having counted up.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    int& count_;
};

void logFailure(const QString& start, const QString& name, const QString& end, const std::exception_ptr& failure) {
    ks::debugLog(start + name + end + ks::messageOf(failure));
}

} // namespace

ArtistsIndexing::ArtistsIndexing(CombinedBackend& combined, ArtistsIndexStore* store, ks::Clock& clock,
                                 QObject* parent)
    : QObject(parent), combined_(combined), store_(store), clock_(clock), pass_(clock) {}

ArtistsIndexing::~ArtistsIndexing() = default;

ArtistsIndexing::StatePtr ArtistsIndexing::stateOf(const QString& sourceId) {
    StatePtr& state = states_[sourceId];
    if (!state) state = std::make_shared<State>();
    return state;
}

// After a failure at 100,000 ms this refuses at 129,999 and allows from 130,000 on. A build that
// succeeds clears failedAtMs, so only the latest failure holds builds back.
bool ArtistsIndexing::mayBuild(const State& state) const {
    return !state.failedAtMs || clock_.nowMs() - *state.failedAtMs >= retryAfterFailureMs;
}

// A state whose build is still running stays even when its source is gone: without it, a source
// coming back under the same id would get a fresh state and a second build beside the first. A
// later call removes it.
void ArtistsIndexing::keepStatesOf(const QSet<QString>& serverSourceIds) {
    for (auto it = states_.begin(); it != states_.end();) {
        if (!serverSourceIds.contains(it.key()) && !it.value()->building)
            it = states_.erase(it);
        else
            ++it;
    }
}

// Only sets the flag; the next lookAtIndex acts on it and clears it.
void ArtistsIndexing::markStale(const QString& sourceId) { stateOf(sourceId)->stale = true; }

bool ArtistsIndexing::checkPending() const { return checkTimer_ && checkTimer_->isActive(); }

void ArtistsIndexing::askCheck(qint64 delayMs) {
    if (!store_ || combined_.servers().isEmpty()) return;
    const qint64 due = clock_.nowMs() + delayMs;
    // With a check due at 10,000, a request at 4,000 for 5,000 ms later (due 9,000) is dropped,
    // while one for 8,000 ms later moves the check to 12,000.
    if (checkPending() && checkDueMs_ > due) return;
    if (checkTimer_) checkTimer_->stop();
    checkDueMs_ = due;
    checkTimer_ = clock_.makeTimer();
    checkTimer_->onTimeout = [this] {
        // The timer forgets itself: the next request starts a new one.
        std::unique_ptr<ks::ClockTimer> fired = std::move(checkTimer_);
        // checkTimer_ is empty by now, so a request made during the checks is not measured against
        // the one that just fired.
        checkIndexes();
        // The timer owns the callback now running, so it goes last and nothing captured is used
        // after it.
        fired.reset();
    };
    checkTimer_->start(delayMs);
}

void ArtistsIndexing::checkIndexes() {
    if (!store_) return;
    for (const CombinedBackend::TaggedSource& each : combined_.sources()) {
        if (!CombinedBackend::isServerTag(each.tag)) continue;
        const StatePtr state = stateOf(each.source->sourceId());
        // The looks are started and not waited for, so sources are checked side by side. During a
        // build a look would judge the index about to be replaced; `again` makes runBuild ask for
        // a new check at its end instead.
        if (!state->building)
            lookAtIndex(each.source, state);
        else
            state->again = true;
    }
}

QCoro::Task<void> ArtistsIndexing::lookAtIndex(QPointer<ks::MusicBackend> source, StatePtr state) {
    const Running running(running_);
    // Copied while the source is there, as the log line at the end may be written after it is
    // gone.
    const QString name = source->displayName();
    std::exception_ptr failure;
    try {
        co_await loaded(source, state);
        const ArtistsIndexPtr index = state->index;
        bool stale = state->stale;
        // Cleared before the next suspension, so that a markStale arriving while this look waits
        // is kept for the next look instead of being wiped.
        state->stale = false;
        // readsFilesOf must come before isReading: it is what makes sure that fileReading_ is set.
        if (source && index && !stale && readsFilesOf(*source) && !fileReading_->isReading(source->sourceId())) {
            const QString sourceId = source->sourceId();
            if (co_await fileReading_->readingComplete(sourceId)) {
                FileTagReadingPort* reading = combined_.fileTagReading();
                co_await reading->load(sourceId);
                const std::shared_ptr<const FileTagOverlay> layer = reading->layerOf(sourceId);
                // An index built over 120 rows is stale once the layer holds 150. No layer and an
                // index without a row count both stand for 0, so they match.
                stale = index->fileRows().value_or(0) != (layer ? layer->length() : 0);
            } else {
                // A reading that never completed goes on through a rebuild, since only a build
                // opens a file pass; while its retry time lies ahead the index is left as it is.
                stale = !(co_await fileReading_->backedOff(sourceId));
            }
        }
        if (!source) co_return;
        if (index && !stale) {
            const std::optional<QString> mark = co_await markOf(source);
            // Equal marks end the look. If only one side has a mark, neither test holds and the
            // index is rebuilt.
            if (mark && mark == index->mark()) co_return;
            // With no mark on either side only age decides: built 599,999 ms ago it stays, at
            // 600,000 it is rebuilt. An index read from its file has no builtAtMs, so such a
            // source is rebuilt once per run.
            if (!mark && !index->mark() && state->builtAtMs && clock_.nowMs() - *state->builtAtMs < unmarkedRebuildMs)
                co_return;
        }
        if (!source) co_return;
        // Looks do not ask mayBuild; the wait after a failure holds back only the builds that
        // indexOf and firstPassOne start.
        co_await build(source, state);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) logFailure(QStringLiteral("the artists of "), name, QStringLiteral(" could not be looked at: "), failure);
}

// The outcome stays in state->loading after it finished, so a state reads its file at most once
// and later calls just pass through.
QCoro::Task<void> ArtistsIndexing::loaded(ks::MusicBackend* source, StatePtr state) {
    std::shared_ptr<SharedOutcome<bool>> loading = state->loading;
    if (!loading) {
        // Set in the state before runLoad starts, so that a caller arriving during the load joins
        // it.
        loading = state->loading = std::make_shared<SharedOutcome<bool>>();
        runLoad(source->sourceId(), source->displayName(), state, loading);
    }
    co_await SharedOutcome<bool>::wait(std::move(loading));
}

QCoro::Task<void> ArtistsIndexing::runLoad(QString sourceId, QString name, StatePtr state,
                                           std::shared_ptr<SharedOutcome<bool>> done) {
    const Running running(running_);
    if (!state->index && store_) {
        std::exception_ptr failure;
        try {
            ArtistsIndexPtr index = co_await store_->load(sourceId);
            // Tested again after the wait: a build may have set a newer index meanwhile, which the
            // older file must not replace.
            if (!state->index) state->index = std::move(index);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) logFailure(QStringLiteral("the artists kept for "), name, QStringLiteral(" could not be read: "), failure);
    }
    // Finished after a failed read too. Those waiting then find no index and treat the source as
    // one never indexed.
    done->finish(true);
}

// Joins the build under way or starts one. A failed build does not throw here: the outcome then
// carries the index held before it, or null if there was none.
QCoro::Task<ArtistsIndexPtr> ArtistsIndexing::build(ks::MusicBackend* source, StatePtr state) {
    // A build that ends at once clears state->building before it returns: wait on a copy.
    std::shared_ptr<SharedOutcome<ArtistsIndexPtr>> building = state->building;
    if (!building) {
        building = state->building = std::make_shared<SharedOutcome<ArtistsIndexPtr>>();
        runBuild(source, state, building);
    }
    co_return co_await SharedOutcome<ArtistsIndexPtr>::wait(std::move(building));
}

QCoro::Task<void> ArtistsIndexing::runBuild(QPointer<ks::MusicBackend> source, StatePtr state,
                                            std::shared_ptr<SharedOutcome<ArtistsIndexPtr>> done) {
    const Running running(running_);
    const QString name = source->displayName();
    const QString sourceId = source->sourceId();
    // Only a first build shows in the artists pass; with an index already held, the tag stays
    // empty and the rebuild runs unseen.
    const std::optional<QString> tag = state->index ? std::nullopt : tagOfSource(*source);
    ArtistsIndexPtr result;
    std::exception_ptr failure;
    bool dropped = false;
    try {
        const std::optional<QString> mark = co_await markOf(source);
        // Enters the source with 0 of 0, so that listeners know of it before the first page has
        // been counted.
        if (tag) pass_.update(*tag, 0, 0);
        std::shared_ptr<const FileTagOverlay> layer;
        std::shared_ptr<FileTagPassPort> filePass;
        if (source && readsFilesOf(*source)) {
            FileTagReadingPort* reading = combined_.fileTagReading();
            co_await reading->load(sourceId);
            layer = reading->layerOf(sourceId);
            if (layer && source) filePass = fileReading_->pass(sourceId, *source);
        }
        // Thrown rather than returned: the steps after the catch must still run, or those waiting
        // on `done` would never go on.
        if (!source) throw ks::Error(QStringLiteral("The source went away."));
        IndexProgress progress;
        if (tag)
            progress = [this, tag = *tag](qint64 doneCount, qint64 total) { pass_.update(tag, doneCount, total); };
        ks::TrackBatch see;
        // The callback shares ownership of the file pass, so the pass lives as long as the build
        // may hand it pages.
        if (filePass) see = [filePass](QList<ks::Track> page) { return filePass->see(std::move(page)); };
        ArtistsIndexPtr built = co_await buildArtistsIndex(*source, layer, mark, progress, see);
        // forgetIndexOf ran during the build. Saving now would bring back the file it removed, so
        // the result is thrown away and the waiting callers get null.
        if (state->forgotten) {
            dropped = true;
        } else {
            ArtistsIndexPtr old = state->index;
            bool changed = true;
            if (old) {
                // Plain pointers: the worker must not end up holding the last reference.
                std::function<bool()> compare = [earlier = old.get(), now = built.get()] {
                    return earlier->sameContentAs(*now);
                };
                changed = !(co_await ks::runOnNewThread<bool>(std::move(compare)));
            }
            if (!changed) {
                // Same content: the old index goes on under the new mark and row count. Without
                // them the next look would see a difference again and rebuild each time.
                ArtistsIndexPtr same = std::move(built);
                built = old->withMark(mark, same->fileRows());
                releaseOffThread(std::move(same));
            }
            // In use before it is saved, so a save that fails costs only the stored copy and does
            // not count as a failed build.
            state->index = built;
            releaseOffThread(std::move(old));
            state->failedAtMs.reset();
            state->builtAtMs = clock_.nowMs();
            if (store_) {
                std::exception_ptr notKept;
                try {
                    co_await store_->save(built);
                } catch (...) {
                    notKept = std::current_exception();
                }
                if (notKept)
                    logFailure(QStringLiteral("the artists of "), name, QStringLiteral(" could not be kept: "), notKept);
            }
            // The state may have been forgotten while the save was waited for. The revision grows
            // before the callback runs, so a listener that asks for it there reads the new number.
            if (changed && !state->forgotten) {
                ++revision_;
                combined_.raiseArtistsVersion();
                if (combined_.onArtistsIndexChanged) combined_.onArtistsIndexChanged();
            }
            // state->building is still set here, so checks that come due meanwhile only set
            // `again`. readFiles logs its own failures, so they do not mark the build as failed.
            if (filePass && source && readsFilesOf(*source)) co_await readFiles(source, filePass);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure(QStringLiteral("the artists of "), name, QStringLiteral(" could not be listed: "), failure);
        state->failedAtMs = clock_.nowMs();
        // lookAtIndex cleared the flag before building; set again, it makes the next look rebuild
        // even if the server's mark has not changed.
        state->stale = true;
    }
    if (!dropped) result = state->index;
    // Removes only a listing entry. If readFiles has turned it into a file-reading entry, that one
    // stays until its own finish.
    if (tag) pass_.finish(*tag);
    // Must come before done->finish: a caller woken there may ask for another build and would
    // otherwise join this one, which is over.
    state->building.reset();
    if (state->again) {
        state->again = false;
        askCheck(checkSoonMs);
    }
    done->finish(result);
}

QCoro::Task<void> ArtistsIndexing::readFiles(QPointer<ks::MusicBackend> source, std::shared_ptr<FileTagPassPort> filePass) {
    const QString name = source->displayName();
    std::exception_ptr failure;
    try {
        const std::optional<QString> tag = tagOfSource(*source);
        std::optional<qint64> total;
        // A total that cannot be had is no failure; the pass is then finished without one.
        try {
            total = co_await source->trackTotal(std::nullopt);
        } catch (...) {
            total.reset();
        }
        std::optional<FileTagProgress> progress;
        // Updates with the last argument true turn the source's entry into a file-reading one. A
        // source no longer in the combined library has no tag and reports no progress.
        if (tag) {
            progress = FileTagProgress{
                [this, tag = *tag](qint64 doneCount, qint64 all) { pass_.update(tag, doneCount, all, true); },
                [this, tag = *tag] { pass_.finish(tag, true); }};
        }
        // Holds the QPointer, not the source, so it turns false when the source is destroyed or
        // its files are no longer to be read.
        std::function<bool()> stillWanted = [this, source] { return source && readsFilesOf(*source); };
        co_await filePass->finish(total, std::move(progress), std::move(stillWanted));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) logFailure(QStringLiteral("the files of "), name, QStringLiteral(" could not be read: "), failure);
}

void ArtistsIndexing::filesRead(const QString& sourceId, bool finished) {
    combined_.forgetKept(false);
    combined_.forgetSnapshots();
    if (finished) {
        for (const CombinedBackend::TaggedSource& each : combined_.sources()) {
            if (each.source->sourceId() != sourceId) continue;
            // The server's mark need not change when file tags do, so the flag is what brings the
            // rebuild. The loop leaves out a source that has been removed, for which no state
            // should be made.
            stateOf(sourceId)->stale = true;
            askCheck(checkSoonMs);
        }
    }
    combined_.fileTagsChanged();
}

bool ArtistsIndexing::readsFilesOf(const ks::MusicBackend& source) const {
    if (!combined_.fileTagReading() || !fileReading_ || !fileReading_->readsFileTags(source)) return false;
    const std::optional<QString> tag = tagOfSource(source);
    return tag && combined_.fileTagSources().contains(*tag);
}

std::optional<QString> ArtistsIndexing::tagOfSource(const ks::MusicBackend& source) const {
    for (const CombinedBackend::TaggedSource& each : combined_.sources())
        if (each.source == &source) return each.tag;
    return std::nullopt;
}

// None for a source that has left, for one that is not a server and after a failed request alike;
// lookAtIndex then goes by the index's age.
QCoro::Task<std::optional<QString>> ArtistsIndexing::markOf(ks::MusicBackend* source) {
    const std::optional<QString> tag = tagOfSource(*source);
    if (!tag || !CombinedBackend::isServerTag(tag)) co_return std::nullopt;
    std::optional<QString> mark;
    try {
        mark = co_await source->changeMark();
    } catch (...) {
        mark.reset();
    }
    co_return mark;
}

QCoro::Task<ArtistsIndexPtr> ArtistsIndexing::indexOf(ks::MusicBackend* source) {
    if (!store_) co_return ArtistsIndexPtr();
    const StatePtr state = stateOf(source->sourceId());
    co_await loaded(source, state);
    // Copied first: co_return of a member would move it out of the state.
    ArtistsIndexPtr index = state->index;
    if (index) co_return index;
    // Not waited for: the caller gets none now, and the finished index is announced through
    // onArtistsIndexChanged.
    if (!state->building && mayBuild(*state)) build(source, state);
    co_return ArtistsIndexPtr();
}

// Looks up with constFind, as operator[] would add an empty state for an unknown id.
ArtistsIndexPtr ArtistsIndexing::currentIndex(const QString& sourceId) const {
    const auto found = states_.constFind(sourceId);
    return found == states_.constEnd() ? nullptr : (*found)->index;
}

QCoro::Task<void> ArtistsIndexing::refreshOne(ks::MusicBackend* source, std::shared_ptr<SharedOutcome<bool>> allDone,
                                              std::shared_ptr<int> left) {
    const StatePtr state = stateOf(source->sourceId());
    // A build already running may have listed its tracks before the refresh was asked for, so it
    // is waited out and another one follows.
    if (state->building) co_await SharedOutcome<ArtistsIndexPtr>::wait(state->building);
    co_await loaded(source, state);
    if (store_) {
        co_await build(source, state);
        state->stale = false;
    }
    if (--*left == 0) allDone->finish(true);
}

QCoro::Task<void> ArtistsIndexing::refreshArtists(QStringList ids) {
    if (!store_) co_return;
    QList<ks::MusicBackend*> servers;
    for (const QString& id : ids) {
        const std::optional<QString> tag = CombinedBackend::tagOf(id);
        if (!CombinedBackend::isServerTag(tag)) continue;
        ks::MusicBackend* source = combined_.byTag(*tag);
        // Ids of one server count once: three ids naming servers A, A and B start two refreshes.
        if (source && !servers.contains(source)) servers.append(source);
    }
    if (servers.isEmpty()) co_return;
    auto allDone = std::make_shared<SharedOutcome<bool>>();
    // Holds the full number before any refresh starts. One that ends without suspending would
    // otherwise bring a growing count to 0 and end the wait early.
    auto left = std::make_shared<int>(int(servers.size()));
    std::unique_ptr<ks::ClockTimer> cap = clock_.makeTimer();
    // Ends only the wait; the refreshes run on, which is why they share ownership of the outcome
    // and the counter.
    cap->onTimeout = [allDone] { allDone->finish(false); };
    cap->start(refreshCapMs);
    for (ks::MusicBackend* source : servers) refreshOne(source, allDone, left);
    co_await SharedOutcome<bool>::wait(allDone);
    cap->stop();
}

QCoro::Task<void> ArtistsIndexing::firstPassOne(ks::MusicBackend* source) {
    const StatePtr state = stateOf(source->sourceId());
    co_await loaded(source, state);
    if (state->index || !store_) co_return;
    if (state->building)
        co_await SharedOutcome<ArtistsIndexPtr>::wait(state->building);
    else if (mayBuild(*state))
        co_await build(source, state);
}

QCoro::Task<void> ArtistsIndexing::firstArtistsPass(ks::LibraryFilter scope) {
    if (!store_) co_return;
    std::vector<QCoro::Task<void>> passes;
    for (const CombinedBackend::TaggedSource& each : combined_.sources()) {
        if (!CombinedBackend::isServerTag(each.tag)) continue;
        const ks::LibraryFilter filter = combined_.filterFor(each.tag, *each.source, scope);
        // No filter means the whole source is in scope, an empty one that nothing of it is.
        if (filter && filter->isEmpty()) continue;
        passes.push_back(firstPassOne(each.source));
    }
    // QCoro tasks start when they are made, so all servers are already under way and this loop
    // only waits for them.
    for (QCoro::Task<void>& each : passes) co_await each;
}

QCoro::Task<void> ArtistsIndexing::forgetIndexOf(ks::MusicBackend* source) {
    const QString sourceId = source->sourceId();
    // Taking the state out makes the next use start from nothing; the flag reaches a build still
    // running, which holds its own pointer to the state.
    if (const StatePtr state = states_.take(sourceId)) state->forgotten = true;
    combined_.forgetLayers();
    std::vector<QCoro::Task<void>> forgetting;
    if (store_) forgetting.push_back(store_->remove(sourceId));
    if (fileReading_) forgetting.push_back(fileReading_->forget(sourceId));
    for (QCoro::Task<void>& each : forgetting) co_await each;
}

void ArtistsIndexing::stopIndexing() {
    if (checkTimer_) checkTimer_->stop();
    checkTimer_.reset();
    // A load or build under way tests store_ after its waits and then skips the store; new
    // requests return at once.
    store_ = nullptr;
    combined_.onArtistsIndexChanged = nullptr;
}

} // namespace app
