#pragma once

#include "ks_core/base/clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace kstest {

// A clock whose waits end on the next turn of the event loop while the clock moves on by what
// they waited for: code paced by limiters and retries runs at once and still sees its gaps. Every
// wait that was started is noted.
class HastyClock final : public ks::Clock {
public:
    HastyClock() { elapsed_.start(); }

    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch() + skippedMs_; }
    qint64 monotonicMs() const override { return elapsed_.elapsed() + skippedMs_; }
    std::unique_ptr<ks::ClockTimer> makeTimer() override { return std::make_unique<Timer>(*this); }

    const QList<qint64>& waits() const { return waits_; }

private:
    class Timer final : public ks::ClockTimer {
    public:
        explicit Timer(HastyClock& clock) : clock_(clock) {
            timer_.setSingleShot(true);
            QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
        }
        void start(qint64 intervalMs) override {
            intervalMs_ = std::max<qint64>(0, intervalMs);
            dueMs_ = clock_.monotonicMs() + intervalMs_;
            clock_.waits_.append(intervalMs_);
            timer_.start(0);
        }
        void stop() override { timer_.stop(); }
        bool isActive() const override { return timer_.isActive(); }

    private:
        void fire() {
            clock_.skippedMs_ += std::max<qint64>(0, dueMs_ - clock_.monotonicMs());
            if (isRepeating()) start(intervalMs_);
            if (onTimeout) onTimeout();
        }

        HastyClock& clock_;
        QTimer timer_;
        qint64 intervalMs_ = 0;
        qint64 dueMs_ = 0;
    };

    QElapsedTimer elapsed_;
    qint64 skippedMs_ = 0;
    QList<qint64> waits_;
};

} // namespace kstest
