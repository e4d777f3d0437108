// The user's volume and mute, its saving, and the levelling of the entry that plays with its
// glide from one level to the next.

#include "app/playback/player_service.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QPointer>

#include <cmath>

namespace app {

namespace {

// Restarted by setVolume, so a change waits this long before it is written.
constexpr qint64 volumeSaveDelayMs = 600;
// 50 steps of 30 ms make a full glide last 1.5 seconds.
constexpr qint64 glideStepMs = 30;
constexpr int glideSteps = 50;
constexpr qint64 levelDelayMs = 200;
constexpr ks::Duration levelNearEnd = std::chrono::milliseconds(1500);


} // namespace

// ---- the user's volume

QCoro::Task<void> PlayerService::setVolume(double volume) {
    // Anything under 0.005 becomes exactly 0, which toggleMute compares against: 0.004 gives 0,
    // 0.3 stays, 1.2 gives 1.
    const double v = volume < 0.005 ? 0.0 : std::clamp(volume, 0.0, 1.0);
    if (casting()) {
        // A speaker's volume is its own: the local volume and its saved value stay as they were.
        castVolume_ = v;
        Q_EMIT changed();
        // The session takes whole percents: 0.256 is sent as 26.
        if (CastSessionPort* session = player_->session()) session->setVolume(static_cast<int>(std::lround(v * 100.0)));
        co_return;
    }
    volume_ = v;
    if (!saveTimer_) {
        saveTimer_ = clock_.makeTimer();
        saveTimer_->onTimeout = [this] { detach(saveVolume(), "volume save"); };
    }
    saveTimer_->start(volumeSaveDelayMs);
    // The task runs up to its first suspension before listeners hear of the change; the rest is
    // awaited after the signal.
    QCoro::Task<void> applying = applyVolume(true);
    Q_EMIT changed();
    co_await applying;
}

QCoro::Task<void> PlayerService::toggleMute() {
    if (casting()) {
        if (castVolume_ != 0.0) {
            castUnmuted_ = castVolume_;
            co_await setVolume(0.0);
        } else {
            co_await setVolume(castUnmuted_);
        }
        co_return;
    }
    // From 0.4, the first call stores 0.4 in unmuted_ and sets 0; the second finds 0 and brings
    // 0.4 back. Casting keeps its own pair of values above.
    if (volume_ != 0.0) {
        unmuted_ = volume_;
        co_await setVolume(0.0);
    } else {
        co_await setVolume(unmuted_);
    }
}

// The caller keeps ownership of the store. Null falls back to the service's own one, so that
// saveVolume has something to write to.
void PlayerService::keepVolumeIn(SavedVolume* saved) {
    saved_ = saved ? saved : &ownSaved_;
    volume_ = saved_->level();
    unmuted_ = saved_->unmuted();
    detach(applyVolume(true), "applying the volume");
    Q_EMIT changed();
}

QCoro::Task<void> PlayerService::flushVolume() {
    if (saveTimer_ && saveTimer_->isActive()) co_await saveVolume();
}

QCoro::Task<void> PlayerService::saveVolume() {
    // A save that came through flushVolume makes the waiting timer needless; left running, it
    // would write the same values again.
    if (saveTimer_) saveTimer_->stop();
    // Very low levels do not replace the unmute level here: after a save at 0.4, one at 0.03 still
    // stores 0.4 for unmuting.
    if (volume_ >= 0.05) unmuted_ = volume_;
    try {
        co_await saved_->save(volume_, unmuted_);
    } catch (...) {
        ks::debugLog(QStringLiteral("volume save failed: ") + ks::messageOf(std::current_exception()));
    }
}

// ---- the levelling

void PlayerService::setLoudness(LoudnessSettings settings) {
    if (settings == loudness_) return;
    loudness_ = settings;
    detach(applyVolume(true), "applying the volume");
    Q_EMIT changed();
}

void PlayerService::setLoudnessStore(LoudnessStore* store) { loudnessStore_ = store ? store : &ownStore_; }

ks::Track PlayerService::levelTrack(const ks::Track& track) const { return loudnessStore_->fill(track); }

// Goes by the current entry, whereas applyVolume goes by levelled_; the two can differ while a
// delayed switch waits.
std::optional<double> PlayerService::currentLevelDb() const {
    const QueueEntryPtr entry = currentEntry();
    if (!entry) return std::nullopt;
    return loudness_.levelDbFor(levelTrack(entry->track));
}

std::optional<double> PlayerService::currentGainDb() const {
    const std::optional<double> level = currentLevelDb();
    if (!level) return std::nullopt;
    return appliedDb(volume_, *level);
}

void PlayerService::setLoudnessMeasuring(std::optional<QString> trackId, std::optional<AlbumProgress> album) {
    measuringId_ = std::move(trackId);
    // Album progress is kept only together with a track id; the test reads the member because
    // trackId has been moved from.
    albumProgress_ = measuringId_ ? std::move(album) : std::nullopt;
    // A gain measured just now takes effect.
    if (!measuringId_) detach(applyVolume(true), "applying the volume");
    Q_EMIT changed();
}

void PlayerService::setMeasuringProgress(QString trackId, AlbumProgress album) {
    measuringId_ = std::move(trackId);
    albumProgress_ = std::move(album);
    Q_EMIT changed();
}

// Sets the level for levelled_, or 0 dB when there is no entry or no known level. A glide already
// heading for the same level is left to run, so moving the volume slider does not restart it. The
// volume is sent in either case, since the user's part may have changed.
QCoro::Task<void> PlayerService::applyVolume(bool glide) {
    double level = 0.0;
    if (levelled_) level = loudness_.levelDbFor(levelTrack(levelled_->track)).value_or(0.0);
    if (!glide) glideTo(false, level);
    else if (level != glideTo_) glideTo(true, level);
    co_await sendVolume();
}

void PlayerService::glideTo(bool glide, double db) {
    if (glideTimer_) glideTimer_->stop();
    // Starts from the level reached so far, so a glide that replaces another one midway does not
    // jump.
    glideFrom_ = levelDb_;
    glideTo_ = db;
    if (glide && playing() && std::abs(db - levelDb_) >= 0.01) {
        glideStep_ = 0;
        if (!glideTimer_) {
            glideTimer_ = clock_.makeTimer();
            glideTimer_->setRepeating(true);
            glideTimer_->onTimeout = [this] { glideTick(); };
        }
        glideTimer_->start(glideStepMs);
        return;
    }
    // Reached when no glide is wanted, nothing plays or the difference is under 0.01 dB; the
    // caller sends the volume.
    levelDb_ = db;
}

void PlayerService::glideTick() {
    ++glideStep_;
    const double t = static_cast<double>(glideStep_) / glideSteps;
    if (t >= 1.0) {
        levelDb_ = glideTo_;
        glideTimer_->stop();
    } else {
        const double d = glideTo_ - glideFrom_;
        // Slow at both ends, fastest in the middle. From -6 to 0 dB, tick 10 (t = 0.2) gives 0.032
        // and -5.808 dB, tick 25 gives 0.5 and -3 dB, and tick 50 takes the branch above and lands
        // on the target exactly.
        const double eased = t < 0.5 ? 4.0 * t * t * t : 1.0 - std::pow(2.0 - 2.0 * t, 3.0) / 2.0;
        levelDb_ = glideFrom_ + d * eased;
    }
    detach(sendVolume(), "the glide");
}

// fadeOutAndStop calls this before its own ramp, into which a glide tick or a delayed switch would
// otherwise send a different volume.
void PlayerService::cancelLevelling() {
    if (glideTimer_) glideTimer_->stop();
    if (delayedLevel_) delayedLevel_->stop();
    delayedLevelId_.reset();
}

bool PlayerService::levelledNearEnd() const {
    if (!levelled_) return false;
    ks::Duration length = levelled_->track.duration;
    // The track's own duration comes first, then the one reported during playback; with neither,
    // the end is unknown and the answer is false. For 200 s, position 198.6 s counts as near the
    // end, 198.5 s does not.
    if (length <= ks::Duration{0}) length = levelledDuration_.value_or(ks::Duration{0});
    return length > ks::Duration{0} && length - levelledPosition_ < levelNearEnd;
}

void PlayerService::levelledAt(const QueueEntryPtr& entry, ks::Duration position, std::optional<ks::Duration> duration) {
    if (!levelled_ || entry->id != levelled_->id) return;
    // Stored before the check below, which may need it for a track without a duration.
    if (duration) levelledDuration_ = duration;
    // A position of zero near the end is the next entry's start told under this one.
    if (position == ks::Duration{0} && levelledNearEnd()) return;
    levelledPosition_ = position;
}

QCoro::Task<void> PlayerService::switchLevel(QueueEntryPtr entry) {
    if (delayedLevel_) delayedLevel_->stop();
    delayedLevelId_.reset();
    levelled_ = std::move(entry);
    // The old entry's position and duration must not decide whether the new one is near its end.
    levelledPosition_ = ks::Duration{0};
    levelledDuration_.reset();
    // No glide between entries: the new level applies at once.
    co_await applyVolume(false);
}

QCoro::Task<void> PlayerService::levelTo(QueueEntryPtr entry, bool skipped) {
    const std::optional<qint64> id = entry ? std::optional<qint64>(entry->id) : std::nullopt;
    // A repeated report of the entry already waited for leaves its timer alone. A skip passes on
    // and replaces the wait with an immediate switch.
    if (!skipped && id && id == delayedLevelId_) co_return;
    if (delayedLevel_) delayedLevel_->stop();
    delayedLevelId_.reset();
    const std::optional<qint64> levelledId = levelled_ ? std::optional<qint64>(levelled_->id) : std::nullopt;
    // Checked after the pending switch is dropped, so going back to the levelled entry also
    // cancels a move away from it.
    if (id == levelledId) co_return;
    const QList<QueueEntryPtr> all = loaded();
    auto indexOf = [&](const std::optional<qint64>& wanted) {
        if (!wanted) return -1;
        for (int i = 0; i < all.size(); ++i)
            if (all[i]->id == *wanted) return i;
        return -1;
    };
    const int a = indexOf(levelledId);
    const int b = indexOf(id);
    // Natural means the following entry, or last to first under repeat all: with 5 entries, 4 to
    // 0. Without a >= 0, a levelled entry that is not in the list (-1) would make entry 0 look
    // like its successor.
    const bool natural = a >= 0 && (b == a + 1 || (b == 0 && a == all.size() - 1 && repeat_ == RepeatMode::all));
    if (!skipped && natural && playing() && levelledNearEnd()) {
        delayedLevelId_ = id;
        if (!delayedLevel_) delayedLevel_ = clock_.makeTimer();
        // Set anew for each wait, because the callback holds the entry to switch to and keeps it
        // alive until then.
        delayedLevel_->onTimeout = [this, entry] { detach(switchLevel(entry), "levelling"); };
        delayedLevel_->start(levelDelayMs);
        co_return;
    }
    co_await switchLevel(std::move(entry));
}

} // namespace app
