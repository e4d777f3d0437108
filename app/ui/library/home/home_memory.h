#pragma once

#include "ks_core/models/album.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// A cell of the home page's cover wall: its column and row in the tilted grid.
struct WallCell {
    int column = 0;
    int row = 0;
    friend bool operator==(const WallCell&, const WallCell&) = default;
};
inline size_t qHash(const WallCell& cell, size_t seed = 0) { return ::qHash(qint64(cell.column) << 32 ^ quint32(cell.row), seed); }

// The covers of the wall: the album of every cell that was given one, the pool key they were
// picked for, and the pool last seen. Covers that could not be shown are remembered, so that a
// wall whose pictures fail (a server that is down, a pool of one album) does not ask again and
// again.
struct WallPicks {
    struct Failure {
        int count = 0;
        qint64 retryAtMs = 0; // steady clock
    };
    QHash<WallCell, ks::Album> picks;
    std::optional<QString> key;
    std::optional<QList<ks::Album>> lastPool;
    QHash<QString, Failure> failures; // by album id
};

// One finished fetch of the hero: every album of the selected libraries, the latest additions and
// the number of tracks.
struct HeroResult {
    QList<ks::Album> albums;
    QList<ks::Album> recent;
    qint64 total = 0;
};

// What the hero keeps between visits: the key and state of its fetch, the last result, the
// cover wall's picks, and the pool of albums with artwork with the list it was made from.
struct HeroMemory {
    enum class Fetch { none, running, done, failed };

    std::optional<QString> fetchKey;
    Fetch fetch = Fetch::none;
    quint64 fetchRun = 0; // which fetch is the pending one
    std::optional<HeroResult> lastResult;
    WallPicks wall;
    std::optional<QList<ks::Album>> poolSource; // compared by identity
    QList<ks::Album> pool;

    // The albums with artwork of that list, in order; made again only for another list object.
    const QList<ks::Album>& poolFor(const QList<ks::Album>& albums);
};

// The state of one album row of the home page, by title: the key of its last load with that
// load's outcome, and the albums of its last successful load with their key.
struct HomeRow {
    enum class Load { running, done, failed };

    QString key;
    Load load = Load::running;
    quint64 run = 0;
    QString error;
    std::optional<QString> albumsKey;
    QList<ks::Album> albums;
};

// What the home page keeps while the library shell lives, so that coming back home shows the
// last rows, numbers and covers at once and asks the library again only for what changed. Loads
// that end after the page has gone still land here.
class HomeMemory : public QObject {
    Q_OBJECT

public:
    explicit HomeMemory(QObject* parent = nullptr) : QObject(parent) {}

    int rerollCount = 0;
    QStringList randomPicks;
    std::optional<QString> randomKey;
    HeroMemory hero;
    QHash<QString, HomeRow> rows;

    // Tells the pages that something they show has changed.
    void heroDone() { Q_EMIT heroChanged(); }
    void rowDone(const QString& title) { Q_EMIT rowChanged(title); }

Q_SIGNALS:
    void heroChanged();
    void rowChanged(const QString& title);
};

} // namespace app
