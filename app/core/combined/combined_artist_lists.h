#pragma once

#include "app/core/artists/artists_index.h"
#include "app/core/combined/combined_artist_views.h"
#include "app/core/combined/combined_parts.h"
#include "app/core/kept/kept_following.h"
#include "app/core/artists/split_artists.h"
#include "ks_core/models/metadata_edit.h"
#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class ArtistsIndexing;
class CombinedBackend;
class KeptEdits;
class TagStore;

// The artist side of the combined library: the merged artists list, an artist's tracks,
// appearances and credits, and the editing of made-up artists, over the user's splits
// (SplitArtists), the values kept in the kept-tags store and the servers' artists indexes. The
// artist views (artistNamed, composers, favourites, an artist's albums) are CombinedArtistViews
// over the same splits and kept values.
//
// Every list is built anew on each call; what persists is the names under which artists were
// handed out (SplitArtists::seen) and the answers of the check for hidden artists. UI thread only.
class CombinedArtistLists final : public QObject,
                                  public CombinedArtists,
                                  public MadeUpArtistsPort,
                                  public KeptArtistsPort {
    Q_OBJECT

public:
    // Index tracks are asked by id in chunks of this many.
    static constexpr qsizetype trackChunk = 100;
    // A track without a number sorts after every numbered one.
    static constexpr qint64 noTrackNumber = 1'073'741'824;

    // Everything but the combined library may be none; all must outlive this.
    CombinedArtistLists(CombinedBackend& combined, TagStore* store, KeptFollowing* following,
                        ArtistsIndexing* indexing);
    ~CombinedArtistLists() override;

    // Gives the combined library its kept rewrite (with the splits laid over every item) and this
    // part, and the edits their handling of made-up artists. Answers the part, which the combined
    // library owns.
    static CombinedArtistLists& install(CombinedBackend& combined, TagStore* store, KeptFollowing* following,
                                        ArtistsIndexing* indexing, KeptEdits* edits = nullptr);

    SplitArtists& splitArtists() { return splits_; }

    // The combined library's calls.
    QCoro::Task<QList<ks::Artist>> artists(ks::LibraryFilter scope) override;
    QCoro::Task<QList<ks::Artist>> composers(ks::LibraryFilter scope) override;
    QCoro::Task<std::optional<ks::Artist>> artistNamed(QString name, ks::Library library) override;
    QCoro::Task<QList<ks::Track>> tracksForArtist(QString artistId) override;
    QCoro::Task<QList<ks::Album>> albumsForArtist(QString artistId) override;
    QCoro::Task<QList<ks::Album>> appearsOn(QString artistId) override;
    QCoro::Task<ks::CreditedAlbums> creditedOn(QString artistId) override;
    QCoro::Task<QList<ks::Artist>> favoriteArtists(ks::LibraryFilter scope) override;

    // An artist edit one of whose ids is made up: a new name rewrites the credits of the artist's
    // tracks where its source takes artists (and moves the artist to the id of its new name),
    // else it is kept as the artist's shown name. Fails with "Nothing can keep what is typed for
    // <id>" for an id nothing can keep; ids handled before stay done.
    QCoro::Task<void> updateMadeUpArtists(ks::MetadataEdit edit);

    // The artists made up for kept values, and the kept layer over artist lists.
    QList<ks::Artist> keptMadeUp(KeptTest test) override;
    QCoro::Task<QList<ks::Artist>> madeUpFor(QList<ks::Artist> known, KeptNames names, std::optional<QString> query,
                                             ks::LibraryFilter scope) override;
    QCoro::Task<QList<ks::Artist>> withKept(QList<ks::Artist> artists, ks::LibraryFilter scope, bool composers,
                                            bool madeUp) override;
    QCoro::Task<Shift> keptShift(QString artistId) override;
    // The ids of the artists the user moved all of whose albums to other album artists.
    QCoro::Task<QSet<QString>> hiddenArtists();

    // What the artist views ask of the splits.
    std::optional<ks::Artist> splitPartNamed(const QString& key, const ks::Library& library) override;
    ks::Artist madeArtist(const QString& name, const ks::Library& library) override;
    ks::Artist artistOf(const ks::Artist& artist, const QString& tag) override;
    void noteSeen(const QString& id, const QString& name, const QString& libraryId) override;
    QCoro::Task<QList<ks::Artist>> separate(QList<ks::Artist> artists, bool credited, bool madeUp) override;
    QStringList splitArtistsNaming(const QString& id) override;
    QCoro::Task<void> learnIndexed(QString id) override;

private:
    // The indexed artist an id stands for, with its server and index.
    struct IndexedWho {
        QString tag;
        ks::MusicBackend* source = nullptr;
        ArtistsIndexPtr index;
        const IndexedArtist* entry = nullptr;
    };
    struct IndexedPair {
        ks::Album album;
        AlbumCredit credit;
    };
    // The kept albums and tracks by their tagged ids.
    struct KeptById {
        QHash<QString, KeptAlbum> albums;
        QHash<QString, KeptTrack> tracks;
    };

    QCoro::Task<std::optional<IndexedWho>> indexedFor(QString artistId);
    static std::optional<QString> idIn(const IndexedWho& who);
    QCoro::Task<QList<ks::Track>> ownTracks(QString artistId);
    QCoro::Task<QList<ks::Track>> indexedTracks(QString artistId, std::optional<QString> credited);
    QCoro::Task<QList<ks::Track>> withKeptTracks(QString artistId, QList<ks::Track> tracks);
    // Whether the name is the artist's present name or its alias.
    bool isName(const QString& name, const QString& presentName, const QString& artistId) const;
    // The name the user gave a made-up artist of a server, or none.
    std::optional<QString> aliasOf(const QString& artistId) const;

    QCoro::Task<QList<ks::Album>> withIndexedAppearances(QString askedId, QList<ks::Album> albums, QString requestedId);
    QList<IndexedPair> indexedAlbums(const IndexedWho& who, const std::function<bool(const AlbumCredit&)>& test);
    QCoro::Task<QList<ks::Album>> withKeptAppearances(QString artistId, QList<ks::Album> albums);
    QCoro::Task<ks::CreditedAlbums> withIndexedCredits(QString artistId, ks::CreditedAlbums credits);
    QCoro::Task<ks::CreditedAlbums> withKeptCredits(QString artistId, ks::CreditedAlbums credits);
    QCoro::Task<KeptById> keptById();

    // At least the number of artists the kept album artists can make up.
    QCoro::Task<qsizetype> keptNamesBound();
    QCoro::Task<QList<ks::Artist>> madeUpOf(QList<ks::Artist> known, KeptNames names, std::optional<QString> query,
                                            ks::LibraryFilter scope);
    QCoro::Task<QSet<QString>> workOutHidden();
    QCoro::Task<void> checkHidden(QString artistId, QList<KeptAlbum> albums, quint64 generation,
                                  std::shared_ptr<QSet<QString>> hidden);

    // Drops and keeps kept values of one artist.
    QCoro::Task<void> keep(QString sourceId, QString rawId, QList<ks::MetadataField> drop, ks::MetadataValues values);
    QCoro::Task<std::optional<ks::Artist>> calledBefore(QString id, QString newName);
    QCoro::Task<bool> renameCredits(QString id, QString newName);
    QCoro::Task<void> moveArtist(QString id, QString newName, ks::MetadataValues values,
                                 std::optional<ks::Artist> before);

    void forgetHidden();

    CombinedBackend& combined_;
    TagStore* store_;
    KeptFollowing* following_;
    ArtistsIndexing* indexing_;
    SplitArtists splits_;
    CombinedArtistViews views_;

    struct HiddenCheck {
        QString signature;
        bool hidden = false;
    };
    QHash<QString, HiddenCheck> hiddenMemo_;
    // The set of hidden artists worked out for one state of the store and the sources.
    std::optional<QSet<QString>> hidden_;
    qint64 hiddenStamp_ = -1;
    quint64 hiddenSources_ = 0;
    quint64 hiddenGeneration_ = 0;
};

} // namespace app
