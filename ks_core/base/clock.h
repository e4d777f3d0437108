#pragma once

#include <QCoroTask>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace ks {

// A timer made by a Clock. Starting it again replaces the pending time-out.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;

    virtual void start(qint64 intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // A repeating timer fires every interval until stopped; a single-shot one (the default) once.
    void setRepeating(bool repeating) { repeating_ = repeating; }
    bool isRepeating() const { return repeating_; }

    // Called on the thread that started the timer. The callback may destroy the timer.
    std::function<void()> onTimeout;

private:
    bool repeating_ = false;
};

// The source of time for code that waits: the system clock in the program, a fake one in tests.
class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time in milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;
    // A steady count of milliseconds, for measuring gaps.
    virtual qint64 monotonicMs() const = 0;
    // The same steady count in microseconds, for budgets shorter than a few milliseconds.
    virtual qint64 monotonicUs() const { return monotonicMs() * 1000; }
    virtual std::unique_ptr<ClockTimer> makeTimer() = 0;

    // Completes `ms` milliseconds from now.
    QCoro::Task<void> sleep(qint64 ms);

    static Clock& system();
};

} // namespace ks
