/*
 * Turns a window's frame signal and a zero timer into awaitable one-shot signals.
 */
#include "app/windows/frame_wait.h"

#include "ks_core/base/clock_wait.h"
#include "ks_core/base/signal_wait.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace app {

QCoro::Task<bool> frameEnded(QQuickWindow* window, ks::Clock& clock, qint64 ms) {
    auto done = std::make_shared<ks::OneShot>();
    if (window) {
        QObject::connect(window, &QQuickWindow::frameSwapped, done.get(), &ks::OneShot::signal, Qt::SingleShotConnection);
        // Asks for a repaint, since an idle window might otherwise swap no frame before the time
        // is up.
        window->update();
    }
    // A null window connected nothing, so this wait ends only by the time limit.
    co_return co_await ks::OneShot::wait(done, clock, ms);
}

QCoro::Task<void> yieldOnce() {
    auto turn = std::make_shared<ks::OneShot>();
    QTimer::singleShot(0, turn.get(), [turn] { turn->signal(); });
    co_await ks::nextSignal(turn.get(), &ks::OneShot::fired);
}

} // namespace app
