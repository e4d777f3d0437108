#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// The soft shadow under a card's picture: the item's rounded rectangle (a circle when the corner
// radius is half its side), blurred and moved down. Cards of one size and look share one texture,
// made once for each window, instead of blurring the shape again for every card. The picture lies
// over the item's box and covers it: the middle of the box, inside its rounded outline, is left
// undrawn (`hole`).
class CardShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY changed)
    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY changed)

public:
    explicit CardShadow(QQuickItem* parent = nullptr);

    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);
    qreal blur() const { return blur_; }
    void setBlur(qreal blur);
    qreal offsetY() const { return offsetY_; }
    void setOffsetY(qreal offset);
    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);

    // The shadow of a `size` box at `scale` device pixels a point: the box's shape blurred by a
    // Gaussian of deviation (blur + 1) / 3.3333 reaching `blur` points, `blur` points wider on
    // every side than the box.
    static QImage shadowImage(QSizeF size, qreal cornerRadius, qreal blur, const QColor& colour, qreal scale);
    // The part of a `size` box with `cornerRadius` corners that lies inside its rounded outline,
    // a pixel's margin kept: the shadow is not drawn there.
    static QRectF hole(QSizeF size, qreal cornerRadius);

signals:
    void changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void touch();

    qreal cornerRadius_ = 0;
    qreal blur_ = 18;
    qreal offsetY_ = 6;
    QColor colour_ = QColor(0, 0, 0, 0x47);
};

} // namespace app
