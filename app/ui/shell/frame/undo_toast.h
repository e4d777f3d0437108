#pragma once

#include "ks_core/base/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace app {

class ToastHost;

// The countdown ring of an undo toast: it runs from the moment the toast comes on screen over
// the time that was left, on the steady clock, so that a change of the computer's time cannot
// shorten or stretch it. `secondsShown` is the whole seconds left, rounded up: with 8 s left it
// shows 8 during the first second, 1 during the last and 0 only at the end.
class UndoCountdown : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Undo toasts make their countdown.")
    Q_PROPERTY(double fractionLeft READ fractionLeft NOTIFY ticked)
    Q_PROPERTY(int secondsShown READ secondsShown NOTIFY ticked)
    Q_PROPERTY(bool running READ running NOTIFY ticked)

public:
    // How often the ring repaints while it runs.
    static constexpr qint64 tickMs = 16;

    UndoCountdown(ks::Clock& clock, qint64 timeLeftMs, QObject* parent = nullptr);
    ~UndoCountdown() override;

    void start();
    bool running() const { return started_ && !done_; }
    double fractionLeft() const;
    int secondsShown() const;
    // The length of the run: the time left, or 1 ms when none was left.
    qint64 lengthMs() const { return timeLeftMs_ > 0 ? timeLeftMs_ : 1; }

Q_SIGNALS:
    void ticked();
    void completed();

private:
    void tick();

    ks::Clock& clock_;
    qint64 timeLeftMs_;
    qint64 startedMs_ = 0;
    bool started_ = false;
    bool done_ = false;
    std::unique_ptr<ks::ClockTimer> ticks_;
    std::unique_ptr<ks::ClockTimer> end_;
};

// Shows that an action was taken and is held back until `deadlineMs` (on the clock's steady
// count, `ks::Clock::monotonicMs`), with a countdown and an "Undo" button. The caller keeps its
// action pending and commits it on its own timer; the toast never commits anything. The host's
// current toast (a pending undo toast too) is removed at once. Without a host, nothing shows.
void showUndoToastOn(ToastHost* host, qint64 deadlineMs, const QString& message, std::function<void()> onUndo);

} // namespace app
