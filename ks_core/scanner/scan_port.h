#pragma once

#include "ks_core/scanner/scan_progress.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>

namespace ks {

// The owner's end of a scan: keeps the messages in their order until the owner reads them, and
// lets one coroutine wait for the next of them.
class ScanPort : public QObject {
    Q_OBJECT

public:
    ScanPort();

    void deliver(const ks::ScanProgress& progress);
    void exit();

    bool hasMessage() const { return !messages_.isEmpty(); }
    ScanProgress take() { return messages_.takeFirst(); }
    bool exited() const { return exited_; }

    // Waits until a message or the exit arrives, or the time-out passes. The waiting coroutine
    // is resumed from the event loop, never from inside deliver() or exit(), and not at all once
    // the port is gone; any number of arrivals resume it once.
    auto change(std::chrono::milliseconds timeout) {
        struct Wait {
            ScanPort& port;
            std::chrono::milliseconds timeout;
            bool await_ready() const { return port.hasMessage() || port.exited(); }
            void await_suspend(std::coroutine_handle<> waiting) {
                port.waiting_ = waiting;
                port.timer_.start(timeout);
            }
            void await_resume() const {}
        };
        return Wait{*this, timeout};
    }

private:
    void wake();

    QList<ScanProgress> messages_;
    bool exited_ = false;
    std::coroutine_handle<> waiting_;
    QTimer timer_;
};

} // namespace ks
