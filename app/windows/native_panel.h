#pragma once

#include "app/windows/display_info.h"
#include "app/windows/native_window.h"

#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace app {

class SecondWindows;

// The main window as the second windows see it: its bounds, absent while it is minimised.
struct MainWindowInfo {
    std::optional<QRectF> bounds;
};

// The platform side of the second windows: the displays, the main window, and turning a second
// window into a borderless panel that never takes the activation from the main window, parked
// off-screen while its first frames are drawn. No operation fails to its caller: each gives its
// failure result and leaves the window as its earlier steps left it. UI thread only.
class NativePanel {
public:
    NativePanel() = delete;

    // The longest wait for the window system to give a window its size, and for its frame.
    static constexpr qint64 framePassWaitMs = 1'000;
    // How far beyond every display a parked window sits.
    static constexpr double parkDistance = 400;

    static QList<DisplayInfo> displays();
    // The first window titled "Kestrand" that is not a second window; none when there is none.
    static std::optional<MainWindowInfo> mainWindow(const SecondWindows& windows);
    static std::optional<QRectF> bounds(const NativeWindow& window);
    // The content's top-left minus the window's outer top-left.
    static QPointF contentInset(const NativeWindow& window);
    static std::optional<QPointF> cursor();
    // Moves the window's outer top-left to the offset, without activating it.
    static void moveTo(const NativeWindow& window, QPointF offset);
    static void showInactive(const NativeWindow& window);
    static void showAt(const NativeWindow& window, QPointF offset);
    // Keeps the window off the screen while it is moved and repainted. The desktop here cannot
    // hide a window that stays mapped, so a cloaked window is hidden and shown again uncloaked.
    static void cloak(const NativeWindow& window, bool on);
    // Out of the taskbar, non-activating, and beyond every display.
    static void park(const NativeWindow& window);
    // The window as a borderless panel of the content size; its outer size afterwards.
    static QSizeF style(const NativeWindow& window, QSizeF size, bool onTop = true);
    // Makes the content lay out and paint again at its final size: ends once the window system
    // has given the window that size and the window has drawn a frame at it (a hidden or
    // unexposed window draws none, so then once it has the size), or after the longest wait.
    static QCoro::Task<void> settle(NativeWindow window, QSizeF size, ks::Clock& clock = ks::Clock::system());
    // The window's content area becomes the size, keeping its frame.
    static void resize(const NativeWindow& window, QSizeF size);

    // Where `park` puts a window on these displays.
    static QPointF parkedAt(const QList<DisplayInfo>& displays);
};

} // namespace app
