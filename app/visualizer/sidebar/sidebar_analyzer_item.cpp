/*
 * Draws the state a SpectrumAnalyzer has already measured; nothing is measured here. Its repaint
 * signal leads to frame(), which reduces that state to a list of integers and asks for an update
 * only when the list differs from the last one; paint() then runs later, on the state as it is by
 * then. picture() and the three painters work out the same heights separately, so a formula
 * changed in one must change in the other, or visible changes would be skipped and invisible ones
 * drawn.
 */
#include "app/visualizer/sidebar/sidebar_analyzer_item.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace app {

SpectrumAnalyzerItem::SpectrumAnalyzerItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setOpaquePainting(false);
    setAntialiasing(true);
}

void SpectrumAnalyzerItem::setAnalyzer(SpectrumAnalyzer* analyzer) {
    // Dropping the old connection first stops a replaced analyzer from driving this item, and
    // keeps frame() from running twice per signal when the same analyzer is set again.
    disconnect(repaints_);
    analyzer_ = analyzer;
    if (analyzer) repaints_ = connect(analyzer, &SpectrumAnalyzer::repaint, this, &SpectrumAnalyzerItem::frame);
    // With an analyzer set, picture() gives at least six numbers, so the emptied list makes the
    // next frame count as a change.
    shown_.clear();
    paints_ = 0;
    update();
}

// Outside a window there is no pixel ratio to ask for, so one unit counts as one pixel.
double SpectrumAnalyzerItem::ratio() const { return window() ? window()->effectiveDevicePixelRatio() : 1.0; }

void SpectrumAnalyzerItem::frame() {
    std::vector<int> now = picture();
    if (now == shown_) return;
    shown_ = std::move(now);
    update();
}

std::vector<int> SpectrumAnalyzerItem::picture() const {
    if (!analyzer_) return {};
    const AnalyzerParams& params = analyzer_->params();
    const double r = ratio();
    const double w = width(), h = height();
    // Size and look lead the list, so a resize or another scheme counts as a change even while the
    // bars stand still.
    std::vector<int> out = {int(std::lround(w * r)), int(std::lround(h * r)), params.collapsed, params.scope,
                            int(params.colors), int(params.peakHold)};
    const bool caps = params.peakHold != PeakHold::off;
    if (params.collapsed) {
        const MeterBars& bars = analyzer_->levelBars();
        // The same count as in paintLeds(): a height of 48 gives 45 / 4.5 + 1 = 11 segments, of
        // which a level of 0.5 lights 6 (5.5 rounded).
        const int segments = int(std::floor((h - 3) / 4.5)) + 1;
        for (int i = 0; i < bars.barCount(); ++i) {
            out.push_back(int(std::lround(bars.levels[size_t(i)] * segments)));
            out.push_back(caps ? int(std::lround(bars.peaks[size_t(i)] * segments)) : -1);
        }
    } else if (params.scope) {
        const ScopeTrace& trace = analyzer_->trace();
        for (int i = 0; i < ScopeTrace::points; ++i) {
            // The mean of both channels, so opposite signals cancel to a flat line; with the gain
            // of 1.6 a mean of 0.625 already reaches the clamp.
            const double v = std::clamp((trace.left[size_t(i)] + trace.right[size_t(i)]) / 2.0 * 1.6, -1.0, 1.0);
            out.push_back(int(std::lround(v * (h / 2 - 1) * r * 4)));
        }
    } else {
        const MeterBars& bars = analyzer_->spectrum();
        for (int i = 0; i < bars.barCount(); ++i) {
            out.push_back(int(std::lround(bars.levels[size_t(i)] * (h - 3) * r)));
            // A cap that isn't drawn counts as -1, which no drawn height gives, so a peak falling
            // to 0 still shows up as a change.
            out.push_back(caps && bars.peaks[size_t(i)] > 0 ? int(std::lround(bars.peaks[size_t(i)] * (h - 3) * r)) : -1);
        }
    }
    return out;
}

// Takes the first stop not below x and blends linearly from the stop before it: 0.485 is halfway
// from 0.32 to 0.65 and gives an even mix of colors[1] and colors[2]. Values outside 0 to 1 take
// the end colours.
QColor SpectrumAnalyzerItem::colorAt(const std::array<QColor, 4>& colors, double x) {
    const auto& stops = AnalyzerColorsLook::stops;
    if (x <= stops[0]) return colors[0];
    for (size_t i = 1; i < stops.size(); ++i) {
        if (x > stops[i]) continue;
        const double by = (x - stops[i - 1]) / (stops[i] - stops[i - 1]);
        const QColor& a = colors[i - 1];
        const QColor& b = colors[i];
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * by), float(a.greenF() + (b.greenF() - a.greenF()) * by),
                                float(a.blueF() + (b.blueF() - a.blueF()) * by));
    }
    return colors.back();
}

void SpectrumAnalyzerItem::paint(QPainter* painter) {
    if (!analyzer_) return;
    ++paints_;
    const AnalyzerParams& params = analyzer_->params();
    const bool caps = params.peakHold != PeakHold::off;
    painter->setRenderHint(QPainter::Antialiasing);
    if (params.collapsed) {
        paintLeds(*painter, analyzer_->levelBars(), caps);
    } else if (params.scope) {
        paintScope(*painter, analyzer_->trace());
    } else {
        paintBars(*painter, analyzer_->spectrum(), caps);
    }
}

