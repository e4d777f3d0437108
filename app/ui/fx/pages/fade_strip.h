#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

// A linear gradient of one colour at changing alphas: `stops` is a list of {position, alpha},
// top to bottom (or left to right when `horizontal`).
class FadeStrip : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY changed)
    Q_PROPERTY(QVariantList stops READ stops WRITE setStops NOTIFY changed)
    Q_PROPERTY(bool horizontal READ horizontal WRITE setHorizontal NOTIFY changed)

public:
    explicit FadeStrip(QQuickItem* parent = nullptr);

    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);
    QVariantList stops() const { return stops_; }
    void setStops(const QVariantList& stops);
    bool horizontal() const { return horizontal_; }
    void setHorizontal(bool horizontal);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QColor colour_;
    QVariantList stops_;
    bool horizontal_ = false;
};

} // namespace app
