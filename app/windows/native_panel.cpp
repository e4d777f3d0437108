/*
 * Drives second windows through `NativeWindow`, whose operations throw once the window is gone,
 * and turns such a throw into a fallback value or a skipped step. A panel is styled, parked beyond
 * the displays, settled at its final size and then moved and shown. The only state kept here
 * between calls is the cloak mark, a property on the window itself.
 */
#include "app/windows/native_panel.h"

#include "app/windows/frame_wait.h"
#include "app/windows/second_window.h"
#include "app/windows/second_windows.h"
#include "ks_core/base/clock_wait.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSet>

#include <algorithm>

namespace app {
namespace {

// Marks a window hidden by `cloak`, to be shown again when uncloaked.
constexpr const char* cloakedProperty = "ksCloaked";

const QString mainWindowTitle = QStringLiteral("Kestrand");

// Ends the step at its first exception and swallows it. Steps that must not depend on each other
// therefore need a call each, as in `style`; steps sharing one call stop together, as in `park`.
template <typename Step>
void quietly(Step step) {
    try {
        step();
    } catch (...) {
    }
}

} // namespace

QList<DisplayInfo> NativePanel::displays() {
    QList<DisplayInfo> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        // One null screen discards the whole list, so callers see either every display or none.
        if (!screen) return {};
        result.append(DisplayInfo{screen->name().trimmed(), QRectF(screen->geometry()), QRectF(screen->availableGeometry()),
                                  screen->devicePixelRatio(), screen == primary});
    }
    return result;
}

