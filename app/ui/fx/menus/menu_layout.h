#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace app {

// What holds the main menu still while a flyout is open: the first top edge laid out after
// pinning is kept for every later layout, so a rebuild does not make the menu jump.
struct MenuPin {
    bool pinned = false;
    std::optional<double> top;

    void set() { pinned = true; }
    void release() {
        pinned = false;
        top.reset();
    }
};

// Menus and their flyouts keep 8 px free at every window edge.
namespace menu_metrics {
constexpr double edge = 8;
constexpr double maxWidth = 360;
constexpr double minWidth = 236;
constexpr double flyoutMinWidth = 188;
constexpr double flyoutGap = 5;
constexpr double inset = 7; // the box's border and padding around its lines
} // namespace menu_metrics

// The width of a menu box whose widest line needs `content` (border and padding included):
// at least `minWidth`, at most 360.
double menuBoxWidth(double content, double minWidth);
// The tallest a menu or flyout may be in a window of that height; longer content scrolls.
double menuMaxHeight(double windowHeight);

// Where a menu of size `menu` asked for at `point` goes: moved left to fit, flipped above the
// point when it does not fit below (or placed above it when asked), never closer than 8 px to an
// edge. `pin` is read and, while pinned, given its remembered top edge.
QPointF placeMenu(QPointF point, QSizeF menu, QSizeF window, bool above, MenuPin& pin);

// The point showFxMenuBelow and showFxMenuAbove open at, for an anchor rectangle in window
// coordinates.
QPointF menuPointBelow(const QRectF& anchor, bool alignRight, double minWidth);
QPointF menuPointAbove(const QRectF& anchor);

enum class FlyoutSide { right, left, below };

struct FlyoutPlacement {
    FlyoutSide side = FlyoutSide::right;
    QSizeF maxSize;   // the largest the flyout may be on that side
    QPointF position; // where a flyout of the given size goes
};

// The side a flyout of the line `line` opens on: right with 188 px to spare there, else left,
// else below the line.
FlyoutSide flyoutSide(const QRectF& line, QSizeF window);
// The flyout's place beside its line; `flyout` is its wanted size, cut to the side's limits.
FlyoutPlacement placeFlyout(const QRectF& line, QSizeF flyout, QSizeF window);

// Whether the open flyout's line is still in view: its centre lies inside the main menu's
// rectangle shrunk by the box's inset.
bool flyoutLineInView(const QRectF& line, const QRectF& menu);

} // namespace app
