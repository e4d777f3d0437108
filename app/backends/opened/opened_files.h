#pragma once

#include "ks_core/music_backend.h"
#include "ks_core/tags/audio_metadata.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// The audio files the user opened from outside any library (the host program, the command line,
// a second start): each is read into a track straight from its tags and kept until the program
// ends. Only what single files allow is answered (tracks by id, lyrics, the stream address);
// every listing, search, edit and playlist operation refuses at once with an UnsupportedError.
//
// A track's id is the path exactly as it was handed over, and so are its media key and file.
// The object lives on the UI thread; a file's tags may be read on any thread (trackOf) and the
// track kept afterwards.
class OpenedFiles final : public ks::MusicBackend {
    Q_OBJECT

public:
    // `artFolder` receives the covers taken out of tags.
    explicit OpenedFiles(QString artFolder, QObject* parent = nullptr);

    // Reads the file's tags and pictures into a track and keeps it under the path. A file whose
    // tags cannot be read still gives a track, named after the file.
    ks::Track read(const QString& path);
    // The same reading without keeping, on any thread; `artFolder` is the source's.
    static ks::Track trackOf(const QString& path, const QString& artFolder);
    // Keeps a track that trackOf read under its path.
    void keep(const ks::Track& track);
    QString artFolder() const { return artFolder_; }

    // A bit rate as a container reports it, in kbit/s: above 10000 it is taken as bit/s.
    static std::optional<qint64> bitrateKbits(const std::optional<int>& reported);

    // The kept track of the path, if any.
    std::optional<ks::Track> kept(const QString& path) const;

    QString sourceId() const override { return QStringLiteral("opened"); }
    QString displayName() const override { return QStringLiteral("Opened files"); }
    QList<ks::Library> libraries() const override { return {}; }
    bool isLocalConnection() const override { return true; }
    QList<ks::StreamCodec> transcodeCodecs() const override { return {}; }
    bool listsComposers() const override { return false; }
    bool writesTags() const override { return false; }
    bool canMergeAlbums() const override { return false; }
    bool canFixMatch() const override { return false; }
    bool canSetBackground() const override { return false; }
    bool canRemoveBackground() const override { return false; }
    bool supportsPlaylistCovers() const override { return false; }
    bool canSetArtwork(ks::ItemKind) const override { return false; }
    bool canRemoveArtwork(ks::ItemKind) const override { return false; }

    // The tracks of the paths that still exist, in the order given, repeats kept.
    QCoro::Task<QList<ks::Track>> tracksById(QStringList ids) override;
    QCoro::Task<std::optional<ks::Album>> album(QString albumId) override;
    QCoro::Task<std::optional<ks::Artist>> artistNamed(QString name, ks::Library library) override;
    // Never any: opened files are not reported as gone.
    QCoro::Task<QSet<QString>> tracksGone(QStringList ids) override;
    QCoro::Task<std::optional<ks::Lyrics>> lyrics(ks::Track track) override;
    QUrl streamUri(const ks::Track& track, ks::StreamQuality quality = ks::StreamQuality::original,
                   std::optional<ks::StreamCodec> codec = std::nullopt) const override;

    // Refused.
    QCoro::Task<QList<ks::Track>> tracks(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Track>> tracksForAlbum(QString albumId) override;
    QCoro::Task<QList<ks::Track>> tracksForArtist(QString artistId) override;
    QCoro::Task<qint64> trackTotal(ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> albums(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Album>> albumsForArtist(QString artistId) override;
    QCoro::Task<QList<ks::Album>> albumsForGenre(QString genre, ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Artist>> artists(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Genre>> genres(ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<ks::SearchResults> search(QString query, int limit, ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> recentlyAdded(int limit = 20, ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> recentlyPlayed(ks::LibraryFilter libraryIds, int limit = 20) override;
    QCoro::Task<QList<ks::Track>> randomTracks(ks::LibraryFilter libraryIds, int count) override;
    QCoro::Task<QList<ks::Track>> radioTracks(ks::RadioSeed seed, ks::LibraryFilter libraryIds, int count) override;
    QCoro::Task<QList<ks::Track>> favoriteTracks(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Album>> favoriteAlbums(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Artist>> favoriteArtists(ks::LibraryFilter libraryIds) override;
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
    QCoro::Task<ks::AlbumMerge> mergeAlbums(QString keptAlbumId, QStringList otherAlbumIds) override;
    QCoro::Task<QList<ks::AlbumMatch>> albumMatches(QString albumId, std::optional<QString> title,
                                                    std::optional<QString> artist) override;
    QCoro::Task<bool> fixAlbumMatch(QString albumId, ks::AlbumMatch match) override;

private:
    // The cover of a file in `folder`: the folder's own picture file, else the tag's picture kept
    // in the art folder under the folder's name digest (the first one read for the folder stays).
    static std::optional<QString> artOf(const QString& folder, const std::vector<ks::MetadataPicture>& pictures,
                                        const QString& artFolder);

    QString artFolder_;
    QHash<QString, ks::Track> byPath_;
};

} // namespace app