// The handles of the open second windows are collected first, so one that carries the main title
// is still passed over. A minimised main window gives a result with empty bounds, which differs
// from the empty result for no main window.
std::optional<MainWindowInfo> NativePanel::mainWindow(const SecondWindows& windows) {
    try {
        QSet<const QWindow*> seconds;
        for (const auto& window : windows.open())
            if (const QWindow* handle = window->native().handle()) seconds.insert(handle);
        for (const NativeWindow& window : NativeWindow::all()) {
            if (seconds.contains(window.handle()) || window.title() != mainWindowTitle) continue;
            MainWindowInfo info;
            if (!window.isMinimised()) info.bounds = window.bounds();
            return info;
        }
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<QRectF> NativePanel::bounds(const NativeWindow& window) {
    try {
        return window.bounds();
    } catch (...) {
        return std::nullopt;
    }
}

// For a frameless window with a shadow margin of 12 this is (12, 12); with a title bar the frame's
// left and top sides count too.
QPointF NativePanel::contentInset(const NativeWindow& window) {
    try {
        return window.contentBounds().topLeft() - window.bounds().topLeft();
    } catch (...) {
        return {};
    }
}

std::optional<QPointF> NativePanel::cursor() {
    if (QGuiApplication::screens().isEmpty()) return std::nullopt;
    return QPointF(QCursor::pos());
}

void NativePanel::moveTo(const NativeWindow& window, QPointF offset) {
    // The desktop's positions are logical already and it places each window on whole physical
    // pixels itself.
    quietly([&] { NativeWindow(window).setPosition(offset); });
}

void NativePanel::showInactive(const NativeWindow& window) {
    // The setters are not const, so they run on a copy, which points to the same window.
    quietly([&] { NativeWindow(window).showInactive(); });
}

// Moves first, so that the window does not appear at its old place for a moment.
void NativePanel::showAt(const NativeWindow& window, QPointF offset) {
    moveTo(window, offset);
    showInactive(window);
}

void NativePanel::cloak(const NativeWindow& window, bool on) {
    quietly([&] {
        NativeWindow w(window);
        QWindow* handle = w.handle();
        if (!handle) return;
        if (on) {
            // A window that is already hidden gets no mark, so uncloaking will not show one that
            // was hidden for another reason. Cloaking twice keeps the first mark.
            if (!w.isVisible()) return;
            handle->setProperty(cloakedProperty, true);
            w.hide();
        } else if (handle->property(cloakedProperty).toBool()) {
            // An invalid QVariant removes the property, so a second uncloak does nothing.
            handle->setProperty(cloakedProperty, QVariant());
            if (handle->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) w.showInactive();
            else w.show();
        }
    });
}

// Takes the largest right and bottom edges separately, so the point clears every display. Displays
// ending at (1920, 1080) and (3200, 1024) give (3200 + 400, 1080 + 400) = (3600, 1480).
QPointF NativePanel::parkedAt(const QList<DisplayInfo>& displays) {
    if (displays.isEmpty()) return QPointF(parkDistance, parkDistance);
    // Starts from a real display rather than 0, because displays may lie wholly at negative
    // coordinates.
    double right = displays.first().rect.right();
    double bottom = displays.first().rect.bottom();
    for (const DisplayInfo& display : displays) {
        right = std::max(right, display.rect.right());
        bottom = std::max(bottom, display.rect.bottom());
    }
    return QPointF(right + parkDistance, bottom + parkDistance);
}

void NativePanel::park(const NativeWindow& window) {
    quietly([&] {
        NativeWindow w(window);
        w.setShownInTaskbar(false);
        w.setNonActivating(true);
        w.setPosition(parkedAt(displays()));
    });
}

QSizeF NativePanel::style(const NativeWindow& window, QSizeF size, bool onTop) {
    NativeWindow w(window);
    quietly([&] { w.hideTitleBar(); });
    quietly([&] { w.setResizable(false); });
    quietly([&] { w.setMaximizable(false); });
    quietly([&] { w.setMinimizable(false); });
    quietly([&] { w.setShownInTaskbar(false); });
    quietly([&] { w.setRoundedCorners(true); });
    quietly([&] { w.setShadow(true); });
    quietly([&] { w.setAlwaysOnTop(onTop); });
    quietly([&] { w.setNonActivating(true); });
    quietly([&] { w.setContentSize(size); });
    try {
        // Read back because the outer size includes the shadow margin: content of 300 x 200 with a
        // margin of 12 gives 324 x 224. If the window is gone, the requested content size stands
        // in.
        return w.bounds().size();
    } catch (...) {
        return size;
    }
}

// The window is taken by value, so the coroutine owns its copy across suspensions, while the clock
// is a reference and must outlive the task. Each of the two waits has its own limit, so together
// they can take twice `framePassWaitMs`.
QCoro::Task<void> NativePanel::settle(NativeWindow window, QSizeF size, ks::Clock& clock) {
    try {
        // The window may be destroyed during a wait, so it is held weakly and tested again after
        // the first one. A window that is not a QQuickWindow is resized and not waited for.
        const QPointer<QQuickWindow> view = qobject_cast<QQuickWindow*>(window.handle());
        window.setContentSize(size);
        if (!view || !view->contentItem()) co_return;
        // The window's own size is what it was asked; its content follows, laid out again, once
        // the window system has resized the window.
        const QPointer<QQuickItem> content = view->contentItem();
        const QSizeF outer(window.outerSize(size));
        ks::ClockWake resized;
        QObject::connect(content, &QQuickItem::widthChanged, &resized, &ks::ClockWake::poke);
        QObject::connect(content, &QQuickItem::heightChanged, &resized, &ks::ClockWake::poke);
        // A destroyed content item counts as done, as its size can no longer change.
        const std::function<bool()> taken = [content, outer] { return !content || content->size() == outer; };
        co_await ks::waitUntil(&resized, &ks::ClockWake::woke, taken, clock, framePassWaitMs);
        // An unexposed window draws no frame, so waiting for one would just use up the time limit.
        if (!view || !view->isExposed()) co_return;
        co_await frameEnded(view, clock, framePassWaitMs);
    } catch (...) {
    }
}

void NativePanel::resize(const NativeWindow& window, QSizeF size) {
    // The desktop sizes a window by its content in logical pixels and keeps the frame around it.
    quietly([&] { NativeWindow(window).setContentSize(size); });
}

} // namespace app
