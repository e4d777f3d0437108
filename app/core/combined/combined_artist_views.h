#pragma once

#include "app/core/artists/artists_index.h"
#include "app/core/artists/artists_indexing.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

class CombinedBackend;

// What the artist views need of the user's artist splits and the artists made up from them.
// Without it there are no splits, and an artist is its source's artist with its ids tagged.
class MadeUpArtistsPort {
public:
    virtual ~MadeUpArtistsPort() = default;
    // The made-up artist of the first split part without id, among the splits of that (combined)
    // library, whose trimmed lower-cased name equals the key.
    virtual std::optional<ks::Artist> splitPartNamed(const QString& key, const ks::Library& library) = 0;
    // The made-up artist of the name in the (combined) library, its kept values applied.
    virtual ks::Artist madeArtist(const QString& name, const ks::Library& library) = 0;
    // The source's artist as handed out: kept values, kept picture, ids tagged.
    virtual ks::Artist artistOf(const ks::Artist& artist, const QString& tag) = 0;
    // Remembers the name and combined library id under which an artist id was handed out.
    virtual void noteSeen(const QString& id, const QString& name, const QString& libraryId) = 0;
    // The artists the user has not split, then (with madeUp) the made-up artists of the parts.
    virtual QCoro::Task<QList<ks::Artist>> separate(QList<ks::Artist> artists, bool credited, bool madeUp) = 0;
    // The ids of the split artists one of whose parts refers to this id.
    virtual QStringList splitArtistsNaming(const QString& id) = 0;
    // Makes the name and library of a made-up artist known from the artists index.
    virtual QCoro::Task<void> learnIndexed(QString id) = 0;
};

// What the artist views need of the values kept on this computer. Without it nothing is kept.
class KeptArtistsPort {
public:
    enum class KeptTest { titled, rated };
    enum class KeptNames { albumArtists, composers, credits };
    struct Shift {
        QSet<QString> away;     // kept albums whose kept album artist no longer names the artist
        QList<ks::Album> into;  // kept albums whose kept album artists name it
    };

    virtual ~KeptArtistsPort() = default;
    // The made-up artists that hold kept values passing the test.
    virtual QList<ks::Artist> keptMadeUp(KeptTest test) = 0;
    // Made-up artists for the names of kept values of that kind not among the known artists.
    virtual QCoro::Task<QList<ks::Artist>> madeUpFor(QList<ks::Artist> known, KeptNames names,
                                                     std::optional<QString> query, ks::LibraryFilter scope) = 0;
    // The artists with those left without albums by kept album artists dropped (not for
    // composers) and, with madeUp, the made-up artists of kept values added.
    virtual QCoro::Task<QList<ks::Artist>> withKept(QList<ks::Artist> artists, ks::LibraryFilter scope, bool composers,
                                                    bool madeUp) = 0;
    virtual QCoro::Task<Shift> keptShift(QString artistId) = 0;
};

// The artist views of the combined library that reach beyond one source: an artist by name, the
// composers, the favourite artists and an artist's albums, over the artists index, the splits and
// the kept values. The artists part hands these calls to it.
class CombinedArtistViews {
public:
    CombinedArtistViews(CombinedBackend& combined, ArtistsIndexing* indexing = nullptr,
                        MadeUpArtistsPort* madeUp = nullptr, KeptArtistsPort* kept = nullptr);

    QCoro::Task<std::optional<ks::Artist>> artistNamed(QString name, ks::Library library);
    QCoro::Task<QList<ks::Artist>> composers(ks::LibraryFilter scope);
    QCoro::Task<QList<ks::Artist>> favoriteArtists(ks::LibraryFilter scope);
    QCoro::Task<QList<ks::Album>> albumsForArtist(QString artistId);

    // The index entry as an artist of the source, or none when its library is not listed or off.
    std::optional<ks::Artist> indexArtist(const QString& tag, const ks::MusicBackend& source,
                                          const IndexedArtist& entry);
    // The composers (or track and album artists) of every server index in scope that is ready.
    QCoro::Task<QList<ks::Artist>> indexedArtists(ks::LibraryFilter scope, bool composers);
    // The made-up id of a name in a combined library: the tag, "~@split:", the raw library id,
    // ":" and the name trimmed and lower-cased.
    static QString madeUpArtistId(const QString& libraryId, const QString& name);
    // The artists followed by each index artist whose id and (library, name key) pair are both
    // new; the list itself without index artists.
    static QCoro::Task<QList<ks::Artist>> plusIndexed(QList<ks::Artist> artists, QList<ks::Artist> indexed);

    // The source's artist as handed out: kept values, kept picture, ids tagged.
    ks::Artist artistOf(const ks::Artist& artist, const QString& tag);

private:
    ks::Artist madeArtist(const QString& name, const ks::Library& library);
    QCoro::Task<QList<ks::Album>> albumsOf(QString artistId);
    QCoro::Task<QList<ks::Album>> withKeptAlbums(QString artistId, QList<ks::Album> albums);

    CombinedBackend& combined_;
    ArtistsIndexing* indexing_;
    MadeUpArtistsPort* madeUp_;
    KeptArtistsPort* kept_;
};

} // namespace app
