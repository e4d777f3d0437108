#pragma once

#include "app/ui/fx/pages/elastic.h"

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

// Draws an elastic slider's track from its `Elastic`: the rounded track in the track colour, the
// fill up to the value (in the fill colour or a left-to-right gradient) and the thumb, stretched
// away from the end that is not being pulled. Repaints when the elastic state or an input moves a
// drawn edge onto another device pixel or changes a colour that shows, without rebuilding the
// slider: a seek bar that follows a playing track repaints only when its fill grows by a pixel.
// `vertical` runs the track from the bottom (0) to the top.
class ElasticTrack : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(app::Elastic* elastic READ elastic WRITE setElastic NOTIFY shapeChanged)
    Q_PROPERTY(QColor fillColor MEMBER fillColor_ NOTIFY shapeChanged)
    Q_PROPERTY(QColor thumbColor MEMBER thumbColor_ NOTIFY shapeChanged)
    Q_PROPERTY(QColor trackColor MEMBER trackColor_ NOTIFY shapeChanged)
    Q_PROPERTY(double value MEMBER value_ NOTIFY shapeChanged)
    Q_PROPERTY(QVariantList gradient MEMBER gradient_ NOTIFY shapeChanged)
    Q_PROPERTY(bool thumbAlways MEMBER thumbAlways_ NOTIFY shapeChanged)
    Q_PROPERTY(bool vertical MEMBER vertical_ NOTIFY shapeChanged)
    // Room kept free at both ends of the track, so that the thumb at either end and a stretch
    // past it are drawn whole instead of cut at the item's edge.
    Q_PROPERTY(double overhang MEMBER overhang_ NOTIFY shapeChanged)

public:
    explicit ElasticTrack(QQuickItem* parent = nullptr);

    Elastic* elastic() const { return elastic_; }
    void setElastic(Elastic* elastic);
    void paint(QPainter* painter) override;

    // The shape for the current state and size (for tests).
    Q_INVOKABLE QVariantMap shape() const;
    // How many repaints the track has asked for (for tests).
    int repaints() const { return repaints_; }

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

Q_SIGNALS:
    void shapeChanged();

private:
    // What the last repaint drew, to tell whether the next state draws other pixels.
    struct Drawn {
        ElasticTrackShape shape;
        QColor fill;
        QColor thumb;
        QColor track;
        QVariantList gradient;
        bool vertical = false;
        double overhang = 0;
        QSizeF size;
    };

    ElasticTrackShape currentShape() const;
    Drawn drawnNow() const;
    void repaintIfChanged();

    std::optional<Drawn> drawn_;
    int repaints_ = 0;

    QPointer<Elastic> elastic_;
    QColor fillColor_ = Qt::white;
    QColor thumbColor_ = Qt::white;
    QColor trackColor_ = Qt::gray;
    double value_ = 0;
    QVariantList gradient_;
    bool thumbAlways_ = false;
    bool vertical_ = false;
    double overhang_ = 0;
};

} // namespace app
