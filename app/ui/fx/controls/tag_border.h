#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// The frame of a format badge's numbers part: a 1 px stroke inset by half a pixel, rounded 4 px on
// the right corners and square on the left, whose leftmost pixel column is cut away so that it
// joins the codec cap without an edge; dashed (lossy) or solid (lossless).
class TagBorder : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool dashed READ dashed WRITE setDashed NOTIFY dashedChanged)

public:
    explicit TagBorder(QQuickItem* parent = nullptr);

    QColor color() const { return colour_; }
    void setColor(const QColor& colour);
    bool dashed() const { return dashed_; }
    void setDashed(bool on);

    void paint(QPainter* painter) override;

signals:
    void colorChanged();
    void dashedChanged();

private:
    QColor colour_;
    bool dashed_ = false;
};

} // namespace app
