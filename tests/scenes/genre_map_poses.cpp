/*
 * Builds a fixed library of made-up albums, turns it into the genre map's data, and puts a map's
 * view state into a named pose without waiting for real time to pass. The albums are made by plain
 * counting, with no random part, so the same kind gives the same albums on each run. genreMapData
 * must have filled the map before poseGenreMap is called, since a pose names its genres and they
 * are looked up in the map's own graph.
 */
#include "tests/scenes/genre_map_poses.h"

#include "app/ui/genre_map/genre_map_handle.h"
#include "app/ui/genre_map/genre_map_state.h"

#include <QDebug>

namespace kstest {

namespace {

ks::Album album(int n, const QString& artist, QStringList genres, qint64 year) {
    ks::Album made;
    made.id = QStringLiteral("map-%1").arg(n);
    made.title = QStringLiteral("Record %1").arg(n);
    made.sortTitle = made.title;
    made.artistName = artist;
    made.artistId = QStringLiteral("ar-") + artist;
    made.library = ks::Library{QStringLiteral("f~1"), QStringLiteral("Music")};
    made.genres = std::move(genres);
    made.year = year;
    return made;
}

QList<ks::Album> richLibrary() {
    // The phrase is 49 characters long, so seven of them make 343 and the cut leaves exactly 300.
    const QString longName = QStringLiteral("Extremely Long Progressive Post-Everything Genre ").repeated(7).left(300);
    const QString rtl = QStringLiteral("موسيقى عربية");
    const QString markup = QStringLiteral("<b>Bold</b> & <i>Wave</i>");
    const QList<QStringList> families{
        {QStringLiteral("Rock"), QStringLiteral("Indie Rock"), QStringLiteral("Punk"), QStringLiteral("Grunge"), QStringLiteral("Shoegaze")},
        {QStringLiteral("Jazz"), QStringLiteral("Bebop"), QStringLiteral("Fusion"), QStringLiteral("Soul Jazz")},
        {QStringLiteral("Electronic"), QStringLiteral("Ambient"), QStringLiteral("Techno"), markup, QStringLiteral("House")},
        {QStringLiteral("Folk"), QStringLiteral("Singer-Songwriter"), rtl, QStringLiteral("Americana")},
        {QStringLiteral("Classical"), QStringLiteral("Baroque"), longName}};
    QList<ks::Album> albums;
    int n = 0;
    for (int f = 0; f < families.size(); ++f) {
        const QStringList& family = families[f];
        for (int g = 0; g < family.size(); ++g) {
            // Later genres of a family get fewer albums and later families get more: "Rock" (f 0,
            // g 0) has 14, "Shoegaze" (f 0, g 4) has 6 and "Classical" (f 4, g 0) has 18. No genre
            // drops below 6.
            const int count = 14 - g * 2 + f;
            for (int i = 0; i < count; ++i) {
                const QString artist = i % 5 == 0 ? (f == 3 ? rtl + QStringLiteral(" فرقة") : markup + QStringLiteral(" Ensemble"))
                                                  : QStringLiteral("%1 Artist %2").arg(family[0]).arg(i % 6);
                QStringList genres{family[g]};
                // Shared albums are what tie genres together. Every third album also has the next
                // genre of its family, wrapping from the last to the first, and every seventh has
                // the first genre of the next family; the last family has no next one.
                if (i % 3 == 0) genres.append(family[(g + 1) % family.size()]);
                if (i % 7 == 0 && f + 1 < families.size()) genres.append(families[f + 1][0]);
                albums.append(album(n++, artist, genres, 1970 + n % 50));
            }
        }
    }
    return albums;
}

} // namespace

QObject* genreMapData(const QString& kind, QObject* parent) {
    const QList<ks::Album> albums = kind == QLatin1String("empty") ? QList<ks::Album>{} : richLibrary();
    QList<ks::GenreAlbum> records;
    for (const ks::Album& a : albums) records.append(ks::GenreAlbum{a.artistName, a.genres});
    auto* handle = new app::GenreMapHandle(parent);
    handle->take(std::make_shared<app::GenreMapData>(ks::GenreGraph::build(records), albums, QList<ks::Artist>{}));
    return handle;
}

void poseGenreMap(QObject* object, const QVariantMap& pose) {
    auto* map = qobject_cast<app::GenreMapState*>(object);
    if (!map || !map->data()) {
        qWarning("the scene's genre map has no data to pose");
        return;
    }
    // Gives the genre's index in the graph. An unknown name only warns and falls back to index 0,
    // so a misspelt scene still draws, but with another genre.
    const auto genreNamed = [&](const QString& name) {
        const QList<ks::GenreNode>& nodes = map->data()->graph().nodes();
        for (int i = 0; i < nodes.size(); ++i)
            if (nodes[i].name == name) return i;
        qWarning("the scene's genre map has no genre %s", qPrintable(name));
        return 0;
    };
    // Without "fade" the map is set still before anything moves, and the single tick at the end
    // settles the pose.
    const bool fade = pose.value(QStringLiteral("fade")).toBool();
    map->setStill(!fade);
    if (pose.contains(QStringLiteral("dive"))) {
        const int genre = genreNamed(pose.value(QStringLiteral("dive")).toString());
        map->dive(genre, 0, 0, 0);
        if (fade) {
            // Halfway through the fade-out, then held there.
            for (int frame = 1; frame <= 18; ++frame) map->tick(frame / 60.0);
            // The loop has ticked through 18 frames of 1/60 s, up to 0.3 s. With the ticker off
            // nothing moves the map past that moment, and the early return skips the last tick,
            // which would.
            map->setTickerOn(false);
            return;
        }
    }
    if (pose.contains(QStringLiteral("select"))) map->select(genreNamed(pose.value(QStringLiteral("select")).toString()));
    // Handled after "select", so when a pose has both keys the artist's is the later call.
    if (pose.contains(QStringLiteral("artist"))) map->select(pose.value(QStringLiteral("artist")).toInt());
    map->tick(1);
}

} // namespace kstest
