/*
 * Draws one of eight small curve icons as a stroked, unfilled path. The path data is written on a
 * 16 by 12 grid, parsed once for each shape into a shared cache, and brought to the wanted size by
 * scaling the painter. Each setter returns early on an equal value and otherwise signals and asks
 * for a repaint.
 */
#include "app/eq/ui/kit/shape_glyph.h"

#include "app/eq/eq_band.h"
#include "app/theme/svg_path_parser.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace app {
namespace {

// The glyphs on their 16 × 12 grid, parsed on first use and kept for the process.
const QPainterPath& glyphOf(EqShape shape) {
    // The returned reference points into this hash, and a later insertion may move its entries, so
    // it must be used before the next lookup, as paint() does.
    static QHash<int, QPainterPath> glyphs;
    const auto found = glyphs.constFind(int(shape));
    if (found != glyphs.cend()) return *found;
    QString data;
    switch (shape) {
    case EqShape::bell: data = QStringLiteral("M1 9 C5 9 6 2 8 2 C10 2 11 9 15 9"); break;
    case EqShape::lowShelf: data = QStringLiteral("M1 3 H4 C7 3 8 9 11 9 H15"); break;
    case EqShape::highShelf: data = QStringLiteral("M1 9 H5 C8 9 9 3 12 3 H15"); break;
    case EqShape::tilt: data = QStringLiteral("M1 10 L15 2"); break;
    case EqShape::lowCut: data = QStringLiteral("M2 11 C4 5 5 3 8 3 H15"); break;
    case EqShape::highCut: data = QStringLiteral("M1 3 H8 C11 3 12 5 14 11"); break;
    case EqShape::bandPass: data = QStringLiteral("M1 11 C5 11 6 3 8 3 C10 3 11 11 15 11"); break;
    case EqShape::notch: data = QStringLiteral("M1 3 H6 L8 11 L10 3 H15"); break;
    }
    return *glyphs.insert(int(shape), parseSvgPath(data));
}

} // namespace

ShapeGlyph::ShapeGlyph(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(size_, size_ * 12 / 16);
}

void ShapeGlyph::setShape(int shape) {
    if (shape_ == shape) return;
    shape_ = shape;
    Q_EMIT shapeChanged();
    update();
}

void ShapeGlyph::setGlyphSize(double size) {
    if (size_ == size) return;
    size_ = size;
    // The height follows the grid's proportions: a size of 24 gives 18.
    setImplicitSize(size_, size_ * 12 / 16);
    Q_EMIT sizeChanged();
    update();
}

void ShapeGlyph::setColor(const QColor& colour) {
    if (colour_ == colour) return;
    colour_ = colour;
    Q_EMIT colorChanged();
    update();
}

void ShapeGlyph::paint(QPainter* painter) {
    // The setter stores any integer, so the range is checked here, before the cast; glyphOf() has
    // path data for the named shapes only.
    if (shape_ < 0 || shape_ > int(EqShape::notch)) return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The scale applies to the pen as well: at size 32 the stroke of 1.5 becomes 3.
    painter->scale(size_ / 16, size_ / 16);
    QPen pen(colour_.isValid() ? colour_ : QColor(Qt::white), 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(glyphOf(EqShape(shape_)));
}

} // namespace app
