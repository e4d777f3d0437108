/*
 * Fills the item with a gradient rebuilt from the stop list at each paint. A setter that changes
 * its value notifies and schedules a repaint; one given the value already held does nothing.
 */
#include "app/ui/fx/pages/fade_strip.h"

#include <QLinearGradient>
#include <QPainter>

namespace app {

FadeStrip::FadeStrip(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void FadeStrip::setColour(const QColor& colour) {
    if (colour_ == colour) return;
    colour_ = colour;
    emit changed();
    update();
}

void FadeStrip::setStops(const QVariantList& stops) {
    if (stops_ == stops) return;
    stops_ = stops;
    emit changed();
    update();
}

void FadeStrip::setHorizontal(bool horizontal) {
    if (horizontal_ == horizontal) return;
    horizontal_ = horizontal;
    emit changed();
    update();
}

void FadeStrip::paint(QPainter* painter) {
    if (stops_.isEmpty() || width() <= 0 || height() <= 0) return;
    QLinearGradient gradient(0, 0, horizontal_ ? width() : 0, horizontal_ ? 0 : height());
    for (const QVariant& entry : stops_) {
        const QVariantMap stop = entry.toMap();
        QColor colour = colour_;
        // The stop's alpha replaces the alpha of `colour_` instead of multiplying it. An entry
        // without an `alpha` reads as 0, fully transparent, and values outside 0 to 1 are clamped.
        colour.setAlphaF(float(std::clamp(stop.value(QStringLiteral("alpha")).toDouble(), 0.0, 1.0)));
        gradient.setColorAt(std::clamp(stop.value(QStringLiteral("position")).toDouble(), 0.0, 1.0), colour);
    }
    painter->fillRect(QRectF(0, 0, width(), height()), gradient);
}

} // namespace app
