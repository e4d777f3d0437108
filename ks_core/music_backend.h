#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/album_match.h"
#include "ks_core/models/album_merge.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/artwork_edit.h"
#include "ks_core/models/genre.h"
#include "ks_core/models/item_kind.h"
#include "ks_core/models/library.h"
#include "ks_core/models/lyrics.h"
#include "ks_core/models/metadata_edit.h"
#include "ks_core/models/metadata_field.h"
#include "ks_core/models/playback_state.h"
#include "ks_core/models/playlist.h"
#include "ks_core/models/playlist_item.h"
#include "ks_core/models/radio_seed.h"
#include "ks_core/models/remote_place.h"
#include "ks_core/models/search_results.h"
#include "ks_core/models/stream_codec.h"
#include "ks_core/models/stream_quality.h"
#include "ks_core/models/time_values.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/ordered_map.hpp>

#include <functional>
#include <optional>

namespace ks {

// A set of a source's own library ids; nothing stands for every library of the source.
using LibraryFilter = std::optional<QSet<QString>>;

// Takes one batch of a whole-library read; the read waits for it before it fetches more.
using TrackBatch = std::function<QCoro::Task<void>(QList<Track>)>;

// The albums on which an artist has a credit, by role.
using CreditedAlbums = nlohmann::ordered_map<CreditRole, QList<Album>>;

// The one interface through which the program reads and changes a music library. Every source
// implements it, and so does the combined library over all of them. A source sees and returns
// its own raw ids. An operation a source cannot perform throws an UnsupportedError whose sentence
// names the source and what it lacks; the capability members let callers know beforehand.
//
// Asynchronous operations take their arguments by value: a task may outlive the caller's
// temporaries. Members with a body here give the answer of a source that has no such thing.
class MusicBackend : public QObject {
    Q_OBJECT

public:
    explicit MusicBackend(QObject* parent = nullptr);
    ~MusicBackend() override;

    // Identity and capabilities.
    virtual QString sourceId() const = 0; // the stable key of the source's saved state
    virtual QString displayName() const = 0;
    virtual QList<Library> libraries() const = 0;
    // Reached on this computer or the local network (chooses the local or remote stream quality).
    virtual bool isLocalConnection() const = 0;
    virtual QList<StreamCodec> transcodeCodecs() const = 0; // empty when it cannot transcode
    virtual bool listsComposers() const = 0;
    virtual bool writesTags() const = 0; // edits go into the audio files themselves
    virtual bool canMergeAlbums() const = 0;
    virtual bool canFixMatch() const = 0;
    virtual bool canSetBackground() const = 0;
    virtual bool canRemoveBackground() const = 0;
    virtual bool supportsPlaylistCovers() const = 0;
    virtual bool canSetArtwork(ItemKind kind) const = 0;
    virtual bool canRemoveArtwork(ItemKind kind) const = 0;
    // The fields updateMetadata accepts for the kind; none by default.
    virtual MetadataFieldSet editableFields(ItemKind kind) const;

    // Reading.
    virtual QCoro::Task<QList<Track>> tracks(LibraryFilter libraryIds) = 0;
    // Hands every track to `onBatch`, in batches as they arrive; `expected` is how many tracks the
    // caller counted last time, when it knows. By default one batch of `tracks`.
    virtual QCoro::Task<void> readTracks(LibraryFilter libraryIds, TrackBatch onBatch,
                                         std::optional<qint64> expected = std::nullopt);
    // The tracks that exist, in any order; unknown ids are left out.
    virtual QCoro::Task<QList<Track>> tracksById(QStringList ids) = 0;
    virtual QCoro::Task<QList<Track>> tracksForAlbum(QString albumId) = 0;
    virtual QCoro::Task<QList<Track>> tracksForArtist(QString artistId) = 0;
    // Those of the ids the source no longer has.
    virtual QCoro::Task<QSet<QString>> tracksGone(QStringList ids) = 0;
    virtual QCoro::Task<qint64> trackTotal(LibraryFilter libraryIds = std::nullopt) = 0;
    virtual QCoro::Task<QList<Album>> albums(LibraryFilter libraryIds) = 0;
    virtual QCoro::Task<std::optional<Album>> album(QString albumId) = 0;
    virtual QCoro::Task<QList<Album>> albumsForArtist(QString artistId) = 0;
    virtual QCoro::Task<QList<Album>> albumsForGenre(QString genre, LibraryFilter libraryIds) = 0;
    // Albums with the artist on a track but not among the album artists; none by default.
    virtual QCoro::Task<QList<Album>> appearsOn(QString artistId);
    // None by default.
    virtual QCoro::Task<CreditedAlbums> creditedOn(QString artistId);
    virtual QCoro::Task<QList<Artist>> artists(LibraryFilter libraryIds) = 0;
    virtual QCoro::Task<std::optional<Artist>> artistNamed(QString name, Library library) = 0;
    // None by default.
    virtual QCoro::Task<QList<Artist>> composers(LibraryFilter libraryIds);
    virtual QCoro::Task<QList<Genre>> genres(LibraryFilter libraryIds = std::nullopt) = 0;
    // Each list at most `limit` long.
    virtual QCoro::Task<SearchResults> search(QString query, int limit, LibraryFilter libraryIds = std::nullopt) = 0;
    // Newest first.
    virtual QCoro::Task<QList<Album>> recentlyAdded(int limit = 20, LibraryFilter libraryIds = std::nullopt) = 0;
    // Most recently played first.
    virtual QCoro::Task<QList<Album>> recentlyPlayed(LibraryFilter libraryIds, int limit = 20) = 0;
    // Up to `count` tracks in random order.
    virtual QCoro::Task<QList<Track>> randomTracks(LibraryFilter libraryIds, int count) = 0;
    virtual QCoro::Task<QList<Track>> radioTracks(RadioSeed seed, LibraryFilter libraryIds, int count) = 0;
    virtual QCoro::Task<QList<Track>> favoriteTracks(LibraryFilter libraryIds) = 0;
    virtual QCoro::Task<QList<Album>> favoriteAlbums(LibraryFilter libraryIds) = 0;
    virtual QCoro::Task<QList<Artist>> favoriteArtists(LibraryFilter libraryIds) = 0;
    virtual QCoro::Task<std::optional<Lyrics>> lyrics(Track track) = 0;

