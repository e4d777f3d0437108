/*
 * Keeps one flag that each key, mouse, touch or tablet press passing through the application
 * updates, so desktop() answers at once from the latest press.
 */
#include "app/eq/ui/kit/eq_highlight_mode.h"

#include <QCoreApplication>
#include <QInputDevice>
#include <QPointerEvent>

namespace app {

EqHighlightMode& EqHighlightMode::instance() {
    static EqHighlightMode* mode = [] {
        auto* made = new EqHighlightMode;
        // Without an application object the filter is not installed and the flag keeps its
        // starting value, true.
        if (QCoreApplication* application = QCoreApplication::instance()) {
            made->setParent(application);
            application->installEventFilter(made);
        }
        return made;
    }();
    return *mode;
}

bool EqHighlightMode::desktop() { return instance().desktop_; }

bool EqHighlightMode::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        desktop_ = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: {
        const auto* pointer = static_cast<const QPointerEvent*>(event);
        const QInputDevice* device = pointer->device();
        // A press that names no device counts as a mouse press, so the flag becomes true.
        const QInputDevice::DeviceType type = device ? device->type() : QInputDevice::DeviceType::Mouse;
        // A mouse press that a touch made carries the touch screen as its device.
        desktop_ = type != QInputDevice::DeviceType::TouchScreen && type != QInputDevice::DeviceType::Stylus &&
                   type != QInputDevice::DeviceType::Airbrush;
        break;
    }
    default:
        break;
    }
    // The base class returns false, so the event still reaches its target.
    return QObject::eventFilter(watched, event);
}

} // namespace app
