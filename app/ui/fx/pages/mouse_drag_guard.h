#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace app {

// Keeps a mouse drag from scrolling or flinging a view, as on the desktop, where the wheel, the
// scroll bar and the keys move it; a touch still drags it. While a mouse button is held down over
// the view, the view takes no drag (it is not interactive); it is as it was once the button is up.
class MouseDragGuard : public QObject {
    Q_OBJECT

public:
    // Made once for a view, as its child.
    static void guard(QQuickItem& view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MouseDragGuard(QQuickItem& view);
    void watch(QQuickWindow* window);

    QQuickItem& view_;
    QPointer<QQuickWindow> window_;
    bool held_ = false;
    bool wasInteractive_ = true;
};

} // namespace app
