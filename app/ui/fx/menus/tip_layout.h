#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace app {

class TipSide {
    Q_GADGET
public:
    enum Value { top, bottom, left, right };
    Q_ENUM(Value)
};

// Where a tooltip card goes beside its anchor: 8 px from the anchor on the preferred side, or on
// the opposite side when only that one fits, and always 8 px inside the overlay.
struct TipPlacement {
    QPointF position;
    TipSide::Value side;
    QSizeF size; // the card's size, held to the overlay less 8 px on every side
};

TipPlacement placeTip(const QRectF& anchor, TipSide::Value side, const QSizeF& overlay, const QSizeF& card);

} // namespace app
