/*
 * Opens the tag sheet's separate window hidden from view, places it, then keeps track of where the
 * user leaves it. `open` builds the window over several waits and gives up with null when it goes
 * away during one of them. After that a timer compares the window's bounds with the last saved
 * ones and writes them to the settings once they have settled. `close` takes a last reading before
 * it lets go of the native window. The window opened last is held in one file-wide pointer,
 * through which `bringToFront` and `closeAll` reach it.
 */
#include "app/ui/tag_sheet/tag_sheet_window.h"

#include "app/state/app_settings.h"
#include "app/windows/frame_wait.h"
#include "app/windows/native_panel.h"
#include "app/windows/placement.h"
#include "app/windows/second_window.h"
#include "app/windows/second_windows.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/detached_task.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace app {
namespace {

// Turns null by itself when the window object is deleted, so `current` never returns a dangling
// pointer.
QPointer<TagSheetWindow> currentWindow;

// A native step that fails leaves the window as it was.
template <typename Step>
void guarded(Step step) {
    try {
        step();
    } catch (...) {
    }
}

} // namespace

// Limits the size to the work area of the display picked by `near`, less the margins. Without a
// display only the minimum applies.
QSizeF TagSheetWindow::fitSize(QSizeF size, const QList<DisplayInfo>& displays, std::optional<QRectF> near) {
    double width = size.width();
    double height = size.height();
    if (const std::optional<DisplayInfo> display = Placement::pick(displays, std::nullopt, near)) {
        width = std::min(width, display->work.width() - marginX);
        height = std::min(height, display->work.height() - marginY);
    }
    // The minimum is applied last and so wins over the display's limit on a very small work area.
    return {std::max(width, minimumWidth), std::max(height, minimumHeight)};
}

QPointF TagSheetWindow::place(const QList<DisplayInfo>& displays, std::optional<QRectF> near, QSizeF size,
                              std::optional<QPointF> stored) {
    // Also ensures that `displays.first()` below has an element to return.
    if (displays.isEmpty()) return stored.value_or(QPointF(0, 0));
    if (stored) return Placement::clampOnto(QRectF(*stored, size), displays).topLeft();
    const DisplayInfo display = Placement::pick(displays, std::nullopt, near).value_or(displays.first());
    // A 1200 by 800 window on a work area of 1920 by 1080 at the origin is centred with its top
    // left at (360, 140).
    QRectF centred(QPointF(), size);
    centred.moveCenter(display.work.center());
    return Placement::fitInto(centred, display.work).topLeft();
}

TagSheetWindow::TagSheetWindow(std::shared_ptr<SecondWindow> window, AppSettings* settings)
    : window_(std::move(window)), settings_(settings) {
    // Starting from the stored bounds keeps a window that reopens in the same place from being
    // written again.
    if (settings) saved_ = settings->tagSheetBounds();
    watch_.setInterval(watchMs);
    connect(&watch_, &QTimer::timeout, this, [this] { look(false); });
}

TagSheetWindow::~TagSheetWindow() = default;

TagSheetWindow* TagSheetWindow::current() { return currentWindow.data(); }

// Also true once `close` has moved `window_` out, which makes the other methods do nothing.
bool TagSheetWindow::gone() const { return !window_ || window_->gone(); }

QQuickItem* TagSheetWindow::contentItem() const { return gone() ? nullptr : window_->slot(); }

