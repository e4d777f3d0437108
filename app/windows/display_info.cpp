/*
 * Turns display descriptions, screen corners and tray edges into text, and reads corner and edge
 * names back. One table per enum serves both directions, so a name written by toString is read
 * back to the same value.
 */
#include "app/windows/display_info.h"

#include <array>
#include <cmath>
#include <utility>

namespace app {
namespace {

// Halves round away from zero, and the integer cast avoids a "-0": -0.4 gives "0".
QString rounded(double value) { return QString::number(static_cast<qint64>(std::round(value))); }

QString number(double value) { return QString::number(value, 'g', 12); }

// Prints edges, not a size: x 1920 with width 1280 shows a right edge of 3200.
QString rectText(const QRectF& r) {
    return QStringLiteral("Rect(%1, %2, %3, %4)").arg(number(r.left()), number(r.top()), number(r.right()), number(r.bottom()));
}

const std::array<std::pair<ScreenCorner, const char*>, 4> cornerNames{{
    {ScreenCorner::topLeft, "topLeft"},
    {ScreenCorner::topRight, "topRight"},
    {ScreenCorner::bottomLeft, "bottomLeft"},
    {ScreenCorner::bottomRight, "bottomRight"},
}};

const std::array<std::pair<TrayEdge, const char*>, 4> edgeNames{{
    {TrayEdge::bottom, "bottom"},
    {TrayEdge::top, "top"},
    {TrayEdge::left, "left"},
    {TrayEdge::right, "right"},
}};

} // namespace

// Built from name and rounded top-left corner, as in "A@1920,0". Size and scale don't affect it,
// but moving the display does.
QString DisplayInfo::key() const { return name + QLatin1Char('@') + rounded(rect.left()) + QLatin1Char(',') + rounded(rect.top()); }

QString DisplayInfo::debugText() const {
    return QStringLiteral("DisplayInfo(") + key() + QStringLiteral(", work ") + rectText(work) + QStringLiteral(", x") +
           number(scale) + (primary ? QStringLiteral(", primary") : QString()) + QLatin1Char(')');
}

QString toString(ScreenCorner corner) {
    for (const auto& [value, name] : cornerNames)
        if (value == corner) return QString::fromLatin1(name);
    // Reached only by a value outside the table; the result is a null string.
    return {};
}

// The match is exact and case-sensitive: "TopLeft" gives none.
std::optional<ScreenCorner> screenCornerFromString(const QString& name) {
    for (const auto& [value, text] : cornerNames)
        if (name == QLatin1String(text)) return value;
    return std::nullopt;
}

QString toString(TrayEdge edge) {
    for (const auto& [value, name] : edgeNames)
        if (value == edge) return QString::fromLatin1(name);
    return {};
}

// Unknown or empty names give none, so the caller picks the fallback.
std::optional<TrayEdge> trayEdgeFromString(const QString& name) {
    for (const auto& [value, text] : edgeNames)
        if (name == QLatin1String(text)) return value;
    return std::nullopt;
}

} // namespace app
