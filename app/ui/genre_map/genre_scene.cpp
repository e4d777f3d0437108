/*
 * Turns genre data into scenes of stars, either the whole graph or one genre with its artists
 * around it. Both routes fill parallel lists indexed by star and pass them to the Scene
 * constructor, which derives the neighbour lists and the size order from them. The one-genre route
 * first gives the artists anchor points on a shell, then relaxes them so that they spread out, and
 * last works out rim markers and colours. No randomness is involved, so equal input gives an equal
 * layout.
 */
#include "app/ui/genre_map/genre_scene.h"

#include <QMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace app::genre_map {

namespace {

struct Vec {
    double x = 0, y = 0, z = 0;
    Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator*(double k) const { return {x * k, y * k, z * k}; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
};

Vec positionOf(const ks::GenreNode& node) { return {node.x, node.y, node.z}; }

// The floor on the length turns coincident points into a zero vector instead of a division by
// zero.
Vec unitToward(const Vec& from, const Vec& to) {
    const Vec d = to - from;
    return d * (1.0 / std::max(d.length(), 0.000001));
}

QColor blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), 1.0f);
}

} // namespace

QColor genreColor(const ks::GenreNode& node) {
    static const std::array<QRgb, 7> palette{0xFF9DB8FF, 0xFFB39BFF, 0xFFFFD9A3, 0xFF7FE3F0,
                                             0xFFE59BFF, 0xFFA8F0C8, 0xFFFFB199};
    // Has to come before the palette lookup: % keeps the sign in C++, so a negative cluster would
    // index below the array. Clusters past the palette wrap round, so 9 takes entry 2.
    if (node.cluster < 0) return QColor::fromRgba(0xFFC9CCD8);
    return QColor::fromRgba(palette[node.cluster % 7]);
}

QList<QList<std::pair<int, double>>> neighboursOf(int count, const QList<ks::GenreLink>& links) {
    // A link is entered under both of its ends, so both must lie in 0 to count - 1. The stable
    // sort leaves links of equal weight in the order they were given.
    QList<QList<std::pair<int, double>>> lists(count);
    for (const ks::GenreLink& link : links) {
        lists[link.a].append({link.b, link.weight});
        lists[link.b].append({link.a, link.weight});
    }
    for (auto& list : lists)
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return lists;
}

Scene::Scene(QList<ks::GenreLink> links_, QStringList labels_, QString caption_, QList<QColor> colors_,
             QList<double> sizes_, QList<double> xs_, QList<double> ys_, QList<double> zs_, QList<Marker> markers_,
             std::optional<int> sun_)
    : xs(std::move(xs_)), ys(std::move(ys_)), zs(std::move(zs_)), sizes(std::move(sizes_)),
      colors(std::move(colors_)), labels(std::move(labels_)), links(std::move(links_)), caption(std::move(caption_)),
      sun(sun_), markers(std::move(markers_)) {
    // The star count comes from xs alone, and sizes must be at least that long because the sort
    // below reads it. The body uses the members, since the parameters have been moved from.
    const int n = int(xs.size());
    neighbours = neighboursOf(n, links);
    bySize.resize(n);
    std::iota(bySize.begin(), bySize.end(), 0);
    std::stable_sort(bySize.begin(), bySize.end(), [this](int a, int b) { return sizes[a] > sizes[b]; });
    // The inverse of bySize: sizes 0.2, 1.0, 0.5 give bySize 1, 2, 0 and sizeRank 2, 0, 1.
    sizeRank.resize(n);
    for (int r = 0; r < n; ++r) sizeRank[bySize[r]] = r;
}