    // Playlists.
    virtual QCoro::Task<QList<Playlist>> playlists() = 0;
    virtual QCoro::Task<QList<PlaylistItem>> playlistItems(QString playlistId) = 0;
    virtual QCoro::Task<Playlist> createPlaylist(QString name, QStringList trackIds) = 0;
    virtual QCoro::Task<void> renamePlaylist(QString playlistId, QString name,
                                             std::optional<QString> summary = std::nullopt) = 0;
    virtual QCoro::Task<void> deletePlaylist(QString playlistId) = 0;
    // Appends the tracks.
    virtual QCoro::Task<void> addToPlaylist(QString playlistId, QStringList trackIds) = 0;
    virtual QCoro::Task<void> removeFromPlaylist(QString playlistId, QString itemId) = 0;
    // Places the item right after `afterItemId`, or first when there is none.
    virtual QCoro::Task<void> movePlaylistItem(QString playlistId, QString itemId,
                                               std::optional<QString> afterItemId) = 0;
    virtual QCoro::Task<void> setPlaylistCover(QString playlistId, QByteArray picture) = 0;

    // Changes.
    // Rates a track, album or artist from 0 to 10 and answers the rating the source kept (it may
    // round it; 0 means no rating).
    virtual QCoro::Task<double> setRating(QString itemId, double rating) = 0;
    virtual QCoro::Task<void> updateMetadata(MetadataEdit edit) = 0;
    virtual QCoro::Task<void> updateArtwork(ArtworkEdit edit) = 0;
    virtual QCoro::Task<void> updateBackground(ArtworkEdit edit) = 0;
    // The key of a background picture found for the artist; nothing by default.
    virtual QCoro::Task<std::optional<QString>> findBackground(QString artistId);
    virtual QCoro::Task<AlbumMerge> mergeAlbums(QString keptAlbumId, QStringList otherAlbumIds) = 0;
    virtual QCoro::Task<QList<AlbumMatch>> albumMatches(QString albumId, std::optional<QString> title,
                                                        std::optional<QString> artist) = 0;
    // Whether the match was applied.
    virtual QCoro::Task<bool> fixAlbumMatch(QString albumId, AlbumMatch match) = 0;

    // Playback.
    virtual QUrl streamUri(const Track& track, StreamQuality quality = StreamQuality::original,
                           std::optional<StreamCodec> codec = std::nullopt) const = 0;
    // The codec the stream will be transcoded to; nothing when the original is streamed (the default).
    virtual std::optional<StreamCodec> transcodeFor(const Track& track, std::optional<StreamCodec> preferred,
                                                    StreamQuality quality) const;
    // The address of a picture, or nothing (the default).
    virtual std::optional<QUrl> imageUri(const QString& pictureKey, int sizePx) const;
    virtual std::optional<QUrl> backgroundUri(const QString& backgroundKey, int widthPx) const;
    // Does nothing by default.
    virtual QCoro::Task<void> reportPlayback(Track track, PlaybackState state, Duration position);
    // The place a server keeps for an audiobook's tracks; nothing by default.
    virtual QCoro::Task<std::optional<RemotePlace>> bookPlace(QList<Track> bookTracks);
    // Does nothing by default.
    virtual QCoro::Task<void> keepBookPlace(QList<Track> bookTracks, qint64 index, Duration position);

    // The change feed of server sources; callers use it only for the server kinds.
    // A mark that differs whenever the library changed; nothing when the source cannot tell now (the default).
    virtual QCoro::Task<std::optional<QString>> changeMark();
    // How often the change mark is asked for.
    virtual Duration changeCheckInterval() const;

Q_SIGNALS:
    // The server pushed a notice that something in the library changed; it carries nothing else.
    void pushedChanges();
};

} // namespace ks
