/*
 * Runs the sources of a search side by side as coroutines and gathers their pictures in one list.
 * Each run ends in `finish`, which stores its outcome and calls `merge`; the hold timer and `stop`
 * lead there too, so `merge` alone adds pictures, moves the tier on and tells the end. Pictures
 * are only ever appended, so those already shown keep their places.
 */
#include "app/artwork/artwork_search.h"

#include <QPointer>

#include <algorithm>

namespace app {

ArtworkSearch::ArtworkSearch(QList<ArtworkPart> parts, std::shared_ptr<ArtworkStop> stop, ks::Clock& clock,
                             QObject* parent)
    : QObject(parent), parts_(std::move(parts)), stop_(std::move(stop)) {
    if (parts_.isEmpty()) {
        // Without parts the search is done from the start, and neither signal is emitted.
        done_ = true;
        return;
    }
    // A run that ends without suspending gets through `finish` and `merge` inside this loop,
    // before the timer exists. Hence the check of done_ below and the null check in `merge`.
    for (int index = 0; index < parts_.size(); ++index) drive(QPointer<ArtworkSearch>(this), index, parts_.at(index).run);
    if (done_) return;
    timer_ = clock.makeTimer();
    timer_->onTimeout = [this] {
        holding_ = false;
        merge();
    };
    timer_->start(holdMs);
}

ArtworkSearch::~ArtworkSearch() = default;

// Static, with the search held by a QPointer, because the search may be deleted while a run is
// waiting. `run` is taken by value so that its captures live in this coroutine for as long as the
// source needs them.
QCoro::Task<void> ArtworkSearch::drive(QPointer<ArtworkSearch> self, int index,
                                       std::function<QCoro::Task<ArtworkCandidates>()> run) {
    std::optional<ArtworkCandidates> found;
    std::exception_ptr error;
    try {
        found = co_await run();
    } catch (...) {
        error = std::current_exception();
    }
    if (self) self->finish(index, std::move(found), error);
}

void ArtworkSearch::finish(int index, std::optional<ArtworkCandidates> found, std::exception_ptr error) {
    ArtworkPart& part = parts_[index];
    // `stop` marks every part as finished, so an answer that comes later is dropped here.
    if (part.finished) return;
    part.finished = true;
    // An error that comes once the search is stopped is not kept, so the part does not count as
    // failed.
    if (!(error && stop_->stopped())) {
        part.found = std::move(found);
        part.error = error;
    }
    finishedOrder_.append(index);
    merge();
}

void ArtworkSearch::merge() {
    int topTier = 0;
    for (const ArtworkPart& part : parts_) topTier = std::max(topTier, part.tier);
    const auto take = [this](const ArtworkPart& part) {
        if (part.found) found_.append(*part.found);
    };
    // Parts whose tier has already been passed add their pictures as soon as they finish.
    for (int index : finishedOrder_) {
        ArtworkPart& part = parts_[index];
        if (part.merged || part.tier >= tier_) continue;
        part.merged = true;
        take(part);
    }
    // Say tier 0 is slow and tier 1 finishes after 2 seconds: tier_ stays 0 and nothing is added.
    // At 8 seconds holding_ turns false, tier 1 is taken and tier_ ends at 2. When tier 0 finishes
    // at 10 seconds, 0 is below 2 and the loop above appends it after tier 1.
    while (tier_ <= topTier) {
        for (int index : finishedOrder_) {
            ArtworkPart& part = parts_[index];
            if (part.merged || part.tier != tier_) continue;
            part.merged = true;
            take(part);
        }
        const bool waiting = std::any_of(parts_.cbegin(), parts_.cend(),
                                         [this](const ArtworkPart& part) { return part.tier == tier_ && !part.finished; });
        if (holding_ && waiting) break;
        ++tier_;
    }
    // Marked done before the change is told, so that whoever reads the search on its last change
    // sees its end.
    const bool allFinished =
        std::all_of(parts_.cbegin(), parts_.cend(), [](const ArtworkPart& part) { return part.finished; });
    const bool ending = allFinished && !done_;
    if (ending) {
        done_ = true;
        if (timer_) timer_->stop();
    }
    // A slot on `changed` may delete the search, so it is checked before the second signal.
    QPointer<ArtworkSearch> alive(this);
    Q_EMIT changed();
    if (alive && ending) Q_EMIT finished();
}

QStringList ArtworkSearch::searching() const {
    QStringList names;
    for (const ArtworkPart& part : parts_)
        if (!part.finished) names.append(part.name);
    return names;
}

QStringList ArtworkSearch::failed() const {
    QStringList names;
    for (const ArtworkPart& part : parts_)
        if (part.error) names.append(part.name);
    return names;
}

// Only connection failures together give the unreachable error. Otherwise the last
// ArtworkSearchError in part order is told, and if every failure was of another type, the general
// one.
std::optional<ArtworkSearchError> ArtworkSearch::error() const {
    if (parts_.isEmpty()) return std::nullopt;
    for (const ArtworkPart& part : parts_)
        if (!part.error) return std::nullopt;
    bool allUnreachable = true;
    std::optional<ArtworkSearchError> last;
    for (const ArtworkPart& part : parts_) {
        try {
            std::rethrow_exception(part.error);
        } catch (const ArtworkSearchError& error) {
            if (!error.connectionFailure()) allUnreachable = false;
            last = error;
        } catch (...) {
            allUnreachable = false;
        }
    }
    if (allUnreachable) return ArtworkSearchError::unreachable();
    if (last) return last;
    return ArtworkSearchError::notSearched();
}

void ArtworkSearch::stop() {
    if (std::all_of(parts_.cbegin(), parts_.cend(), [](const ArtworkPart& part) { return part.finished; })) return;
    // Fired before the parts are marked, so sources that fail at once on the signal still pass
    // through `finish`, which leaves their errors out.
    stop_->fire();
    for (int index = 0; index < parts_.size(); ++index) {
        ArtworkPart& part = parts_[index];
        part.finished = true;
    }
    // No part is waited for any more, so pictures that finished parts had held back for an earlier
    // tier are added now.
    merge();
}

} // namespace app
