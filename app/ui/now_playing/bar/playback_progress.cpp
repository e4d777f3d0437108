/*
 * Turns player signals into one stored position and duration, from which the QML values and texts
 * are computed when read. Both ways of refreshing that pair, follow while live and takeStill
 * otherwise, first drop the old connections, and they end in tell, which raises the shared
 * notification. Seeks go the other way, from seek through a latest-wins queue to the player. The
 * answer holder joins the two directions: a position arriving in onPosition ends the wait of the
 * seek before it.
 */
#include "app/ui/now_playing/bar/playback_progress.h"

#include "app/playback/player_service.h"
#include "app/ui/now_playing/bar/seek_bar.h"
#include "app/ui/now_playing/bar/seek_row.h"
#include "ks_core/base/clock_wait.h"

namespace app {
namespace {

double msOf(ks::Duration duration) {
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

} // namespace

// The queue needs a sender from the start, so it gets one that does nothing until setPlayer
// replaces it; seek refuses without a player anyway.
PlaybackProgress::PlaybackProgress(QObject* parent)
    : QObject(parent), seeks_([](ks::Duration) -> QCoro::Task<void> { co_return; }) {}

PlaybackProgress::~PlaybackProgress() = default;

QObject* PlaybackProgress::service() const { return player_.data(); }

void PlaybackProgress::setService(QObject* service) { setPlayer(qobject_cast<PlayerService*>(service)); }

void PlaybackProgress::setPlayer(PlayerService* player) {
    if (player == player_) return;
    disconnect(positions_);
    disconnect(changes_);
    player_ = player;
    // The coroutine captures a guarded pointer and the shared holder but not this object, so a
    // player destroyed before the send is seen as null, and the write to the holder does not
    // depend on this object's lifetime.
    const QPointer<PlayerService> target = player;
    const std::shared_ptr<std::shared_ptr<ks::OneShot>> answer = answer_;
    seeks_ = LatestWins<ks::Duration>([target, answer](ks::Duration position) -> QCoro::Task<void> {
        if (!target) co_return;
        co_await target->seek(position);
        // The seek is in flight until the player next says where it is (after the place it
        // gives as the seek is sent), or for a moment at most: the engine takes one seek at a
        // time instead of a backlog of them.
        auto shot = std::make_shared<ks::OneShot>();
        *answer = shot;
        co_await ks::OneShot::wait(shot, ks::Clock::system(), seekAnswerMs);
    });
    if (live_)
        follow();
    else
        takeStill();
    Q_EMIT serviceChanged();
}

void PlaybackProgress::setLive(bool live) {
    if (live == live_) return;
    live_ = live;
    if (live_) {
        // Live again: from the player's position now.
        initial_ = player_ ? QVariant(msOf(player_->positionNow())) : QVariant();
        follow();
    } else {
        takeStill();
    }
    Q_EMIT liveChanged();
}

void PlaybackProgress::setInitial(const QVariant& initial) {
    initial_ = initial;
    // While not live the value is just stored, and going live overwrites it with the player's
    // position, so a start position takes effect when set in the live state.
    if (live_) follow();
}

void PlaybackProgress::follow() {
    disconnect(positions_);
    disconnect(changes_);
    if (!player_) {
        position_ = ks::Duration::zero();
        duration_ = ks::Duration::zero();
        tell();
        return;
    }
    // A new stream starts from the given position, else from the player's position now.
    if (initial_.isValid() && !initial_.isNull())
        position_ = std::chrono::duration_cast<ks::Duration>(std::chrono::milliseconds(qint64(initial_.toDouble())));
    else
        position_ = player_->positionNow();
    duration_ = durationNow();
    positions_ = connect(&player_->castable(), &QueuePlayer::positionChanged, this, &PlaybackProgress::onPosition);
    changes_ = connect(player_.data(), &PlayerService::changed, this, &PlaybackProgress::onService);
    tell();
}

void PlaybackProgress::takeStill() {
    disconnect(positions_);
    disconnect(changes_);
    position_ = player_ ? player_->positionNow() : ks::Duration::zero();
    const std::optional<ks::Track> track = player_ ? player_->current() : std::nullopt;
    duration_ = track ? track->duration : ks::Duration::zero();
    tell();
}

void PlaybackProgress::onPosition(qint64 positionUs) {
    // Exchanging the holder with null before signalling lets one position release one wait; later
    // positions find nothing to signal until the next seek stores its shot.
    if (*answer_) std::exchange(*answer_, nullptr)->signal();
    position_ = ks::Duration{positionUs};
    duration_ = durationNow();
    tell();
}

void PlaybackProgress::onService() {
    // Only a new duration redraws here; positions come with their own updates.
    const ks::Duration now = durationNow();
    if (now == duration_) return;
    duration_ = now;
    tell();
}

ks::Duration PlaybackProgress::durationNow() const {
    if (!player_) return ks::Duration::zero();
    // The player's reported duration wins; the track's is the fallback while none is reported, and
    // zero, which disables the bar, comes last.
    if (const std::optional<ks::Duration> reported = player_->duration()) return *reported;
    const std::optional<ks::Track> track = player_->current();
    return track ? track->duration : ks::Duration::zero();
}

void PlaybackProgress::tell() {
    ++updates_;
    Q_EMIT progressChanged();
}

double PlaybackProgress::positionMs() const { return msOf(position_); }
double PlaybackProgress::durationMs() const { return msOf(duration_); }
double PlaybackProgress::value() const { return SeekBar::forTrack(position_, duration_).value; }
bool PlaybackProgress::enabled() const { return SeekBar::forTrack(position_, duration_).enabled; }
double PlaybackProgress::dragLimit() const { return SeekBar::dragMax(duration_); }
QString PlaybackProgress::elapsedText() const { return SeekRow::elapsed(position_); }
QString PlaybackProgress::remainingText() const { return SeekRow::remaining(position_, duration_); }
QString PlaybackProgress::slotText() const { return SeekRow::slotText(duration_); }

void PlaybackProgress::seek(double fraction) {
    if (!player_ || !enabled()) return;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    // The count is in microseconds: at 0.25 of a 200 s track, 200,000,000 * 0.25 gives a seek to
    // 50 s. The fraction is held within 0 to 1; dragLimit is not applied here.
    seeks_.push(std::chrono::duration_cast<ks::Duration>(
        std::chrono::duration<double, std::micro>(double(duration_.count()) * clamped)));
}

} // namespace app