QCoro::Task<TagSheetWindow*> TagSheetWindow::open(Options options) {
    if (!options.windows || !options.clock || !options.builder) co_return nullptr;
    ks::Clock& clock = *options.clock;
    const std::optional<QRectF> stored = options.settings ? options.settings->tagSheetBounds() : std::nullopt;
    std::optional<QRectF> mainBounds;
    if (const std::optional<MainWindowInfo> main = NativePanel::mainWindow(*options.windows)) mainBounds = main->bounds;
    // The stored bounds, or else the main window's, decide which display limits the size.
    const QSizeF wanted = fitSize(stored ? stored->size() : QSizeF(defaultWidth, defaultHeight), NativePanel::displays(),
                                  stored ? stored : mainBounds);

    SecondWindowOptions window;
    window.title = QStringLiteral("Edit tracks");
    window.size = wanted.toSize();
    window.builder = options.builder;
    window.focusable = true;
    window.resizable = true;
    window.onCloseRequested = std::move(options.onCloseRequested);
    window.onGone = std::move(options.onGone);
    std::shared_ptr<SecondWindow> made = co_await SecondWindow::open(*options.windows, std::move(window));
    if (!made) co_return nullptr;

    // The object can be deleted while this coroutine is suspended, so it is held weakly and `lost`
    // is asked after each wait from here on.
    QPointer<TagSheetWindow> self = new TagSheetWindow(made, options.settings);
    currentWindow = self;
    const auto lost = [&] { return !self || self->gone(); };
    const auto dropped = [&]() -> TagSheetWindow* {
        // Clears the pointer only while it still names this window, so that one opened meanwhile
        // stays registered.
        if (self && currentWindow == self) currentWindow = nullptr;
        if (self) self->deleteLater();
        return nullptr;
    };
    const NativeWindow native = made->native();
    NativePanel::park(native);
    co_await made->firstShown();
    if (lost()) co_return dropped();
    guarded([&] { NativeWindow(native).setShownInTaskbar(true); });
    guarded([&] { NativeWindow(native).setNonActivating(false); });
    guarded([&] {
        if (QWindow* handle = native.handle()) handle->setMinimumSize(QSize(int(minimumWidth), int(minimumHeight)));
    });
    co_await clock.sleep(settleMs);
    if (lost()) co_return dropped();

    // Placing uses the size the window really has after settling, and the requested one only when
    // the bounds can't be read.
    const QSizeF shownSize = NativePanel::bounds(native).value_or(QRectF(QPointF(), wanted)).size();
    const QPointF at = place(NativePanel::displays(), mainBounds, shownSize,
                             stored ? std::optional<QPointF>(stored->topLeft()) : std::nullopt);
    NativePanel::cloak(native, true);
    NativePanel::moveTo(native, at);
    made->redraw();
    // An exception from this wait must not leave the coroutine, or the window would stay cloaked.
    try {
        co_await frameEnded(made->view(), clock, frameWaitMs);
    } catch (...) {
    }
    if (lost()) co_return dropped();
    co_await clock.sleep(revealMs);
    if (lost()) co_return dropped();
    NativePanel::cloak(native, false);
    self->focus();
    // Started only now, so that the parked position is never taken for one the user chose.
    self->watch_.start();
    co_return self.data();
}

void TagSheetWindow::focus() {
    if (gone()) return;
    NativeWindow native = window_->native();
    guarded([&] {
        // Only a minimised window is restored, which leaves a maximised one maximised.
        if (QWindow* handle = native.handle(); handle && handle->windowStates().testFlag(Qt::WindowMinimized))
            handle->showNormal();
    });
    guarded([&] { native.show(); });
    guarded([&] {
        if (QWindow* handle = native.handle()) handle->requestActivate();
    });
}

bool TagSheetWindow::bringToFront() {
    TagSheetWindow* window = current();
    if (!window || window->gone()) return false;
    window->focus();
    return true;
}

std::optional<QRectF> TagSheetWindow::where() const {
    if (gone()) return std::nullopt;
    try {
        const NativeWindow native = window_->native();
        QWindow* handle = native.handle();
        // No bounds are reported in these states, so the last normal ones stay saved.
        if (!handle || native.isMinimised() || handle->windowStates().testFlag(Qt::WindowMaximized)) return std::nullopt;
        const QRectF outer = native.bounds();
        const QRectF content = native.contentBounds();
        // Outer position and content size are combined because `open` uses them apart: the corner
        // to move the window, the size to create it.
        return QRectF(outer.topLeft(), content.size());
    } catch (...) {
        return std::nullopt;
    }
}

// Saves only bounds read the same twice in a row, so a drag isn't written at every tick: with x
// read as 100, 140, 140, only the third reading saves. A final look saves at once.
void TagSheetWindow::look(bool final) {
    const std::optional<QRectF> now = where();
    if (!now || now == saved_) return;
    if (final || now == seen_)
        save(*now);
    else
        seen_ = now;
}

void TagSheetWindow::save(const QRectF& bounds) {
    // Set before the write ends, so the next tick doesn't start a second write of the same bounds.
    saved_ = bounds;
    if (settings_) ks::runDetached(settings_->setTagSheetBounds(bounds), QStringLiteral("tag sheet bounds not kept: "));
}

QCoro::Task<void> TagSheetWindow::close() {
    QPointer<TagSheetWindow> self(this);
    watch_.stop();
    // Must come before `window_` is moved out, since `where` reads nothing from a window that is
    // gone.
    look(true);
    if (currentWindow == this) currentWindow = nullptr;
    // Emptied before `closing` is emitted, so its receivers already find `gone()` true and a
    // repeated `close` has no native window left to close.
    std::shared_ptr<SecondWindow> window = std::move(window_);
    window_.reset();
    emit closing();
    if (window) {
        QCoro::Task<void> closed = window->close();
        co_await std::move(closed);
    }
    if (self) self->deleteLater();
}

QCoro::Task<void> TagSheetWindow::closeAll() {
    if (TagSheetWindow* window = current()) {
        QCoro::Task<void> closed = window->close();
        co_await std::move(closed);
    }
}

} // namespace app
