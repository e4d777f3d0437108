/*
 * Paints one icon, looked up by name at each use, into the largest centred square of the item.
 * Each setter ignores an unchanged value, then stores, signals and asks for a repaint, so bindings
 * that set the same value again cost nothing.
 */
#include "app/ui/fx/controls/fx_icon_item.h"

#include "app/theme/fx_colors.h"
#include "app/theme/fx_icon_painter.h"
#include "app/theme/fx_icon_set.h"

#include <QPainter>

#include <algorithm>

namespace app {

FxIconItem::FxIconItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(size_, size_);
}

void FxIconItem::setIcon(const QString& name) {
    if (icon_ == name) return;
    icon_ = name;
    emit iconChanged();
    update();
}

void FxIconItem::setIconSize(double pixels) {
    if (qFuzzyCompare(size_, pixels)) return;
    size_ = pixels;
    // The implicit size changes before the signal, so handlers of `sizeChanged` see both values
    // agree.
    setImplicitSize(size_, size_);
    emit sizeChanged();
    update();
}

void FxIconItem::setColor(const QColor& colour) {
    if (colour_ == colour) return;
    colour_ = colour;
    emit colorChanged();
    update();
}

void FxIconItem::setStrokeWidth(double width) {
    if (qFuzzyCompare(strokeWidth_, width)) return;
    strokeWidth_ = width;
    emit strokeWidthChanged();
    update();
}

bool FxIconItem::empty() const {
    const FxIconData* data = FxIconSet::find(icon_);
    // True for a name that is not in the set as well as for an icon without content.
    return !data || data->isEmpty();
}

void FxIconItem::paint(QPainter* painter) {
    const FxIconData* data = FxIconSet::find(icon_);
    if (!data) return;
    const QColor colour = colour_.isValid() ? colour_ : FxColors::standard().sub;
    const double side = std::min(width(), height());
    // In an item of 30 by 20 the side is 20 and the icon moves 5 to the right.
    painter->translate((width() - side) / 2, (height() - side) / 2);
    paintFxIcon(*painter, *data, colour, side, strokeWidth_);
}

} // namespace app
