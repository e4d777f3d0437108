/*
 * Polls a condition while pumping this thread's Qt events, and checks it one last time at the
 * deadline before answering.
 */
#include "tests/support/task_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kstest {

bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() >= timeout.count()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Objects given to deleteLater() can stay queued through processEvents, so they are
        // flushed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!condition()) QThread::msleep(1);
    }
    return true;
}

} // namespace kstest
