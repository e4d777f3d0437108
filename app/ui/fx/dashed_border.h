#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// A dashed 1 px outline along the item's rounded rectangle (not inset): dashes 3 px long with
// 2.5 px gaps. Repaints when its colour changes.
class DashedBorder : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit DashedBorder(QQuickItem* parent = nullptr);

    QColor color() const { return colour_; }
    void setColor(const QColor& colour);
    double radius() const { return radius_; }
    void setRadius(double radius);

    void paint(QPainter* painter) override;

signals:
    void colorChanged();
    void radiusChanged();

private:
    QColor colour_;
    double radius_ = 0;
};

} // namespace app
