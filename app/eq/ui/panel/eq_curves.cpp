/*
 * Draws the equalizer plot from values sampled at the frequencies of curveGrid, turned into pixels
 * by eqX and eqY. Three painters share the work: one for the grid, one for the scene's curves and
 * one for the movement of dynamic bands. The curves are painted in three layers, and the split
 * holds only while the middle one depends on nothing but what shouldRepaint compares for it.
 * Dashes are cut into the path itself instead of being set on the pen.
 */
#include "app/eq/ui/panel/eq_curves.h"

#include "app/eq/eq_curves.h"
#include "app/eq/ui/eq_tokens.h"

#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

// Flat caps keep a dash at its cut length; round caps add half the width at each end, so the
// correction's 5 and 4 pixel pattern at width 2 shows as 7 drawn and 2 open.
QPen strokeOf(const QColor& colour, double width, Qt::PenCapStyle cap) {
    QPen pen(colour, width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The area between a curve and a horizontal line at `baseY`.
QPainterPath areaTo(const std::vector<double>& values, QSizeF size, double range, double baseY) {
    // Starts and ends on the base line so that closing adds no slanted edge. The grid is indexed
    // by the values' count, so there must not be more values than frequencies.
    QPainterPath area(QPointF(0, baseY));
    const std::vector<double>& grid = curveGrid();
    for (size_t i = 0; i < values.size(); ++i)
        area.lineTo(eqX(grid[i], size.width()), eqY(values[i], range, size.height()));
    area.lineTo(size.width(), baseY);
    area.closeSubpath();
    return area;
}

QString gainLabel(double value) {
    // Only zero carries the unit: 12 gives +12, 1.5 gives +1.5, and -6 gives a true minus sign
    // before the 6.
    if (value == 0) return QStringLiteral("0 dB");
    const QString magnitude = QString::number(std::abs(value), 'g', QLocale::FloatingPointShortest);
    return (value > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + magnitude;
}

// The laid-out gain labels, made on first use of each text and kept for the process.
const QStaticText& labelText(const QString& text) {
    static QHash<QString, QStaticText> labels;
    auto found = labels.find(text);
    if (found == labels.end()) {
        QStaticText made(text);
        made.setTextFormat(Qt::PlainText);
        // The font has to match the one paintAbove sets, or the text is laid out again when drawn.
        made.prepare(QTransform(), eqText(10, std::nullopt, 1.0, true, 0, 500).font());
        found = labels.insert(text, made);
    }
    // The reference points into the hash, so it is to be used before the next text is inserted.
    return *found;
}

} // namespace

QPainterPath curvePath(const std::vector<double>& values, QSizeF size, double range) {
    QPainterPath path;
    const std::vector<double>& grid = curveGrid();
    for (size_t i = 0; i < values.size() && i < grid.size(); ++i) {
        const QPointF at(eqX(grid[i], size.width()), eqY(values[i], range, size.height()));
        if (i == 0) path.moveTo(at);
        else path.lineTo(at);
    }
    return path;
}

QPainterPath dashed(const QPainterPath& path, double dash, double gap) {
    QPainterPath out;
    if (dash <= 0) return out;
    // With the dash positive and a negative gap taken as 0, the period is above 0 and the loop
    // below must end.
    const double period = dash + std::max(gap, 0.0);
    for (const QPolygonF& contour : path.toSubpathPolygons()) {
        if (contour.size() < 2) continue;
        std::vector<double> at(size_t(contour.size()), 0.0); // length along the contour at each point
        for (qsizetype i = 1; i < contour.size(); ++i)
            at[size_t(i)] = at[size_t(i - 1)] + QLineF(contour[i - 1], contour[i]).length();
        const double length = at.back();
        // Finds the point at a length along the contour by interpolating within its segment. The
        // segment only moves forward, so lengths must be asked for in rising order; it stops at
        // the last segment, and one of no length gives its start point.
        const auto pointAt = [&](double d, size_t& segment) {
            while (segment + 2 < at.size() && at[segment + 1] < d) ++segment;
            const double span = at[segment + 1] - at[segment];
            const double t = span > 0 ? (d - at[segment]) / span : 0;
            return contour[qsizetype(segment)] + (contour[qsizetype(segment + 1)] - contour[qsizetype(segment)]) * t;
        };
        size_t segment = 0;
        for (double d = 0; d < length; d += period) {
            // On a contour 8 long, dash 3 and gap 3 give pieces from 0 to 3 and from 6 to 8, the
            // last one cut at the end.
            const double end = std::min(d + dash, length);
            out.moveTo(pointAt(d, segment));
            size_t through = segment;
            // Adds the corners passed within the dash, so it bends with the curve instead of
            // cutting across. The last point is left to the line after the loop. A copy of the
            // segment moves here, so the next dash still searches from this one's start.
            while (through + 1 < at.size() - 1 && at[through + 1] < end) {
                ++through;
                out.lineTo(contour[qsizetype(through)]);
            }
            out.lineTo(pointAt(end, through));
        }
    }
    return out;
}

void EqGridPainter::paint(QPainter& painter, QSizeF size) const {
    const EqColors& c = EqColors::standard();
    const double w = size.width();
    const double h = size.height();
    painter.save();
    // Without antialiasing and with lines on half pixels, each line fills one pixel column or row
    // of an unscaled painter: an x of 103.7 becomes 103.5.
    painter.setRenderHint(QPainter::Antialiasing, false);
    static const double minor[] = {30,   40,   50,   60,   70,   80,   90,   200,  300,  400,  500, 600,
                                   700,  800,  900,  2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000};
    painter.setPen(QPen(c.minorGrid, 1));
    for (double f : minor) {
        const double x = std::floor(eqX(f, w)) + 0.5;
        painter.drawLine(QPointF(x, 0), QPointF(x, h));
    }
    painter.setPen(QPen(c.majorGrid, 1));
    for (double f : {100.0, 1000.0, 10000.0}) {
        const double x = std::floor(eqX(f, w)) + 0.5;
        painter.drawLine(QPointF(x, 0), QPointF(x, h));
    }
    const double r = eqRange(scale_);
    // Dividing by 2.0 keeps halves: a scale of 3 gives lines at 3, 1.5, -1.5 and -3. The 0 dB line
    // belongs to EqCurvesPainter.
    for (double db : {double(scale_), scale_ / 2.0, -scale_ / 2.0, -double(scale_)}) {
        const double y = std::floor(eqY(db, r, h)) + 0.5;
        painter.drawLine(QPointF(0, y), QPointF(w, y));
    }
    painter.restore();
}

std::optional<int> EqCurvesPainter::selected() const {
    const int n = scene_.model ? int(scene_.model->bands().size()) : 0;
    // An index outside the bands, or any index without a model, counts as no selection.
    return scene_.selected && *scene_.selected >= 0 && *scene_.selected < n ? scene_.selected : std::nullopt;
}

bool EqCurvesPainter::soloValid() const {
    const int n = scene_.model ? int(scene_.model->bands().size()) : 0;
    return scene_.soloed && *scene_.soloed >= 0 && *scene_.soloed < n;
}

bool EqCurvesPainter::shouldRepaint(const EqCurvesPainter& old, Layer layer) const {
    if (layer != Layer::still) return shouldRepaint(old);
    // The other bands' curves follow only the scale, whether points show, which band is selected
    // and every band but that one.
    const EqCurveScene& a = old.scene_;
    const EqCurveScene& b = scene_;
    if (a.scale != b.scale || a.showsPoints != b.showsPoints || old.selected() != selected()) return true;
    if (!a.model || !b.model) return a.model != b.model;
    // With the points hidden paintStill draws nothing, so no change of bands matters.
    if (a.model == b.model || !b.showsPoints) return false;
    const QList<EqBand>& before = a.model->bands();
    const QList<EqBand>& now = b.model->bands();
    if (before.size() != now.size()) return true;
    // The same index in both scenes, as checked above. Dragging band 2 of five compares 0, 1, 3
    // and 4; without a selection the empty optional equals no index and all are compared.
    const std::optional<int> chosen = selected();
    for (qsizetype i = 0; i < now.size(); ++i)
        if (i != chosen && !(before[i] == now[i])) return true;
    return false;
}

void EqCurvesPainter::paint(QPainter& painter, QSizeF size) const {
    for (Layer layer : {Layer::below, Layer::still, Layer::above}) paint(painter, size, layer);
}

void EqCurvesPainter::paint(QPainter& painter, QSizeF size, Layer layer) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    switch (layer) {
    case Layer::below: paintBelow(painter, size); break;
    case Layer::still: paintStill(painter, size); break;
    case Layer::above: paintAbove(painter, size); break;
    }
    painter.restore();
}

void EqCurvesPainter::paintBelow(QPainter& painter, QSizeF size) const {
    const EqColors& c = EqColors::standard();
    const EqCurveScene& s = scene_;
    const double w = size.width();
    const double h = size.height();

    // 1. The 0 dB line.
    painter.setPen(QPen(c.zeroLine, 0));
    // The gain range is symmetric, which puts 0 dB at half the height. A pen of width 0 is drawn
    // one device pixel wide at any zoom. This line comes before the model check and so shows
    // without a model too.
    painter.drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
    if (!s.model) return;
    const EqCurveModel& model = *s.model;

    // 2. The area of what is heard.
    if (s.showsLive && !soloValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(c.lime, 0.07));
        painter.drawPath(areaTo(model.total(), size, eqRange(s.scale), h / 2));
        painter.setBrush(Qt::NoBrush);
    }

    // 3. The width of the selected band.
    const std::optional<int> chosen = selected();
    if (s.showsPoints && chosen) {
        const EqBand& band = model.bands()[*chosen];
        const bool wide = band.shape == EqShape::bell || band.shape == EqShape::bandPass || band.shape == EqShape::notch;
        if (band.on && wide) {
            // Half the bandwidth in octaves. For a q of 1, asinh(0.5) / ln 2 is 0.694, a factor of
            // 1.618, so a band at 1000 Hz spans 618 to 1618 Hz.
            const double half = std::asinh(1 / (2 * band.q)) / std::log(2.0);
            const double low = std::clamp(band.freq / std::pow(2.0, half), 20.0, 20000.0);
            const double high = std::clamp(band.freq * std::pow(2.0, half), 20.0, 20000.0);
            painter.fillRect(QRectF(QPointF(eqX(low, w), 0), QPointF(eqX(high, w), h)), withAlpha(eqBandColour(*chosen), 0.12));
        }
    }
}

