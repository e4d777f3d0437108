/*
 * Pure text and geometry rules: a line is cut to fit, and two rectangles are placed near the item
 * they belong to. Nothing is measured here, since the caller passes the sizes and the `fits` test.
 * No state is kept between calls.
 */
#include "app/ui/shell/scope/source_switcher_rules.h"

#include <algorithm>

namespace app {
namespace {

const QString switcherEllipsis = QStringLiteral("\u2026");

QString trimmedEnd(QString text) {
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
}

} // namespace

QString cutLine2(const QString& line2, const QString& offlineSuffix, const std::function<bool(const QString&)>& fits) {
    if (offlineSuffix.isEmpty() || fits(line2)) return line2;
    const QString head = line2.endsWith(offlineSuffix) ? line2.left(line2.size() - offlineSuffix.size()) : line2;
    const auto candidate = [&](qsizetype length) { return trimmedEnd(head.left(length)) + switcherEllipsis + offlineSuffix; };
    qsizetype low = 0, high = head.size();
    // The binary search relies on `fits` staying false for longer heads once it has failed.
    // Rounding the middle up keeps it moving: with low 4 and high 5 it tries 5, where rounding
    // down could repeat 4 forever.
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(candidate(middle))) low = middle;
        else high = middle - 1;
    }
    // With no head at all, "…" and the suffix stand alone; the view cuts them at the end.
    return candidate(low);
}

QRectF hoverCardPlace(const QRectF& switcher, QSizeF card, QSizeF overlay, bool collapsed) {
    const double width = std::max(0.0, std::min(card.width(), overlay.width() - 16));
    const double height = std::max(0.0, std::min(card.height(), overlay.height() - 16));
    double left = 0, top = 0;
    if (collapsed) {
        left = switcher.right() + 8;
        top = switcher.top();
    } else {
        left = switcher.left();
        top = switcher.bottom() + 8;
        // With an overlay 600 high, a switcher from 500 to 540 and a card 100 high, 548 + 100
        // passes 592, so top becomes 500 - 8 - 100 = 392.
        if (top + height > overlay.height() - 8) top = switcher.top() - 8 - height;
    }
    // The inner max keeps the upper bound at 8 or more, since std::clamp needs its low bound not
    // to exceed the high one.
    left = std::clamp(left, 8.0, std::max(8.0, overlay.width() - 8 - width));
    top = std::clamp(top, 8.0, std::max(8.0, overlay.height() - 8 - height));
    return {left, top, width, height};
}

QRectF sourceMenuPlace(const QRectF& anchor, QSizeF window) {
    constexpr double width = 288;
    const double left = std::clamp(anchor.left(), 8.0, std::max(8.0, window.width() - 8 - width));
    const double top = anchor.bottom() + 6;
    // An anchor ending at 700 in a window 800 high leaves 86, so the floor of 120 applies.
    const double maxHeight = std::max(120.0, window.height() - anchor.bottom() - 6 - 8);
    return {left, top, width, maxHeight};
}

} // namespace app
