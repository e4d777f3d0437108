#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/music_backend.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace kstest {

// A source that keeps its library in memory, for tests of the code above the source contract.
// Fill the public lists, then call the contract. The fake answers the reads from the lists,
// applies playlist changes and ratings to them, records every call, and can be told to fail an
// operation or to hold its answers until released.
//
// Its answers are plain and deterministic: lists come in the order they were filled, "random"
// tracks are the first ones, and a radio plays the tracks that share the seed's album, artist or
// genre.
class FakeBackend : public ks::MusicBackend {
    Q_OBJECT

public:
    struct Call {
        QString operation;
        QStringList arguments;
    };

    struct Capabilities {
        bool localConnection = true;
        QList<ks::StreamCodec> transcodeCodecs;
        bool listsComposers = false;
        bool writesTags = false;
        bool canMergeAlbums = false;
        bool canFixMatch = false;
        bool canSetBackground = false;
        bool canRemoveBackground = false;
        bool supportsPlaylistCovers = false;
        QSet<ks::ItemKind> setsArtwork;
        QSet<ks::ItemKind> removesArtwork;
        QHash<ks::ItemKind, ks::MetadataFieldSet> editableFields;
    };

    explicit FakeBackend(QString sourceId = QStringLiteral("fake:1"), QString displayName = QStringLiteral("Fake"),
                         QObject* parent = nullptr);

    // The library.
    QList<ks::Library> libraryList;
    QList<ks::Track> allTracks;
    QList<ks::Album> allAlbums;
    QList<ks::Artist> allArtists;
    QList<ks::Artist> allComposers;
    QList<ks::Genre> allGenres;
    QList<ks::Playlist> allPlaylists;
    QHash<QString, QList<ks::PlaylistItem>> playlistEntries; // by playlist id
    QHash<QString, QByteArray> playlistCovers;               // by playlist id
    QSet<QString> favoriteIds;                               // of tracks, albums and artists
    QHash<QString, ks::Lyrics> lyricsByTrackId;
    QHash<QString, QString> backgroundsByArtistId;
    QList<ks::AlbumMatch> albumMatchList;
    QHash<QString, ks::RemotePlace> bookPlacesByFirstTrackId;
    std::optional<QString> mark;
    ks::Duration checkInterval = std::chrono::minutes(5);
    Capabilities capabilities;

    // What the source was asked to change.
    QList<ks::MetadataEdit> metadataEdits;
    QList<ks::ArtworkEdit> artworkEdits;
    QList<ks::ArtworkEdit> backgroundEdits;

    // Every call so far, oldest first.
    QList<Call> calls() const { return calls_; }
    // The calls of one operation, each as its arguments joined with ", ".
    QStringList callsTo(const QString& operation) const;
    void clearCalls() { calls_.clear(); }

    // The next `times` calls of the operation (every call when negative) fail with the failure,
    // after the call is recorded.
    void failOn(const QString& operation, std::exception_ptr failure, int times = -1);
    void failOn(const QString& operation, const QString& message, int times = -1);
    void stopFailing() { failures_.clear(); }

    // While held, asynchronous operations wait before answering; release lets them go on.
    void holdAnswers() { held_ = true; }
    void releaseAnswers();
    int waitingAnswers() const { return waiting_; }

    // Every asynchronous answer comes `ms` later on the clock, as from a slow server; 0 answers at once.
    void answerAfter(ks::Clock& clock, qint64 ms) {
        delayClock_ = &clock;
        delayMs_ = ms;
    }

    // Tells listeners that the library changed, as a server's push channel would.
    void pushChange() { Q_EMIT pushedChanges(); }

    QString sourceId() const override { return sourceId_; }
    QString displayName() const override { return displayName_; }
    QList<ks::Library> libraries() const override { return libraryList; }
    bool isLocalConnection() const override { return capabilities.localConnection; }
    QList<ks::StreamCodec> transcodeCodecs() const override { return capabilities.transcodeCodecs; }
    bool listsComposers() const override { return capabilities.listsComposers; }
    bool writesTags() const override { return capabilities.writesTags; }
    bool canMergeAlbums() const override { return capabilities.canMergeAlbums; }
    bool canFixMatch() const override { return capabilities.canFixMatch; }
    bool canSetBackground() const override { return capabilities.canSetBackground; }
    bool canRemoveBackground() const override { return capabilities.canRemoveBackground; }
    bool supportsPlaylistCovers() const override { return capabilities.supportsPlaylistCovers; }
    bool canSetArtwork(ks::ItemKind kind) const override { return capabilities.setsArtwork.contains(kind); }
    bool canRemoveArtwork(ks::ItemKind kind) const override { return capabilities.removesArtwork.contains(kind); }
    ks::MetadataFieldSet editableFields(ks::ItemKind kind) const override {
        return capabilities.editableFields.value(kind);
    }

