#include "app/state/notices.h"

#include <QMetaMethod>

namespace app {

bool Notices::heard() const { return isSignalConnected(QMetaMethod::fromSignal(&Notices::notice)); }

void Notices::say(const QString& text) {
    if (heard() && kept_.isEmpty()) Q_EMIT notice(text);
    else kept_.append(text);
}

void Notices::connectNotify(const QMetaMethod& signal) {
    if (signal != QMetaMethod::fromSignal(&Notices::notice) || kept_.isEmpty()) return;
    // On a later turn of the event loop: the listener is still being connected now.
    QMetaObject::invokeMethod(this, &Notices::handOver, Qt::QueuedConnection);
}

void Notices::handOver() {
    while (!kept_.isEmpty() && heard()) Q_EMIT notice(kept_.takeFirst());
}

} // namespace app
