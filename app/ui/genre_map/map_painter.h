#pragma once

#include "app/ui/genre_map/genre_scene.h"
#include "app/ui/genre_map/map_camera.h"
#include "app/ui/genre_map/map_projection.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStaticText>
#include <QString>

#include <optional>

class QPainter;

namespace app::genre_map {

// Laid-out texts kept between frames, by key: star labels by star, emphasis and alpha step,
// bearings, marker labels and the one readout. Emptied whenever the scene changes.
class LabelCache {
public:
    struct Laid {
        QStaticText text;
        QSizeF size;
    };
    const Laid& get(const QString& key, const QString& text, const QFont& font, Qt::Alignment align = Qt::AlignLeft);
    // The readout: one entry at a time, right-aligned.
    const Laid& slot(const QString& text, const QFont& font);
    void clear() { laid_.clear(); }
    int size() const { return int(laid_.size()); }

    static constexpr double maxWidth = 420;

private:
    QHash<QString, Laid> laid_;
};

// The two star pictures, 192 px square, white with the value as alpha: a tight core and a halo
// with a soft skirt crossed by thin spikes. Rendered once per process.
struct StarSprites {
    static constexpr int side = 192;
    // The share of the side, about the centre, outside which the core is zero.
    static constexpr float coreReach = 0.25f;
    QImage halo;
    QImage core;
    static const StarSprites& get();
};

// One sprite of a batch: centre, diameter, colour (RGB) and alpha, all added up on the canvas.
struct Sprite {
    QPointF at;
    double diameter = 0;
    QColor color;
    double alpha = 0;
};

struct PlacedLabel {
    int star = 0;
    QString key;
    QString text;
    QPointF at; // top-left of the text
    QRectF box;
    bool emphasised = false;
    int step = 8;
};

// The fixed colours the map draws with.
struct MapColors {
    static constexpr QRgb text = 0xFFEFEDF3;
    static constexpr QRgb secondary = 0xFFA9A6B1;
    static constexpr QRgb dim = 0xFF8C8995;
    static constexpr QRgb accent = 0xFFEFFF3D;
};

// What one frame of the map draws, worked out before anything is drawn: the projection, the two
// sprite batches (halos with the sparks, and cores), the labels that survive collision and the
// readout. The painter draws the chart and links under the stars and the rest over them.
class MapPainter {
public:
    struct Input {
        const Scene* scene = nullptr;
        bool sprites = false; // the star pictures are ready
        const Camera* camera = nullptr;
        double fade = 1;
        std::optional<int> hover;
        std::optional<int> selected;
        const Glow* glow = nullptr;
        LabelCache* labels = nullptr;
        QFont font;
        bool still = false;
        double top = 0;
        bool artistShown = false;
        bool starsOnly = false; // plan the sprites alone
    };

    MapPainter(Input input, QSizeF size);

    bool drawsNothing() const { return nothing_; }
    const Projection& projection() const { return *projection_; }
    const QList<Sprite>& halos() const { return halos_; }
    const QList<Sprite>& cores() const { return cores_; }
    const QList<PlacedLabel>& labels() const { return labels_; }
    bool readoutShown() const { return readoutShown_; }
    QString readoutText() const;

    // The chart and the links.
    void paintUnder(QPainter& painter);
    // Markers, selection and hover marks, labels and readout.
    void paintOver(QPainter& painter);

    // "AZ 040°   EL +016°   R 4.7", a line break and the caption.
    static QString readout(const Camera& camera, const QString& caption);
    static QFont baseFont();
    // Whether the artist's album strip takes the readout's corner in a view that wide.
    static bool stripTakesCorner(double width) { return width - 48 - 400 - 16 >= 168; }

private:
    void planStars();
    void planLabels();
    void paintChart(QPainter& painter);
    void paintLinks(QPainter& painter);
    void paintMarkers(QPainter& painter);
    void paintMarks(QPainter& painter);

    Input in_;
    QSizeF size_;
    bool nothing_ = false;
    std::optional<Projection> projection_;
    double t_ = 0;
    std::optional<int> focus_;
    QList<int> around_;
    QList<Sprite> halos_;
    QList<Sprite> cores_;
    QList<PlacedLabel> labels_;
    bool readoutShown_ = false;
};

// The corner brackets of the map's side panels, 3 px outside each corner with 8 px arms.
void paintCornerTicks(QPainter& painter, QSizeF size, QColor color);

} // namespace app::genre_map
