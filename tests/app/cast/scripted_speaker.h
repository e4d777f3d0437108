/*
 * Runs session code against a speaker and a file host held in memory, with time taken from the
 * clock the test passes in. A load made by the file host carries its item and an address of its
 * own; the speaker keeps it as its track and can report that address back in its readings.
 * Requests are logged before they fail or wait, so the logs show attempts and not successes.
 * Flags, counters and gates set by the test decide the outcome. Both classes keep a reference to
 * the clock, which must outlive them.
 */
#pragma once

// A speaker and a file host for session tests: the speaker records every request in order and
// answers readings from what the test sets; any request can be held until the test lets it go;
// the file host makes loads without files and says whether the speaker fetched anything.

#include "app/cast/cast_file_host_port.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/cast/cast_refused.h"
#include "ks_core/cast/cast_speaker.h"
#include "ks_core/base/clock.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <deque>
#include <memory>

namespace kstest {

// Completes once let go (at once when not held).
class Gate {
public:
    // Has to come before the request it should stop, since pass() looks at the gate once, on
    // entry.
    void hold() { shot_ = std::make_shared<ks::OneShot>(); }
    void open() {
        // The member is cleared before the signal, so code resumed by it already finds the gate
        // open. Opening a gate that is not held does nothing.
        if (shot_) std::exchange(shot_, nullptr)->signal();
    }
    QCoro::Task<void> pass(ks::Clock& clock) {
        if (!shot_) co_return;
        // This copy keeps the shot alive during the wait, as open() gives up the member's pointer.
        std::shared_ptr<ks::OneShot> shot = shot_;
        // The wait is bounded at 3,600,000 ms, one hour on the given clock, and its result is not
        // looked at.
        co_await ks::OneShot::wait(shot, clock, 3'600'000);
    }

private:
    std::shared_ptr<ks::OneShot> shot_;
};

class ScriptedSpeaker final : public ks::CastSpeaker {
public:
    explicit ScriptedSpeaker(ks::Clock& clock) : clock_(clock) {}

    QString name() const override { return QStringLiteral("Den"); }

    QCoro::Task<ks::CastReading> read() override {
        sent.append(QStringLiteral("read"));
        // A planned failure comes before either kind of reading. With failReads at 2, two reads
        // throw and the third answers.
        if (failReads > 0) {
            --failReads;
            throw ks::Error(QStringLiteral("The device went away"));
        }
        if (plays) co_return playedReading();
        co_return ks::CastReading(reading); // a copy: QCoro moves what a coroutine returns by name
    }
    QCoro::Task<void> setTrack(ks::CastLoad load) override {
        sent.append(QStringLiteral("setTrack ") + load.item.key);
        track = load;
        // A new track stands at its start and does not run: readings say paused until play()
        // comes.
        playedFrom = ks::Duration{0};
        playing = false;
        sinceMs = clock_.monotonicMs();
        co_return;
    }
    QCoro::Task<void> setNext(std::optional<ks::CastLoad> load) override {
        sent.append(QStringLiteral("setNext ") + (load ? load->item.key : QStringLiteral("-")));
        // Stays in force until the test clears it, unlike refuseSeeks, which counts down. The next
        // load is logged but not kept, so the speaker does not move on to it by itself.
        if (refuseNext) throw ks::CastRefused(QStringLiteral("SetNextAVTransportURI: HTTP 500, UPnP error 401"));
        co_return;
    }
    QCoro::Task<void> play() override {
        sent.append(QStringLiteral("play"));
        playedFrom = playedAt();
        sinceMs = clock_.monotonicMs();
        playing = true;
        co_return;
    }
    QCoro::Task<void> pause() override {
        sent.append(QStringLiteral("pause"));
        // playedAt() depends on sinceMs and playing, so it must be taken before they change.
        // Played from 0 at clock 1000 and paused at 4000, the place is 3000; played again at
        // 10000, it is 5000 at 12000.
        playedFrom = playedAt();
        sinceMs = clock_.monotonicMs();
        playing = false;
        co_return;
    }
    QCoro::Task<void> stop() override {
        sent.append(QStringLiteral("stop"));
        playing = false;
        track.reset();
        co_return;
    }
    QCoro::Task<void> seek(ks::Duration position) override {
        // The log drops the remainder: a count of 61500 is logged as "seek 61", while playedFrom
        // keeps the full position.
        sent.append(QStringLiteral("seek %1").arg(position.count() / 1000));
        if (refuseSeeks > 0) {
            --refuseSeeks;
            throw ks::CastRefused(QStringLiteral("Seek: HTTP 500, UPnP error 701"));
        }
        playedFrom = position;
        sinceMs = clock_.monotonicMs();
        co_return;
    }
    QCoro::Task<int> volume() override { co_return level; }
    QCoro::Task<void> setVolume(int value) override {
        sent.append(QStringLiteral("volume %1").arg(value));
        // The request is logged before the gate and takes effect behind it. While the gate is
        // held, volume() still answers the old level.
        co_await volumeGate.pass(clock_);
        level = value;
    }
    QCoro::Task<void> release() override {
        sent.append(QStringLiteral("release"));
        co_return;
    }
    void close() override { closed = true; }

