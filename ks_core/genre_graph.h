#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ks {

// One album as the genre graph sees it.
struct GenreAlbum {
    std::optional<QString> artist;
    QStringList genres; // as stored
};

// One shown genre.
struct GenreNode {
    QString key;       // GenreGraph::genreKey of the trimmed name
    QStringList forms; // every trimmed written form of the key, most used first, ties in code-unit order
    QString name;      // the first of forms
    int albums = 0;    // albums that carry the genre, each counted once
    int artists = 0;   // distinct artists with at least one album in the genre
    int cluster = -1;  // 0 for the largest cluster; -1 for a genre without links
    double x = 0;      // position, centred on the origin, scaled so that 90% of the genres lie within 1
    double y = 0;
    double z = 0;
};

struct GenreLink {
    int a = 0; // node index, a < b
    int b = 0;
    double weight = 0;
};

struct GenreNeighbour {
    int node = 0;
    double weight = 0;
};

// The genres of a library's albums as a small graph for the genre map: at most 150 genres, links
// between genres that occur together on albums and with the same artists, clusters found by label
// propagation, and positions on and around the unit sphere found by a force simulation. The same
// albums in the same order always give the same graph, positions included, bit for bit.
class GenreGraph {
public:
    // Pure and blocking: a few tens of milliseconds for a large library, so it runs off the UI thread.
    static GenreGraph build(const QList<GenreAlbum>& albums);
    // build() on a worker of the thread pool.
    static QCoro::Task<GenreGraph> buildInBackground(QList<GenreAlbum> albums);

    // The one normalised form of a genre name: lower case, "&" as "and", letters and digits only.
    static QString genreKey(const QString& name);
    // An artist name compared loosely, or none for a name that is empty or means "various artists".
    static std::optional<QString> artistKey(const QString& name);

    // In the order of choice: most albums first.
    const QList<GenreNode>& nodes() const { return nodes_; }
    // Strongest first.
    const QList<GenreLink>& links() const { return links_; }
    // How many genres were seen but not shown.
    int hiddenGenres() const { return hiddenGenres_; }
    // For each album, in input order, the indexes of its shown genres, ascending.
    const QList<QList<int>>& albumGenres() const { return albumGenres_; }
    // The node's linked nodes, strongest first.
    const QList<GenreNeighbour>& neighbours(int node) const { return neighbours_.at(node); }
    // The largest cluster number plus 1, or 0 when no node has a cluster.
    int clusterCount() const;

private:
    void cluster();
    void layout();

    QList<GenreNode> nodes_;
    QList<GenreLink> links_;
    int hiddenGenres_ = 0;
    QList<QList<int>> albumGenres_;
    QList<QList<GenreNeighbour>> neighbours_;
};

} // namespace ks
