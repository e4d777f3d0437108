#pragma once

#include <QLineF>
#include <QList>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace app {

// The two dividing lines between the three covers of a saved radio's artwork: black at 55 %,
// 2 px wide on a box whose shorter side is 64 px or more, else 1 px, along x + y = (w + h)/3 and
// x + y = 2(w + h)/3. It holds nothing, never asks to be painted again by itself, and lets the
// pointer through.
class RadioSeams : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    struct Lines {
        QList<QLineF> lines;
        double width = 1;
    };

    explicit RadioSeams(QQuickItem* parent = nullptr);

    static Lines linesFor(QSizeF box);

    void paint(QPainter* painter) override;
};

} // namespace app
