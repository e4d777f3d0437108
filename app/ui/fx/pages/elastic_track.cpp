/*
 * Paints a slider track with its fill and thumb, following the spring state of an Elastic if one
 * is set. Changes of shape, size or spring state end in repaintIfChanged, which compares what
 * would be drawn now with the last snapshot and asks for a repaint only when they differ visibly.
 * Painting computes the shape afresh from the current values, in horizontal coordinates that are
 * turned for a vertical track.
 */
#include "app/ui/fx/pages/elastic_track.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>

namespace app {

ElasticTrack::ElasticTrack(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &ElasticTrack::shapeChanged, this, &ElasticTrack::repaintIfChanged);
}

void ElasticTrack::setElastic(Elastic* elastic) {
    if (elastic_ == elastic) return;
    if (elastic_) disconnect(elastic_, nullptr, this, nullptr);
    elastic_ = elastic;
    if (elastic_) connect(elastic_, &Elastic::repaint, this, &ElasticTrack::repaintIfChanged);
    // Through the connection made in the constructor this also runs the repaint test.
    Q_EMIT shapeChanged();
}

void ElasticTrack::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    repaintIfChanged();
}

ElasticTrack::Drawn ElasticTrack::drawnNow() const {
    Drawn now{currentShape(), fillColor_, thumbColor_, trackColor_, gradient_, vertical_, overhang_, size()};
    // The fill colour shows only without a gradient, the thumb's only with the thumb.
    if (gradient_.size() >= 2) now.fill = QColor();
    if (now.shape.thumbRadius <= 0.1) now.thumb = QColor();
    return now;
}

void ElasticTrack::repaintIfChanged() {
    Drawn now = drawnNow();
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Plain fields are compared first and exactly; the shape is compared in device pixels, so a
    // ticking spring that moves no edge costs no repaint.
    if (drawn_ && drawn_->size == now.size && drawn_->vertical == now.vertical && drawn_->overhang == now.overhang && drawn_->fill == now.fill &&
        drawn_->thumb == now.thumb && drawn_->track == now.track && drawn_->gradient == now.gradient &&
        sameElasticPixels(drawn_->shape, now.shape, ratio))
        return;
    drawn_ = std::move(now);
    ++repaints_;
    update();
}

ElasticTrackShape ElasticTrack::currentShape() const {
    // The overhang is kept free at both ends as room for the stretched track: a width of 228 with
    // an overhang of 14 leaves a length of 200.
    const double length = std::max(0.0, (vertical_ ? height() : width()) - 2 * overhang_);
    const double thickness = vertical_ ? width() : height();
    if (!elastic_) return elasticTrackShape(length, thickness, value_, 0, 0, 0, 0, 1, thumbAlways_);
    return elasticTrackShape(length, thickness, value_, elastic_->stretch(), elastic_->limit(), elastic_->maxStretch(),
                             elastic_->grow(), elastic_->direction(), thumbAlways_);
}

QVariantMap ElasticTrack::shape() const {
    const ElasticTrackShape s = currentShape();
    return {{QStringLiteral("track"), s.track},
            {QStringLiteral("radius"), s.radius},
            {QStringLiteral("fillEnd"), s.fillEnd},
            {QStringLiteral("thumbRadius"), s.thumbRadius}};
}

void ElasticTrack::paint(QPainter* painter) {
    const ElasticTrackShape s = currentShape();
    painter->save();
    if (vertical_) {
        // Moves the origin to the bottom left and turns it, so that positions along the track run
        // upwards and a value of 0 lies at the bottom. The overhang shift must follow, since it is
        // meant along the track.
        painter->translate(0, height());
        painter->rotate(-90);
    }
    painter->translate(overhang_, 0);
    painter->setPen(Qt::NoPen);
    QPainterPath track;
    track.addRoundedRect(s.track, s.radius, s.radius);
    painter->setBrush(trackColor_);
    painter->drawPath(track);

    painter->save();
    // The clip gives the rectangular fill the track's rounded ends. The inner save and restore
    // lift it again before the thumb, which can be wider than the track.
    painter->setClipPath(track);
    const QRectF fill(QPointF(s.fillStart, s.track.top()), QPointF(s.fillEnd, s.track.bottom()));
    QList<QColor> colours;
    for (const QVariant& colour : gradient_)
        if (colour.canConvert<QColor>()) colours.append(colour.value<QColor>());
    if (colours.size() >= 2) {
        // The gradient spans the whole track, not the fill, so a colour keeps its place while the
        // value changes.
        QLinearGradient shade(s.track.topLeft(), s.track.topRight());
        // Colours are spaced evenly: three fall at 0, 0.5 and 1. The check for two or more keeps
        // the divisor above 0.
        for (qsizetype i = 0; i < colours.size(); ++i) shade.setColorAt(double(i) / double(colours.size() - 1), colours[i]);
        painter->setBrush(shade);
    } else {
        // A single usable colour is painted flat in place of the fill colour.
        painter->setBrush(colours.isEmpty() ? fillColor_ : colours.first());
    }
    painter->drawRect(fill);
    painter->restore();

    if (s.thumbRadius > 0.1) {
        painter->setBrush(thumbColor_);
        painter->drawEllipse(s.thumbCentre, s.thumbRadius, s.thumbRadius);
    }
    painter->restore();
}

} // namespace app
