/*
 * Paints a dialog's panel in three passes over one rounded box: a diagonal gradient, a repeated
 * grain tile and a thin highlight along the top. The setters store a value, signal it and ask for
 * a repaint, or do nothing when it is unchanged. The tile depends on neither colour nor size, so
 * panels share it.
 */
#include "app/ui/fx/menus/dialog_surface.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <random>

namespace app {

namespace {

QColor mixed(const QColor& colour, const QColor& toward, double amount) {
    return QColor::fromRgbF(colour.redF() + (toward.redF() - colour.redF()) * amount,
                            colour.greenF() + (toward.greenF() - colour.greenF()) * amount,
                            colour.blueF() + (toward.blueF() - colour.blueF()) * amount, colour.alphaF());
}

} // namespace

DialogSurface::DialogSurface(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void DialogSurface::setColor(const QColor& colour) {
    if (colour_ == colour) return;
    colour_ = colour;
    emit colorChanged();
    update();
}

void DialogSurface::setRadius(double radius) {
    if (qFuzzyCompare(radius_, radius)) return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

const QImage& DialogSurface::grainTile() {
    static const QImage tile = [] {
        QImage made(160, 160, QImage::Format_ARGB32_Premultiplied);
        // The fixed seed repeats the same sequence in each run; changing the order or number of
        // draws below changes the whole pattern.
        std::mt19937 generator(160);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        // Three uniform draws less 1.5 lie between -1.5 and 1.5 and crowd around 0. A spread of
        // 0.18 maps them to 0.23 to 0.77, so steps 2 to 9 of 0 to 11; 0.24 gives steps 1 to 10.
        const auto bucket = [&](double spread) {
            const double sum = uniform(generator) + uniform(generator) + uniform(generator) - 1.5;
            return std::clamp(int(std::floor((sum * spread + 0.5) * 12)), 0, 11);
        };
        for (int y = 0; y < 160; ++y) {
            for (int x = 0; x < 160; ++x) {
                const int shade = bucket(0.18);
                const int opacity = bucket(0.24);
                const int grey = int(std::lround((shade + 0.5) / 12 * 255));
                const int alpha = int(std::lround((opacity + 0.5) / 12 * 255));
                made.setPixelColor(x, y, QColor(grey, grey, grey, alpha));
            }
        }
        return made;
    }();
    return tile;
}

void DialogSurface::paint(QPainter* painter) {
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, radius_, radius_);

    // The gradient runs from (−0.42, −0.91) to (0.42, 0.91) of the box.
    const QPointF centre = box.center();
    // In a box 200 wide and 100 high the gradient runs from (58, 4.5) to (142, 95.5); past those
    // points the end colours carry on.
    const QPointF half(box.width() / 2, box.height() / 2);
    QLinearGradient gradient(centre + QPointF(-0.42 * half.x(), -0.91 * half.y()),
                             centre + QPointF(0.42 * half.x(), 0.91 * half.y()));
    gradient.setColorAt(0, mixed(colour_, Qt::white, 0.03));
    gradient.setColorAt(0.45, colour_);
    gradient.setColorAt(1, mixed(colour_, Qt::black, 0.03));
    painter->fillPath(shape, gradient);

    // restore() undoes the clip, opacity and blend mode, which would otherwise weaken the
    // highlight drawn last.
    painter->save();
    painter->setClipPath(shape);
    painter->setOpacity(0.07);
    painter->setCompositionMode(QPainter::CompositionMode_Screen);
    painter->fillRect(box, QBrush(grainTile()));
    painter->restore();

    // The top highlight: the rounded rectangle inset by 1 px less itself moved 1 px down.
    const double r = std::max(0.0, radius_ - 1);
    QPainterPath inner;
    inner.addRoundedRect(box.adjusted(1, 1, -1, -1), r, r);
    // What the moved copy leaves uncovered is a strip 1 px high that thins out round the top
    // corners.
    painter->fillPath(inner.subtracted(inner.translated(0, 1)), QColor(255, 255, 255, 0x0D));
}

} // namespace app