void EqCurvesPainter::paintStill(QPainter& painter, QSizeF size) const {
    const EqCurveScene& s = scene_;
    if (!s.model || !s.showsPoints) return;
    const EqCurveModel& model = *s.model;
    const QList<EqBand>& bands = model.bands();
    const std::optional<int> chosen = selected();
    const double r = eqRange(s.scale);
    // 4. The bands of the edited layer but the selected one.
    for (int i = 0; i < int(bands.size()); ++i) {
        const EqBand& band = bands[i];
        if (!band.on || i == chosen) continue;
        const QPainterPath path = curvePath(*model.bandCurves()[size_t(i)], size, r);
        // Any place other than both is marked by dashes in the full colour; the rest are solid and
        // fainter.
        if (band.place != EqPlace::both) {
            painter.setPen(strokeOf(eqBandColour(i), 1.5, Qt::FlatCap));
            painter.drawPath(dashed(path, 3, 3));
        } else {
            painter.setPen(strokeOf(withAlpha(eqBandColour(i), 0.6), 1.25, Qt::RoundCap));
            painter.drawPath(path);
        }
    }
}

void EqCurvesPainter::paintAbove(QPainter& painter, QSizeF size) const {
    const EqColors& c = EqColors::standard();
    const EqCurveScene& s = scene_;
    const double w = size.width();
    const double h = size.height();
    const double r = eqRange(s.scale);
    if (!s.model) return;
    const EqCurveModel& model = *s.model;
    const QList<EqBand>& bands = model.bands();
    const bool solo = soloValid();
    const std::optional<int> chosen = selected();

    // 5. The selected band and the ranges of the dynamic bands.
    if (s.showsPoints) {
        if (chosen && bands[*chosen].on) {
            const EqBand& band = bands[*chosen];
            const QPainterPath path = curvePath(*model.bandCurves()[size_t(*chosen)], size, r);
            if (band.place != EqPlace::both) {
                painter.setPen(strokeOf(eqBandColour(*chosen), 1.5, Qt::FlatCap));
                painter.drawPath(dashed(path, 3, 3));
            } else {
                painter.setPen(strokeOf(eqBandColour(*chosen), 2.0, Qt::RoundCap));
                painter.drawPath(path);
            }
        }
        QPainterPath ranges;
        for (const EqBand& band : bands) {
            if (!band.dyn || !band.on || !eqHasGain(band.shape)) continue;
            const double x = eqX(band.freq, w);
            // Each range is its own sub-path, so its dashes start afresh at the band's gain: a
            // gain of 3 with a range of -6 runs from +3 down to -3.
            ranges.moveTo(x, eqY(band.gain, r, h));
            ranges.lineTo(x, eqY(band.gain + band.range, r, h));
        }
        if (!ranges.isEmpty()) {
            painter.setPen(strokeOf(c.paleViolet, 1.5, Qt::FlatCap));
            painter.drawPath(dashed(ranges, 2, 3));
        }
    }

    // 6. The two layers: the correction dashed, the preset solid.
    if (model.other()) {
        // The model's layer is the edited one and other is its counterpart, so which of them is
        // the correction depends on whether the model carries a preset.
        const bool correctionEdited = model.preset().has_value();
        const std::vector<double>& correction = correctionEdited ? model.layer() : *model.other();
        const std::vector<double>& preset = correctionEdited ? *model.other() : model.layer();
        const bool correctionOn = model.correction() && model.correction()->on;
        painter.setPen(strokeOf(correctionOn ? c.lightViolet : c.darkGrey, 2.0, Qt::RoundCap));
        painter.drawPath(dashed(curvePath(correction, size, r), 5, 4));
        painter.setPen(strokeOf(c.presetGrey, 1.5, Qt::RoundCap));
        painter.drawPath(curvePath(preset, size, r));
    }

    // 7. The total.
    const QColor total = s.showsLive && !solo ? c.lime : c.inactiveGrey;
    if (s.bypassed || solo) {
        painter.setPen(strokeOf(total, 1.5, Qt::FlatCap));
        painter.drawPath(dashed(curvePath(model.total(), size, r), 5, 5));
    } else {
        painter.setPen(strokeOf(total, 2.5, Qt::RoundCap));
        painter.drawPath(curvePath(model.total(), size, r));
    }

    // 8. The band heard alone.
    if (solo && s.on && !s.bypassed) {
        // The index was checked by soloValid. The area reaches to the bottom edge, not to the 0 dB
        // line as for the total.
        const std::shared_ptr<const std::vector<double>> alone = EqCurveModel::soloResponse(bands[*s.soloed]);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(c.lime, 0.10));
        painter.drawPath(areaTo(*alone, size, r, h));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokeOf(c.lime, 2.5, Qt::RoundCap));
        painter.drawPath(curvePath(*alone, size, r));
    }

    // 9. The flat response heard while bypassed.
    if (s.on && s.bypassed) {
        painter.setPen(strokeOf(c.lime, 2.5, Qt::FlatCap));
        painter.drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
    }

    // 10. The gain labels.
    painter.setPen(c.inactiveGrey);
    painter.setFont(eqText(10, std::nullopt, 1.0, true, 0, 500).font());
    const double scale = s.scale;
    for (double value : {scale, scale / 2, 0.0, -scale / 2, -scale}) {
        // The top label hangs 4 below its line to stay in the plot; the others start 12 above
        // theirs.
        const double y = value == scale ? eqY(value, r, h) + 4 : eqY(value, r, h) - 12;
        painter.drawStaticText(QPointF(6, y), labelText(gainLabel(value)));
    }
}

