/*
 * Places a tooltip card beside its anchor. placeTip first cuts the card to the overlay, then picks
 * the side with fits and opposite, and last clamps the position, so the later steps work with the
 * cut size.
 */
#include "app/ui/fx/menus/tip_layout.h"

#include <algorithm>

namespace app {

namespace {

constexpr double gap = 8;

// Checks just the axis the card moves along; the final clamp in placeTip deals with the other one.
bool fits(TipSide::Value side, const QRectF& a, const QSizeF& overlay, const QSizeF& card) {
    switch (side) {
    case TipSide::right: return a.right() + gap + card.width() <= overlay.width() - gap;
    case TipSide::left: return a.left() - gap - card.width() >= gap;
    case TipSide::top: return a.top() - gap - card.height() >= gap;
    case TipSide::bottom: return a.bottom() + gap + card.height() <= overlay.height() - gap;
    }
    return false;
}

TipSide::Value opposite(TipSide::Value side) {
    switch (side) {
    case TipSide::right: return TipSide::left;
    case TipSide::left: return TipSide::right;
    case TipSide::top: return TipSide::bottom;
    case TipSide::bottom: return TipSide::top;
    }
    return side;
}

} // namespace

TipPlacement placeTip(const QRectF& anchor, TipSide::Value side, const QSizeF& overlay, const QSizeF& card) {
    const QSizeF size(std::min(card.width(), std::max(0.0, overlay.width() - 2 * gap)),
                      std::min(card.height(), std::max(0.0, overlay.height() - 2 * gap)));
    TipSide::Value used = side;
    // When neither side fits, the preferred one stays and the clamp moves the card. With an
    // overlay 380 wide, a card 250 wide and an anchor from 100 to 140, x goes from 148 back to
    // 122, over the anchor.
    if (!fits(side, anchor, overlay, size) && fits(opposite(side), anchor, overlay, size)) used = opposite(side);
    double x = 0, y = 0;
    switch (used) {
    case TipSide::right:
        x = anchor.right() + gap;
        y = anchor.center().y() - size.height() / 2;
        break;
    case TipSide::left:
        x = anchor.left() - gap - size.width();
        y = anchor.center().y() - size.height() / 2;
        break;
    case TipSide::top:
        y = anchor.top() - gap - size.height();
        x = anchor.center().x() - size.width() / 2;
        break;
    case TipSide::bottom:
        y = anchor.bottom() + gap;
        x = anchor.center().x() - size.width() / 2;
        break;
    }
    // std::clamp needs its upper bound not below the lower one, which the inner max ensures in a
    // tiny overlay.
    x = std::clamp(x, gap, std::max(gap, overlay.width() - size.width() - gap));
    y = std::clamp(y, gap, std::max(gap, overlay.height() - size.height() - gap));
    return {QPointF(x, y), used, size};
}

} // namespace app
