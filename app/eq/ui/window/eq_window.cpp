/*
 * Runs the equalizer's pop-out window from making to closing. open() lets one opening() run at a
 * time and shares its end with callers that arrive meanwhile; opening() parks the new window,
 * waits for the content's first size and only then moves it into place. close() raises
 * `generation_`, which a suspended opening compares after its waits to learn that it was
 * overtaken. The content reports its size through sized(), and the end of a drag or pull hands the
 * new place or grow to the controller. The geometry is worked out in free functions that keep no
 * state.
 */
#include "app/eq/ui/window/eq_window.h"

#include "app/eq/eq_controller.h"
#include "app/eq/ui/window/eq_popover.h"
#include "app/windows/frame_wait.h"
#include "app/windows/native_panel.h"
#include "app/windows/placement.h"
#include "app/windows/second_window.h"
#include "app/windows/second_windows.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/detached_task.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>

namespace app {
namespace {

// A native step that fails leaves the window as it was.
template <typename Step>
void guarded(Step step) {
    try {
        step();
    } catch (...) {
    }
}

std::optional<QRectF> boundsOf(const std::shared_ptr<SecondWindow>& window) {
    if (!window || window->gone()) return std::nullopt;
    return NativePanel::bounds(window->native());
}

} // namespace

// A factor of -1 marks the left and top edges, where a cursor moving towards smaller coordinates
// enlarges the panel; 0 leaves that direction alone.
EqEdgeFactors eqEdgeFactors(EqEdge edge) {
    switch (edge) {
    case EqEdge::left: return {-1, 0, Qt::SizeHorCursor};
    case EqEdge::right: return {1, 0, Qt::SizeHorCursor};
    case EqEdge::top: return {0, -1, Qt::SizeVerCursor};
    case EqEdge::bottom: return {0, 1, Qt::SizeVerCursor};
    case EqEdge::topLeft: return {-1, -1, Qt::SizeFDiagCursor};
    case EqEdge::topRight: return {1, -1, Qt::SizeBDiagCursor};
    case EqEdge::bottomLeft: return {-1, 1, Qt::SizeBDiagCursor};
    case EqEdge::bottomRight: return {1, 1, Qt::SizeFDiagCursor};
    }
    return {};
}

QSizeF eqWindowRoom(QSizeF natural, std::optional<QRectF> rect, const QList<DisplayInfo>& displays) {
    // With no display known, a large room stands in, so that a saved grow is not cut to nothing.
    if (displays.isEmpty()) return {4000, 3000};
    std::optional<QRectF> work;
    if (rect) {
        for (const DisplayInfo& display : displays)
            if (display.rect.contains(rect->center())) {
                work = display.work;
                break;
            }
    }
    // Without a rectangle, or with its centre on no display, the display with the largest work
    // area counts.
    if (!work) {
        for (const DisplayInfo& display : displays)
            if (!work || display.work.width() * display.work.height() > work->width() * work->height()) work = display.work;
    }
    // A work area of 1920 x 1040 and a natural size of 920 x 645 leave a room of 1000 x 395.
    return {std::max(0.0, work->width() - natural.width()), std::max(0.0, work->height() - natural.height())};
}

QSizeF eqOpeningGrow(std::optional<QSizeF> saved, QSizeF room) {
    if (!saved) return {0, 0};
    // Each side is cut by itself: a saved grow of 300 x 500 in a room of 1000 x 395 opens as 300 x
    // 395. The saved value is not changed here.
    return {std::min(saved->width(), room.width()), std::min(saved->height(), room.height())};
}

QPointF eqWindowPlace(std::optional<QPointF> saved, QSizeF size, std::optional<QRectF> mainBounds,
                      const QList<DisplayInfo>& displays) {
    // A saved place comes first but is clamped, as the displays may have changed since it was
    // saved. Next comes the centre of the main window, then that of a picked display's work area,
    // and a fixed point when there is no display.
    if (saved) return Placement::clampOnto(QRectF(*saved, size), displays).topLeft();
    if (mainBounds) {
        QRectF centred(QPointF(), size);
        centred.moveCenter(mainBounds->center());
        return Placement::clampOnto(centred, displays).topLeft();
    }
    const std::optional<DisplayInfo> display = Placement::pick(displays);
    if (!display) return {100, 100};
    QRectF centred(QPointF(), size);
    centred.moveCenter(display->work.center());
    return Placement::fitInto(centred, display->work).topLeft();
}

EqPulled eqPulled(const EqPull& pull, QSizeF room, QPointF cursor) {
    const EqEdgeFactors f = eqEdgeFactors(pull.edge);
    // Measured from the start of the pull, not from the last step, so rounding and clamping do not
    // add up. On the left edge with a grow of 100, a cursor 30 further left gives a width of 130
    // and moves the left edge by -30.
    const QPointF delta = cursor - pull.cursor;
    // The upper limit is never below the starting grow, so a panel already larger than the room
    // does not jump smaller when a pull begins.
    const double width = std::clamp(pull.grow.width() + delta.x() * f.horizontal, 0.0,
                                    std::max(room.width(), pull.grow.width()));
    const double height = std::clamp(pull.grow.height() + delta.y() * f.vertical, 0.0,
                                     std::max(room.height(), pull.grow.height()));
    // Uses the clamped width, so the right edge stays put and the window does not slide on once
    // the limit is reached.
    const double left = f.horizontal < 0 ? pull.bounds.left() - (width - pull.grow.width()) : pull.bounds.left();
    const double top = f.vertical < 0 ? pull.bounds.top() - (height - pull.grow.height()) : pull.bounds.top();
    return {QSizeF(width, height), QPointF(left, top)};
}

EqWindow::EqWindow(QObject* parent) : QObject(parent) {}

EqWindow& EqWindow::shared() {
    static auto* window = new EqWindow;
    return *window;
}

EqWindow* EqWindow::create(QQmlEngine*, QJSEngine*) {
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

void EqWindow::setUp(SecondWindows* windows, QQmlComponent* content, ks::Clock& clock) {
    windows_ = windows;
    content_ = content;
    // Only the address is kept, so the clock must outlive its use here.
    clock_ = &clock;
}

QQmlComponent* EqWindow::makeContent(QQmlEngine& engine, QObject* parent) {
    auto* content = new QQmlComponent(&engine, QUrl(QStringLiteral("qrc:/Kestrand/eq/ui/window/EqWindowContent.qml")),
                                      QQmlComponent::PreferSynchronous, parent);
    // A component that failed is only warned about and still returned, not replaced by null.
    if (content->isError()) qWarning().noquote() << "Equalizer window: its content failed:" << content->errorString();
    return content;
}

bool EqWindow::available() const { return windows_ && windows_->enabled() && content_ && clock_; }

bool EqWindow::isOpen() const { return window_ && !window_->gone(); }

bool EqWindow::windowGone() const { return !window_ || window_->gone(); }

void EqWindow::setGrow(QSizeF grow) {
    if (grow == grow_) return;
    grow_ = grow;
    Q_EMIT growChanged();
}

QCoro::Task<EqWindowOpened> EqWindow::open(EqController& controller) {
    // This also holds while an opening is in its later steps, because `window_` is set well before
    // it ends; such a caller does not wait.
    if (isOpen()) {
        focus();
        co_return EqWindowOpened::shown;
    }
    QPointer<EqWindow> self(this);
    if (opening_) {
        // Both are copied because the first caller resets the members before it signals. If that
        // opening throws, the callers waiting here get `noWindow`, the start value, and only the
        // first caller gets the exception.
        const std::shared_ptr<ks::OneShot> pending = opening_;
        const std::shared_ptr<EqWindowOpened> ended = openingEnd_;
        if (!pending->signalled()) co_await ks::nextSignal(pending.get(), &ks::OneShot::fired);
        co_return *ended;
    }
    controller_ = &controller;
    auto pending = std::make_shared<ks::OneShot>();
    auto ended = std::make_shared<EqWindowOpened>(EqWindowOpened::noWindow);
    opening_ = pending;
    openingEnd_ = ended;
    std::exception_ptr failure;
    try {
        QCoro::Task<EqWindowOpened> building = opening(controller_);
        *ended = co_await std::move(building);
    } catch (...) {
        // Held back until the pending state is cleared and signalled; thrown at once, it would
        // leave later callers waiting for an opening that has already ended.
        failure = std::current_exception();
    }
    if (!self) co_return EqWindowOpened::closed;
    // Cleared before the signal, so a caller that wakes and opens again starts a new opening
    // instead of joining this one.
    if (opening_ == pending) {
        opening_.reset();
        openingEnd_.reset();
    }
    pending->signal();
    if (failure) std::rethrow_exception(failure);
    co_return *ended;
}

QCoro::Task<EqWindowOpened> EqWindow::opening(QPointer<EqController> controller) {
    if (!available() || !controller) co_return EqWindowOpened::noWindow;
    QPointer<EqWindow> self(this);
    // Taken before the first wait, so that any close() from here on shows as a difference.
    const int generation = generation_;
    ks::Clock& clock = *clock_;
    placed_ = false;
    const QSizeF natural = this->natural();
    const QSizeF room = eqWindowRoom(natural, std::nullopt, NativePanel::displays());
    setGrow(eqOpeningGrow(controller->windowGrow(), room));
    size_ = natural + grow_;
    // Reset before the content is made, since it may report its size while SecondWindow::open() is
    // still running.
    sizeKnown_ = false;

    SecondWindowOptions options;
    options.title = QStringLiteral("Equalizer");
    options.size = size_.toSize();
    options.builder = content_.data();
    options.focusable = true;
    options.resizable = false;
    // The callbacks hold a QPointer, as the window may call them after this object is gone.
    options.onCloseRequested = [self] {
        if (self) self->closeWindow();
    };
    options.onGone = [self] {
        if (!self) return;
        self->window_.reset();
        Q_EMIT self->openChanged();
    };
    std::shared_ptr<SecondWindow> made = co_await SecondWindow::open(*windows_, std::move(options));
    if (!made) co_return EqWindowOpened::noWindow;
    if (!self) co_return EqWindowOpened::closed;
    // Closed while the window was being made: it goes at once.
    if (generation_ != generation) {
        // Closed detached, so the caller learns the result without waiting for the window to go.
        ks::runDetached(made->close(), QString());
        co_return EqWindowOpened::closed;
    }
    window_ = made;
    Q_EMIT openChanged();
    // Tells whether this opening was overtaken, and is asked again after the waits below. `self`
    // must be tested first, since the next tests read members through it.
    const auto lost = [&] { return !self || self->generation_ != generation || self->window_ != made || made->gone(); };
    const NativeWindow native = made->native();
    // Parked before its first show is awaited, so its unfinished style and size are not seen.
    NativePanel::park(native);
    co_await made->firstShown();
    if (lost()) co_return EqWindowOpened::closed;
    NativePanel::style(native, size_, false);
    guarded([&] { NativeWindow(native).setNonActivating(false); });
    guarded([&] { NativeWindow(native).setShownInTaskbar(true); });

    // The size may already have come during the waits above. If it does not come in time, the
    // opening goes on with the size worked out at its start.
    if (!sizeKnown_) {
        auto sizedOnce = std::make_shared<ks::OneShot>();
        QMetaObject::Connection connection =
            connect(this, &EqWindow::firstSized, sizedOnce.get(), [shot = sizedOnce.get()] { shot->signal(); });
        const bool known = co_await ks::OneShot::wait(sizedOnce, clock, firstSizeWaitMs);
        Q_UNUSED(known)
        if (!self) co_return EqWindowOpened::closed;
        disconnect(connection);
    }
    if (lost()) co_return EqWindowOpened::closed;
    co_await NativePanel::settle(native, size_, clock);
    if (lost()) co_return EqWindowOpened::closed;

    // From where it is parked, beyond every display, straight to its place; the opening ends
    // with its first frame there.
    const QSizeF shownSize = NativePanel::bounds(native).value_or(QRectF(QPointF(), size_)).size();
    NativePanel::moveTo(native, place(shownSize));
    // Set only after the move: sized() clamps a placed window onto a display, which would bring a
    // parked one into view too early.
    placed_ = true;
    focus();
    made->redraw();
    // A frame that fails to come does not undo the opening, as the window already stands in its
    // place.
    try {
        co_await frameEnded(made->view(), clock, frameWaitMs);
    } catch (...) {
    }
    co_return lost() ? EqWindowOpened::closed : EqWindowOpened::shown;
}

QPointF EqWindow::place(QSizeF size) const {
    std::optional<QRectF> main;
    if (windows_)
        if (const std::optional<MainWindowInfo> info = NativePanel::mainWindow(*windows_)) main = info->bounds;
    return eqWindowPlace(controller_ ? controller_->windowAt() : std::nullopt, size, main, NativePanel::displays());
}

void EqWindow::focus() {
    if (!isOpen()) return;
    NativeWindow native = window_->native();
    // Two separate guarded steps, so a failing show() does not keep the window from being
    // activated.
    guarded([&] { native.show(); });
    guarded([&] {
        if (QWindow* handle = native.handle()) {
            handle->requestActivate();
        }
    });
}

QCoro::Task<void> EqWindow::close() {
    QPointer<EqWindow> self(this);
    // Raised even when nothing is open yet, as this is what stops an opening that has no window to
    // close.
    ++generation_;
    // An opening notices the new generation at its next step and stops; its window, once made,
    // is closed here at once. Only while the window is still being made is there a wait, never
    // longer than the quit's budget.
    if (opening_ && !window_ && clock_) {
        std::shared_ptr<ks::OneShot> pending = opening_;
        const bool ended = co_await ks::OneShot::wait(pending, *clock_, closeWaitMs);
        Q_UNUSED(ended)
        if (!self) co_return;
    }
    // Taken out of the member before the signal and the wait, so listeners see it closed and a
    // second close() finds nothing to do.
    std::shared_ptr<SecondWindow> taken = std::move(window_);
    window_.reset();
    placed_ = false;
    pull_.reset();
    dragOrigin_.reset();
    dragCursor_.reset();
    if (!taken) co_return;
    Q_EMIT openChanged();
    co_await taken->close();
}

QCoro::Task<void> EqWindow::popIn() {
    QPointer<EqWindow> self(this);
    if (controller_) controller_->setPoppedOut(false);
    // The closing is awaited before the popover opens, so the panel does not show twice.
    // openInApp() completes only when the popover closes, so this coroutine lasts until then.
    QCoro::Task<void> closing = close();
    co_await std::move(closing);
    if (!self) co_return;
    QCoro::Task<void> inApp = EqPopover::shared().openInApp();
    co_await std::move(inApp);
}

void EqWindow::closeWindow() { ks::runDetached(close(), QStringLiteral("equalizer window: ")); }

void EqWindow::popInWindow() { ks::runDetached(popIn(), QStringLiteral("equalizer window: ")); }

void EqWindow::sized(QSizeF size) {
    // Told before the comparison below: a first size equal to the expected one would otherwise
    // return early and leave opening() waiting its full time.
    if (!sizeKnown_) {
        sizeKnown_ = true;
        Q_EMIT firstSized();
    }
    if (size == size_) return;
    // Stored even without a window, because an opening still under way reads it for its style and
    // its place.
    size_ = size;
    if (windowGone()) return;
    const NativeWindow native = window_->native();
    NativePanel::resize(native, size);
    if (!placed_) return;
    const std::optional<QRectF> bounds = NativePanel::bounds(native);
    if (!bounds) return;
    // Growing content can push the window past the edge of its display; it is moved only if
    // clamping changes its corner, and this correction is not saved.
    const QRectF clamped = Placement::clampOnto(*bounds, NativePanel::displays());
    if (clamped.topLeft() != bounds->topLeft()) NativePanel::moveTo(native, clamped.topLeft());
}

void EqWindow::dragStart() {
    if (windowGone()) return;
    const std::optional<QRectF> bounds = boundsOf(window_);
    // Later moves are worked out from this corner and cursor, so both must be known; without
    // either, dragUpdate() does nothing.
    dragOrigin_ = bounds ? std::optional<QPointF>(bounds->topLeft()) : std::nullopt;
    dragCursor_ = NativePanel::cursor();
}

void EqWindow::dragUpdate() {
    if (windowGone() || !dragOrigin_ || !dragCursor_) return;
    const std::optional<QPointF> at = NativePanel::cursor();
    if (!at) return;
    NativePanel::moveTo(window_->native(), Placement::dragged(*dragOrigin_, *dragCursor_, *at));
}

void EqWindow::dragEnd() {
    if (!dragOrigin_ || windowGone()) return;
    dragOrigin_.reset();
    dragCursor_.reset();
    const std::optional<QRectF> bounds = boundsOf(window_);
    if (!bounds) return;
    window_->redraw();
    // Saved once at the end of the drag, not at each step.
    if (controller_) controller_->setWindowAt(bounds->left(), bounds->top());
}

void EqWindow::pullStart(int edge) {
    const std::optional<QPointF> at = NativePanel::cursor();
    const std::optional<QRectF> bounds = boundsOf(window_);
    // The edge comes in as a plain number, so its range is checked before it is cast to the enum.
    if (!at || !bounds || edge < 0 || edge > int(EqEdge::bottomRight)) return;
    pull_ = EqPull{EqEdge(edge), grow_, *at, *bounds};
}

void EqWindow::pullUpdate() {
    if (windowGone() || !pull_) return;
    const std::optional<QPointF> at = NativePanel::cursor();
    if (!at) return;
    const QSizeF natural = this->natural();
    // The room is that of the display holding the window's centre when the pull began, so the
    // limit does not jump during the pull.
    const QSizeF room = eqWindowRoom(natural, pull_->bounds, NativePanel::displays());
    const EqPulled pulled = eqPulled(*pull_, room, *at);
    if (pulled.grow == grow_) return;
    // Set before the grow changes, so that when the content reports this same size, sized() finds
    // nothing new and does not resize the window again.
    size_ = natural + pulled.grow;
    const NativeWindow native = window_->native();
    NativePanel::resize(native, size_);
    const EqEdgeFactors f = eqEdgeFactors(pull_->edge);
    // Only a pull on the left or top moves the window's corner.
    if (f.horizontal < 0 || f.vertical < 0) NativePanel::moveTo(native, pulled.topLeft);
    setGrow(pulled.grow);
}

void EqWindow::pullEnd() {
    if (!pull_) return;
    pull_.reset();
    // The grow is saved even when the window has gone during the pull; its place can be read only
    // from a living window.
    if (controller_) controller_->setWindowGrow(grow_.width(), grow_.height());
    if (windowGone()) return;
    if (const std::optional<QRectF> bounds = boundsOf(window_)) {
        if (controller_) controller_->setWindowAt(bounds->left(), bounds->top());
    }
    window_->redraw();
}

} // namespace app
