/*
 * Paints a two-column level meter from a single Look value and converts between decibels and
 * heights on a 60 dB scale. The property setters go through changePart(), which copies the look,
 * alters one member and passes it to change(), where an equal look ends without a signal or a
 * repaint. paint() gives the stored look to the static paintMeter(), which gets each segment's
 * box, fill and colour from segment() and draws the marker last, over the columns.
 */
#include "app/eq/ui/kit/eq_threshold_meter_painter.h"

#include "app/eq/ui/eq_tokens.h"
#include "app/eq/ui/kit/eq_key_lights.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

std::optional<double> meterLevelOf(const QVariant& value) {
    // Undefined, null, non-numeric and non-finite values all become an empty column. A NaN level
    // would also defeat the comparison in change(), because NaN is unequal to itself.
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const double level = value.toDouble(&ok);
    return ok && std::isfinite(level) ? std::optional<double>(level) : std::nullopt;
}

QVariant meterVariantOf(std::optional<double> level) { return level ? QVariant(*level) : QVariant(); }

const QColor segmentDark(0x22, 0x22, 0x2a);
const QColor yellow(0xF5, 0xE0, 0x3D);
const QColor greyDark(0x4A, 0x4A, 0x56);
const QColor greyLight(0xB8, 0xB8, 0xC2);

} // namespace

EqThresholdMeterPainter::EqThresholdMeterPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void EqThresholdMeterPainter::change(const Look& look) {
    if (look == look_) return;
    look_ = look;
    Q_EMIT lookChanged();
    update();
}

QVariant EqThresholdMeterPainter::leftLevel() const { return meterVariantOf(look_.left); }

void EqThresholdMeterPainter::setLeftLevel(const QVariant& level) {
    changePart(&Look::left, meterLevelOf(level));
}

QVariant EqThresholdMeterPainter::rightLevel() const { return meterVariantOf(look_.right); }

void EqThresholdMeterPainter::setRightLevel(const QVariant& level) {
    changePart(&Look::right, meterLevelOf(level));
}

void EqThresholdMeterPainter::setThreshold(double threshold) {
    changePart(&Look::threshold, threshold);
}

void EqThresholdMeterPainter::setActive(bool active) {
    changePart(&Look::active, active);
}

double EqThresholdMeterPainter::dbAt(double y, double height) {
    if (height <= 0) return 0;
    // Heights outside the meter count as its nearer end. At y 51 of 200 the level is −15.3, which
    // doubles to −30.6, rounds to −31 and halves to −15.5.
    const double db = -(std::clamp(y, 0.0, height) / height) * 60;
    return std::round(db * 2) / 2 + 0.0; // + 0.0 turns −0 into 0
}

double EqThresholdMeterPainter::limited(double db) { return std::clamp(db, -60.0, 0.0); }

EqThresholdMeterPainter::Segment EqThresholdMeterPainter::segment(int j, double height, std::optional<double> level,
                                                                  double threshold) {
    const double low = -60 + 3.0 * j;
    // Segments count upward while y grows downward, and half a unit is left free at each end of a
    // step. At height 200 a step is 10, so segment 0 spans 190.5 to 199.5. The box's x and width
    // stay 0, since paintMeter() supplies them for each column.
    const double top = height - (j + 1) * height / segments + 0.5;
    const double bottom = top + height / segments - 1;
    Segment s{QRectF(0, top, 0, bottom - top), 0, {}};
    if (!level) return s;
    // A level of −28 fills segment 9 (−33 to −30) completely and segment 10 (−30 to −27) by two
    // thirds.
    s.lit = std::clamp((*level - low) / 3, 0.0, 1.0);
    const double middle = low + 1.5;
    if (middle > threshold) {
        s.colour = yellow;
    } else {
        // The grey brightens from the bottom of the scale up to the threshold. The floor of −59
        // keeps the divisor at 1 or more for a threshold at the very bottom. With a threshold of
        // −30, the segment starting at −45 has its middle at −43.5 and mixes at 16.5 / 30 = 0.55.
        const double t = std::max(threshold, -59.0);
        s.colour = eqMix(greyDark, greyLight, std::clamp((middle + 60) / (t + 60), 0.0, 1.0));
    }
    return s;
}

void EqThresholdMeterPainter::paint(QPainter* painter) { paintMeter(*painter, size(), look_); }

void EqThresholdMeterPainter::paintMeter(QPainter& p, QSizeF size, const Look& look) {
    const EqColors& c = EqColors::standard();
    const double h = size.height();
    if (h <= 0) return;
    p.setRenderHint(QPainter::Antialiasing);
    const auto yOf = [h](double db) { return -db / 60 * h; };

    QFont tiny = eqText(8.5, std::nullopt, std::nullopt, true).font();
    p.setFont(tiny);
    p.setPen(c.inactiveGrey);
    const double lineHeight = 10;
    for (int mark : {0, 12, 24, 36, 48, 60}) {
        const double top = std::clamp(yOf(-mark) - lineHeight / 2, 0.0, h - lineHeight);
        p.drawText(QRectF(0, top, 12, lineHeight), Qt::AlignRight | Qt::AlignVCenter, QString::number(mark));
    }

    p.setPen(Qt::NoPen);
    const auto column = [&](std::optional<double> level, double x) {
        for (int j = 0; j < segments; ++j) {
            // An inactive meter passes no level, so both columns show only their dark boxes
            // whatever levels the look holds.
            const Segment s = segment(j, h, look.active ? level : std::nullopt, look.threshold);
            const QRectF box(x, s.box.top(), 6, s.box.height());
            p.setBrush(segmentDark);
            p.drawRoundedRect(box, 1, 1);
            if (s.lit <= 0) continue;
            const QRectF litPart(x, box.bottom() - box.height() * s.lit, 6, box.height() * s.lit);
            p.setBrush(s.colour);
            p.drawRoundedRect(litPart, 1, 1);
        }
    };
    column(look.left, 15);
    column(look.right, 23);

    // setThreshold() stores its value unlimited, so the limit here keeps the marker on the scale.
    const double y = yOf(limited(look.threshold));
    const QColor marker = look.active ? c.nearWhite : c.mutedGrey;
    p.fillRect(QRectF(13, y - 0.5, 18, 1), marker);
    QPainterPath triangle;
    triangle.moveTo(31, y);
    triangle.lineTo(38, y - 5);
    triangle.lineTo(38, y + 5);
    triangle.closeSubpath();
    p.fillPath(triangle, marker);
}

} // namespace app
