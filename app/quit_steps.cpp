#include "app/quit_steps.h"

#include "app/composition.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace app {

QuitSteps::QuitSteps(Steps steps, int limit, QObject* parent)
    : QObject(parent), steps_(std::move(steps)), limitMs_(limit) {}

QuitSteps::QuitSteps(Composition& composition, QObject* parent)
    : QuitSteps([&composition] { return composition.quit(); }, limitMs, parent) {}

void QuitSteps::watch(QWindow* window) {
    if (window) window->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { runOnce(); });
}

bool QuitSteps::eventFilter(QObject* watched, QEvent* event) {
    // Every close of the main window ends the program until the window state can keep it in the tray.
    if (event->type() == QEvent::Close) runOnce();
    return QObject::eventFilter(watched, event);
}

bool QuitSteps::runOnce() {
    if (started_) return false;
    started_ = true;
    // Shared with the steps' own task, which may outlive this wait when it is cut off.
    struct Run {
        bool done = false;
        QEventLoop loop;
    };
    auto run = std::make_shared<Run>();
    const auto body = [](Steps steps, std::shared_ptr<Run> run) -> QCoro::Task<void> {
        try {
            co_await steps();
        } catch (...) {
            ks::debugLog(QStringLiteral("quit steps failed: ") + ks::messageOf(std::current_exception()));
        }
        run->done = true;
        run->loop.quit();
    };
    body(steps_, run);
    if (!run->done) {
        QTimer::singleShot(limitMs_, &run->loop, &QEventLoop::quit);
        run->loop.exec();
    }
    if (!run->done) ks::debugLog(QStringLiteral("quit steps cut off after %1 ms").arg(limitMs_));
    return run->done;
}

} // namespace app
