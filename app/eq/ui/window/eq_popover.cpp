/*
 * Chooses where the equalizer panel shows and runs its popover routes as coroutines. open() goes
 * either to the pop-out window, reached only through the callbacks in `window_`, or to
 * openInApp(), which builds a QML route and waits until the route's handle says `finished`.
 * closeInApp() finishes that same handle, which ends the wait. `route_` marks the popover that is
 * up, and is tested again after the waits because other calls can run during them. The layout
 * functions are plain arithmetic without state, which the QML views reach through centred() and
 * anchored().
 */
#include "app/eq/ui/window/eq_popover.h"

#include "app/eq/eq_controller.h"
#include "app/eq/ui/window/eq_panel_size.h"
#include "app/start/store_tree.h"
#include "app/windows/window_state.h"

#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/signal_wait.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>
#include <memory>

namespace app {
namespace {

// Null for a missing item, an item without a QML context, or a property that holds no QObject.
// Callers qobject_cast the result, which passes null through.
QObject* contextObject(QQuickItem* place, const char* name) {
    QQmlContext* context = place ? qmlContext(place) : nullptr;
    return context ? context->contextProperty(QLatin1String(name)).value<QObject*>() : nullptr;
}

// isVisible() is also false while a parent is hidden, so an anchor inside a hidden bar does not
// count as shown.
bool shownItem(const QQuickItem* item) { return item && item->window() && item->isVisible(); }

} // namespace

void EqRouteHandle::setResult(const QVariant& result) {
    if (result_ == result) return;
    result_ = result;
    Q_EMIT resultChanged();
}

void EqRouteHandle::finish() {
    // The flag is set before the signal, so a slot that calls finish() again changes nothing, and
    // a caller can ask done() before it waits for a signal that may already have been sent.
    if (done_) return;
    done_ = true;
    Q_EMIT finished();
}

// Layouts --------------------------------------------------------------------------------------

EqCentredPlacement eqCentred(QSizeF room, QSizeF natural, std::optional<double> firstHeight) {
    // For example, a room of 800 x 600 and a page of 920 x 645 give a scale of 784 / 920, about
    // 0.85: the box is 784 wide and about 550 high, at x 8 and y about 25.
    const double W = room.width();
    const double H = room.height();
    const double maxWidth = std::max(W - 16, 0.0);
    // The floor of 120 keeps the scale above zero in a very low room, where the page may then
    // reach past the bottom.
    const double maxHeight = std::max(H - 16, 120.0);
    EqCentredPlacement placed;
    // A page not laid out yet has a zero side and would divide by zero, so it keeps scale 1.
    if (natural.width() > 0 && natural.height() > 0)
        placed.scale = std::min({1.0, maxWidth / natural.width(), maxHeight / natural.height()});
    const double w = natural.width() * placed.scale;
    const double h = natural.height() * placed.scale;
    const double h0 = firstHeight.value_or(h);
    // In a room 800 high, a page first 600 high stands at 100; grown to 700 it moves up to 92, to
    // keep 8 below it. The upper limit is itself held at 8 or more, since std::clamp needs its
    // limits in order.
    const double top = std::clamp((H - h0) / 2, 8.0, std::max(H - 8 - h, 8.0));
    placed.box = QRectF((W - w) / 2, top, w, h);
    return placed;
}

EqAnchoredPlacement eqAnchored(QSizeF room, std::optional<QRectF> anchor, double width, double contentHeight) {
    const double W = room.width();
    const double H = room.height();
    EqAnchoredPlacement placed;
    // For example, in a room of 1000 x 700, an anchor with its centre at x 900 and its top at 640
    // and a card 400 wide with content 500 high give scale 1, bottom 618 and maxHeight 610. The
    // left edge would be 786 but is held at 592, and the arrow stands at (893, 612).
    const double s = std::min((W - 16) / width, 1.0);
    placed.bottom = anchor ? anchor->top() - 22 : H - 110;
    placed.maxHeight = std::max(placed.bottom - 8, 120.0);
    // Content without a height yet is scaled by the width alone, which also avoids dividing by
    // zero.
    placed.scale = contentHeight > 0 ? std::min(s, placed.maxHeight / contentHeight) : s;
    if (anchor) {
        placed.left = std::clamp(anchor->center().x() - 114 * s, 8.0, std::max(W - 8 - width * s, 8.0));
        placed.arrow = QPointF(anchor->center().x() - 7, placed.bottom - 6);
    } else {
        placed.left = (W - width * s) / 2;
    }
    return placed;
}

// The front door -------------------------------------------------------------------------------

EqPopover::EqPopover(QObject* parent) : QObject(parent) {}

EqPopover& EqPopover::shared() {
    // Made at first use and never deleted, so references to it stay valid for the whole process.
    static EqPopover* popover = new EqPopover;
    return *popover;
}

EqPopover* EqPopover::create(QQmlEngine*, QJSEngine*) {
    EqPopover* popover = &shared();
    // Without this the QML engine would take ownership of the singleton and delete it with itself,
    // while C++ callers still hold shared().
    QQmlEngine::setObjectOwnership(popover, QQmlEngine::CppOwnership);
    return popover;
}

QQuickItem* EqPopover::anchor() const { return anchor_; }

void EqPopover::setAnchor(QQuickItem* anchor) {
    if (anchor_ == anchor) return;
    anchor_ = anchor;
    Q_EMIT anchorChanged();
}

void EqPopover::registerShell(QQuickItem* shell, std::function<QCoro::Task<void>()> beforeOpen) {
    shell_ = shell;
    beforeOpen_ = std::move(beforeOpen);
}

void EqPopover::unregisterShell(QQuickItem* shell) {
    // If a new shell registers before the old one leaves, the old one's late call finds a
    // different pointer here and must not clear the newer hook.
    if (shell_ != shell) return;
    shell_ = nullptr;
    beforeOpen_ = nullptr;
}

void EqPopover::setWindow(Window window) {
    window_ = std::move(window);
    Q_EMIT windowChanged();
}

bool EqPopover::secondWindowsAvailable() const { return window_.available && window_.open && window_.available(); }

bool EqPopover::windowOpen() const { return window_.isOpen && window_.isOpen(); }

QQuickItem* EqPopover::place() const {
    // The anchor must be visible, while the shell only needs a window. With neither, the result is
    // null and no popover can open.
    if (shownItem(anchor_)) return anchor_;
    return shell_ && shell_->window() ? shell_.data() : nullptr;
}

EqController* EqPopover::controllerAt(QQuickItem* place) const {
    auto* tree = qobject_cast<StoreTree*>(contextObject(place, "stores"));
    return tree ? tree->reachAs<EqController>("EqController") : nullptr;
}

bool EqPopover::roomInApp(bool collapsed, bool onScreen, std::optional<QSizeF> view, double panelHeight) {
    if (collapsed || !onScreen) return false;
    if (!view) return true;
    // With the first height of 645 the smallest view that passes is 936 x 661.
    return view->width() - 16 >= panelWidth && view->height() - 16 >= panelHeight;
}

bool EqPopover::roomAt(QQuickItem* place) const {
    auto* state = qobject_cast<WindowState*>(contextObject(place, "windowState"));
    // Without a window state the main window counts as on screen and not collapsed.
    const bool collapsed = state && state->collapsedShown();
    const bool onScreen = !state || state->onScreen();
    QQuickWindow* window = place ? place->window() : nullptr;
    const std::optional<QSizeF> view = window ? std::optional<QSizeF>(QSizeF(window->size())) : std::nullopt;
    return roomInApp(collapsed, onScreen, view, EqPanelSize::lastHeight());
}

bool EqPopover::isOpen() const { return route_ != nullptr || windowOpen(); }

QCoro::Task<void> EqPopover::open() {
    if (route_) co_return;
    QQuickItem* at = place();
    QPointer<EqController> eq = controllerAt(at);
    if (eq && secondWindowsAvailable()) {
        // A window that is already open wins even when the main window has room, so the panel does
        // not show in both places. Only `noWindow` goes on to the popover below.
        const bool toWindow = windowOpen() || eq->poppedOut() || !roomAt(at);
        if (toWindow) {
            QCoro::Task<EqWindowOpened> opening = window_.open(*eq);
            const EqWindowOpened opened = co_await std::move(opening);
            // Closed while it opened, it stays closed.
            if (opened != EqWindowOpened::noWindow) co_return;
        }
    }
    co_await openInApp();
}

QCoro::Task<void> EqPopover::openInApp() {
    if (route_) co_return;
    if (secondWindowsAvailable()) {
        auto* state = qobject_cast<WindowState*>(contextObject(place(), "windowState"));
        if (state && !state->onScreen()) {
            try {
                QCoro::Task<void> forward = state->bringForward();
                co_await std::move(forward);
            } catch (...) {
                // The popover opens all the same.
            }
        }
    }
    if (beforeOpen_) {
        // The hook is copied into this coroutine's frame: unregisterShell() can clear
        // `beforeOpen_` during the wait, and a lambda coroutine reads its captures from the
        // function object, which must therefore live on.
        const std::function<QCoro::Task<void>()> hook = beforeOpen_;
        QCoro::Task<void> before = hook();
        co_await std::move(before);
    }
    // The place is looked up only now, as the anchor or shell may have changed during the waits.
    // `route_` is tested again because two calls can both pass the first test. Nothing suspends
    // between here and setting `route_`, so only one of them makes a route.
    QQuickItem* at = place();
    if (!at || !at->window() || route_) co_return;
    EqRouteHandle* handle = nullptr;
    QQuickItem* item = makeRoute(at, QStringLiteral("EqCentredRoute.qml"),
                                 {{QStringLiteral("canPop"), secondWindowsAvailable()}}, handle);
    if (!item) throw ks::Error(QStringLiteral("The equalizer could not be shown."));
    route_ = item;
    Q_EMIT openChanged();
    QPointer<QQuickItem> shown = item;
    // A view that finished while it was being created has already sent its signal, and waiting for
    // it would not end.
    if (!handle->done()) co_await ks::nextSignal(handle, &EqRouteHandle::finished);
    // closeInApp() has already cleared `route_` and told so, and another popover may be up by now;
    // only the route that this call showed is cleared here.
    if (route_ == shown) {
        route_ = nullptr;
        Q_EMIT openChanged();
    }
}

void EqPopover::show() { ks::runDetached(open(), QStringLiteral("equalizer: ")); }

namespace {

// A coroutine keeps its parameters in its frame, so these are QPointers by value: an object
// deleted before the body reads it is seen as null.
QCoro::Task<void> cardShown(QPointer<QQuickItem> context, QPointer<QQuickItem> anchor, QPointer<QQmlComponent> builder) {
    QVariant result = co_await EqPopover::showEqPopover(context, anchor, builder);
    Q_UNUSED(result)
}

} // namespace

void EqPopover::showCard(QQuickItem* context, QQuickItem* anchor, QQmlComponent* builder) {
    ks::runDetached(cardShown(context, anchor, builder), QStringLiteral("equalizer card: "));
}

void EqPopover::closeInApp() {
    QPointer<QQuickItem> item = route_;
    if (!item) return;
    // Cleared before the signal and before finish(), so that listeners see the popover closed and
    // the waiting openInApp() leaves `route_` alone.
    route_ = nullptr;
    Q_EMIT openChanged();
    // deleteLater() acts only on a later turn of the event loop, so the item is hidden to be gone
    // from view now.
    item->setVisible(false);
    if (auto* handle = item->findChild<EqRouteHandle*>()) handle->finish();
    item->deleteLater();
}

void EqPopover::close() {
    closeInApp();
    if (windowOpen() && window_.close) window_.close();
}

void EqPopover::popOut() { ks::runDetached(popOutNow(), QStringLiteral("equalizer window: ")); }

QCoro::Task<void> EqPopover::popOutNow() {
    QPointer<EqController> eq = controllerAt(place());
    if (!eq) co_return;
    // Set before the popover goes, so that an open() arriving during the wait below chooses the
    // window too.
    eq->setPoppedOut(true);
    closeInApp();
    // This start value covers a missing `open` callback: the panel then goes back into the main
    // window.
    EqWindowOpened opened = EqWindowOpened::noWindow;
    if (window_.open) {
        QCoro::Task<EqWindowOpened> opening = window_.open(*eq);
        opened = co_await std::move(opening);
    }
    // Closed while it opened, the panel stays out of the main window: only a window that could
    // not be made sends it back there.
    if (opened != EqWindowOpened::noWindow) co_return;
    if (eq) eq->setPoppedOut(false);
    co_await openInApp();
}

QVariantMap EqPopover::centred(QSizeF room, QSizeF natural, double firstHeight) const {
    // QML passes a plain number, so zero or less stands for no first height.
    const EqCentredPlacement placed =
        eqCentred(room, natural, firstHeight > 0 ? std::optional<double>(firstHeight) : std::nullopt);
    return {{QStringLiteral("scale"), placed.scale},
            {QStringLiteral("x"), placed.box.x()},
            {QStringLiteral("y"), placed.box.y()},
            {QStringLiteral("width"), placed.box.width()},
            {QStringLiteral("height"), placed.box.height()}};
}

QVariantMap EqPopover::anchored(QSizeF room, QRectF anchor, double width, double contentHeight) const {
    const EqAnchoredPlacement placed =
        eqAnchored(room, anchor.isValid() ? std::optional<QRectF>(anchor) : std::nullopt, width, contentHeight);
    QVariantMap map{{QStringLiteral("scale"), placed.scale},
                    {QStringLiteral("left"), placed.left},
                    {QStringLiteral("bottom"), placed.bottom},
                    {QStringLiteral("maxHeight"), placed.maxHeight}};
    if (placed.arrow) {
        map.insert(QStringLiteral("arrowX"), placed.arrow->x());
        map.insert(QStringLiteral("arrowY"), placed.arrow->y());
    }
    return map;
}

QQuickItem* EqPopover::makeRoute(QQuickItem* context, const QString& file, const QVariantMap& properties,
                                 EqRouteHandle*& handle) {
    handle = nullptr;
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !context->window()) return nullptr;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Kestrand/eq/ui/window/") + file));
    // beginCreate() leaves the bindings unevaluated until completeCreate(), so the view already
    // has its context and handle when they first run.
    QObject* made = component.beginCreate(qmlContext(context));
    auto* item = qobject_cast<QQuickItem*>(made);
    if (!item) {
        qWarning("The %s could not be made: %s", qPrintable(file), qPrintable(component.errorString()));
        delete made;
        return nullptr;
    }
    // As a child of the item the handle dies with it, and closeInApp() can find it there.
    handle = new EqRouteHandle(item);
    QVariantMap initial = properties;
    initial.insert(QStringLiteral("context"), QVariant::fromValue(context));
    initial.insert(QStringLiteral("handle"), QVariant::fromValue(handle));
    component.setInitialProperties(item, initial);
    component.completeCreate();
    // Keeps the JavaScript garbage collector from deleting the item while it is shown.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParent(context->window()); // goes with its window at the latest
    QObject::connect(handle, &EqRouteHandle::finished, item, &QObject::deleteLater);
    return item;
}

QCoro::Task<QVariant> EqPopover::showEqPopover(QQuickItem* context, QQuickItem* anchor, QQmlComponent* builder) {
    if (!builder) co_return QVariant();
    EqRouteHandle* handle = nullptr;
    QQuickItem* item = makeRoute(context, QStringLiteral("EqAnchoredRoute.qml"),
                                 {{QStringLiteral("anchor"), QVariant::fromValue(anchor)},
                                  {QStringLiteral("content"), QVariant::fromValue(builder)}},
                                 handle);
    if (!item) throw ks::Error(QStringLiteral("The card could not be shown."));
    auto result = std::make_shared<QVariant>();
    // Copied while the handle still lives: `finished` also schedules the item's deletion, and the
    // handle goes with it, possibly before this coroutine resumes.
    QObject::connect(handle, &EqRouteHandle::finished, handle, [handle, result] { *result = handle->result(); });
    if (!handle->done()) co_await ks::nextSignal(handle, &EqRouteHandle::finished);
    co_return *result;
}

} // namespace app
