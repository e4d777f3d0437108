#pragma once

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace app {

// The soft glow that lit key caps throw on the surface behind them: one oval per (rectangle,
// colour) pair, centred 5 below the rectangle's centre, 40 wider and 30 higher than it, fading
// from the colour at 26 % of its opacity to nothing. It takes no pointer input.
class EqSpillPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // [{ rect, colour }] in this item's coordinates.
    Q_PROPERTY(QVariantList spills READ spills WRITE setSpills NOTIFY spillsChanged)

public:
    struct Spill {
        QRectF rect;
        QColor colour;
        bool operator==(const Spill&) const = default;
    };

    explicit EqSpillPainter(QQuickItem* parent = nullptr);

    QVariantList spills() const { return given_; }
    void setSpills(const QVariantList& spills);
    const QList<Spill>& list() const { return spills_; }
    void paint(QPainter* painter) override;

    static void paintSpills(QPainter& painter, const QList<Spill>& spills);

Q_SIGNALS:
    void spillsChanged();

private:
    QVariantList given_;
    QList<Spill> spills_;
};

} // namespace app
