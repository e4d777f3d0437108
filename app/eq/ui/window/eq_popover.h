#pragma once

#include "app/eq/ui/window/eq_window.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlComponent;
class QQmlEngine;
class QJSEngine;

namespace app {

class EqController;

// The link between a popup route's view and whoever showed it: the view says `finished` once,
// when it has closed (its closing transition done) or gone.
class EqRouteHandle : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariant result READ result WRITE setResult NOTIFY resultChanged)

public:
    using QObject::QObject;
    QVariant result() const { return result_; }
    void setResult(const QVariant& result);
    bool done() const { return done_; }
    Q_INVOKABLE void finish();

Q_SIGNALS:
    void resultChanged();
    void finished();

private:
    QVariant result_;
    bool done_ = false;
};

// Where a centred route shows its page: scaled down (never up) to fit the room less 8 on every
// side, centred across, with its top where it first stood unless it would come closer than 8 to
// the bottom, and never above 8 from the top.
struct EqCentredPlacement {
    double scale = 1;
    QRectF box;
};
// `room` is the route's size, `natural` the page's unscaled size, `firstHeight` the page's
// height at its first layout (none for the first layout itself).
EqCentredPlacement eqCentred(QSizeF room, QSizeF natural, std::optional<double> firstHeight);

// Where the anchored card stands: its left edge, its bottom edge, its largest height and the
// scale of its content, and the arrow's top-left corner when there is an anchor.
struct EqAnchoredPlacement {
    double scale = 1;
    double left = 0;
    double bottom = 0;
    double maxHeight = 0;
    std::optional<QPointF> arrow;
};
EqAnchoredPlacement eqAnchored(QSizeF room, std::optional<QRectF> anchor, double width, double contentHeight);

// The one front door to the equalizer panel: shows it in the pop-out window when the user popped
// it out or the main window has no room, else as a popover centred over the main window; closes
// it, moves it into the window, and tells whether it is shown. At most one panel shows. The
// library shell registers its place in the view tree; the player bar's button carries `anchor`.
// UI thread only.
class EqPopover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem* anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY openChanged)
    Q_PROPERTY(bool secondWindows READ secondWindowsAvailable NOTIFY windowChanged)

public:
    static constexpr double margin = 8;
    static constexpr double panelWidth = 920;

    // The pop-out window, given by the window's own code. Unset, second windows count as not
    // available to the equalizer: the panel shows as the popover and has no pop button.
    struct Window {
        std::function<bool()> available;                  // second windows are on
        std::function<QCoro::Task<EqWindowOpened>(EqController&)> open;
        std::function<void()> close;
        std::function<bool()> isOpen;                     // the window exists and is not closed
    };

    static EqPopover& shared();
    static EqPopover* create(QQmlEngine*, QJSEngine*);

    QQuickItem* anchor() const;
    void setAnchor(QQuickItem* anchor);
    // The library shell's place and its hook run before the popover shows; cleared only by the
    // shell that set them.
    void registerShell(QQuickItem* shell, std::function<QCoro::Task<void>()> beforeOpen);
    void unregisterShell(QQuickItem* shell);
    QQuickItem* shellContext() const { return shell_; }
    void setWindow(Window window);
    bool secondWindowsAvailable() const;

    // Shows the panel where it belongs; when it shows as the popover this completes once the
    // popover closes again.
    QCoro::Task<void> open();
    // Shows the panel as the popover whatever the room; completes when it closes.
    QCoro::Task<void> openInApp();
    // For callers that do not wait.
    Q_INVOKABLE void show();
    Q_INVOKABLE void close();
    // Removes the popover at once, without its closing transition.
    Q_INVOKABLE void closeInApp();
    Q_INVOKABLE void popOut();
    bool isOpen() const;
    // The popover (not the window) shows the panel.
    bool popoverShown() const { return route_ != nullptr; }
    QQuickItem* route() const { return route_; }

    // Whether the main window has room for the popover: not while it shows the compact player
    // or is not on screen; room when its size is unknown; otherwise room for the panel unscaled
    // with 8 to spare on every side.
    static bool roomInApp(bool collapsed, bool onScreen, std::optional<QSizeF> view, double panelHeight);

    // The centred route's layout, for its view: scale, x, y, width and height.
    Q_INVOKABLE QVariantMap centred(QSizeF room, QSizeF natural, double firstHeight) const;
    // The anchored card's layout: scale, left, bottom, maxHeight, and arrowX and arrowY when it
    // has an anchor.
    Q_INVOKABLE QVariantMap anchored(QSizeF room, QRectF anchor, double width, double contentHeight) const;

    // Shows the component's content in a card above `anchor` (centred when it is not laid out)
    // in the window of `context`; completes with the card's result when it closes.
    static QCoro::Task<QVariant> showEqPopover(QQuickItem* context, QQuickItem* anchor, QQmlComponent* builder);
    // The same for callers that do not wait.
    Q_INVOKABLE void showCard(QQuickItem* context, QQuickItem* anchor, QQmlComponent* builder);

Q_SIGNALS:
    void anchorChanged();
    void openChanged();
    void windowChanged();

private:
    explicit EqPopover(QObject* parent = nullptr);
    QQuickItem* place() const;
    EqController* controllerAt(QQuickItem* place) const;
    bool roomAt(QQuickItem* place) const;
    bool windowOpen() const;
    static QQuickItem* makeRoute(QQuickItem* context, const QString& file, const QVariantMap& properties,
                                 EqRouteHandle*& handle);
    QCoro::Task<void> popOutNow();

    QPointer<QQuickItem> anchor_;
    QPointer<QQuickItem> shell_;
    std::function<QCoro::Task<void>()> beforeOpen_;
    Window window_;
    QPointer<QQuickItem> route_;
};

} // namespace app
