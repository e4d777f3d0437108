/*
 * Works out where windows go, by arithmetic on rectangles in logical pixels, without touching a
 * window or keeping state. A display is chosen first, by its stored key in `matching` and `pick`
 * or by position in `holding`. A rectangle is then computed against that display's work area, and
 * `fitInto` brings it inside. Tray placement adds a last step, `snap`, which puts the result on
 * whole physical pixels.
 */
#include "app/windows/placement.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

QRectF at(double left, double top, QSizeF size) { return QRectF(left, top, size.width(), size.height()); }

QString groupName(const DisplayInfo& display) { return display.name.isEmpty() ? QStringLiteral("Display") : display.name; }

} // namespace

// The right and bottom edges are excluded, unlike in QRectF::contains, so a point at x = 1920
// belongs to the display that starts there and not to the one that ends there.
bool Placement::contains(const QRectF& rect, QPointF point) {
    return rect.left() <= point.x() && point.x() < rect.right() && rect.top() <= point.y() && point.y() < rect.bottom();
}

// Zero inside the rectangle and on its edges. A point 3 left of it and 4 above it is 5 away.
double Placement::distance(QPointF point, const QRectF& rect) {
    double dx = 0;
    if (point.x() < rect.left()) dx = rect.left() - point.x();
    else if (point.x() > rect.right()) dx = point.x() - rect.right();
    double dy = 0;
    if (point.y() < rect.top()) dy = rect.top() - point.y();
    else if (point.y() > rect.bottom()) dy = point.y() - rect.bottom();
    return std::sqrt(dx * dx + dy * dy);
}

double Placement::intersectionArea(const QRectF& a, const QRectF& b) {
    const double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const double h = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    // Both sides must be positive: for rectangles apart in both directions, two negative lengths
    // would multiply to a positive area.
    return w > 0 && h > 0 ? w * h : 0;
}

// Shrinks what is too large, then shifts it by the least amount. A rectangle 300 wide at left
// 1800, in an area from 0 to 1920, moves to 1620.
QRectF Placement::fitInto(const QRectF& rect, const QRectF& area) {
    const double width = std::min(rect.width(), area.width());
    const double height = std::min(rect.height(), area.height());
    // std::clamp needs an upper bound not below the lower one, and rounding in `right() - width`
    // could break that when the widths are equal; the std::max rules it out.
    const double left = std::clamp(rect.left(), area.left(), std::max(area.left(), area.right() - width));
    const double top = std::clamp(rect.top(), area.top(), std::max(area.top(), area.bottom() - height));
    return QRectF(left, top, width, height);
}

// Tries the display under the centre, then the one with the largest overlap, then the one nearest
// to the centre, so a list that is not empty gives a result. On a tie the earlier display wins.
std::optional<DisplayInfo> Placement::holding(const QList<DisplayInfo>& displays, const QRectF& rect) {
    if (displays.isEmpty()) return std::nullopt;
    const QPointF centre = rect.center();
    for (const DisplayInfo& display : displays)
        if (contains(display.rect, centre)) return display;
    const DisplayInfo* best = nullptr;
    double bestArea = 0;
    for (const DisplayInfo& display : displays) {
        const double area = intersectionArea(display.rect, rect);
        if (area > bestArea) {
            best = &display;
            bestArea = area;
        }
    }
    if (best) return *best;
    // Reached when the rectangle overlaps no display, for example after its monitor was unplugged.
    const DisplayInfo* nearest = &displays.first();
    double nearestDistance = distance(centre, nearest->rect);
    for (const DisplayInfo& display : displays) {
        const double d = distance(centre, display.rect);
        if (d < nearestDistance) {
            nearest = &display;
            nearestDistance = d;
        }
    }
    return *nearest;
}

// The display is chosen by its whole area but the rectangle is fitted into its work area. Without
// displays it comes back unchanged.
QRectF Placement::clampOnto(const QRectF& rect, const QList<DisplayInfo>& displays) {
    const std::optional<DisplayInfo> display = holding(displays, rect);
    return display ? fitInto(rect, display->work) : rect;
}

