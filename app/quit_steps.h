#pragma once

#include <QCoroTask>
#include <QObject>

#include <functional>

class QWindow;

namespace app {

class Composition;

// Runs the quit steps once per process: when the main window closes, or when the program's event
// loop ends without a close (an end asked of the process by the system). The close and the end
// wait for them at most `limitMs`, then go on without them. UI thread only.
class QuitSteps : public QObject {
    Q_OBJECT

public:
    static constexpr int limitMs = 3000;

    using Steps = std::function<QCoro::Task<void>()>;
    QuitSteps(Steps steps, int limit, QObject* parent = nullptr);
    // The quit steps of the composition root.
    QuitSteps(Composition& composition, QObject* parent);

    // Runs the steps on the window's close and on the end of the program's event loop.
    void watch(QWindow* window);
    // Runs the steps unless they ran already, and returns once they ended or the limit passed:
    // true when they ended in time. A failure of the steps is logged and counts as their end.
    bool runOnce();
    bool started() const { return started_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Steps steps_;
    int limitMs_;
    bool started_ = false;
};

} // namespace app
