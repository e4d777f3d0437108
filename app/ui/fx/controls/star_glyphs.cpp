/*
 * Draws a row of filled, half or outlined stars and keeps each finished row as an image shared by
 * the items of the process. The setters skip unchanged values and request a repaint; those that
 * affect the layout also recompute the implicit size. paint looks the row up by a key made of its
 * inputs and has drawGlyphs fill a new image on a miss. Star outlines have a cache of their own,
 * by size.
 */
#include "app/ui/fx/controls/star_glyphs.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

namespace app {
namespace {

// Writes each colour as 32-bit hex with a comma after it, so neighbouring colours cannot run
// together in the key.
QString colourKey(const QVariantList& colours) {
    QString key;
    for (const QVariant& colour : colours) key += QString::number(colour.value<QColor>().rgba(), 16) + QLatin1Char(',');
    return key;
}

} // namespace

StarGlyphs::StarGlyphs(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    resize();
}

void StarGlyphs::setGlyphs(const QStringList& glyphs) {
    if (glyphs_ == glyphs) return;
    glyphs_ = glyphs;
    emit glyphsChanged();
    resize();
    update();
}

void StarGlyphs::setColors(const QVariantList& colours) {
    if (colours_ == colours) return;
    colours_ = colours;
    emit colorsChanged();
    // Colours do not affect the layout, so no resize is needed.
    update();
}

void StarGlyphs::setStarSize(double size) {
    if (qFuzzyCompare(size_, size)) return;
    size_ = size;
    emit sizeChanged();
    resize();
    update();
}

void StarGlyphs::setGap(double gap) {
    if (qFuzzyCompare(gap_, gap)) return;
    gap_ = gap;
    emit gapChanged();
    resize();
    update();
}

void StarGlyphs::resize() {
    const qsizetype n = glyphs_.size();
    // Gaps lie between stars only: five stars of 16 with a gap of 2 need 88. Without the test an
    // empty row would get a width of minus one gap.
    setImplicitWidth(n > 0 ? n * size_ + (n - 1) * gap_ : 0);
    setImplicitHeight(size_);
}

QPainterPath StarGlyphs::starPath(double size) {
    // Laid out once per size and kept: rows of stars repaint often while a list scrolls.
    static QHash<int, QPainterPath> made;
    // Sizes are told apart to a hundredth of a pixel, so 16 and 16.004 share the key 1600 and one
    // path.
    const int key = int(std::lround(size * 100));
    if (const auto found = made.constFind(key); found != made.constEnd()) return *found;
    QPainterPath star;
    const double c = size / 2, outer = size * 0.46, inner = outer * 0.45;
    const double top = size * 0.53; // the visual centre of a five-pointed star sits a little low
    for (int i = 0; i < 10; ++i) {
        // Starts at the upper tip, since y grows downwards, and goes round in steps of 36 degrees,
        // switching between outer and inner points.
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 == 0 ? outer : inner;
        const QPointF p(c + r * std::cos(angle), top + r * std::sin(angle));
        if (i == 0) star.moveTo(p);
        else star.lineTo(p);
    }
    star.closeSubpath();
    // Rounded points: the star grown by a round-joined stroke of a tenth of its size.
    QPainterPathStroker stroker;
    // Half of the stroke falls outside the star, so it grows by a twentieth of the size: at size
    // 100 the upper tip moves from y = 7 to y = 2.
    stroker.setWidth(size * 0.1);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath rounded = star.united(stroker.createStroke(star)).simplified();
    made.insert(key, rounded);
    return rounded;
}

void StarGlyphs::paint(QPainter* painter) {
    // A list shows the same few rows of stars again and again: each is drawn once, at the scale
    // of the surface, and kept.
    const double scale = std::max(1.0, painter->deviceTransform().m11());
    // Everything that changes the picture must be in this key; a new drawing property left out of
    // it would bring back images drawn with another value.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(glyphs_.join(QLatin1Char(',')))
                            .arg(colourKey(colours_))
                            .arg(size_)
                            .arg(gap_)
                            .arg(scale);
    // Windows with render threads of their own paint at the same time.
    static QMutex lock;
    static QHash<QString, QImage> drawn;
    // Held until the image is on the surface, because `found` points into the hash and another
    // thread could clear it. It also covers the path cache that drawGlyphs reaches through
    // starPath.
    const QMutexLocker locked(&lock);
    auto found = drawn.constFind(key);
    if (found == drawn.constEnd()) {
        // Bounds the memory by dropping all rows at 256; those still in use are drawn again when
        // next painted.
        if (drawn.size() >= 256) drawn.clear();
        QImage image(int(std::ceil(implicitWidth() * scale)), int(std::ceil(size_ * scale)),
                     QImage::Format_ARGB32_Premultiplied);
        // A row without glyphs has no width and gives a null image, so nothing is drawn or kept.
        if (image.isNull()) return;
        // Set before painting starts, so drawGlyphs can work in item units while the image holds
        // device pixels: at scale 2 a star of 16 covers 32 pixels.
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter onImage(&image);
        drawGlyphs(&onImage);
        // Painting must end before the image is stored, so that the hash shares finished pixels.
        onImage.end();
        found = drawn.insert(key, image);
    }
    painter->drawImage(QPointF(0, 0), *found);
}

void StarGlyphs::drawGlyphs(QPainter* painter) const {
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath star = starPath(size_);
    for (qsizetype i = 0; i < glyphs_.size(); ++i) {
        // Stars beyond the end of the colour list are white.
        const QColor colour = i < colours_.size() ? colours_[i].value<QColor>() : QColor(Qt::white);
        painter->save();
        painter->translate(i * (size_ + gap_), 0);
        const QString& glyph = glyphs_[i];
        if (glyph == QLatin1String("filled")) {
            painter->fillPath(star, colour);
        } else {
            // The outline is never thinner than 1: size 10 would give 0.9 and gets 1, size 20 gets
            // 1.8. Any name other than "filled" gets this outline.
            const double line = std::max(1.0, size_ * 0.09);
            painter->strokePath(star, QPen(colour, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            if (glyph == QLatin1String("half")) {
                // The clip comes after the outline, so a half star keeps its whole edge and fills
                // on the left side alone; restore removes the clip before the next star.
                painter->setClipRect(QRectF(0, 0, size_ / 2, size_));
                painter->fillPath(star, colour);
            }
        }
        painter->restore();
    }
}

} // namespace app
