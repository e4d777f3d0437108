#pragma once

#include "ks_core/base/method_channel.h"
#include "platform/system_theme.h"
#include "platform/tray_icon_surface.h"

#include <QIcon>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace host {

// The host's end of the channel "kestrand/tray": the app decides when the icon is shown, what its
// tooltip says and whether it handles hovering itself; the icon follows the desktop's colours,
// reports clicks back and is put back when the notification area starts anew.
class TrayIcon {
public:
    // The notification area shows at most this many characters of a tooltip.
    static constexpr qsizetype tooltipLimit = 127;
    // The side of the square that stands for the icon when the desktop does not tell where it is.
    static constexpr int pointerMarkSize = 24;

    TrayIcon(ks::ChannelMessenger* messenger, std::unique_ptr<platform::TrayIconSurface> surface,
             platform::SystemTheme& theme);
    ~TrayIcon();

    bool add();
    void modify();
    void remove();
    void reloadIcon();
    // The icon's rectangle and every monitor, as the "bounds" call answers; none when the icon is
    // not shown. A desktop that does not tell the rectangle gets a small square centred where the
    // pointer was at the last click on the icon (none before one).
    std::optional<QVariantMap> bounds() const;

    // The desktop's colours may have changed.
    void themeChanged();

    bool wanted() const { return wanted_; }
    bool added() const { return added_; }
    bool light() const { return light_; }
    bool hover() const { return hover_; }
    QString tooltip() const { return tooltip_; }

private:
    void areaRestarted();
    void handleCall(const ks::MethodCall& call, ks::MethodResult result);
    void sendEvent(platform::TrayIconSurface::Event event);
    QString shownTooltip() const;
    bool desktopTooltip() const;

    std::unique_ptr<platform::TrayIconSurface> surface_;
    platform::SystemTheme& theme_;
    QIcon icon_;
    bool light_ = false;
    bool wanted_ = false;
    bool added_ = false;
    bool hover_ = true;
    std::optional<QPoint> lastActivation_;
    QString tooltip_ = QStringLiteral("Kestrand");
    ks::MethodChannel channel_;
};

} // namespace host
