/*
 * Paints one of two vector shapes, picked by the part name and scaled so that its box fills the
 * item's height. box() is the shared measure: fit() takes the implicit width from it, paint() the
 * scale and the origin, so a change to one shape's box moves both. A new height or part runs fit()
 * again.
 */
#include "app/ui/shell/frame/brand_picture.h"

#include "app/theme/svg_path_parser.h"
#include "app/ui/fx/brand/kestrand_lock_rules.h"
#include "app/ui/fx/brand/ks_lock_letters.h"

#include <QLinearGradient>
#include <QPainter>

namespace app {

namespace {

// The settled wave: its stroke is 11 units wide with round caps.
constexpr double waveAmplitude = 17;
constexpr double waveStroke = 11;

} // namespace

BrandPicture::BrandPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    for (const char* data : ksLockLetters) letters_.addPath(parseSvgPath(QString::fromLatin1(data)));
    connect(this, &QQuickItem::heightChanged, this, &BrandPicture::fit);
    fit();
}

void BrandPicture::setPart(const QString& part) {
    if (part_ == part) return;
    part_ = part;
    fit();
    update();
    Q_EMIT partChanged();
}

QRectF BrandPicture::box() const {
    if (part_ == QLatin1String("wordmark")) return letters_.boundingRect();
    const QRectF line = ksWave(waveAmplitude, 0).boundingRect();
    // The polyline's bounds cover its centre line only; half the stroke, 5.5 units, on each side
    // makes room for the line's thickness and its round caps.
    const double half = waveStroke / 2;
    return line.adjusted(-half, -half, half, half);
}

void BrandPicture::fit() {
    const QRectF shape = box();
    // A box of 200 by 50 units in an item 20 high gives an implicit width of 80. A shape without
    // height keeps the former width, which avoids a division by zero.
    if (shape.height() > 0) setImplicitWidth(height() * shape.width() / shape.height());
}

void BrandPicture::paint(QPainter* painter) {
    const QRectF shape = box();
    if (height() <= 0 || shape.height() <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    const double scale = height() / shape.height();
    painter->scale(scale, scale);
    // This comes after the scale, so it counts in shape units and brings the box's top left corner
    // to the item's origin.
    painter->translate(-shape.left(), -shape.top());
    if (part_ == QLatin1String("wordmark")) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(0xFFF3EEFF));
        painter->drawPath(letters_);
        return;
    }
    QLinearGradient gradient(shape.left(), 0, shape.right(), 0);
    gradient.setColorAt(0, QColor::fromRgba(0xFFFFB199));
    gradient.setColorAt(0.35, QColor::fromRgba(0xFFFF4F9A));
    gradient.setColorAt(0.68, QColor::fromRgba(0xFFB44BFF));
    gradient.setColorAt(1, QColor::fromRgba(0xFF8B5CFF));
    painter->setPen(QPen(QBrush(gradient), waveStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(ksWave(waveAmplitude, 0));
}

} // namespace app
