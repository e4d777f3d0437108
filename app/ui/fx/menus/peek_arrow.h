#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace app {

// The little arrow that joins a popover to what it points at: a filled triangle whose two slanted
// sides are stroked 1 px in the edge colour, its base left open so it merges with the surface it
// sticks out of. 18 × 10 px pointing up or down, 10 × 18 px pointing left or right.
class PeekArrow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString direction READ direction WRITE setDirection NOTIFY directionChanged)
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY fillChanged)
    Q_PROPERTY(QColor edge READ edge WRITE setEdge NOTIFY edgeChanged)

public:
    explicit PeekArrow(QQuickItem* parent = nullptr);

    QString direction() const { return direction_; }
    void setDirection(const QString& direction);
    QColor fill() const { return fill_; }
    void setFill(const QColor& colour);
    QColor edge() const { return edge_; }
    void setEdge(const QColor& colour);

    static QSizeF sizeFor(const QString& direction);
    void paint(QPainter* painter) override;

signals:
    void directionChanged();
    void fillChanged();
    void edgeChanged();

private:
    QString direction_ = QStringLiteral("up");
    QColor fill_;
    QColor edge_;
};

} // namespace app
