#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// A small line drawing of a band shape (an EqShape by its index), `size` wide and three
// quarters of that high; repainted only when the shape or the colour changes.
class ShapeGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int shape READ shape WRITE setShape NOTIFY shapeChanged)
    Q_PROPERTY(double size READ glyphSize WRITE setGlyphSize NOTIFY sizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit ShapeGlyph(QQuickItem* parent = nullptr);

    int shape() const { return shape_; }
    void setShape(int shape);
    double glyphSize() const { return size_; }
    void setGlyphSize(double size);
    QColor color() const { return colour_; }
    void setColor(const QColor& colour);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void shapeChanged();
    void sizeChanged();
    void colorChanged();

private:
    int shape_ = 0;
    double size_ = 16;
    QColor colour_;
};

} // namespace app
