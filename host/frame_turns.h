#pragma once

#include <QObject>

class QQuickWindow;

namespace host {

// Makes the program's windows take turns at drawing their frames: each window draws on a render
// thread of its own, and with Mesa's software rasterisers two windows finishing frames at once
// can crash (the main window and the live drawings' own windows over it). A window waits for
// another's frame for `waitMs` at most, then draws anyway. Install once, on the UI thread, before
// the first window shows.
class FrameTurns : public QObject {
    Q_OBJECT

public:
    static constexpr int waitMs = 250;

    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    // Every frame of `window` from now on takes its turn; again for the same window does nothing.
    static void attach(QQuickWindow& window);
};

} // namespace host
