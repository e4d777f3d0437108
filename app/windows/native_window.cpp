#include "app/windows/native_window.h"

#include "ks_core/base/error.h"
#include "platform/window_stacking.h"

#include <QGuiApplication>
#include <QVariant>

#include <cmath>

namespace app {
namespace {

// Read by the window system when the window is mapped: show it without taking the activation.
constexpr const char* showWithoutActivating = "_q_showWithoutActivating";
// Properties of the second window's frame (SecondWindowFrame.qml).
constexpr const char* dropShadowProperty = "dropShadow";
constexpr const char* roundedCornersProperty = "roundedCorners";
constexpr const char* shadowMarginProperty = "shadowMargin";
// Whether the user may resize the window by its frame; absent means yes.
constexpr const char* resizableProperty = "ksResizable";
// Set while the app keeps the window hidden.
constexpr const char* hiddenProperty = "ksHidden";

// The decorations a window has by default, which the minimize and maximize choices start from.
constexpr Qt::WindowFlags customizedDecorations = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                  Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint;

// The largest size a window may have (what Qt allows by default).
constexpr int largestSize = (1 << 24) - 1;

QSize whole(QSizeF size) { return QSize(int(std::lround(size.width())), int(std::lround(size.height()))); }

// A window that stays on top stays above the program's other windows too, the main window among
// them, whatever the desktop makes of that one; a show undoes it, so each show asks again.
void keepOnTop(QWindow& window) {
    if (window.flags().testFlag(Qt::WindowStaysOnTopHint)) platform::keepAboveItsGroup(window, true);
}

} // namespace

QList<NativeWindow> NativeWindow::all() {
    QList<NativeWindow> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows()) windows.append(NativeWindow(window));
    return windows;
}

QWindow& NativeWindow::window() const {
    if (!window_) throw ks::Error(QStringLiteral("The window is gone."));
    return *window_;
}

int NativeWindow::shadowMargin() const {
    const QVariant margin = window().property(shadowMarginProperty);
    return margin.isValid() ? std::max(0, margin.toInt()) : 0;
}

QString NativeWindow::title() const { return window().title(); }

bool NativeWindow::isMinimised() const { return window().windowStates().testFlag(Qt::WindowMinimized); }

bool NativeWindow::isVisible() const { return window().isVisible(); }

bool NativeWindow::hasFocus() const {
    QWindow& w = window();
    return QGuiApplication::focusWindow() == &w;
}

QRectF NativeWindow::bounds() const {
    const QWindow& w = window();
    return QRectF(w.flags().testFlag(Qt::FramelessWindowHint) ? w.geometry() : w.frameGeometry());
}

QRectF NativeWindow::contentBounds() const {
    const int m = shadowMargin();
    return QRectF(window().geometry()).adjusted(m, m, -m, -m);
}

QSize NativeWindow::outerSize(QSizeF content) const {
    const int m = shadowMargin();
    return whole(content) + QSize(2 * m, 2 * m);
}

void NativeWindow::setPosition(QPointF topLeft) {
    QWindow& w = window();
    const QPoint at(int(std::lround(topLeft.x())), int(std::lround(topLeft.y())));
    if (w.flags().testFlag(Qt::FramelessWindowHint)) w.setPosition(at);
    else w.setFramePosition(at);
}

void NativeWindow::keepFixedSize() {
    QWindow& w = window();
    const QVariant resizable = w.property(resizableProperty);
    if (!resizable.isValid() || resizable.toBool()) {
        w.setMinimumSize(QSize(0, 0));
        w.setMaximumSize(QSize(largestSize, largestSize));
    } else {
        w.setMinimumSize(w.size());
        w.setMaximumSize(w.size());
    }
}

void NativeWindow::setContentSize(QSizeF size) {
    QWindow& w = window();
    const QSize outer = outerSize(size);
    // A fixed size must be let go of before the window can take another.
    w.setMinimumSize(QSize(0, 0));
    w.setMaximumSize(QSize(largestSize, largestSize));
    w.resize(outer);
    keepFixedSize();
}

bool NativeWindow::isKeptHidden() const { return window().property(hiddenProperty).toBool(); }

void NativeWindow::show() {
    QWindow& w = window();
    w.setProperty(hiddenProperty, QVariant());
    w.setVisible(true);
    keepOnTop(w);
}

void NativeWindow::showInactive() {
    QWindow& w = window();
    w.setProperty(hiddenProperty, QVariant());
    w.setProperty(showWithoutActivating, true);
    w.setVisible(true);
    w.setProperty(showWithoutActivating, w.flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    keepOnTop(w);
}

void NativeWindow::hide() {
    QWindow& w = window();
    w.setProperty(hiddenProperty, true);
    w.setVisible(false);
}

void NativeWindow::setFlag(Qt::WindowType flag, bool on) {
    QWindow& w = window();
    Qt::WindowFlags flags = w.flags();
    flags.setFlag(flag, on);
    if (flags != w.flags()) w.setFlags(flags);
}

void NativeWindow::setNonActivating(bool on) {
    setFlag(Qt::WindowDoesNotAcceptFocus, on);
    window().setProperty(showWithoutActivating, on);
}

void NativeWindow::setAlwaysOnTop(bool on) {
    setFlag(Qt::WindowStaysOnTopHint, on);
    if (window().isVisible()) platform::keepAboveItsGroup(window(), on);
}

void NativeWindow::setShadow(bool on) {
    QWindow& w = window();
    const QSizeF content = contentBounds().size();
    const QPointF outer = bounds().topLeft();
    w.setProperty(dropShadowProperty, on);
    setContentSize(content);
    setPosition(outer);
}

void NativeWindow::setRoundedCorners(bool on) { window().setProperty(roundedCornersProperty, on); }

void NativeWindow::setShownInTaskbar(bool on) {
    QWindow& w = window();
    const Qt::WindowFlags flags = (w.flags() & ~Qt::WindowType_Mask) | (on ? Qt::Window : Qt::Tool);
    if (flags != w.flags()) w.setFlags(flags);
}

void NativeWindow::setMinimizable(bool on) {
    QWindow& w = window();
    Qt::WindowFlags flags = w.flags();
    if (!flags.testFlag(Qt::CustomizeWindowHint)) flags |= customizedDecorations;
    flags.setFlag(Qt::WindowMinimizeButtonHint, on);
    if (flags != w.flags()) w.setFlags(flags);
}

void NativeWindow::setMaximizable(bool on) {
    QWindow& w = window();
    Qt::WindowFlags flags = w.flags();
    if (!flags.testFlag(Qt::CustomizeWindowHint)) flags |= customizedDecorations;
    flags.setFlag(Qt::WindowMaximizeButtonHint, on);
    if (flags != w.flags()) w.setFlags(flags);
}

void NativeWindow::setResizable(bool on) {
    window().setProperty(resizableProperty, on);
    keepFixedSize();
}

void NativeWindow::hideTitleBar() { setFlag(Qt::FramelessWindowHint, true); }

} // namespace app
