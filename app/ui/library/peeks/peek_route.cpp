/*
 * Works out where a peek card goes from plain rectangles and sizes, and decides whether a key may
 * open again after a press closed its peek. The placement keeps no state; the memory holds one
 * closed peek at most, and asking about any key clears it.
 */
#include "app/ui/library/peeks/peek_route.h"

#include <algorithm>

namespace app {

QVariantMap PeekPlacement::toMap() const {
    return {{QStringLiteral("left"), left},         {QStringLiteral("top"), top},
            {QStringLiteral("bottom"), bottom},     {QStringLiteral("width"), width},
            {QStringLiteral("maxHeight"), maxHeight}, {QStringLiteral("above"), above},
            {QStringLiteral("arrowAt"), arrowAt}};
}

PeekPlacement PeekRoute::place(const QRectF& anchor, const QSizeF& window, double width) {
    PeekPlacement placed;
    const double W = window.width();
    const double H = window.height();
    placed.width = std::max(0.0, std::min(width, W - 2 * margin));
    const double centre = anchor.center().x();
    // The card is centred on the anchor, then pushed inside the margins. In a window 1000 wide, a
    // 380 card for an anchor centred at 40 would start at -150, so it starts at 8 and its arrow
    // sits at 32. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    placed.left = std::clamp(centre - placed.width / 2, margin, std::max(margin, W - margin - placed.width));
    const double roomAbove = anchor.top() - gap - margin;
    const double roomBelow = H - anchor.bottom() - gap - margin;
    placed.above = roomAbove >= roomBelow;
    if (placed.above) {
        placed.bottom = anchor.top() - gap;
        placed.maxHeight = std::max(0.0, roomAbove);
    } else {
        placed.top = anchor.bottom() + gap;
        placed.maxHeight = std::max(0.0, roomBelow);
    }
    placed.arrowAt = std::clamp(centre - placed.left, arrowInset, std::max(arrowInset, placed.width - arrowInset));
    return placed;
}

PeekMemory& PeekMemory::shared() {
    static PeekMemory memory;
    return memory;
}

void PeekMemory::closedByPress(const QString& key) { last_ = Closed{key, clock().monotonicMs()}; }

bool PeekMemory::mayOpen(const QString& key) {
    const std::optional<Closed> last = std::exchange(last_, std::nullopt);
    // For the same key, a close at 1000 ms refuses at 1599 and allows at 1600.
    return !last || last->key != key || clock().monotonicMs() - last->atMs >= PeekRoute::reopenAfterMs;
}

} // namespace app