Scene Scene::genres(const ks::GenreGraph& graph) {
    const QList<ks::GenreNode>& nodes = graph.nodes();
    // Starting at 1 keeps the division below defined when no genre has an album.
    int max = 1;
    for (const ks::GenreNode& node : nodes) max = std::max(max, node.albums);
    QList<double> xs, ys, zs, sizes;
    QList<QColor> colors;
    QStringList labels;
    for (const ks::GenreNode& node : nodes) {
        xs.append(node.x);
        ys.append(node.y);
        zs.append(node.z);
        // The root softens the spread: a genre with a quarter of the largest album count gets size
        // 0.5, not 0.25.
        sizes.append(std::sqrt(double(node.albums) / max));
        colors.append(genreColor(node));
        labels.append(node.name.toUpper());
    }
    const QString caption = QStringLiteral("%1 GENRES  ·  %2 LINKS  ·  %3 CLUSTERS")
                                .arg(nodes.size())
                                .arg(graph.links().size())
                                .arg(graph.clusterCount());
    return Scene(graph.links(), labels, caption, colors, sizes, xs, ys, zs);
}

// Expects genre to be a valid node index. A genre without artists still yields a scene, holding
// the sun alone.
System System::build(const GenreMapData& data, int genre) {
    const QList<ks::GenreNode>& nodes = data.graph().nodes();
    const ks::GenreNode& node = nodes[genre];
    const QList<GenreArtist> all = data.artistsIn(genre);
    System system;
    system.genre = genre;
    // Keeps the leading artists in the order given: of 150, 120 become stars and hidden is 30.
    system.artists = all.mid(0, maxArtists);
    system.hidden = int(all.size() - system.artists.size());
    const int n = int(system.artists.size());
    const QColor c = genreColor(node);
    const Vec g = positionOf(node);

    QList<Vec> anchors;
    for (int i = 0; i < n; ++i) {
        const GenreArtist& artist = system.artists[i];
        // Heights step evenly from top to bottom: four artists get 0.75, 0.25, -0.25 and -0.75. A
        // lone artist would land at exactly 0, so it is lifted to 0.3.
        const double y = n == 1 ? 0.3 : 1 - (i + 0.5) * 2 / n;
        const double ring = std::sqrt(std::max(0.0, 1 - y * y));
        // A constant turn of about 137.5 degrees, so artists next to each other in height end up
        // far apart around the axis.
        const double angle = i * 2.399963229728653;
        Vec seed{std::cos(angle) * ring, y, std::sin(angle) * ring};
        Vec pull;
        // Sums the directions to the artist's other genres, weighted by count. Opposite directions
        // can cancel out; the length test below then leaves the seed as it is.
        for (const auto& [other, count] : artist.others) pull = pull + unitToward(g, positionOf(nodes[other])) * count;
        const double length = pull.length();
        if (length > 0.000001) {
            // The smaller the share, the stronger the pull: a share of 1 gives 0.35, 0.5 gives
            // 0.65 and 0 gives 0.95.
            const double w = (1 - artist.share()) * 0.6 + 0.35;
            seed = seed * (1 - w) + pull * (w / length);
        }
        // Rescaling after the mix means the pull changes only the direction. The share alone sets
        // the radius, from 0.5 at share 1 to 1.5 at share 0, inside the markers at 2.
        seed = seed * (((1 - artist.share()) + 0.5) / std::max(seed.length(), 0.000001));
        anchors.append(seed);
    }
    // Each artist in turn is pushed away from the others (as they stand, earlier ones of the round
    // already moved) and pulled back toward its anchor. The positions are kept as three arrays, so
    // that the innermost loop runs over plain numbers; an artist's push on itself is zero.
    std::vector<double> px(static_cast<size_t>(n)), py(static_cast<size_t>(n)), pz(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        px[size_t(i)] = anchors[i].x;
        py[size_t(i)] = anchors[i].y;
        pz[size_t(i)] = anchors[i].z;
    }
    for (int round = 0; round < 80; ++round) {
        for (int j = 0; j < n; ++j) {
            const double hx = px[size_t(j)], hy = py[size_t(j)], hz = pz[size_t(j)];
            // Four lanes of sums, so that the square roots and divisions of four artists are in
            // flight at once rather than one after the other.
            double fx[4] = {0, 0, 0, 0}, fy[4] = {0, 0, 0, 0}, fz[4] = {0, 0, 0, 0};
            int k = 0;
            const auto add = [&](int lane, int other) {
                const double dx = hx - px[size_t(other)], dy = hy - py[size_t(other)], dz = hz - pz[size_t(other)];
                // s^1.5 as s * sqrt(s): the same value at a fraction of pow's cost.
                const double s = dx * dx + dy * dy + dz * dz + 0.001;
                // Multiplied by the offset this falls off roughly with the squared distance. The
                // 0.001 in s keeps it finite for coinciding stars. At distance 0.1 the push is
                // about 0.13, so the cap below takes effect.
                const double push = 0.0015 / (s * std::sqrt(s));
                fx[lane] += dx * push;
                fy[lane] += dy * push;
                fz[lane] += dz * push;
            };
            for (; k + 4 <= n; k += 4)
                for (int lane = 0; lane < 4; ++lane) add(lane, k + lane);
            // Takes the up to three artists left over from the blocks: with 10, blocks start at 0
            // and 4, and 8 and 9 are added here.
            for (; k < n; ++k) add(0, k);
            const Vec pushed{(fx[0] + fx[1]) + (fx[2] + fx[3]), (fy[0] + fy[1]) + (fy[2] + fy[3]),
                             (fz[0] + fz[1]) + (fz[2] + fz[3])};
            Vec force = (anchors[j] - Vec{hx, hy, hz}) * 0.12 + pushed;
            const double length = force.length();
            // Limits one round's move to 0.04, so that close pairs with a huge push don't fling
            // each other away.
            if (length > 0.04) force = force * (0.04 / length);
            px[size_t(j)] = hx + force.x;
            py[size_t(j)] = hy + force.y;
            pz[size_t(j)] = hz + force.z;
        }
    }
    QList<Vec> at;
    for (int i = 0; i < n; ++i) at.append(Vec{px[size_t(i)], py[size_t(i)], pz[size_t(i)]});

    // A QMap iterates by key, so after the stable sort genres of equal weight stay in index order.
    QMap<int, double> weights;
    for (const GenreArtist& artist : std::as_const(system.artists))
        for (const auto& [other, count] : artist.others) weights[other] += count;
    QList<std::pair<int, double>> ranked;
    for (auto it = weights.cbegin(); it != weights.cend(); ++it) ranked.append({it.key(), it.value()});
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QList<Marker> markers;
    for (int i = 0; i < std::min<int>(maxMarkers, int(ranked.size())); ++i) {
        const int other = ranked[i].first;
        const Vec p = unitToward(g, positionOf(nodes[other])) * 2;
        markers.append(Marker{p.x, p.y, p.z, nodes[other].name.toUpper(), genreColor(nodes[other]), other});
    }

    // Star 0 is the genre itself at the origin, which shifts artist i to star i + 1. All lists
    // have to be appended to in step.
    QList<double> xs{0}, ys{0}, zs{0}, sizes{1.25};
    QList<QColor> colors{c};
    QStringList labels{node.name.toUpper()};
    for (int i = 0; i < n; ++i) {
        const GenreArtist& artist = system.artists[i];
        xs.append(at[i].x);
        ys.append(at[i].y);
        zs.append(at[i].z);
        // Sizes are relative to the first artist, who gets 0.8; one with a quarter as many albums
        // gets 0.5.
        sizes.append(std::sqrt(double(artist.albums.size()) / system.artists[0].albums.size()) * 0.6 + 0.2);
        labels.append(artist.name.toUpper());
        // An artist with no other genre has no first entry to blend with. Otherwise a share of 0.7
        // moves the colour 30% toward that of the first other genre.
        if (artist.others.isEmpty()) colors.append(c);
        else
            colors.append(blend(c, genreColor(nodes[artist.others[0].first]), std::clamp(1 - artist.share(), 0.0, 1.0)));
    }
    // Counts the hidden artists too, so the caption can exceed the number of stars.
    const int count = int(all.size());
    const QString caption = QStringLiteral("%1  ·  %2 %3  ·  %4 NEIGHBOURS")
                                .arg(node.name.toUpper(), QString::number(count),
                                     count == 1 ? QStringLiteral("ARTIST") : QStringLiteral("ARTISTS"),
                                     QString::number(markers.size()));
    system.scene = Scene({}, labels, caption, colors, sizes, xs, ys, zs, markers, 0);
    return system;
}

} // namespace app::genre_map
