#pragma once

#include "ks_core/base/clock.h"

#include <QCoroTask>

class QQuickWindow;

namespace app {

// Waits until the window has presented its next frame, for at most `ms` on the clock; true when
// it did. A hidden window, or one that goes away meanwhile, just runs out the time.
QCoro::Task<bool> frameEnded(QQuickWindow* window, ks::Clock& clock, qint64 ms);

// Lets the event loop run once before going on.
QCoro::Task<void> yieldOnce();

} // namespace app
