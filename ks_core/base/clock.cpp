/*
 * Implements the system clock over Qt: wall time from QDateTime, steady time from one
 * QElapsedTimer, and timers that each wrap a QTimer. Clock::sleep() works with any Clock, since it
 * needs only makeTimer(): it suspends the coroutine and lets the timer's onTimeout resume it.
 */
#include "ks_core/base/clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <coroutine>

namespace ks {
namespace {

class SystemTimer final : public ClockTimer {
public:
    SystemTimer() {
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, [this] {
            // Stopped before the callback runs, so that a callback that starts the timer again is
            // not undone.
            if (!isRepeating()) timer_->stop();
            auto callback = onTimeout; // the callback may destroy this timer
            if (callback) callback();
        });
    }

    ~SystemTimer() override {
        timer_->stop();
        timer_->disconnect();
        timer_->deleteLater(); // it may be the sender of the signal being handled right now
    }

    void start(qint64 intervalMs) override {
        timer_->setSingleShot(false);
        timer_->start(std::chrono::milliseconds(std::max<qint64>(0, intervalMs)));
    }
    void stop() override { timer_->stop(); }
    bool isActive() const override { return timer_->isActive(); }

private:
    QTimer* timer_ = new QTimer;
};

class SystemClock final : public Clock {
public:
    SystemClock() { elapsed_.start(); }

    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    qint64 monotonicMs() const override { return elapsed_.elapsed(); }
    qint64 monotonicUs() const override { return elapsed_.nsecsElapsed() / 1000; }
    std::unique_ptr<ClockTimer> makeTimer() override { return std::make_unique<SystemTimer>(); }

private:
    QElapsedTimer elapsed_;
};

struct TimerAwaiter {
    ClockTimer* timer;
    qint64 ms;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        timer->onTimeout = [waiting] { waiting.resume(); };
        timer->start(ms);
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<void> Clock::sleep(qint64 ms) {
    // Held in the coroutine's frame, so it is destroyed while its own onTimeout is still running;
    // SystemTimer allows for that by calling a copy of the callback and deleting its QTimer later.
    auto timer = makeTimer();
    TimerAwaiter ending{timer.get(), ms};
    co_await ending;
}

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

} // namespace ks
