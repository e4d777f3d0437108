#include "app/scrobble/play_counter.h"

#include "app/playback/player_service.h"
#include "app/scrobble/listen.h"
#include "app/scrobble/scrobble_service.h"

#include <algorithm>
#include <chrono>

namespace app {
namespace {

using namespace std::chrono_literals;

constexpr ks::Duration longestThreshold = 240s;
// A counted play that falls back below this, from further on than the jump, starts anew.
constexpr ks::Duration restartBelow = 5s;
constexpr ks::Duration restartJump = 10s;

} // namespace

PlayCounter::PlayCounter(QList<ScrobbleService*> services, ks::Clock& clock, qint64 checkMs, QObject* parent)
    : QObject(parent), services_(std::move(services)), clock_(clock), checkMs_(checkMs), timer_(clock.makeTimer()) {
    timer_->setRepeating(true);
    timer_->onTimeout = [this] { check(); };
}

PlayCounter::~PlayCounter() = default;

ks::Duration PlayCounter::thresholdFor(ks::Duration duration) {
    if (duration <= ks::Duration::zero()) return longestThreshold;
    return std::min(ks::Duration(duration.count() / 2), longestThreshold);
}

void PlayCounter::follow(PlayerService* player) {
    if (player_) disconnect(player_, nullptr, this, nullptr);
    player_ = player;
    if (player) connect(player, &PlayerService::changed, this, &PlayCounter::onChange);
    for (ScrobbleService* service : std::as_const(services_))
        connect(service, &ScrobbleService::changed, this, &PlayCounter::onChange, Qt::UniqueConnection);
    onChange();
}

bool PlayCounter::wanted() const {
    return std::any_of(services_.begin(), services_.end(), [](const ScrobbleService* s) { return s->counting(); });
}

ks::Duration PlayCounter::heard() const {
    qint64 ms = listenedMs_;
    if (stretchStartMs_) ms += clock_.monotonicMs() - *stretchStartMs_;
    return std::chrono::milliseconds(ms);
}

void PlayCounter::onChange() {
    // Handing a play to a service makes it say `changed`, which comes back here.
    if (handling_) return;
    handling_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } const clear{handling_};
    change();
}

void PlayCounter::change() {
    QueueEntryPtr entry;
    if (player_ && !player_->audiobookLoaded() && wanted()) entry = player_->currentEntry();
    if (entry != entry_) {
        stop();
        entry_ = entry;
        playStartMs_.reset();
        listenedMs_ = 0;
        counted_ = false;
        lastPosition_ = ks::Duration::zero();
    }
    const bool playing = entry_ && player_->playing();
    if (playing && !stretchStartMs_) {
        stretchStartMs_ = clock_.monotonicMs();
        if (!playStartMs_) begin();
        timer_->start(checkMs_);
    } else if (!playing && stretchStartMs_) {
        stop();
    }
}

void PlayCounter::begin() {
    playStartMs_ = clock_.nowMs();
    const std::optional<Listen> listen = Listen::of(entry_->track, *playStartMs_);
    if (!listen) return;
    // A copy: a service may change the list of followers while it is told.
    const QList<ScrobbleService*> services = services_;
    for (ScrobbleService* service : services) service->started(*listen);
}

void PlayCounter::stop() {
    if (!stretchStartMs_) return;
    check();
    listenedMs_ += clock_.monotonicMs() - *stretchStartMs_;
    stretchStartMs_.reset();
    timer_->stop();
}

void PlayCounter::check() {
    if (!entry_ || !player_ || !wanted()) return;
    // Closing the stretch of an entry the player has just left: the position is the next
    // entry's, which says nothing of a restart of this one.
    const bool ownPosition = player_->currentEntry() == entry_;
    const ks::Duration position = ownPosition ? player_->positionNow() : lastPosition_;
    if (counted_ && position < restartBelow && lastPosition_ - position > restartJump) {
        // The same entry began again: a track on repeat, or a jump back to its start.
        counted_ = false;
        listenedMs_ = 0;
        if (stretchStartMs_)
            *stretchStartMs_ = clock_.monotonicMs() - std::chrono::duration_cast<std::chrono::milliseconds>(position).count();
        begin();
    }
    lastPosition_ = position;
    if (counted_) return;
    const ks::Duration total = heard();
    if (total < thresholdFor(entry_->track.duration)) return;
    counted_ = true;
    const std::optional<Listen> listen = Listen::of(entry_->track, playStartMs_.value_or(clock_.nowMs()));
    if (!listen) return;
    const QList<ScrobbleService*> services = services_;
    for (ScrobbleService* service : services) service->counted(*listen);
}

} // namespace app
