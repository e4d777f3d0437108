// The desktop's colour scheme from the desktop portal's appearance setting, and from the
// application palette where no portal tells it.
#include "platform/system_theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

#include <optional>

namespace platform {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");
constexpr int portalTimeoutMs = 500;

QVariant unwrapped(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.typeId() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// 1 asks for dark colours, 2 for light ones, 0 for no preference.
std::optional<bool> lightOfScheme(const QVariant& value) {
    bool ok = false;
    const uint scheme = unwrapped(value).toUInt(&ok);
    if (!ok || scheme == 0 || scheme > 2) return std::nullopt;
    return scheme == 2;
}

class LinuxSystemTheme final : public SystemTheme {
    Q_OBJECT

public:
    LinuxSystemTheme() {
        QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
        read << appearance << colorScheme;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(read, QDBus::Block, portalTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            portalLight_ = lightOfScheme(reply.arguments().first());
        QDBusConnection::sessionBus().connect(portalService, portalPath, settingsInterface,
                                              QStringLiteral("SettingChanged"), this,
                                              SLOT(settingChanged(QString, QString, QDBusVariant)));
        if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            connect(application, &QGuiApplication::paletteChanged, this, &SystemTheme::changed);
    }

    bool isLight() const override {
        if (portalLight_) return *portalLight_;
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        return window.lightness() >= 128;
    }

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
        if (group != appearance || key != colorScheme) return;
        portalLight_ = lightOfScheme(value.variant());
        Q_EMIT changed();
    }

private:
    std::optional<bool> portalLight_;
};

} // namespace

SystemTheme& SystemTheme::instance() {
    static auto* theme = new LinuxSystemTheme;
    return *theme;
}

} // namespace platform

#include "system_theme_linux.moc"