    QCoro::Task<QList<ks::Track>> tracks(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Track>> tracksById(QStringList ids) override;
    QCoro::Task<QList<ks::Track>> tracksForAlbum(QString albumId) override;
    QCoro::Task<QList<ks::Track>> tracksForArtist(QString artistId) override;
    QCoro::Task<QSet<QString>> tracksGone(QStringList ids) override;
    QCoro::Task<qint64> trackTotal(ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> albums(ks::LibraryFilter libraryIds) override;
    QCoro::Task<std::optional<ks::Album>> album(QString albumId) override;
    QCoro::Task<QList<ks::Album>> albumsForArtist(QString artistId) override;
    QCoro::Task<QList<ks::Album>> albumsForGenre(QString genre, ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Album>> appearsOn(QString artistId) override;
    QCoro::Task<ks::CreditedAlbums> creditedOn(QString artistId) override;
    QCoro::Task<QList<ks::Artist>> artists(ks::LibraryFilter libraryIds) override;
    QCoro::Task<std::optional<ks::Artist>> artistNamed(QString name, ks::Library library) override;
    QCoro::Task<QList<ks::Artist>> composers(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Genre>> genres(ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<ks::SearchResults> search(QString query, int limit,
                                          ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> recentlyAdded(int limit = 20, ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> recentlyPlayed(ks::LibraryFilter libraryIds, int limit = 20) override;
    QCoro::Task<QList<ks::Track>> randomTracks(ks::LibraryFilter libraryIds, int count) override;
    QCoro::Task<QList<ks::Track>> radioTracks(ks::RadioSeed seed, ks::LibraryFilter libraryIds, int count) override;
    QCoro::Task<QList<ks::Track>> favoriteTracks(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Album>> favoriteAlbums(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Artist>> favoriteArtists(ks::LibraryFilter libraryIds) override;
    QCoro::Task<std::optional<ks::Lyrics>> lyrics(ks::Track track) override;

    QCoro::Task<QList<ks::Playlist>> playlists() override;
    QCoro::Task<QList<ks::PlaylistItem>> playlistItems(QString playlistId) override;
    QCoro::Task<ks::Playlist> createPlaylist(QString name, QStringList trackIds) override;
    QCoro::Task<void> renamePlaylist(QString playlistId, QString name,
                                     std::optional<QString> summary = std::nullopt) override;
    QCoro::Task<void> deletePlaylist(QString playlistId) override;
    QCoro::Task<void> addToPlaylist(QString playlistId, QStringList trackIds) override;
    QCoro::Task<void> removeFromPlaylist(QString playlistId, QString itemId) override;
    QCoro::Task<void> movePlaylistItem(QString playlistId, QString itemId, std::optional<QString> afterItemId) override;
    QCoro::Task<void> setPlaylistCover(QString playlistId, QByteArray picture) override;

    QCoro::Task<double> setRating(QString itemId, double rating) override;
    QCoro::Task<void> updateMetadata(ks::MetadataEdit edit) override;
    QCoro::Task<void> updateArtwork(ks::ArtworkEdit edit) override;
    QCoro::Task<void> updateBackground(ks::ArtworkEdit edit) override;
    QCoro::Task<std::optional<QString>> findBackground(QString artistId) override;
    QCoro::Task<ks::AlbumMerge> mergeAlbums(QString keptAlbumId, QStringList otherAlbumIds) override;
    QCoro::Task<QList<ks::AlbumMatch>> albumMatches(QString albumId, std::optional<QString> title,
                                                    std::optional<QString> artist) override;
    QCoro::Task<bool> fixAlbumMatch(QString albumId, ks::AlbumMatch match) override;

    // fake:/<media key>?quality=<quality>[&codec=<codec>]
    QUrl streamUri(const ks::Track& track, ks::StreamQuality quality = ks::StreamQuality::original,
                   std::optional<ks::StreamCodec> codec = std::nullopt) const override;
    // Nothing for original; else the preferred codec when the source has it, else its first one.
    std::optional<ks::StreamCodec> transcodeFor(const ks::Track& track, std::optional<ks::StreamCodec> preferred,
                                                ks::StreamQuality quality) const override;
    // fake:/image/<key>?size=<size>; nothing for an empty key.
    std::optional<QUrl> imageUri(const QString& pictureKey, int sizePx) const override;
    // fake:/background/<key>?width=<width>; nothing for an empty key.
    std::optional<QUrl> backgroundUri(const QString& backgroundKey, int widthPx) const override;
    QCoro::Task<void> reportPlayback(ks::Track track, ks::PlaybackState state, ks::Duration position) override;
    QCoro::Task<std::optional<ks::RemotePlace>> bookPlace(QList<ks::Track> bookTracks) override;
    QCoro::Task<void> keepBookPlace(QList<ks::Track> bookTracks, qint64 index, ks::Duration position) override;

    QCoro::Task<std::optional<QString>> changeMark() override;
    ks::Duration changeCheckInterval() const override { return checkInterval; }

Q_SIGNALS:
    void answersReleased();

private:
    struct Failure {
        std::exception_ptr failure;
        int times;
    };

    void record(const char* operation, QStringList arguments);
    // For the call just recorded: waits while answers are held, then throws when told to fail.
    // (Arguments are recorded apart because GCC 12 miscompiles braced lists inside co_await.)
    QCoro::Task<void> answer();

    ks::Playlist& playlistNamed(const QString& playlistId);
    void recountPlaylist(const QString& playlistId);
    QList<ks::PlaylistItem> itemsFor(const QStringList& trackIds);

    QString sourceId_;
    QString displayName_;
    QList<Call> calls_;
    QHash<QString, Failure> failures_;
    bool held_ = false;
    int waiting_ = 0;
    ks::Clock* delayClock_ = nullptr;
    qint64 delayMs_ = 0;
    qint64 nextId_ = 1;
};

} // namespace kstest