// An exact key wins; otherwise the name alone decides, so a display that was moved is still found.
// "Studio@1920,0" matches a "Studio" now at (0, 0), and the first of several with that name is
// taken.
std::optional<DisplayInfo> Placement::matching(const QList<DisplayInfo>& displays, const std::optional<QString>& key) {
    if (!key || key->isEmpty()) return std::nullopt;
    for (const DisplayInfo& display : displays)
        if (display.key() == *key) return display;
    // Cuts at the last "@", so a name that contains one stays whole.
    const qsizetype at = key->lastIndexOf(QLatin1Char('@'));
    const QString name = at < 0 ? *key : key->left(at);
    for (const DisplayInfo& display : displays)
        if (display.name == name) return display;
    return std::nullopt;
}

// A remembered display goes before the one at `near`, and the primary display is considered only
// when `near` is absent.
std::optional<DisplayInfo> Placement::pick(const QList<DisplayInfo>& displays, const std::optional<QString>& key,
                                           const std::optional<QRectF>& near) {
    if (displays.isEmpty()) return std::nullopt;
    if (std::optional<DisplayInfo> remembered = matching(displays, key)) return remembered;
    if (near) return holding(displays, *near);
    for (const DisplayInfo& display : displays)
        if (display.primary) return display;
    return displays.first();
}

// Maps each display's key to a label, adding a suffix only where names repeat. Two displays
// "Studio" at left 0 and 1920 become "Studio, left" and "Studio, right"; three or more are
// numbered from 1.
QMap<QString, QString> Placement::labels(const QList<DisplayInfo>& displays) {
    QStringList order;
    QMap<QString, QList<DisplayInfo>> groups;
    for (const DisplayInfo& display : displays) {
        const QString name = groupName(display);
        if (!groups.contains(name)) order.append(name);
        groups[name].append(display);
    }
    QMap<QString, QString> result;
    for (const QString& name : order) {
        QList<DisplayInfo> group = groups.value(name);
        if (group.size() == 1) {
            result.insert(group.first().key(), name);
            continue;
        }
        QList<double> lefts;
        for (const DisplayInfo& display : group) lefts.append(display.rect.left());
        std::sort(lefts.begin(), lefts.end());
        // The list is sorted, so equal values are neighbours. A single shared left edge makes the
        // whole group sort by top instead.
        const bool horizontal = std::adjacent_find(lefts.begin(), lefts.end()) == lefts.end();
        std::stable_sort(group.begin(), group.end(), [horizontal](const DisplayInfo& a, const DisplayInfo& b) {
            return horizontal ? a.rect.left() < b.rect.left() : a.rect.top() < b.rect.top();
        });
        for (qsizetype i = 0; i < group.size(); ++i) {
            QString suffix;
            if (group.size() == 2)
                suffix = horizontal ? (i == 0 ? QStringLiteral("left") : QStringLiteral("right"))
                                    : (i == 0 ? QStringLiteral("above") : QStringLiteral("below"));
            else
                suffix = QString::number(i + 1);
            result.insert(group.at(i).key(), name + QStringLiteral(", ") + suffix);
        }
    }
    return result;
}

// With a work area of 1920 x 1040, a size of 320 x 200 and a margin of 16, bottom right gives
// (1584, 824). The final fit matters when the window and its margin exceed the work area.
QRectF Placement::inCorner(const QRectF& work, const QSizeF& size, ScreenCorner corner) {
    const double left = isLeft(corner) ? work.left() + cornerMargin : work.right() - cornerMargin - size.width();
    const double top = isTop(corner) ? work.top() + cornerMargin : work.bottom() - cornerMargin - size.height();
    return fitInto(at(left, top, size), work);
}

// Gives a start just outside the display, sideways if that spot is free, else above or below, else
// none, so the slide never begins on another display. With a second display to the right of a 1920
// x 1080 one, a bottom right window starts at y = 1080 instead of x = 1920.
std::optional<QPointF> Placement::slideStart(const QRectF& target, ScreenCorner corner, const DisplayInfo& display,
                                             const QList<DisplayInfo>& displays) {
    const auto blocked = [&](const QRectF& candidate) {
        return std::any_of(displays.begin(), displays.end(), [&](const DisplayInfo& other) {
            // Displays are told apart by rectangle, so one that mirrors this display does not
            // block.
            return other.rect != display.rect && intersectionArea(other.rect, candidate) > 0;
        });
    };
    const double x = isLeft(corner) ? display.rect.left() - target.width() : display.rect.right();
    if (!blocked(at(x, target.top(), target.size()))) return QPointF(x, target.top());
    const double y = isTop(corner) ? display.rect.top() - target.height() : display.rect.bottom();
    if (!blocked(at(target.left(), y, target.size()))) return QPointF(target.left(), y);
    return std::nullopt;
}

