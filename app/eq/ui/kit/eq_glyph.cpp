/*
 * Draws one path as a line glyph, centred in the item. A name is looked up once, when it is set,
 * and painting uses just the stored path, size and colours.
 */
#include "app/eq/ui/kit/eq_glyph.h"

#include "app/eq/ui/eq_tokens.h"
#include "app/theme/fx_icon_painter.h"

#include <QPainter>

#include <algorithm>

namespace app {

EqGlyph::EqGlyph(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The member's default of 16 is already in place here, so an item with no size set measures 16
    // by 16.
    setImplicitSize(size_, size_);
}

void EqGlyph::setGlyph(const QString& name) {
    if (glyph_ == name) return;
    glyph_ = name;
    path_ = eqGlyph(name);
    Q_EMIT glyphChanged();
    update();
}

void EqGlyph::setPath(const QString& data) {
    if (path_ == data) return;
    path_ = data;
    Q_EMIT glyphChanged();
    update();
}

void EqGlyph::setGlyphSize(double size) {
    if (size_ == size) return;
    size_ = size;
    setImplicitSize(size, size);
    Q_EMIT lookChanged();
    update();
}

void EqGlyph::setColor(const QColor& colour) {
    if (colour_ == colour) return;
    colour_ = colour;
    Q_EMIT lookChanged();
    update();
}

void EqGlyph::setStrokeWidth(double width) {
    if (stroke_ == width) return;
    stroke_ = width;
    Q_EMIT lookChanged();
    update();
}

void EqGlyph::paint(QPainter* painter) {
    if (path_.isEmpty()) return;
    // Uses the item's real size, which a layout may have changed: 30 by 20 gives a side of 20,
    // shifted right by 5.
    const double side = std::min(width(), height());
    painter->translate((width() - side) / 2, (height() - side) / 2);
    // A colour that was never set is invalid and falls back to dimGrey.
    paintFxIcon(*painter, FxIconData{{path_}, {}}, colour_.isValid() ? colour_ : EqColors::standard().dimGrey, side,
                stroke_);
}

} // namespace app
