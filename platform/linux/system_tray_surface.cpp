// The notification-area icon through Qt's system tray icon: a StatusNotifierItem on the session
// bus where a status-notifier watcher runs, else the X11 system tray.
//
// Qt decides between the two once per process, when its first tray icon is made. Made before the
// watcher is on the bus (the usual order at login, where the panel starts after the program), it
// would take the X11 tray for good and never show. So the icon is made only once the watcher is
// there, or where no bus can bring one; while the bus has none, the icon waits for it unless an
// X11 tray is there to take it.
#include "platform/tray_icon_surface.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {
namespace {

const QString statusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// Whether an X11 system tray owns its selection on the default screen.
bool x11TrayOwned() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* connection = x11->connection();
    const QByteArray name = QByteArrayLiteral("_NET_SYSTEM_TRAY_S0");
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, true, quint16(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner) return false;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

class SystemTraySurface final : public TrayIconSurface {
public:
    SystemTraySurface() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        watcher_ = new QDBusServiceWatcher(statusNotifierWatcher, bus,
                                           QDBusServiceWatcher::WatchForRegistration |
                                               QDBusServiceWatcher::WatchForUnregistration,
                                           this);
        // A watcher that comes, first or again after a panel's restart, holds none of the icons:
        // the icon is shown to it anew.
        connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            if (icon_) icon_->hide();
            Q_EMIT areaRestarted();
        });
        // Gone with its panel: the item leaves the bus until a watcher comes again.
        connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            if (icon_ && watched_) icon_->hide();
        });
    }

    bool add(const QIcon& icon, const QString& tooltip, bool showTooltip) override {
        if (!madeIcon()) return false;
        if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
        apply(icon, tooltip, showTooltip);
        icon_->show();
        return icon_->isVisible();
    }

    bool modify(const QIcon& icon, const QString& tooltip, bool showTooltip) override {
        if (!icon_ || !icon_->isVisible()) return false;
        apply(icon, tooltip, showTooltip);
        return true;
    }

    void remove() override {
        if (icon_) icon_->hide();
    }

    std::optional<QRect> iconRect() const override {
        if (!icon_ || !icon_->isVisible()) return std::nullopt;
        const QRect logical = icon_->geometry();
        if (logical.isEmpty()) return std::nullopt;
        const QScreen* screen = QGuiApplication::screenAt(logical.center());
        const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
        return QRect(QPoint(qRound(logical.left() * ratio), qRound(logical.top() * ratio)),
                     QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
    }

    // The status-notifier item reports clicks only: nothing tells when the pointer rests on it.
    bool reportsHovering() const override { return false; }

    std::optional<QPoint> pointer() const override {
        const QPoint logical = QCursor::pos();
        const QScreen* screen = QGuiApplication::screenAt(logical);
        if (!screen) return std::nullopt;
        const qreal ratio = screen->devicePixelRatio();
        return QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
    }

private:
    // The icon, made when it can serve: with the watcher on the bus, with no bus at all, or on an
    // X11 tray while the bus has no watcher.
    bool madeIcon() {
        if (icon_) return true;
        if (watcher_) {
            const QDBusReply<bool> present = watcher_->connection().interface()->isServiceRegistered(statusNotifierWatcher);
            watched_ = present.isValid() && present.value();
            if (!watched_ && !x11TrayOwned()) return false;
        }
        icon_ = std::make_unique<QSystemTrayIcon>();
        connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
            case QSystemTrayIcon::Trigger:
                Q_EMIT activated(Event::select);
                break;
            case QSystemTrayIcon::DoubleClick:
                Q_EMIT activated(Event::doubleClick);
                break;
            case QSystemTrayIcon::Context:
                Q_EMIT activated(Event::contextMenu);
                break;
            default:
                break;
            }
        });
        return true;
    }

    void apply(const QIcon& icon, const QString& tooltip, bool showTooltip) {
        icon_->setIcon(icon);
        // Without the desktop's own tooltip the program shows its own on hovering.
        icon_->setToolTip(showTooltip ? tooltip : QString());
    }

    QDBusServiceWatcher* watcher_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> icon_;
    bool watched_ = false; // the icon was made for a status-notifier watcher
};

} // namespace

std::unique_ptr<TrayIconSurface> TrayIconSurface::create() { return std::make_unique<SystemTraySurface>(); }

} // namespace platform
