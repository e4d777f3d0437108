#include "platform/linux/system_theme_linux.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QPalette>

namespace platform {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");
const QString desktopInterface = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimations = QStringLiteral("enable-animations");
constexpr int portalTimeoutMs = 500;

QVariant unwrapped(QVariant value) {
    while (value.typeId() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

// 1 asks for dark colours, 2 for light ones, 0 for no preference.
std::optional<bool> lightOfScheme(const QVariant& value) {
    bool ok = false;
    const uint scheme = unwrapped(value).toUInt(&ok);
    if (!ok || scheme == 0 || scheme > 2) return std::nullopt;
    return scheme == 2;
}

// Only a boolean false turns animations down; anything else leaves them as they are.
bool reducesOf(const QVariant& value) {
    const QVariant plain = unwrapped(value);
    return plain.typeId() == QMetaType::Bool && !plain.toBool();
}

} // namespace

PortalSystemTheme::PortalSystemTheme(QDBusConnection bus) : bus_(std::move(bus)) {
    if (const std::optional<QVariant> scheme = read(appearance, colorScheme)) portalLight_ = lightOfScheme(*scheme);
    if (const std::optional<QVariant> animations = read(desktopInterface, enableAnimations))
        reducesAnimations_ = reducesOf(*animations);
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::paletteChanged, this, &SystemTheme::changed);
}

bool PortalSystemTheme::isLight() const {
    if (portalLight_) return *portalLight_;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() >= 128;
}

bool PortalSystemTheme::reducesAnimations() const { return reducesAnimations_; }

std::optional<QVariant> PortalSystemTheme::read(const QString& group, const QString& key) const {
    if (!bus_.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    const QDBusMessage reply = bus_.call(call, QDBus::Block, portalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments().first();
}

void PortalSystemTheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == appearance && key == colorScheme) {
        portalLight_ = lightOfScheme(value.variant());
    } else if (group == desktopInterface && key == enableAnimations) {
        reducesAnimations_ = reducesOf(value.variant());
    } else {
        return;
    }
    Q_EMIT changed();
}

SystemTheme& SystemTheme::instance() {
    static auto* theme = new PortalSystemTheme(QDBusConnection::sessionBus());
    return *theme;
}

} // namespace platform
