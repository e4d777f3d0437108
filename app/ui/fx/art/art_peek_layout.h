#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace app {

// Where the 232 px card of an art peek goes beside a cover: on the left when there is room (or
// none on the right), else on the right, 13 px from the cover and 8 px inside the window; its
// arrow at the cover's centre height, at least 23 px from the card's top and bottom.
struct ArtPeekPlacement {
    QPointF position;
    bool onLeft = true;
    double arrowY = 0; // the arrow's centre, from the card's top
};

constexpr double artPeekCard = 232;
ArtPeekPlacement placeArtPeek(const QRectF& cover, QSizeF overlay);

} // namespace app
