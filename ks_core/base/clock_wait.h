#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/base/signal_wait.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace ks {

// Wakes a waiter when one of the signals it follows fires or its time on the clock is up.
class ClockWake : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // On a later turn of the event loop: the waiter may end and take this object with it, which
    // must not happen inside the emission that poked it.
    void poke() {
        QMetaObject::invokeMethod(this, [this] { Q_EMIT woke(); }, Qt::QueuedConnection);
    }

Q_SIGNALS:
    void woke();
};

// Waits until `done` holds, looking again each time the sender's signal fires, for at most `ms`
// on the clock. True when it held.
template <typename Sender, typename Signal>
QCoro::Task<bool> waitUntil(Sender* sender, Signal signal, std::function<bool()> done, Clock& clock, qint64 ms) {
    if (done()) co_return true;
    ClockWake wake;
    QObject::connect(sender, signal, &wake, &ClockWake::poke);
    bool timedOut = false;
    std::unique_ptr<ClockTimer> timer = clock.makeTimer();
    timer->onTimeout = [&timedOut, &wake] {
        timedOut = true;
        wake.poke();
    };
    timer->start(ms);
    while (!done() && !timedOut) co_await ks::nextSignal(&wake, &ClockWake::woke);
    timer->stop();
    co_return done();
}

// A completion signalled at most once.
class OneShot : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    bool signalled() const { return signalled_; }
    void signal() {
        if (signalled_) return;
        signalled_ = true;
        Q_EMIT fired();
    }
    // True when signalled within `ms` on the clock.
    static QCoro::Task<bool> wait(std::shared_ptr<OneShot> shot, Clock& clock, qint64 ms) {
        OneShot* raw = shot.get();
        std::function<bool()> done = [raw] { return raw->signalled(); };
        co_return co_await waitUntil(raw, &OneShot::fired, done, clock, ms);
    }

Q_SIGNALS:
    void fired();

private:
    bool signalled_ = false;
};

} // namespace ks
