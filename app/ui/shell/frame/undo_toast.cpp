/*
 * Counts down the time left to undo an action and ties that countdown to a toast. The toast's
 * `onShown` starts the countdown, its timers move the ring, and `completed` hides the toast if it
 * is still the current one.
 */
#include "app/ui/shell/frame/undo_toast.h"

#include "app/ui/shell/frame/toast_host.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace app {

UndoCountdown::UndoCountdown(ks::Clock& clock, qint64 timeLeftMs, QObject* parent)
    : QObject(parent), clock_(clock), timeLeftMs_(timeLeftMs), ticks_(clock.makeTimer()), end_(clock.makeTimer()) {
    ticks_->setRepeating(true);
    ticks_->onTimeout = [this] { tick(); };
    end_->onTimeout = [this] { tick(); };
}

UndoCountdown::~UndoCountdown() = default;

void UndoCountdown::start() {
    if (started_) return;
    started_ = true;
    startedMs_ = clock_.monotonicMs();
    ticks_->start(tickMs);
    // The 16 ms ticks need not land on the end, so a second timer is set for it; whichever gets
    // there first completes the run.
    end_->start(lengthMs());
    Q_EMIT ticked();
}

double UndoCountdown::fractionLeft() const {
    if (done_) return 0;
    if (!started_) return 1;
    const double run = double(clock_.monotonicMs() - startedMs_) / double(lengthMs());
    return 1.0 - std::clamp(run, 0.0, 1.0);
}

int UndoCountdown::secondsShown() const {
    const qint64 left = std::max<qint64>(timeLeftMs_, 0);
    // With 8000 ms in all and 2500 ms run, the fraction is 0.6875, so 5.5 s are left and 6 is
    // shown.
    return int(std::ceil(double(left) * fractionLeft() / 1000.0));
}

void UndoCountdown::tick() {
    if (done_) return;
    if (clock_.monotonicMs() - startedMs_ >= lengthMs()) {
        done_ = true;
        ticks_->stop();
        end_->stop();
        Q_EMIT ticked();
        Q_EMIT completed();
        return;
    }
    Q_EMIT ticked();
}

void showUndoToastOn(ToastHost* host, qint64 deadlineMs, const QString& message, std::function<void()> onUndo) {
    if (!host) return;
    const qint64 timeLeft = deadlineMs - host->clock().monotonicMs();
    host->removeCurrent();
    // The toast's own time is 2 s longer than the countdown, which leaves the hiding to
    // `completed`; a deadline already past gives 2000 ms.
    auto toast = std::make_unique<ShellToast>(QStringLiteral("undo"), message, std::max<qint64>(timeLeft, 0) + 2000);
    auto* countdown = new UndoCountdown(host->clock(), timeLeft, toast.get());
    toast->setCountdown(countdown);
    QPointer<ToastHost> owner = host;
    ShellToast* shown = toast.get();
    toast->onShown = [countdown] { countdown->start(); };
    toast->onUndo = [owner, undo = std::move(onUndo)] {
        if (undo) undo();
        if (owner) owner->hideCurrent();
    };
    QObject::connect(countdown, &UndoCountdown::completed, shown, [owner, shown] {
        // A removed toast lives on until its deferred deletion, and a late completion must not
        // hide its successor.
        if (owner && owner->current() == shown) owner->hideCurrent();
    });
    host->show(std::move(toast));
}

} // namespace app
