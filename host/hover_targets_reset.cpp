/*
 * Puts a single event filter on the application, which sees each window's update request before
 * the window does and empties the mouse and touch pad target lists at that moment.
 */
#include "host/hover_targets_reset.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputDevice>
#include <QQuickWindow>

#include <QtQuick/private/qquickpointerhandler_p_p.h>

namespace host {

void HoverTargetsReset::install() {
    static HoverTargetsReset* filter = nullptr;
    // A call before the application exists leaves the pointer null, so a later call can still
    // install the filter.
    if (filter || !QCoreApplication::instance()) return;
    filter = new HoverTargetsReset(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

bool HoverTargetsReset::eventFilter(QObject* watched, QEvent* event) {
    // A window's frame starts with its update request, and the frame's hover comes with it.
    if (event->type() == QEvent::UpdateRequest && qobject_cast<QQuickWindow*>(watched))
        for (const QInputDevice* device : QInputDevice::devices())
            if (device->type() == QInputDevice::DeviceType::Mouse || device->type() == QInputDevice::DeviceType::TouchPad)
                QQuickPointerHandlerPrivate::deviceDeliveryTargets(device).clear();
    // The request must go on to the window, or no frame would be drawn.
    return false;
}

} // namespace host
