/*
 * Filters the application's pointer events to find presses whose release never came. eventFilter
 * turns an event into a packet with packetOf, staleIn compares it with the pointers remembered in
 * down_, and cancel_ is called for each pointer found stale before the event goes on to the
 * window. The order matters: down_ already holds the new press when the cancels are sent, and
 * cancelling_ keeps those cancels from being looked at in turn.
 */
#include "app/ui/launch/stale_presses.h"

#include <QCoreApplication>
#include <QEventPoint>
#include <QPointer>
#include <QPointingDevice>
#include <QMouseEvent>
#include <QTouchEvent>

namespace app {
namespace {

// The address serves as an identity to compare and is not turned back into a pointer.
qint64 deviceKey(const QInputDevice* device) { return qint64(quintptr(device)); }

bool isPointerEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// The pointer id goes unused because the touch cancel is built for the device as a whole, without
// points.
void sendCancel(QObject* window, const QPointerEvent& event, qint64) {
    QTouchEvent cancel(QEvent::TouchCancel, event.pointingDevice());
    QCoreApplication::sendEvent(window, &cancel);
}

} // namespace

StalePresses::StalePresses(QObject* parent) : QObject(parent), cancel_(sendCancel) {}

std::function<void()> StalePresses::install(QObject& application, Canceller cancel) {
    auto* filter = new StalePresses(&application);
    // An empty canceller leaves the default sendCancel from the constructor in place.
    if (cancel) filter->cancel_ = std::move(cancel);
    application.installEventFilter(filter);
    QPointer<StalePresses> installed(filter);
    QPointer<QObject> target(&application);
    // The filter is a child of the application and may be gone before this function is called; the
    // QPointers then make the call do nothing.
    return [installed, target] {
        if (!installed) return;
        if (target) target->removeEventFilter(installed);
        installed->deleteLater();
    };
}

QList<qint64> StalePresses::staleIn(const QList<PointerDatum>& packet) {
    QList<qint64> stale;
    for (const PointerDatum& datum : packet) {
        switch (datum.change) {
        case PointerChange::down: {
            const auto held = down_.constFind(datum.device);
            // With pointer 1 held on a device, a press of pointer 2 reports 1 and stores 2. A
            // repeated press of pointer 1 reports nothing.
            if (held != down_.constEnd() && held.value() != datum.pointer) stale.append(held.value());
            down_.insert(datum.device, datum.pointer);
            break;
        }
        case PointerChange::up:
        case PointerChange::cancel:
        case PointerChange::remove:
            // The entry is removed by device and not by pointer, since the datum made from a touch
            // cancel carries pointer 0 whatever was held.
            down_.remove(datum.device);
            break;
        default:
            break;
        }
    }
    return stale;
}

QList<PointerDatum> StalePresses::packetOf(const QPointerEvent& event) {
    const qint64 device = deviceKey(event.pointingDevice());
    QList<PointerDatum> packet;
    if (event.type() == QEvent::TouchCancel) {
        packet.append(PointerDatum{device, 0, PointerChange::cancel});
        return packet;
    }
    if (event.type() == QEvent::Wheel) {
        for (const QEventPoint& point : event.points()) packet.append(PointerDatum{device, point.id(), PointerChange::scroll});
        return packet;
    }
    for (const QEventPoint& point : event.points()) {
        PointerChange change = PointerChange::move;
        switch (point.state()) {
        case QEventPoint::Pressed:
            change = PointerChange::down;
            break;
        case QEventPoint::Released:
            change = PointerChange::up;
            break;
        default:
            // A mouse move with no button down is a hover. The cast holds because the event type
            // is tested first.
            change = event.type() == QEvent::MouseMove && static_cast<const QSinglePointEvent&>(event).buttons() == Qt::NoButton
                         ? PointerChange::hover
                         : PointerChange::move;
            break;
        }
        packet.append(PointerDatum{device, point.id(), change});
    }
    return packet;
}

bool StalePresses::eventFilter(QObject* watched, QEvent* event) {
    // Windows get the platform's events; the items they hand them on to are not looked at again.
    if (cancelling_ || !watched->isWindowType() || !isPointerEvent(event->type())) return false;
    // The types let through by isPointerEvent are mouse, touch, tablet and wheel events, which all
    // derive from QPointerEvent.
    const auto& pointer = static_cast<const QPointerEvent&>(*event);
    const QList<qint64> stale = staleIn(packetOf(pointer));
    if (stale.isEmpty()) return false;
    QPointer<QObject> window(watched);
    // The default cancel passes through this same filter. Were it processed, its cancel datum
    // would wipe the new press that staleIn has just stored.
    cancelling_ = true;
    for (const qint64 id : stale) {
        if (!window) break;
        cancel_(window, pointer, id);
    }
    cancelling_ = false;
    return !window; // a window that went with the cancel gets nothing more
}

} // namespace app
