#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace app {

class GenreMapState;

// One painted layer of the genre map: the chart and links under the stars, or the markers, marks,
// labels and readout over them. Repaints whenever the map's camera or overlays change.
class GenreMapCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/genre_map/genre_map_state.h")
    Q_PROPERTY(GenreMapState* map READ map WRITE setMap NOTIFY mapChanged)
    Q_PROPERTY(bool over READ over WRITE setOver NOTIFY mapChanged)

public:
    explicit GenreMapCanvas(QQuickItem* parent = nullptr);

    GenreMapState* map() const { return map_; }
    void setMap(GenreMapState* map);
    bool over() const { return over_; }
    void setOver(bool over);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void mapChanged();

private:
    QPointer<GenreMapState> map_;
    bool over_ = false;
};

} // namespace app
