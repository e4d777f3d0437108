#pragma once

#include "ks_core/base/method_channel.h"

#include <QCoroTask>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace ks {
class ChannelMessenger;
}

namespace app {

// What the user did with the tray icon.
enum class TrayAction { hover, hoverEnd, click, menu, doubleClick };

// The program's icon in the desktop's notification area, as the tray drives it. UI thread only.
class TrayIconBackend {
public:
    virtual ~TrayIconBackend() = default;

    // Set by the tray: the user's actions on the icon, and the icon put back after the
    // notification area started anew.
    std::function<void(TrayAction)> onAction;
    std::function<void()> onUp;

    // Whether the icon is in the notification area. `hover` asks the desktop to report the
    // pointer resting on the icon instead of showing the tooltip itself.
    virtual QCoro::Task<bool> show(bool hover, QString tooltip) = 0;
    virtual QCoro::Task<void> hide() = 0;
    virtual void setTooltip(const QString& tooltip) = 0;
    // The icon's rectangle in logical desktop coordinates, when the desktop tells it.
    virtual QCoro::Task<std::optional<QRectF>> bounds() = 0;
    // Whether the icon really is on the screen.
    virtual QCoro::Task<bool> onScreen();

    // The backend of this platform: the icon that the host program shows for the app.
    static std::unique_ptr<TrayIconBackend> forPlatform(ks::ChannelMessenger* messenger);
};

// The icon that the host program keeps, driven over the channel "kestrand/tray". No call fails
// to its caller: a failure gives nothing (or false) and a debug line.
class WindowsTrayIcon final : public TrayIconBackend {
public:
    explicit WindowsTrayIcon(ks::ChannelMessenger* messenger);
    ~WindowsTrayIcon() override;

    QCoro::Task<bool> show(bool hover, QString tooltip) override;
    QCoro::Task<void> hide() override;
    void setTooltip(const QString& tooltip) override;
    QCoro::Task<std::optional<QRectF>> bounds() override;

    // The "bounds" answer in logical coordinates: the icon rectangle [left, top, right, bottom]
    // and the monitors [left, top, right, bottom, scale, primary], all in physical pixels.
    static std::optional<QRectF> logicalBounds(const QVariant& reply);

private:
    void onCall(const ks::MethodCall& call, ks::MethodResult result);

    ks::MethodChannel channel_;
};

} // namespace app
