/*
 * Stops the caret's blinking after a spell without input and resumes it at the next key, press,
 * touch or focus change. An event filter on the application restarts a single-shot timer, and the
 * flash time it switches applies to the whole application.
 */
#include "app/ui/fx/text/caret_blink.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace app {

CaretBlink::CaretBlink(std::chrono::milliseconds rest, QObject* parent)
    : QObject(parent), flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
    rest_.setSingleShot(true);
    rest_.setInterval(rest);
    connect(&rest_, &QTimer::timeout, this, &CaretBlink::settle);
    qApp->installEventFilter(this);
    rest_.start();
}

CaretBlink::~CaretBlink() {
    qApp->removeEventFilter(this);
    if (!blinking_) QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

bool CaretBlink::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::FocusIn:
        wake();
        break;
    default:
        break;
    }
    // The event is only observed and still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

void CaretBlink::wake() {
    // Restarting comes before the early return, so input during blinking also postpones the rest.
    rest_.start();
    if (blinking_) return;
    blinking_ = true;
    // The text items restart their blink, caret shown first, when the rate changes.
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

void CaretBlink::settle() {
    if (!blinking_) return;
    blinking_ = false;
    // A flash time of 0 shows the caret without blinking.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

} // namespace app
