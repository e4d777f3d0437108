#include "host/frame_turns.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>
#include <QSemaphore>

namespace host {
namespace {

QSemaphore& turn() {
    static QSemaphore one(1);
    return one;
}

// Each window has a render thread of its own, so this says whether that window holds the turn.
// A frame that began and never ended keeps it until its thread's next frame ends.
thread_local bool holding = false;

void takeTurn() {
    if (!holding) holding = turn().tryAcquire(1, FrameTurns::waitMs);
}

void endTurn() {
    if (!holding) return;
    holding = false;
    turn().release();
}

constexpr char attachedProperty[] = "_ks_frame_turns";

} // namespace

void FrameTurns::install() {
    static FrameTurns* filter = nullptr;
    if (filter || !QCoreApplication::instance()) return;
    filter = new FrameTurns(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void FrameTurns::attach(QQuickWindow& window) {
    if (window.property(attachedProperty).toBool()) return;
    window.setProperty(attachedProperty, true);
    connect(&window, &QQuickWindow::beforeFrameBegin, &window, &takeTurn, Qt::DirectConnection);
    connect(&window, &QQuickWindow::afterFrameEnd, &window, &endTurn, Qt::DirectConnection);
}

bool FrameTurns::eventFilter(QObject* watched, QEvent* event) {
    // A window is shown before its render thread draws anything.
    if (event->type() == QEvent::Show)
        if (auto* window = qobject_cast<QQuickWindow*>(watched)) attach(*window);
    return false;
}

} // namespace host
