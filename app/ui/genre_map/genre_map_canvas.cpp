#include "app/ui/genre_map/genre_map_canvas.h"

#include "app/ui/genre_map/genre_map_state.h"
#include "app/ui/genre_map/map_painter.h"

#include <QPainter>

namespace app {

GenreMapCanvas::GenreMapCanvas(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The painted picture is shown pixel for pixel: nearest sampling shows the same, at a fraction
    // of a software rasteriser's cost for a layer the size of the window.
    setSmooth(false);
}

void GenreMapCanvas::setMap(GenreMapState* map) {
    if (map_ == map) return;
    if (map_) disconnect(map_, nullptr, this, nullptr);
    map_ = map;
    if (map_) {
        connect(map_, &GenreMapState::frame, this, [this] { update(); });
        connect(map_, &GenreMapState::changed, this, [this] { update(); });
    }
    Q_EMIT mapChanged();
    update();
}

void GenreMapCanvas::setOver(bool over) {
    if (over_ == over) return;
    over_ = over;
    Q_EMIT mapChanged();
    update();
}

void GenreMapCanvas::paint(QPainter* painter) {
    if (!map_ || map_->scene().empty()) return;
    genre_map::MapPainter frame(map_->paintInput(), size());
    if (over_) frame.paintOver(*painter);
    else frame.paintUnder(*painter);
}

} // namespace app
