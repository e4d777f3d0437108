#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace app {

class GenreMapState;

// The genre map's stars: every star drawn twice from the two star pictures, as two batches of
// tinted quads added onto what lies below, so that overlapping glows add up.
class StarFieldItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/genre_map/genre_map_state.h")
    Q_PROPERTY(GenreMapState* map READ map WRITE setMap NOTIFY mapChanged)

public:
    explicit StarFieldItem(QQuickItem* parent = nullptr);

    GenreMapState* map() const { return map_; }
    void setMap(GenreMapState* map);

    // Batches drawn in the last frame (one per star picture), and their sprites.
    int batches() const { return batches_; }
    int sprites() const { return sprites_; }

Q_SIGNALS:
    void mapChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QPointer<GenreMapState> map_;
    int batches_ = 0;
    int sprites_ = 0;
};

} // namespace app
