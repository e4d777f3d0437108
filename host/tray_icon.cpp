/*
 * Keeps a notification area icon in step with what the app asks for over a method channel. Calls
 * come in through handleCall, which stores the tooltip and hover settings and then adds, updates
 * or removes the icon; events of the surface go back out through sendEvent. wanted_ holds the
 * app's wish and added_ whether the surface took the icon, so the two can differ after a failure
 * or a restart of the area. Without a surface the channel still answers, but the icon is never
 * added.
 */
#include "host/tray_icon.h"

#include <QGuiApplication>
#include <QScreen>

namespace host {
namespace {

QIcon iconFor(bool lightTheme) {
    return QIcon(lightTheme ? QStringLiteral(":/host/icons/tray_for_light_theme.svg")
                            : QStringLiteral(":/host/icons/tray_for_dark_theme.svg"));
}

// Gives left, top, right and bottom with the far edges exclusive, which QRect::right() would not:
// left 10 and width 24 give 34, not 33.
QVariantList rectangle(const QRect& rect) {
    return {double(rect.left()), double(rect.top()), double(rect.left() + rect.width()), double(rect.top() + rect.height())};
}

// Each entry holds six numbers: the four edges in scaled pixels, the scale ratio, and 1 for the
// primary screen or 0 for another. A 1280 × 720 screen at ratio 1.5 has a size of 1920 × 1080.
QVariantList monitors() {
    QVariantList list;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QRect logical = screen->geometry();
        const QRect physical(QPoint(qRound(logical.left() * ratio), qRound(logical.top() * ratio)),
                             QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
        QVariantList entry = rectangle(physical);
        entry << double(ratio > 0 ? ratio : 1.0) << (screen == primary ? 1.0 : 0.0);
        // Wrapped in a QVariant so that the entry stays a nested list; appending the bare list
        // would join its six numbers to the outer one.
        list.append(QVariant(entry));
    }
    return list;
}

} // namespace

TrayIcon::TrayIcon(ks::ChannelMessenger* messenger, std::unique_ptr<platform::TrayIconSurface> surface,
                   platform::SystemTheme& theme)
    : surface_(std::move(surface)), theme_(theme),
      channel_(messenger, QStringLiteral("kestrand/tray"), ks::ChannelMessenger::End::host) {
    if (surface_) {
        // The surface is also the context object, so the connection ends with it.
        QObject::connect(surface_.get(), &platform::TrayIconSurface::activated, surface_.get(),
                         [this](platform::TrayIconSurface::Event event) { sendEvent(event); });
        QObject::connect(surface_.get(), &platform::TrayIconSurface::areaRestarted, surface_.get(),
                         [this] { areaRestarted(); });
    }
    reloadIcon();
    channel_.setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) {
        handleCall(call, std::move(result));
    });
}

TrayIcon::~TrayIcon() {
    // Cleared first, so that no call reaches the icon while it is being taken down.
    channel_.setMethodCallHandler({});
    remove();
}

