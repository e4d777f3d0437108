// The notification-area icon through Qt's system tray icon: a StatusNotifierItem on the session
// bus where a status notifier host runs, else the X11 system tray.
#include "platform/tray_icon_surface.h"

#include <QDBusConnection>
#include <QCursor>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

namespace platform {
namespace {

const QString statusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

class SystemTraySurface final : public TrayIconSurface {
public:
    SystemTraySurface() {
        connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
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
        // A restarted panel registers the watcher anew; until the icon is shown again it has none.
        if (QDBusConnection::sessionBus().isConnected()) {
            watcher_ = new QDBusServiceWatcher(statusNotifierWatcher, QDBusConnection::sessionBus(),
                                               QDBusServiceWatcher::WatchForRegistration, this);
            connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
                icon_.hide();
                Q_EMIT areaRestarted();
            });
        }
    }

    bool add(const QIcon& icon, const QString& tooltip, bool showTooltip) override {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
        apply(icon, tooltip, showTooltip);
        icon_.show();
        return icon_.isVisible();
    }

    bool modify(const QIcon& icon, const QString& tooltip, bool showTooltip) override {
        if (!icon_.isVisible()) return false;
        apply(icon, tooltip, showTooltip);
        return true;
    }

    void remove() override { icon_.hide(); }

    std::optional<QRect> iconRect() const override {
        const QRect logical = icon_.geometry();
        if (!icon_.isVisible() || logical.isEmpty()) return std::nullopt;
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
    void apply(const QIcon& icon, const QString& tooltip, bool showTooltip) {
        icon_.setIcon(icon);
        // Without the desktop's own tooltip the program shows its own on hovering.
        icon_.setToolTip(showTooltip ? tooltip : QString());
    }

    QSystemTrayIcon icon_;
    QDBusServiceWatcher* watcher_ = nullptr;
};

} // namespace

std::unique_ptr<TrayIconSurface> TrayIconSurface::create() { return std::make_unique<SystemTraySurface>(); }

} // namespace platform
