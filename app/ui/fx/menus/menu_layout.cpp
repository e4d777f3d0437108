/*
 * Places menus and flyouts by plain arithmetic on window coordinates. The points from
 * menuPointBelow and menuPointAbove suit placeMenu, which fits the box into the window;
 * placeFlyout asks flyoutSide for a side before it measures anything. The one thing remembered
 * between layouts is the caller's MenuPin.
 */
#include "app/ui/fx/menus/menu_layout.h"

#include <algorithm>

namespace app {

using namespace menu_metrics;

namespace {

// Held between lo and hi; the lower bound wins when the range is empty.
double hold(double value, double lo, double hi) {
    return std::max(lo, std::min(value, hi));
}

} // namespace

// A `minWidth` above 360 raises the cap as well: content of 500 gives 360 with a minimum of 236,
// but 400 with a minimum of 400.
double menuBoxWidth(double content, double minWidth) {
    return std::min(std::max(content, minWidth), std::max(maxWidth, minWidth));
}

double menuMaxHeight(double windowHeight) {
    return std::max(0.0, windowHeight - 2 * edge);
}

QPointF placeMenu(QPointF point, QSizeF menu, QSizeF window, bool above, MenuPin& pin) {
    const double W = window.width(), H = window.height();
    const double w = menu.width(), h = std::min(menu.height(), menuMaxHeight(H));
    double x = point.x(), y = point.y();
    if (x + w > W - edge) x = W - edge - w;
    // Done after the right edge, so a menu too wide for the window starts at 8 and runs over on
    // the right.
    x = std::max(x, edge);
    if (above) {
        y = hold(y - h, edge, H - edge - h);
    } else {
        // In a window 600 high, a menu 200 high asked for at 450 would end at 650, past 592, so it
        // flips up to 250.
        if (y + h > H - edge) y = hold(y - h, edge, H - edge - h);
        if (pin.pinned) {
            // Recorded after the flip, so later layouts keep the flipped place; the hold below
            // adapts it to a new height without changing the pin.
            if (!pin.top) pin.top = y;
            y = hold(*pin.top, edge, H - edge - h);
        }
        y = std::max(y, edge);
    }
    return {x, y};
}

QPointF menuPointBelow(const QRectF& anchor, bool alignRight, double minWidth) {
    if (alignRight) return {anchor.right() - minWidth, anchor.bottom() + 4};
    return {anchor.left(), anchor.bottom() + 4};
}

QPointF menuPointAbove(const QRectF& anchor) {
    return {anchor.right() - minWidth, anchor.top() - 6};
}

FlyoutSide flyoutSide(const QRectF& line, QSizeF window) {
    if (window.width() - edge - (line.right() + flyoutGap) >= flyoutMinWidth) return FlyoutSide::right;
    if (line.left() - flyoutGap - edge >= flyoutMinWidth) return FlyoutSide::left;
    return FlyoutSide::below;
}

FlyoutPlacement placeFlyout(const QRectF& line, QSizeF flyout, QSizeF window) {
    const double W = window.width(), H = window.height();
    FlyoutPlacement placement;
    placement.side = flyoutSide(line, window);
    double maxW = W - 2 * edge;
    if (placement.side == FlyoutSide::right) maxW = W - edge - (line.right() + flyoutGap);
    if (placement.side == FlyoutSide::left) maxW = line.left() - flyoutGap - edge;
    placement.maxSize = QSizeF(std::max(0.0, maxW), menuMaxHeight(H));
    const double w = std::min(flyout.width(), placement.maxSize.width());
    const double h = std::min(flyout.height(), placement.maxSize.height());
    double x = 0, y = 0;
    switch (placement.side) {
    case FlyoutSide::right:
        x = line.right() + flyoutGap;
        // Raised by the inset so that the flyout's first line is level with the line it belongs
        // to.
        y = line.top() - inset;
        break;
    case FlyoutSide::left:
        x = line.left() - flyoutGap - w;
        y = line.top() - inset;
        break;
    case FlyoutSide::below:
        x = line.right() + inset - w;
        y = line.bottom() + 2 + h > H - edge ? line.top() - 2 - h : line.bottom() + 2;
        break;
    }
    placement.position = QPointF(hold(x, edge, W - edge - w), hold(y, edge, H - edge - h));
    return placement;
}

bool flyoutLineInView(const QRectF& line, const QRectF& menu) {
    // An empty rectangle still has a centre, which could fall inside the menu, so it is ruled out
    // first.
    if (line.isEmpty()) return false;
    return menu.adjusted(inset, inset, -inset, -inset).contains(line.center());
}

} // namespace app
