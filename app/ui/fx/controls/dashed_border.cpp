/*
 * Paints a one-pixel dashed rounded rectangle whose colour and measures are QML properties. Each
 * setter drops a value that changes nothing, then stores, signals and asks for a repaint, and
 * painting builds the outline afresh from the current values.
 */
#include "app/ui/fx/controls/dashed_border.h"

#include "app/ui/fx/controls/dashed_outline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace app {

DashedBorder::DashedBorder(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void DashedBorder::setColor(const QColor& colour) {
    if (colour_ == colour) return;
    colour_ = colour;
    emit colorChanged();
    update();
}

void DashedBorder::setRadius(double radius) {
    if (qFuzzyCompare(radius_, radius)) return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

void DashedBorder::setDash(double dash) {
    // Written as !(dash > 0) so that NaN is refused too. dashedPath() steps by dash plus gap,
    // which must stay above zero for its loop to end.
    if (qFuzzyCompare(dash_, dash) || !(dash > 0)) return;
    dash_ = dash;
    emit radiusChanged();
    update();
}

void DashedBorder::setGap(double gap) {
    if (qFuzzyCompare(gap_, gap) || !(gap > 0)) return;
    gap_ = gap;
    emit radiusChanged();
    update();
}

void DashedBorder::setInset(double inset) {
    if (inset_ == inset || inset < 0) return;
    inset_ = inset;
    emit radiusChanged();
    update();
}

void DashedBorder::paint(QPainter* painter) {
    QPainterPath outline;
    const QRectF box = QRectF(0, 0, width(), height()).adjusted(inset_, inset_, -inset_, -inset_);
    // Keeps the corners within the box: 38 by 18 px with radius 30 gives 9.
    const double r = std::min({radius_, box.width() / 2, box.height() / 2});
    outline.addRoundedRect(box, r, r);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->strokePath(dashedPath(outline, dash_, gap_), QPen(colour_, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

} // namespace app
