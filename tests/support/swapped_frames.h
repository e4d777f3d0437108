#pragma once

#include "tests/support/task_runner.h"

#include <QObject>
#include <QQuickWindow>

#include <chrono>

namespace kstest {

// The frames a window swaps from now on, counted on this thread while the counter exists (the
// render thread's signal is queued here, so the count never outlives its owner).
class SwappedFrames {
public:
    explicit SwappedFrames(QQuickWindow& window) {
        QObject::connect(&window, &QQuickWindow::frameSwapped, &counting_, [this] { ++count_; }, Qt::QueuedConnection);
    }
    int count() const { return count_; }
    void reset() { count_ = 0; }
    // Waits (at most `timeout`) until the window swaps at most `most` frames in half a second, as
    // when what it started with has settled.
    bool settle(int most, std::chrono::milliseconds timeout) {
        const bool settled = runUntil([&] {
            reset();
            runUntil([] { return false; }, std::chrono::milliseconds(500));
            return count_ <= most;
        }, timeout);
        reset();
        return settled;
    }

private:
    QObject counting_;
    int count_ = 0;
};

} // namespace kstest