void SpectrumAnalyzerItem::paintBars(QPainter& painter, const MeterBars& bars, bool caps) {
    const double w = width(), h = height();
    const int n = bars.barCount();
    if (n == 0) return;
    const AnalyzerColors scheme = analyzer_->params().colors;
    // The gradient spans the item, not the single bar, so a short bar shows only the lower colours
    // and equal heights match across bars.
    if (gradientSize_ != size() || gradientColors_ != scheme) {
        const auto colors = AnalyzerColorsLook::colorsOn(scheme);
        gradient_ = QLinearGradient(0, h, 0, 0);
        for (size_t i = 0; i < colors.size(); ++i) gradient_.setColorAt(AnalyzerColorsLook::stops[i], colors[i]);
        gradientSize_ = size();
        gradientColors_ = scheme;
    }
    QColor cap = AnalyzerColorsLook::capOn(scheme);
    cap.setAlphaF(0.9f);
    const double slot = w / n;
    // A slot of 10 leaves a gap of 2.2; a slot of 2 is held at 0.5 and one of 20 at 3.
    const double gap = std::clamp(0.22 * slot, 0.5, 3.0);
    // Heights in whole device pixels, as picture() counts them.
    const double r = ratio();
    // The 3 units kept free hold the cap above a full bar: 1 of space, then 2 of cap. At a height
    // of 60 and a ratio of 2, a level of 0.5 gives 57 device pixels, or 28.5 units.
    const auto snapped = [r, h](double level) { return std::round(level * (h - 3) * r) / r; };
    for (int i = 0; i < n; ++i) {
        const double x = i * slot + gap / 2;
        const double barHeight = snapped(bars.levels[size_t(i)]);
        if (barHeight > 0.5) painter.fillRect(QRectF(x, h - barHeight, slot - gap, barHeight), gradient_);
        if (caps && bars.peaks[size_t(i)] > 0)
            painter.fillRect(QRectF(x, h - snapped(bars.peaks[size_t(i)]) - 3, slot - gap, 2), cap);
    }
}

void SpectrumAnalyzerItem::paintLeds(QPainter& painter, const MeterBars& bars, bool caps) {
    const double w = width(), h = height();
    const int n = bars.barCount();
    // An item lower than 3 units has no room for a segment and gives 0 here, which the next line
    // turns away.
    const int segments = int(std::floor((h - 3) / 4.5)) + 1;
    if (n == 0 || segments <= 0) return;
    const AnalyzerColors scheme = analyzer_->params().colors;
    if (int(segmentColors_.size()) != segments || segmentScheme_ != scheme) {
        const auto colors = AnalyzerColorsLook::colorsOn(scheme);
        segmentColors_.clear();
        for (int k = 0; k < segments; ++k) segmentColors_.push_back(colorAt(colors, (k + 0.5) / segments));
        segmentScheme_ = scheme;
    }
    const QColor highlight = AnalyzerColorsLook::highlightOn(scheme);
    // Bars stand 3 apart: two bars in a width of 103 are 50 wide each, the second starting at 53.
    const double barWidth = (w - 3.0 * (n - 1)) / n;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        const double x = i * (barWidth + 3);
        const auto lit = std::lround(bars.levels[size_t(i)] * segments);
        // The topmost segment the peak reaches: of 11, a peak of 0.8 rounds to 9 and lights index
        // 8. A peak of 0 gives -1, as caps turned off do, and matches no segment.
        const long capSegment = caps ? std::lround(bars.peaks[size_t(i)] * segments) - 1 : -1;
        for (int k = 0; k < segments; ++k) {
            const QRectF segment(x, (h - 3) - 4.5 * k, barWidth, 3);
            QColor color = segmentColors_[size_t(k)];
            if (k < lit || k == capSegment) {
                QColor glow = color;
                glow.setAlphaF(0.22f);
                painter.setBrush(glow);
                // The glow goes down before the solid segment, which covers all of it but the 1.2
                // wide rim.
                painter.drawRoundedRect(segment.adjusted(-1.2, -1.2, 1.2, 1.2), 2, 2);
                painter.setBrush(color);
                painter.drawRoundedRect(segment, 1, 1);
                painter.fillRect(QRectF(segment.left() + 1, segment.top(), segment.width() - 2, 0.8), highlight);
            } else {
                color.setAlphaF(0.12f);
                painter.setBrush(color);
                painter.drawRoundedRect(segment, 1, 1);
            }
        }
    }
}

void SpectrumAnalyzerItem::paintScope(QPainter& painter, const ScopeTrace& trace) {
    const double w = width(), h = height();
    const auto colors = AnalyzerColorsLook::colorsOn(analyzer_->params().colors);
    QLinearGradient shade(0, 0, 0, h);
    const std::array<double, 7> stops = {0, 0.18, 0.34, 0.5, 0.66, 0.82, 1.0};
    // Mirrored about the middle line: a quiet trace stays near colors[0], and swings either way
    // run towards colors[3].
    const std::array<int, 7> which = {3, 2, 1, 0, 1, 2, 3};
    for (size_t i = 0; i < stops.size(); ++i) shade.setColorAt(stops[i], colors[size_t(which[i])]);
    QPainterPath path;
    for (int i = 0; i < ScopeTrace::points; ++i) {
        const double v = std::clamp((trace.left[size_t(i)] + trace.right[size_t(i)]) / 2.0 * 1.6, -1.0, 1.0);
        // The margin of 1 leaves room for the line's own width at full swing. At a height of 60 a
        // mean of 0.25 becomes 0.4, so y is 30 - 0.4 * 29 = 18.4.
        const QPointF point(i * w / (ScopeTrace::points - 1), h / 2 - v * (h / 2 - 1));
        if (i == 0) path.moveTo(point);
        else path.lineTo(point);
    }
    QPen pen(QBrush(shade), 1.5);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace app