bool EqDynamicPainter::draws(const EqBand& band) { return band.dyn && band.on && eqHasGain(band.shape); }

void EqDynamicPainter::paint(QPainter& painter, QSizeF size) const {
    const EqColors& c = EqColors::standard();
    const double r = eqRange(scale_);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < bands_.size(); ++i) {
        const EqBand& band = bands_[i];
        if (!draws(band)) continue;
        // A band without a reading counts as unmoved and shows only its furthest curve.
        const std::optional<double> reading = live_ && reading_ ? reading_(i) : std::nullopt;
        const double moved = reading.value_or(0);
        // Less than 0.05 dB is not shown, and a tilt band gets no area at any movement.
        if (std::abs(moved) >= 0.05 && band.shape != EqShape::tilt) {
            EqBand shifted = band;
            shifted.gain = band.gain + moved;
            const std::vector<double>& still = *bandResponseOnGrid(band);
            const std::vector<double>& now = *bandResponseOnGrid(shifted);
            const std::vector<double>& grid = curveGrid();
            QPainterPath region(QPointF(eqX(grid[0], size.width()), eqY(still[0], r, size.height())));
            // Goes out along the moved curve and back along the still one, which encloses the area
            // between them. The backward loop tests before it decrements, as an unsigned index
            // cannot go below 0.
            for (size_t k = 0; k < now.size(); ++k) region.lineTo(eqX(grid[k], size.width()), eqY(now[k], r, size.height()));
            for (size_t k = still.size(); k-- > 0;)
                region.lineTo(eqX(grid[k], size.width()), eqY(still[k], r, size.height()));
            region.closeSubpath();
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(c.lime, 0.25));
            painter.drawPath(region);
        }
        EqBand furthest = band;
        furthest.gain = band.gain + band.range;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokeOf(withAlpha(c.lime, 0.6), 1.25, Qt::RoundCap));
        painter.drawPath(curvePath(*bandResponseOnGrid(furthest), size, r));
    }
    painter.restore();
}

} // namespace app
