#include "app/tray/tray_icon_backend.h"

#include "app/windows/display_info.h"
#include "app/windows/screen_layout.h"

#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QVariantList>
#include <QVariantMap>

namespace app {
namespace {

double numberIn(const QVariant& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    const int type = value.typeId();
    const bool numeric = type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong ||
                         type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float;
    return numeric && ok ? number : 0.0;
}

bool isList(const QVariant& value) { return value.typeId() == QMetaType::QVariantList; }

} // namespace

QCoro::Task<bool> TrayIconBackend::onScreen() { co_return true; }

std::unique_ptr<TrayIconBackend> TrayIconBackend::forPlatform(ks::ChannelMessenger* messenger) {
    return std::make_unique<WindowsTrayIcon>(messenger);
}

WindowsTrayIcon::WindowsTrayIcon(ks::ChannelMessenger* messenger)
    : channel_(messenger, QStringLiteral("kestrand/tray"), ks::ChannelMessenger::End::app) {
    channel_.setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) {
        onCall(call, std::move(result));
    });
}

WindowsTrayIcon::~WindowsTrayIcon() {
    channel_.setMethodCallHandler({});
}

QCoro::Task<bool> WindowsTrayIcon::show(bool hover, QString tooltip) {
    const QVariantMap arguments{{QStringLiteral("tooltip"), tooltip}, {QStringLiteral("hover"), hover}};
    try {
        QCoro::Task<QVariant> asking = channel_.call(QStringLiteral("show"), arguments);
        const QVariant answer = co_await std::move(asking);
        co_return answer.typeId() == QMetaType::Bool && answer.toBool();
    } catch (...) {
        ks::debugLog(QStringLiteral("Tray icon unavailable: ") + ks::messageOf(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<void> WindowsTrayIcon::hide() {
    try {
        QCoro::Task<QVariant> asking = channel_.call(QStringLiteral("hide"));
        co_await std::move(asking);
    } catch (...) {
    }
}

void WindowsTrayIcon::setTooltip(const QString& tooltip) {
    try {
        channel_.invokeMethod(QStringLiteral("update"), QVariantMap{{QStringLiteral("tooltip"), tooltip}});
    } catch (...) {
    }
}

QCoro::Task<std::optional<QRectF>> WindowsTrayIcon::bounds() {
    try {
        QCoro::Task<QVariant> asking = channel_.call(QStringLiteral("bounds"));
        const QVariant answer = co_await std::move(asking);
        co_return logicalBounds(answer);
    } catch (...) {
        co_return std::nullopt;
    }
}

std::optional<QRectF> WindowsTrayIcon::logicalBounds(const QVariant& reply) {
    if (reply.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = reply.toMap();
    const QVariant icon = map.value(QStringLiteral("icon"));
    const QVariant monitors = map.value(QStringLiteral("monitors"));
    if (!isList(icon) || !isList(monitors)) return std::nullopt;
    const QVariantList corners = icon.toList();
    if (corners.size() != 4) return std::nullopt;
    const double left = numberIn(corners[0]), top = numberIn(corners[1]);
    const double right = numberIn(corners[2]), bottom = numberIn(corners[3]);
    if (!(left < right) || !(top < bottom)) return std::nullopt;
    QList<PhysicalMonitor> physical;
    for (const QVariant& entry : monitors.toList()) {
        if (!isList(entry)) continue;
        const QVariantList numbers = entry.toList();
        if (numbers.size() != 6) continue;
        const double l = numberIn(numbers[0]), t = numberIn(numbers[1]);
        physical.append(PhysicalMonitor{QRectF(QPointF(l, t), QPointF(numberIn(numbers[2]), numberIn(numbers[3]))),
                                        numberIn(numbers[4]), numberIn(numbers[5]) != 0});
    }
    return ScreenLayout::toLogical(QRectF(QPointF(left, top), QPointF(right, bottom)), physical);
}

void WindowsTrayIcon::onCall(const ks::MethodCall& call, ks::MethodResult result) {
    result.success();
    const QString& method = call.method;
    std::optional<TrayAction> action;
    if (method == QLatin1String("hover")) action = TrayAction::hover;
    else if (method == QLatin1String("hoverEnd")) action = TrayAction::hoverEnd;
    else if (method == QLatin1String("click")) action = TrayAction::click;
    else if (method == QLatin1String("menu")) action = TrayAction::menu;
    else if (method == QLatin1String("doubleClick")) action = TrayAction::doubleClick;
    else if (method == QLatin1String("up")) {
        if (onUp) onUp();
        return;
    }
    if (action && onAction) onAction(*action);
}

} // namespace app
