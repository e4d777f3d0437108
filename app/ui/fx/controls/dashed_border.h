#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// A dashed 1 px outline along the item's rounded rectangle, inset by `inset` (none by default):
// dashes `dash` px long with `gap` px between them (3 and 2.5 by default). Repaints when its
// colour changes.
class DashedBorder : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(double dash READ dash WRITE setDash NOTIFY radiusChanged)
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY radiusChanged)
    Q_PROPERTY(double inset READ inset WRITE setInset NOTIFY radiusChanged)

public:
    explicit DashedBorder(QQuickItem* parent = nullptr);

    QColor color() const { return colour_; }
    void setColor(const QColor& colour);
    double radius() const { return radius_; }
    void setRadius(double radius);
    double dash() const { return dash_; }
    void setDash(double dash);
    double gap() const { return gap_; }
    void setGap(double gap);
    double inset() const { return inset_; }
    void setInset(double inset);

    void paint(QPainter* painter) override;

signals:
    void colorChanged();
    void radiusChanged();

private:
    QColor colour_;
    double radius_ = 0;
    double dash_ = 3.0;
    double gap_ = 2.5;
    double inset_ = 0;
};

} // namespace app