QString TrayIcon::shownTooltip() const {
    if (tooltip_.size() <= tooltipLimit) return tooltip_;
    QString cut = tooltip_.left(tooltipLimit);
    // Never half of a character outside the basic plane.
    if (cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

// Reads surface_ without a check while hover_ is set, so callers must first make sure there is a
// surface.
bool TrayIcon::desktopTooltip() const {
    // The app shows its own on hovering only where the desktop reports hovering.
    return !hover_ || !surface_->reportsHovering();
}

bool TrayIcon::add() {
    if (!surface_) return false;
    const bool showTooltip = desktopTooltip();
    // If adding fails, updating is tried before giving up; success of either counts as added.
    if (!surface_->add(icon_, shownTooltip(), showTooltip) && !surface_->modify(icon_, shownTooltip(), showTooltip))
        return false;
    added_ = true;
    return true;
}

// An update that fails falls back to adding the icon anew, so added_ afterwards tells whether
// either worked.
void TrayIcon::modify() {
    if (surface_ && surface_->modify(icon_, shownTooltip(), desktopTooltip())) return;
    added_ = false;
    add();
}

void TrayIcon::remove() {
    // added_ becomes true only in add(), which requires a surface, so past this check surface_ is
    // not null.
    if (!added_) return;
    surface_->remove();
    added_ = false;
}

void TrayIcon::reloadIcon() {
    light_ = theme_.isLight();
    QIcon icon = iconFor(light_);
    // A null icon leaves the previous one in use.
    if (icon.isNull()) return;
    icon_ = std::move(icon);
    if (added_) modify();
}

void TrayIcon::themeChanged() {
    if (theme_.isLight() != light_) reloadIcon();
}

void TrayIcon::areaRestarted() {
    // Reset before add(), because the icon has to be registered again with the new area. The app
    // hears "up" only if it wanted the icon and adding it worked.
    added_ = false;
    if (wanted_ && add()) channel_.invokeMethod(QStringLiteral("up"));
}

std::optional<QVariantMap> TrayIcon::bounds() const {
    if (!added_) return std::nullopt;
    std::optional<QRect> rect = surface_->iconRect();
    if (!rect && lastActivation_) {
        // A pointer at (500, 300) gives the square from (488, 288) to (512, 312).
        rect = QRect(*lastActivation_ - QPoint(pointerMarkSize / 2, pointerMarkSize / 2),
                     QSize(pointerMarkSize, pointerMarkSize));
    }
    if (!rect) return std::nullopt;
    return QVariantMap{{QStringLiteral("icon"), rectangle(*rect)}, {QStringLiteral("monitors"), monitors()}};
}

void TrayIcon::handleCall(const ks::MethodCall& call, ks::MethodResult result) {
    // Settings are taken from the arguments of any method before it is looked at, so "show"
    // already uses the new tooltip. A missing value or one of another type leaves the setting as
    // it was.
    if (call.arguments.typeId() == QMetaType::QVariantMap) {
        const QVariantMap arguments = call.arguments.toMap();
        const QVariant tooltip = arguments.value(QStringLiteral("tooltip"));
        if (tooltip.typeId() == QMetaType::QString) tooltip_ = tooltip.toString();
        const QVariant hover = arguments.value(QStringLiteral("hover"));
        if (hover.typeId() == QMetaType::Bool) hover_ = hover.toBool();
    }
    if (call.method == QLatin1String("show")) {
        wanted_ = true;
        if (added_)
            modify();
        else
            add();
        // Read after the attempt, so the app learns whether the icon is really there.
        result.success(added_);
    } else if (call.method == QLatin1String("update")) {
        // While the icon is not added, the new settings are just stored and used by the next
        // add().
        if (added_) modify();
        result.success();
    } else if (call.method == QLatin1String("hide")) {
        // Without this, a restart of the area would bring the hidden icon back.
        wanted_ = false;
        remove();
        result.success();
    } else if (call.method == QLatin1String("bounds")) {
        const auto map = bounds();
        result.success(map ? QVariant(*map) : QVariant());
    } else {
        result.notImplemented();
    }
}

void TrayIcon::sendEvent(platform::TrayIconSurface::Event event) {
    // At the end of hovering the pointer has left the icon, so its position would not mark the
    // icon. The start of hovering does count, and an unknown position keeps the last one.
    if (event != platform::TrayIconSurface::Event::hoverEnd) {
        if (std::optional<QPoint> at = surface_->pointer()) lastActivation_ = at;
    }
    switch (event) {
    case platform::TrayIconSurface::Event::select:
        channel_.invokeMethod(QStringLiteral("click"));
        break;
    case platform::TrayIconSurface::Event::doubleClick:
        channel_.invokeMethod(QStringLiteral("doubleClick"));
        break;
    case platform::TrayIconSurface::Event::contextMenu:
        channel_.invokeMethod(QStringLiteral("menu"));
        break;
    case platform::TrayIconSurface::Event::hoverStart:
        channel_.invokeMethod(QStringLiteral("hover"));
        break;
    case platform::TrayIconSurface::Event::hoverEnd:
        channel_.invokeMethod(QStringLiteral("hoverEnd"));
        break;
    }
}

} // namespace host
