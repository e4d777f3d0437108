#pragma once

#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace app {

// The brand at rest, drawn from the lockup's own shapes: the wave mark (`part` "mark") or the
// wordmark's letters ("wordmark"), scaled to the item's height. Its implicit width keeps the
// picture's proportions.
class BrandPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString part READ part WRITE setPart NOTIFY partChanged)

public:
    explicit BrandPicture(QQuickItem* parent = nullptr);

    QString part() const { return part_; }
    void setPart(const QString& part);
    // The picture's box in the lockup's units.
    QRectF box() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void partChanged();

private:
    void fit();

    QString part_ = QStringLiteral("mark");
    QPainterPath letters_;
};

} // namespace app