// At scale 1.5, x = 101 is 151.5 physical pixels, rounds to 152 and comes back as about 101.33.
QPointF Placement::snap(QPointF offset, double scale) {
    const double s = scale > 0 ? scale : 1.0;
    return QPointF(std::round(offset.x() * s) / s, std::round(offset.y() * s) / s);
}

QRectF Placement::hotSquare(const QRectF& work, ScreenCorner corner) {
    const double left = isLeft(corner) ? work.left() : work.right() - hotSquareSide;
    const double top = isTop(corner) ? work.top() : work.bottom() - hotSquareSide;
    return QRectF(left, top, hotSquareSide, hotSquareSide);
}

// Stretches the window to the work area's corner, so the gap between them belongs to the region
// too.
QRectF Placement::hotRegion(const QRectF& window, ScreenCorner corner, const QRectF& work) {
    const double left = isLeft(corner) ? work.left() : window.left();
    const double right = isLeft(corner) ? window.right() : work.right();
    const double top = isTop(corner) ? work.top() : window.top();
    const double bottom = isTop(corner) ? window.bottom() : work.bottom();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// A centre outside the work area names the side, and bottom is tested first, so it wins where two
// sides apply. A centre inside, as with a bar that reserves no space, goes to the nearest display
// edge.
TrayEdge Placement::trayEdge(const QRectF& icon, const DisplayInfo& display) {
    const QPointF c = icon.center();
    const QRectF& work = display.work;
    if (c.y() >= work.bottom()) return TrayEdge::bottom;
    if (c.y() <= work.top()) return TrayEdge::top;
    if (c.x() <= work.left()) return TrayEdge::left;
    if (c.x() >= work.right()) return TrayEdge::right;
    const QRectF& rect = display.rect;
    const std::pair<TrayEdge, double> distances[] = {
        {TrayEdge::bottom, std::abs(rect.bottom() - c.y())},
        {TrayEdge::top, std::abs(c.y() - rect.top())},
        {TrayEdge::left, std::abs(c.x() - rect.left())},
        {TrayEdge::right, std::abs(rect.right() - c.x())},
    };
    std::pair<TrayEdge, double> best = distances[0];
    // The strict comparison settles ties in the array's order.
    for (const auto& candidate : distances)
        if (candidate.second < best.second) best = candidate;
    return best.first;
}

// Centres the window on the icon along the bar and sets it `trayGap` away from the bar. With a gap
// of 8, an icon 24 wide at (1700, 1050), a bottom bar from y = 1040 and a size of 300 x 400, it
// lands at (1562, 632).
std::optional<QRectF> Placement::besideTray(const QRectF& icon, const QSizeF& size, const QList<DisplayInfo>& displays) {
    const std::optional<DisplayInfo> d = holding(displays, icon);
    if (!d) return std::nullopt;
    const double w = size.width();
    const double h = size.height();
    const QRectF& work = d->work;
    const QPointF c = icon.center();
    double x = 0;
    double y = 0;
    switch (trayEdge(icon, *d)) {
    case TrayEdge::bottom:
        x = c.x() - w / 2;
        // Uses the higher of the two edges, so the window clears the icon even when the icon lies
        // inside the work area.
        y = std::min(icon.top(), work.bottom()) - trayGap - h;
        break;
    case TrayEdge::top:
        x = c.x() - w / 2;
        y = std::max(icon.bottom(), work.top()) + trayGap;
        break;
    case TrayEdge::left:
        x = std::max(icon.right(), work.left()) + trayGap;
        y = c.y() - h / 2;
        break;
    case TrayEdge::right:
        x = std::min(icon.left(), work.right()) - trayGap - w;
        y = c.y() - h / 2;
        break;
    }
    const QRectF inner = work.adjusted(trayGap, trayGap, -trayGap, -trayGap);
    // A window too large to keep the gap on all sides gives it up and is fitted into the full work
    // area.
    const bool fits = w <= inner.width() && h <= inner.height();
    const QRectF r = fitInto(QRectF(x, y, w, h), fits ? inner : work);
    return at(0, 0, r.size()).translated(snap(r.topLeft(), d->scale));
}

// Measured from the start of the drag rather than the last move, so rounding does not add up.
QPointF Placement::dragged(QPointF originAtStart, QPointF pointerAtStart, QPointF pointerNow) {
    return originAtStart + (pointerNow - pointerAtStart);
}

} // namespace app
