#include "app/ui/fx/pages/elastic_track.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace app {

ElasticTrack::ElasticTrack(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &ElasticTrack::shapeChanged, this, [this] { update(); });
}

void ElasticTrack::setElastic(Elastic* elastic) {
    if (elastic_ == elastic) return;
    if (elastic_) disconnect(elastic_, nullptr, this, nullptr);
    elastic_ = elastic;
    if (elastic_) connect(elastic_, &Elastic::repaint, this, [this] { update(); });
    Q_EMIT shapeChanged();
}

ElasticTrackShape ElasticTrack::currentShape() const {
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
    painter->setClipPath(track);
    const QRectF fill(QPointF(s.fillStart, s.track.top()), QPointF(s.fillEnd, s.track.bottom()));
    QList<QColor> colours;
    for (const QVariant& colour : gradient_)
        if (colour.canConvert<QColor>()) colours.append(colour.value<QColor>());
    if (colours.size() >= 2) {
        QLinearGradient shade(s.track.topLeft(), s.track.topRight());
        for (qsizetype i = 0; i < colours.size(); ++i) shade.setColorAt(double(i) / double(colours.size() - 1), colours[i]);
        painter->setBrush(shade);
    } else {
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
