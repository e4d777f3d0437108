/*
 * Picks the card's side from the free room beside the cover, then clamps the card into the window.
 */
#include "app/ui/fx/art/art_peek_layout.h"

#include <algorithm>

namespace app {

ArtPeekPlacement placeArtPeek(const QRectF& cover, QSizeF overlay) {
    const double W = overlay.width(), H = overlay.height();
    const double leftX = cover.left() - artPeekCard - 13;
    ArtPeekPlacement placement;
    placement.onLeft = leftX >= 8 || cover.right() + artPeekCard + 13 > W - 8;
    const double x = placement.onLeft ? leftX : cover.right() + 13;
    const double y = cover.center().y() - artPeekCard / 2;
    // The inner max keeps the upper bound at 8 or more in a small window, as std::clamp needs
    // ordered bounds.
    placement.position = QPointF(std::clamp(x, 8.0, std::max(8.0, W - 8 - artPeekCard)),
                                 std::clamp(y, 8.0, std::max(8.0, H - 8 - artPeekCard)));
    // Measured from the clamped position, so the arrow follows the cover when the card was
    // shifted.
    placement.arrowY = std::clamp(cover.center().y() - placement.position.y(), 23.0, artPeekCard - 23);
    return placement;
}

} // namespace app
