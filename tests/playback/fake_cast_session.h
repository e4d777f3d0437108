/*
 * Stands in for a cast session in tests: commands change a small state of phase, play wish and
 * last reading, record themselves in public counters and lists, and mostly report through the
 * changed hook. The position is derived from the last reading plus elapsed fake time, so a command
 * that starts or stops the running takes a new reading first. A load finishes only once the clock
 * reaches its timer, and a newer load, a stop or an end makes it void. Tests play the speaker's
 * own part through complete() and moveOn().
 */
#pragma once

// A speaker session that answers on a fake clock: a load becomes ready `readyAfterMs` later, at
// the place its start function gives then, and the place runs on with the clock while it plays.

#include "app/cast/cast_session_port.h"
#include "ks_core/base/error.h"
#include "tests/support/fake_clock.h"

#include <QList>
#include <QString>

#include <memory>

namespace kstest {

class FakeSpeaker final : public app::CastSpeaker {
public:
    QString name() const override { return QStringLiteral("Kitchen"); }
    QCoro::Task<int> volume() override {
        // Thrown inside the coroutine, so the caller meets the error when it awaits the task.
        if (refuses) throw ks::Error(QStringLiteral("The speaker did not answer."));
        co_return level;
    }
    // The session stands between the player and the speaker; the player only reads the volume.
    QCoro::Task<ks::CastReading> read() override { co_return ks::CastReading{}; }
    QCoro::Task<void> setTrack(ks::CastLoad) override { co_return; }
    QCoro::Task<void> setNext(std::optional<ks::CastLoad>) override { co_return; }
    QCoro::Task<void> play() override { co_return; }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> stop() override { co_return; }
    QCoro::Task<void> seek(ks::Duration) override { co_return; }
    QCoro::Task<void> setVolume(int) override { co_return; }
    QCoro::Task<void> release() override { co_return; }
    void close() override {}
    int level = 40;
    bool refuses = false;
};

class FakeCastSession final : public app::CastSessionPort {
public:
    struct Load {
        QString key;
        bool play = false;
        ks::Duration at{0};
    };

    FakeCastSession(app::CastHooks hooks, FakeClock& clock) : hooks_(std::move(hooks)), clock_(clock) {}

    app::CastSpeaker& speaker() override { return speaker_; }
    std::optional<app::CastItem> item() const override { return item_; }
    bool hasTrack() const override { return hasTrack_; }
    bool playWish() const override { return playWish_; }
    app::CastPhase phase() const override { return phase_; }
    // Time is added only while playing in the ready phase. A reading of 10 s taken at clock 1,000
    // ms gives 13 s at 4,000 ms, or 12 s if the item lasts 12 s.
    ks::Duration position() const override {
        ks::Duration at = reading_;
        if (playWish_ && phase_ == app::CastPhase::ready) at += std::chrono::milliseconds(clock_.nowMs() - readAtMs_);
        if (item_ && item_->duration && at > *item_->duration) at = *item_->duration;
        return at;
    }

    void start() override { started = true; }

    QCoro::Task<void> load(app::CastItem item, bool play, app::CastStartAt at) override {
        item_ = item;
        hasTrack_ = false;
        playWish_ = play;
        phase_ = app::CastPhase::loading;
        const quint64 mine = ++generation_;
        tell();
        ready_ = clock_.makeTimer();
        ready_->onTimeout = [this, mine, at, key = item.key, play] {
            // Stop and end leave the timer armed, so this check is what keeps an overtaken load
            // from turning ready.
            if (mine != generation_) return;
            hasTrack_ = true;
            phase_ = app::CastPhase::ready;
            // An empty start function counts as zero. A start at 30 s with a skew of 2 s reads 32
            // s, and the entry logged below holds that 32 s.
            read((at ? at() : ks::Duration{0}) + skew);
            loads.append(Load{key, play, reading_});
            tell();
        };
        ready_->start(readyAfterMs);
        co_return;
    }
    QCoro::Task<void> play() override {
        // Must come before the wish is set: after a pause of 5 s at 10 s, the position would
        // otherwise jump to 15 s.
        read(position());
        playWish_ = true;
        if (phase_ == app::CastPhase::completed) phase_ = app::CastPhase::ready;
        ++plays;
        tell();
        co_return;
    }
    QCoro::Task<void> pause() override {
        // Taken while the wish still stands, so the time played since the last reading is kept.
        read(position());
        playWish_ = false;
        if (phase_ == app::CastPhase::completed) phase_ = app::CastPhase::idle;
        ++pauses;
        tell();
        co_return;
    }
    QCoro::Task<void> seek(ks::Duration at) override {
        // Stored as asked; only position() caps it to the item's duration.
        read(at);
        seeks.append(at);
        tell();
        co_return;
    }
    QCoro::Task<void> stop() override {
        read(position());
        ++generation_;
        hasTrack_ = false; // the item stays, to start again where it stopped
        playWish_ = false;
        phase_ = app::CastPhase::idle;
        ++stops;
        tell();
        co_return;
    }
    QCoro::Task<void> lineUp() override {
        // Without the hook the earlier lined-up item stays, yet the call is still counted.
        if (hooks_.following) lined = hooks_.following();
        ++lineUps;
        co_return;
    }
    void setVolume(int volume) override { volumes.append(volume); }
    QCoro::Task<void> end() override {
        ++ends;
        ++generation_;
        co_return;
    }

    // The speaker ran to the end of its item.
    void complete() {
        // Read before the phase changes, because position() stops adding time outside ready.
        read(position());
        phase_ = app::CastPhase::completed;
        tell();
    }
    // The speaker moved on to its lined-up item by itself.
    QCoro::Task<void> moveOn(app::CastItem to) {
        // Item and place are switched before the hook is awaited, so the listener already finds
        // the new item at zero. The advanced hook must be set.
        item_ = to;
        read(ks::Duration{0});
        co_await hooks_.advanced(to);
    }
    void tell() {
        if (hooks_.changed) hooks_.changed(this);
    }

    qint64 readyAfterMs = 500;
    ks::Duration skew{0}; // how far the speaker starts from where it was asked to
    FakeSpeaker speaker_;
    bool started = false;
    QList<Load> loads; // each load as the speaker started it
    QList<ks::Duration> seeks;
    int plays = 0, pauses = 0, stops = 0, lineUps = 0, ends = 0;
    QList<int> volumes;
    std::optional<app::CastItem> lined;

private:
    // Place and clock time are set together, since position() measures from the pair.
    void read(ks::Duration at) {
        reading_ = at;
        readAtMs_ = clock_.nowMs();
    }

    app::CastHooks hooks_;
    // Held by reference, so the clock must outlive the session.
    FakeClock& clock_;
    std::optional<app::CastItem> item_;
    bool hasTrack_ = false;
    bool playWish_ = false;
    app::CastPhase phase_ = app::CastPhase::idle;
    ks::Duration reading_{0};
    qint64 readAtMs_ = 0;
    quint64 generation_ = 0;
    std::unique_ptr<ks::ClockTimer> ready_;
};

} // namespace kstest
