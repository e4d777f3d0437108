#include "app/ui/genre_map/corner_ticks_item.h"

#include "app/ui/genre_map/map_painter.h"

#include <QPainter>

namespace app {

void CornerTicksItem::paint(QPainter* painter) {
    // The item reaches 4 px past the panel on every side, so that the brackets outside it show.
    painter->translate(4, 4);
    genre_map::paintCornerTicks(*painter, QSizeF(width() - 8, height() - 8), color_);
}

} // namespace app