    // The requests of one kind, in order ("volume 10", …).
    QStringList sentOf(const QString& kind) const {
        // Matches by prefix, so "set" would return both setTrack and setNext requests.
        QStringList out;
        for (const QString& request : sent)
            if (request.startsWith(kind)) out.append(request);
        return out;
    }

    // Where a speaker that plays what it is given stands now.
    ks::Duration playedAt() const {
        if (!playing) return playedFrom;
        return playedFrom + std::chrono::milliseconds(clock_.monotonicMs() - sinceMs);
    }
    ks::CastReading playedReading() const {
        // After stop(), or before the first setTrack(), there is no track, and the reading is
        // stopped with zero times and no address.
        if (!track) return ks::CastReading{ks::CastState::stopped, ks::Duration{0}, ks::Duration{0}, QString()};
        return ks::CastReading{playing ? ks::CastState::playing : ks::CastState::paused, playedAt(),
                               track->item.duration.value_or(ks::Duration{0}), track->url.toString(QUrl::FullyEncoded)};
    }

    // On: readings answer what the speaker was told (its track, playing or paused, the place
    // moving on with the clock); off: they answer `reading`.
    bool plays = false;
    std::optional<ks::CastLoad> track;
    ks::Duration playedFrom{0};
    bool playing = false;
    qint64 sinceMs = 0;

    QStringList sent;
    ks::CastReading reading{ks::CastState::loading, ks::Duration{0}, ks::Duration{0}, QString()};
    int failReads = 0;
    int refuseSeeks = 0;
    bool refuseNext = false;
    int level = 30;
    bool closed = false;
    Gate volumeGate;

private:
    ks::Clock& clock_;
};

class ScriptedFiles final : public app::CastFileHostPort {
public:
    explicit ScriptedFiles(ks::Clock& clock) : clock_(clock) {}

    QCoro::Task<ks::CastLoad> prepare(ks::CastItem item) override {
        // Logged before the gate, so a test can see that a preparation has begun. Failure is
        // decided behind the gate and can still be set while the preparation is held.
        prepared.append(item.key);
        if (gates.contains(item.key)) co_await gates[item.key]->pass(clock_);
        if (failAll || failing.contains(item.key)) throw ks::Error(QStringLiteral("Could not read the file."));
        ks::CastLoad load;
        load.item = item;
        // The counter gives each load a different address, even for the same key: key a yields ta1
        // first and ta2 the next time.
        load.url = QUrl(QStringLiteral("http://10.0.0.1:4000/t%1%2/track.flac").arg(item.key).arg(++made));
        load.contentType = QStringLiteral("audio/flac");
        co_return load;
    }
    QCoro::Task<bool> reached(qint64 timeoutMs) override {
        if (speakerFetched) co_return true;
        // Nothing signals never_, so this wait lasts until timeoutMs has passed on the clock.
        co_return co_await ks::OneShot::wait(never_, clock_, timeoutMs);
    }
    void keepOnly(const QList<ks::CastLoad>& loads) override {
        QStringList keys;
        for (const ks::CastLoad& load : loads) keys.append(load.item.key);
        // One entry for each call: keys a and b give "a,b", and an empty list gives an empty
        // string, so that call is visible too.
        kept.append(keys.join(QLatin1Char(',')));
    }
    QCoro::Task<void> close() override {
        ++closes;
        co_return;
    }

    QStringList prepared;
    QSet<QString> failing;
    bool failAll = false;
    QHash<QString, std::shared_ptr<Gate>> gates;
    QStringList kept;
    bool speakerFetched = true;
    int closes = 0;

private:
    ks::Clock& clock_;
    std::shared_ptr<ks::OneShot> never_ = std::make_shared<ks::OneShot>();
    int made = 0;
};

} // namespace kstest
