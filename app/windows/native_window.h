#pragma once

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWindow>

namespace app {

// One native window of the process, as the desktop sees it, in logical pixels. Every operation
// throws ks::Error once the window is gone.
//
// Frameless, tool (kept out of the taskbar), no focus and on top are window flags. Rounded corners
// and the drop shadow are drawn by the second window's own frame in its transparent window: with
// a shadow the window is larger than its content by the frame's shadow margin on every side.
// The outer rectangle is the window manager's frame around the window, or for a frameless window
// the window itself: a window manager may still draw decorations for a moment after the window
// turned frameless, and they are not the window's.
class NativeWindow {
public:
    NativeWindow() = default;
    explicit NativeWindow(QWindow* window) : window_(window) {}

    // Every top-level window of the process, in the order they were made.
    static QList<NativeWindow> all();

    QWindow* handle() const { return window_.data(); }
    bool exists() const { return !window_.isNull(); }

    QString title() const;
    bool isMinimised() const;
    bool isVisible() const;
    // Whether the app hid the window and has not shown it since.
    bool isKeptHidden() const;
    bool hasFocus() const;
    QRectF bounds() const;
    QRectF contentBounds() const;
    // The whole window's size for that content size: the content on whole pixels and the frame's
    // shadow margin around it.
    QSize outerSize(QSizeF content) const;

    // The outer top-left.
    void setPosition(QPointF topLeft);
    void setContentSize(QSizeF size);
    void show();
    void showInactive();
    void hide();
    void setNonActivating(bool on);
    void setAlwaysOnTop(bool on);
    void setShadow(bool on);
    void setRoundedCorners(bool on);
    void setShownInTaskbar(bool on);
    void setMinimizable(bool on);
    void setMaximizable(bool on);
    void setResizable(bool on);
    void hideTitleBar();

    friend bool operator==(const NativeWindow& a, const NativeWindow& b) { return a.window_ == b.window_; }

private:
    QWindow& window() const;
    void setFlag(Qt::WindowType flag, bool on);
    int shadowMargin() const;
    void keepFixedSize();

    QPointer<QWindow> window_;
};

} // namespace app
