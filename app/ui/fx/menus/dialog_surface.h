#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// The panel of a dialog: a soft diagonal gradient of `panel` (3 % lighter at the top left, 3 %
// darker at the bottom right) in a rounded rectangle of radius 16, a fine grain over it at 7 %
// in screen blend, and a white hairline along the top edge. Drawn with the painter, so it looks
// the same with or without a GPU.
class DialogSurface : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit DialogSurface(QQuickItem* parent = nullptr);

    QColor color() const { return colour_; }
    void setColor(const QColor& colour);
    double radius() const { return radius_; }
    void setRadius(double radius);

    void paint(QPainter* painter) override;

    // The 160 × 160 grain tile, made once per process from a generator with the seed 160.
    static const QImage& grainTile();
    // The shadow blur radius the toolkit uses for a CSS blur.
    static double blurOfCss(double cssBlur) { return (cssBlur / 2 - 0.5) / 0.57735; }

signals:
    void colorChanged();
    void radiusChanged();

private:
    QColor colour_;
    double radius_ = 16;
};

} // namespace app
