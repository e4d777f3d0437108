#pragma once

#include "ks_core/genre_graph.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/library.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace app {

// One artist within one genre of the map: its albums there, all its albums, and the other
// charted genres its albums carry.
struct GenreArtist {
    QString key;
    QString name;                    // as written on its first album in the genre
    std::optional<QString> artistId; // of that album
    ks::Library library;             // of that album
    std::optional<QString> thumb;
    QList<int> albums;               // album indices in the genre, ascending; never empty
    int total = 0;                   // albums with this artist key in any genre
    QList<std::pair<int, int>> others; // (genre index, albums), most albums first, then lower index

    // How much of the artist's work lies in the genre: above 0, at most 1.
    double share() const { return total > 0 ? double(albums.size()) / total : 1.0; }
};

// The genre graph of the albums of one library scope with the albums themselves, the artists'
// thumbnails and an index of albums by artist key (built on first use, then kept; `load` builds
// it on its worker). Apart from that index it never changes; the genres page makes a new one when
// the library changes. UI thread.
class GenreMapData {
public:
    GenreMapData(ks::GenreGraph graph, QList<ks::Album> albums, const QList<ks::Artist>& artists);

    // Builds the graph on a worker; a failed or empty artist list only leaves the thumbnails out,
    // a failed album list fails the load.
    static QCoro::Task<std::shared_ptr<GenreMapData>> load(QCoro::Task<QList<ks::Album>> albums,
                                                           QCoro::Task<QList<ks::Artist>> artists);

    const ks::GenreGraph& graph() const { return graph_; }
    const QList<ks::Album>& albums() const { return albums_; }
    const QHash<QString, QString>& artistThumbs() const { return artistThumbs_; }

    QList<int> albumsOf(int genre) const;
    QList<GenreArtist> artistsIn(int genre) const;
    QList<ks::Album> albumsBy(const GenreArtist& artist) const;
    QList<ks::Album> albumsNewestFirst(const GenreArtist& artist) const;
    QList<int> clusterOf(int genre) const;
    QString clusterName(int genre) const;
    // At most `clusterPick` albums dealt in turns from the cluster's genres, each list shuffled anew.
    QList<ks::Album> clusterAlbums(int genre) const;
    QList<ks::Library> librariesOf(int genre) const;

    static constexpr int clusterPick = 100;

private:
    const QHash<QString, QList<int>>& byArtist() const;
    const std::optional<QString>& keyOf(int album) const;

    ks::GenreGraph graph_;
    QList<ks::Album> albums_;
    QHash<QString, QString> artistThumbs_;
    mutable std::optional<QHash<QString, QList<int>>> byArtist_;
    mutable QList<std::optional<QString>> albumKeys_; // each album's artist key, with the index
};

} // namespace app
