/*
 * Answers the genre map's questions about albums, artists and clusters from one genre graph and
 * one album list. Albums are passed around as indices into albums_, and the graph's album genres
 * are read with the same indices, so the graph must be built from that list in the same order.
 * load awaits both lists, then builds graph and artist index on a worker before handing the object
 * over. Genres are indices into the graph's nodes, and the methods taking one do not check its
 * range.
 */
#include "app/ui/genre_map/genre_map_data.h"

#include <QFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <random>

namespace app {

namespace {

QString sortableTitle(const QString& title) {
    return (title.trimmed().isEmpty() ? QStringLiteral("Unknown album") : title).toLower();
}

} // namespace

GenreMapData::GenreMapData(ks::GenreGraph graph, QList<ks::Album> albums, const QList<ks::Artist>& artists)
    : graph_(std::move(graph)), albums_(std::move(albums)) {
    // Artists without a picture get no entry; of several with the same id, the last picture stays.
    for (const ks::Artist& artist : artists)
        if (artist.thumb) artistThumbs_.insert(artist.id, *artist.thumb);
}

QCoro::Task<std::shared_ptr<GenreMapData>> GenreMapData::load(QCoro::Task<QList<ks::Album>> albums,
                                                              QCoro::Task<QList<ks::Artist>> artists) {
    // The albums are awaited outside the try block, so their failure reaches the caller.
    QList<ks::Album> list = co_await std::move(albums);
    QList<ks::Artist> people;
    try {
        people = co_await std::move(artists);
    } catch (const std::exception&) {
        // Without the artist list the map only lacks the artists' pictures.
    }
    // The graph and the artist index read every album: both are made on the worker, so that a
    // large library holds the event loop for none of it.
    QFuture<std::shared_ptr<GenreMapData>> built =
        QtConcurrent::run([list = std::move(list), people = std::move(people)] {
            QList<ks::GenreAlbum> records;
            records.reserve(list.size());
            // One record for each album, in list order and even without genres, keeps record i and
            // album i the same album.
            for (const ks::Album& album : list) records.append(ks::GenreAlbum{album.artistName, album.genres});
            auto data = std::make_shared<GenreMapData>(ks::GenreGraph::build(records), list, people);
            // Fills the lazy index while no other thread has the object, so later calls only read
            // it.
            data->byArtist();
            return data;
        });
    co_return co_await built;
}

const QHash<QString, QList<int>>& GenreMapData::byArtist() const {
    if (!byArtist_) {
        byArtist_.emplace();
        albumKeys_.reserve(albums_.size());
        for (int i = 0; i < albums_.size(); ++i) {
            // An album without a key still takes its place here, or keyOf would return another
            // album's key. Only albums with a key enter the hash, their indices ascending.
            albumKeys_.append(ks::GenreGraph::artistKey(albums_[i].artistName));
            if (const auto& key = albumKeys_.last()) (*byArtist_)[*key].append(i);
        }
    }
    return *byArtist_;
}

const std::optional<QString>& GenreMapData::keyOf(int album) const {
    // Called for its effect: albumKeys_ is empty until the index is built.
    byArtist();
    return albumKeys_[album];
}

QList<int> GenreMapData::albumsOf(int genre) const {
    QList<int> found;
    const QList<QList<int>>& genres = graph_.albumGenres();
    for (int i = 0; i < genres.size(); ++i)
        if (genres[i].contains(genre)) found.append(i);
    return found;
}

QList<GenreArtist> GenreMapData::artistsIn(int genre) const {
    const QHash<QString, QList<int>>& index = byArtist();
    QList<GenreArtist> artists;
    // Maps an artist key to a position in the list rather than to an address, because appending
    // may move the elements.
    QHash<QString, int> slot;
    for (int album : albumsOf(genre)) {
        const std::optional<QString>& key = keyOf(album);
        if (!key) continue;
        auto at = slot.constFind(*key);
        if (at == slot.constEnd()) {
            at = slot.insert(*key, int(artists.size()));
            const ks::Album& first = albums_[album];
            GenreArtist artist;
            artist.key = *key;
            artist.name = first.artistName;
            artist.artistId = first.artistId;
            artist.library = first.library;
            if (first.artistId) {
                if (auto thumb = artistThumbs_.constFind(*first.artistId); thumb != artistThumbs_.constEnd())
                    artist.thumb = *thumb;
            }
            artists.append(std::move(artist));
        }
        artists[*at].albums.append(album);
    }
    const QList<QList<int>>& genres = graph_.albumGenres();
    for (GenreArtist& artist : artists) {
        // The total and the other genres come from all the artist's albums, not just those in this
        // genre. With albums in genres {1, 2}, {1, 3} and {2}, asking for genre 1 gives a total of
        // 3 and others (2, 2), (3, 1).
        const QList<int>& all = index.value(artist.key);
        artist.total = int(all.size());
        QHash<int, int> counts;
        for (int album : all)
            for (int other : genres.value(album))
                if (other != genre) ++counts[other];
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) artist.others.append({it.key(), it.value()});
        // The hash has no fixed order, so the genre index settles equal counts and keeps the
        // result repeatable.
        std::sort(artist.others.begin(), artist.others.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
    }
    std::stable_sort(artists.begin(), artists.end(), [](const GenreArtist& a, const GenreArtist& b) {
        if (a.albums.size() != b.albums.size()) return a.albums.size() > b.albums.size();
        return a.name.toLower() < b.name.toLower();
    });
    return artists;
}

QList<ks::Album> GenreMapData::albumsBy(const GenreArtist& artist) const {
    QList<ks::Album> found;
    for (int album : byArtist().value(artist.key)) found.append(albums_[album]);
    return found;
}

QList<ks::Album> GenreMapData::albumsNewestFirst(const GenreArtist& artist) const {
    QList<ks::Album> found = albumsBy(artist);
    std::stable_sort(found.begin(), found.end(), [](const ks::Album& a, const ks::Album& b) {
        // An album without a year counts as -1 and so comes after those from year 0 on.
        const qint64 ya = a.year.value_or(-1);
        const qint64 yb = b.year.value_or(-1);
        if (ya != yb) return ya > yb;
        return sortableTitle(a.title) < sortableTitle(b.title);
    });
    return found;
}

QList<int> GenreMapData::clusterOf(int genre) const {
    const QList<ks::GenreNode>& nodes = graph_.nodes();
    const int cluster = nodes[genre].cluster;
    // A negative cluster means the genre belongs to none and stands alone.
    if (cluster < 0) return {genre};
    QList<int> rest;
    for (int i = 0; i < nodes.size(); ++i)
        if (i != genre && nodes[i].cluster == cluster) rest.append(i);
    std::stable_sort(rest.begin(), rest.end(), [&](int a, int b) { return nodes[a].albums > nodes[b].albums; });
    // The asked genre leads whatever its size: if 4 shares a cluster with 1 (5 albums) and 7 (9
    // albums), the result is 4, 7, 1.
    rest.prepend(genre);
    return rest;
}

QString GenreMapData::clusterName(int genre) const {
    const QList<int> cluster = clusterOf(genre);
    // The order of clusterOf depends on the genre asked for, the lowest index does not, so each
    // member gives the cluster the same name.
    return graph_.nodes()[*std::min_element(cluster.cbegin(), cluster.cend())].name;
}

QList<ks::Album> GenreMapData::clusterAlbums(int genre) const {
    std::random_device seed;
    std::mt19937 random(seed());
    QList<QList<int>> lists;
    for (int member : clusterOf(genre)) {
        QList<int> albums = albumsOf(member);
        std::shuffle(albums.begin(), albums.end(), random);
        lists.append(std::move(albums));
    }
    QList<ks::Album> picked;
    QSet<int> taken;
    // Each round takes the next album of every list. Lists [a, b, c], [d] and [b, e] give a, d, b,
    // then e, then c; the second b is skipped and its list waits for the next round.
    for (int round = 0; picked.size() < clusterPick; ++round) {
        bool any = false;
        for (const QList<int>& list : std::as_const(lists)) {
            if (round >= list.size()) continue;
            // Set before the duplicate check, so that a round of nothing but repeats does not end
            // the deal while longer lists still hold albums.
            any = true;
            const int album = list[round];
            if (taken.contains(album)) continue;
            taken.insert(album);
            picked.append(albums_[album]);
            if (picked.size() == clusterPick) break;
        }
        if (!any) break;
    }
    return picked;
}

QList<ks::Library> GenreMapData::librariesOf(int genre) const {
    QList<ks::Library> libraries;
    QSet<QString> seen;
    for (int album : albumsOf(genre)) {
        const ks::Library& library = albums_[album].library;
        // Libraries are told apart by id and keep the order in which the genre's albums first name
        // them.
        if (seen.contains(library.id)) continue;
        seen.insert(library.id);
        libraries.append(library);
    }
    return libraries;
}

} // namespace app
