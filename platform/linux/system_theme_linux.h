#pragma once

#include "platform/system_theme.h"

#include <QDBusConnection>
#include <QDBusVariant>

#include <optional>

namespace platform {

// The desktop's looks from the settings portal on a bus: the appearance's "color-scheme" and the
// desktop interface's "enable-animations", read once and followed through SettingChanged. Where
// the portal says nothing, the colours come from the application palette and animations stay on.
class PortalSystemTheme final : public SystemTheme {
    Q_OBJECT

public:
    explicit PortalSystemTheme(QDBusConnection bus);

    bool isLight() const override;
    bool reducesAnimations() const override;

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    std::optional<QVariant> read(const QString& group, const QString& key) const;

    QDBusConnection bus_;
    std::optional<bool> portalLight_;
    bool reducesAnimations_ = false;
};

} // namespace platform
