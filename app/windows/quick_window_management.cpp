#include "app/windows/quick_window_management.h"

#include "ks_core/base/error.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace app {

QuickWindowManagement::QuickWindowManagement(QWindow* window, QObject* parent)
    : WindowManagement(parent), window_(window) {
    if (!window) return;
    lastStates_ = window->windowStates();
    window->installEventFilter(this);
    connect(window, &QWindow::windowStateChanged, this, &QuickWindowManagement::statesChanged);
}

void QuickWindowManagement::statesChanged() {
    if (!window_) return;
    const Qt::WindowStates was = lastStates_;
    const Qt::WindowStates now = window_->windowStates();
    lastStates_ = now;
    const auto changed = [&](Qt::WindowState state) { return was.testFlag(state) != now.testFlag(state); };
    if (changed(Qt::WindowMaximized)) {
        if (now.testFlag(Qt::WindowMaximized)) Q_EMIT maximised();
        else Q_EMIT unmaximised();
    }
    if (changed(Qt::WindowFullScreen)) {
        if (now.testFlag(Qt::WindowFullScreen)) Q_EMIT enteredFullScreen();
        else Q_EMIT leftFullScreen();
    }
    if (changed(Qt::WindowMinimized) && now.testFlag(Qt::WindowMinimized)) Q_EMIT minimised();
}

QWindow& QuickWindowManagement::window() const {
    if (!window_) throw ks::Error(QStringLiteral("The main window is gone."));
    return *window_;
}

bool QuickWindowManagement::isVisible() const { return window_ && window_->isVisible(); }
bool QuickWindowManagement::isMinimised() const {
    return window_ && window_->windowStates().testFlag(Qt::WindowMinimized);
}
bool QuickWindowManagement::isMaximised() const {
    return window_ && window_->windowStates().testFlag(Qt::WindowMaximized);
}
bool QuickWindowManagement::isFullScreen() const {
    return window_ && window_->windowStates().testFlag(Qt::WindowFullScreen);
}

void QuickWindowManagement::setStates(Qt::WindowStates states) {
    QWindow& shown = window();
    shown.setWindowStates(states);
}

void QuickWindowManagement::show() { window().setVisible(true); }
void QuickWindowManagement::hide() { window().setVisible(false); }

void QuickWindowManagement::focus() {
    window().raise();
    window().requestActivate();
}

void QuickWindowManagement::minimise() {
    QWindow& shown = window();
    if (!shown.isVisible()) {
        shown.showMinimized();
        return;
    }
    setStates(shown.windowStates() | Qt::WindowMinimized);
}

void QuickWindowManagement::restore() {
    QWindow& shown = window();
    Qt::WindowStates states = shown.windowStates() & ~Qt::WindowMinimized;
    setStates(states);
    if (!shown.isVisible()) shown.setVisible(true);
}

void QuickWindowManagement::maximise() { setStates((window().windowStates() & ~Qt::WindowMinimized) | Qt::WindowMaximized); }
void QuickWindowManagement::unmaximise() { setStates(window().windowStates() & ~Qt::WindowMaximized); }

void QuickWindowManagement::setFullScreen(bool on) {
    const Qt::WindowStates states = window().windowStates();
    setStates(on ? (states | Qt::WindowFullScreen) : (states & ~Qt::WindowFullScreen));
}

QRectF QuickWindowManagement::bounds() const { return QRectF(window().geometry()); }

void QuickWindowManagement::setBounds(const QRectF& bounds) { window().setGeometry(bounds.toAlignedRect()); }

void QuickWindowManagement::setSize(const QSizeF& size) { window().resize(size.toSize()); }

void QuickWindowManagement::centre() {
    QWindow& shown = window();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = shown.geometry();
    frame.moveCenter(screen->availableGeometry().center());
    shown.setPosition(frame.topLeft());
}

void QuickWindowManagement::setMinimumSize(const QSizeF& size) { window().setMinimumSize(size.toSize()); }

void QuickWindowManagement::setMaximizable(bool on) { window().setFlag(Qt::WindowMaximizeButtonHint, on); }

void QuickWindowManagement::setTitle(const QString& title) { window().setTitle(title); }

void QuickWindowManagement::hideTitleBar() { window().setFlag(Qt::FramelessWindowHint, true); }

void QuickWindowManagement::setPreventClose(bool on) { preventClose_ = on; }

void QuickWindowManagement::destroy() {
    preventClose_ = false;
    window().close();
}

QList<QRectF> QuickWindowManagement::workAreas() const {
    QList<QRectF> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) areas.append(QRectF(primary->availableGeometry()));
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary) continue;
        areas.append(QRectF(screen->availableGeometry()));
    }
    return areas;
}

QSizeF QuickWindowManagement::viewSize() const { return QSizeF(window().size()); }

bool QuickWindowManagement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
    case QEvent::Close:
        if (!preventClose_) return false;
        event->ignore();
        Q_EMIT closeRequested();
        return true; // the window, and the host behind it, never see the close
    case QEvent::Resize:
        Q_EMIT resized();
        break;
    case QEvent::Move:
        Q_EMIT moved();
        break;
    case QEvent::WindowStateChange:
        statesChanged();
        break;
    case QEvent::FocusIn:
        Q_EMIT focused();
        break;
    default:
        break;
    }
    return false;
}

} // namespace app
