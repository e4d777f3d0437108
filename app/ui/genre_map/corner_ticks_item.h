#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// The corner brackets over a genre map panel, drawn 3 px outside its corners.
class CornerTicksItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit CornerTicksItem(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) { setAntialiasing(true); }

    QColor color() const { return color_; }
    void setColor(const QColor& color) {
        if (color == color_) return;
        color_ = color;
        Q_EMIT colorChanged();
        update();
    }
    // The item reaches 4 px past its panel on every side, so that the brackets show outside it.
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void colorChanged();

private:
    QColor color_ = QColor::fromRgba(0xFF8C8995);
};

} // namespace app
