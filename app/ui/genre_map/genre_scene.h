#pragma once

#include "app/ui/genre_map/genre_map_data.h"
#include "ks_core/genre_graph.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace app::genre_map {

// The colour of a genre's cluster; grey for a genre in none.
QColor genreColor(const ks::GenreNode& node);

// A rim marker of a system: a neighbouring genre, 2 units out in its direction.
struct Marker {
    double x = 0;
    double y = 0;
    double z = 0;
    QString label;
    QColor color;
    int genre = 0;
};

// For each star the stars linked to it, heaviest link first.
QList<QList<std::pair<int, double>>> neighboursOf(int count, const QList<ks::GenreLink>& links);

// What the map draws, hit-tests and animates: stars with positions, sizes, colours and labels,
// maybe links, a sun and rim markers. Never changes once made; all star lists run in parallel.
struct Scene {
    Scene() = default;
    Scene(QList<ks::GenreLink> links, QStringList labels, QString caption, QList<QColor> colors, QList<double> sizes,
          QList<double> xs, QList<double> ys, QList<double> zs, QList<Marker> markers = {},
          std::optional<int> sun = std::nullopt);

    // One star per charted genre, linked as the graph links them.
    static Scene genres(const ks::GenreGraph& graph);

    int count() const { return int(xs.size()); }
    bool empty() const { return xs.isEmpty(); }

    QList<double> xs, ys, zs;
    QList<double> sizes;
    QList<QColor> colors;
    QStringList labels;
    QList<ks::GenreLink> links;
    QList<QList<std::pair<int, double>>> neighbours;
    QString caption;
    QList<int> bySize;
    QList<int> sizeRank;
    std::optional<int> sun;
    QList<Marker> markers;
};

// A dive into one genre: the genre as the sun, its first artists as stars around it placed by how
// much of their work lies in it and pulled toward the other genres they play, and markers toward
// the neighbouring genres.
struct System {
    static constexpr int maxArtists = 120;
    static constexpr int maxMarkers = 8;

    static System build(const GenreMapData& data, int genre);

    int genre = 0;
    QList<GenreArtist> artists; // star k is artists[k - 1]
    int hidden = 0;
    Scene scene;
};

} // namespace app::genre_map
