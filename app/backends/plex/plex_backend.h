#pragma once

#include "app/core/deletes_files.h"
#include "app/core/file_tags/reads_file_tags.h"
#include "app/backends/plex/plex_gate.h"
#include "app/backends/plex/plex_http.h"
#include "app/backends/plex/plex_identity.h"
#include "app/backends/plex/plex_mapping.h"
#include "app/core/source_life.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/error.h"
#include "ks_core/base/lists_let_go_apart.h"
#include "ks_core/music_backend.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>

namespace app {

class ServerSocketChanges;

// A GET that the server answered with 404.
class PlexNotFound : public ks::Error {
public:
    explicit PlexNotFound(QString path);
    const QString& path() const { return path_; }

private:
    QString path_;
};

// A request other than a JSON read that the server refused.
class PlexRefusal : public ks::Error {
public:
    PlexRefusal(int status, const QString& message) : ks::Error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// What a backend may be given besides its server.
struct PlexBackendSettings {
    QString appSupportDir;      // where a refused write is recorded; the platform's folder when empty
    ks::Clock* clock = nullptr; // the system clock when none
};

// One Plex media server as a source: its music sections read in pages, its items mapped to the
// library's records, its addresses for playing and pictures, its change feed, and what it is
// told of edits, playlists, plays and deleted files.
class PlexBackend : public ks::MusicBackend, public ReadsFileTags, public DeletesFiles {
    Q_OBJECT

public:
    // Query keys and values in the order they are sent.
    using Query = QList<QPair<QString, QString>>;
    using SectionTraits = QHash<QString, plex::AlbumTraits>;
    using TrackPages = std::function<QCoro::Task<void>(QList<ks::Track>)>;
    // One library's tag titles with their keys, in the order first read.
    using TagKeys = QList<std::pair<QString, QString>>;

    // From this size on an answer is parsed on a worker, as JsonAnswer::readThreshold says.
    static constexpr qsizetype largeAnswerBytes = 65'536;
    static constexpr int firstPageSize = 2000;
    static constexpr int laterPageLimit = 2500;
    // The most pages one section read asks for, the first and the refilled ones included.
    static constexpr int mostSectionPages = 5'000;
    static constexpr int detailBatch = 40;
    static constexpr qint64 deleteHoldMs = 9000;

    using Settings = PlexBackendSettings;

    PlexBackend(QUrl serverAddress, PlexIdentity identity, bool local, bool owned, QString name, QString token,
                Settings settings = {}, QObject* parent = nullptr);
    ~PlexBackend() override;

    // Reads the server's identity, its music sections and whether it allows media deletion.
    QCoro::Task<void> load();

    // Called whenever the notification socket goes down.
    std::function<void()> onNoConnection;

    QString sourceId() const override { return QStringLiteral("plex:") + machineIdentifier_; }
    QString displayName() const override { return name_; }
    QList<ks::Library> libraries() const override { return sections_; }
    bool isLocalConnection() const override { return local_; }
    QList<ks::StreamCodec> transcodeCodecs() const override { return {ks::StreamCodec::opus, ks::StreamCodec::mp3}; }
    bool listsComposers() const override { return false; }
    bool writesTags() const override { return false; }
    bool canMergeAlbums() const override { return true; }
    bool canFixMatch() const override { return true; }
    bool canSetBackground() const override { return true; }
    bool canRemoveBackground() const override { return false; }
    bool supportsPlaylistCovers() const override { return true; }
    bool canSetArtwork(ks::ItemKind kind) const override { return kind != ks::ItemKind::track; }
    bool canRemoveArtwork(ks::ItemKind) const override { return false; }
    ks::MetadataFieldSet editableFields(ks::ItemKind kind) const override;
    bool owned() const { return owned_; }
    bool mediaDeletionAllowed() const { return mediaDeletionAllowed_; }
    QString machineIdentifier() const { return machineIdentifier_; }

    QCoro::Task<QList<ks::Track>> tracks(ks::LibraryFilter libraryIds) override;
    // Hands the tracks to `onPage` page by page, section after section, waiting for each page.
    QCoro::Task<void> readTracks(ks::LibraryFilter libraryIds, TrackPages onPage);
    QCoro::Task<QList<ks::Track>> tracksById(QStringList ids) override;
    QCoro::Task<QList<ks::Track>> tracksForAlbum(QString albumId) override;
    QCoro::Task<QList<ks::Track>> tracksForArtist(QString artistId) override;
    QCoro::Task<QSet<QString>> tracksGone(QStringList ids) override;
    QCoro::Task<qint64> trackTotal(ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> albums(ks::LibraryFilter libraryIds) override;
    QCoro::Task<std::optional<ks::Album>> album(QString albumId) override;
    QCoro::Task<QList<ks::Album>> albumsForArtist(QString artistId) override;
    QCoro::Task<QList<ks::Album>> albumsForGenre(QString genre, ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Artist>> artists(ks::LibraryFilter libraryIds) override;
    QCoro::Task<std::optional<ks::Artist>> artistNamed(QString name, ks::Library library) override;
    QCoro::Task<QList<ks::Genre>> genres(ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<ks::SearchResults> search(QString query, int limit, ks::LibraryFilter libraryIds = std::nullopt) override;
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
    QCoro::Task<void> reportPlayback(ks::Track track, ks::PlaybackState state, ks::Duration position) override;
    QCoro::Task<std::optional<ks::RemotePlace>> bookPlace(QList<ks::Track> bookTracks) override;
    QCoro::Task<void> keepBookPlace(QList<ks::Track> bookTracks, qint64 index, ks::Duration position) override;
    QCoro::Task<void> updateMetadata(ks::MetadataEdit edit) override;
    QCoro::Task<void> updateArtwork(ks::ArtworkEdit edit) override;
    QCoro::Task<void> updateBackground(ks::ArtworkEdit edit) override;
    QCoro::Task<ks::AlbumMerge> mergeAlbums(QString keptAlbumId, QStringList otherAlbumIds) override;
    QCoro::Task<QList<ks::AlbumMatch>> albumMatches(QString albumId, std::optional<QString> title,
                                                    std::optional<QString> artist) override;
    QCoro::Task<bool> fixAlbumMatch(QString albumId, ks::AlbumMatch match) override;

    QUrl streamUri(const ks::Track& track, ks::StreamQuality quality = ks::StreamQuality::original,
                   std::optional<ks::StreamCodec> codec = std::nullopt) const override;
    std::optional<ks::StreamCodec> transcodeFor(const ks::Track& track, std::optional<ks::StreamCodec> preferred,
                                                ks::StreamQuality quality) const override;
    std::optional<QUrl> imageUri(const QString& pictureKey, int sizePx) const override;
    std::optional<QUrl> backgroundUri(const QString& backgroundKey, int widthPx) const override;
    // The version of the track's file the file-tag layer compares: its media key, or nothing
    // when the track has no file to read.
    std::optional<QString> fileSignature(const ks::Track& track) const override;
    // The direct address of the file, marked as a download, for ranged reads of its tags.
    QUrl fileTagUri(const ks::Track& track) const override;

    // Deleting files: true when the account owns the server and it allows media deletion.
    bool canDeleteFile(const ks::Track& track) const override;
    // Each delete is held for deleteHoldMs, whatever the undo window; the tracks are hidden meanwhile.
    QCoro::Task<FilesDeleted> deleteFiles(QStringList ids, qint64 undoMs) override;
    QCoro::Task<std::pair<qint64, std::optional<QString>>> restoreFiles(QStringList ids) override;
    QString deletedFilesGo() const override;

    QCoro::Task<std::optional<QString>> changeMark() override;
    ks::Duration changeCheckInterval() const override { return std::chrono::seconds(300); }

    // The request address: the server's scheme, host and port with this path and query.
    QUrl uri(const QString& path, const Query& query = {}) const;
    // A GET whose answer must be a JSON object; 404 fails with PlexNotFound.
    QCoro::Task<plex::Json> getJson(QString path, Query query = {}, plex::Headers extra = {});
    // A request whose answer must be 2xx; anything else is logged (and recorded for writes) and
    // fails with PlexRefusal.
    QCoro::Task<plex::Answer> send(QByteArray method, QString path, std::optional<Query> query = std::nullopt);

    // The traits of the albums of a section, read once and kept until the section changes.
    QCoro::Task<SectionTraits> traitsOf(ks::Library section);
    // Whether a finished traits read of the section is kept.
    bool hasTraitsOf(const QString& sectionKey) const;

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    struct TraitsRead;
    template <typename T>
    using Page = plex::Page<T>;

    plex::Headers headers(const plex::Headers& extra = {}) const;
    // One request through the backend's client, guarded by its life.
    QCoro::Task<plex::Answer> exchange(QByteArray method, QUrl url, plex::Headers headers, QByteArray body = {});
    PlexGate& gateOf(const QString& sectionKey);
    QCoro::Task<plex::Json> sectionJson(QString sectionKey, QString path, Query query = {}, plex::Headers extra = {});
    QCoro::Task<void> checkMediaDeletion();
    void recordRefusal(const QByteArray& method, const QString& path, int status, const QString& sentQuery,
                       const QByteArray& body) const;

    template <typename T, typename Map>
    QCoro::Task<Page<T>> items(QByteArray body, ks::Library section, Map map);
    template <typename T, typename Map>
    QCoro::Task<Page<T>> page(QString path, Query query, qint64 start, qint64 size, ks::Library section, Map map);
    template <typename T, typename Map>
    QCoro::Task<QList<T>> sectionAll(ks::Library section, QString type, Query query, Map map,
                                     std::function<QCoro::Task<void>(QList<T>)> onPage = {}, int pagesAtOnce = 4);
    template <typename TaskOf>
    QCoro::Task<void> fourAtOnce(qsizetype count, TaskOf taskOf);
    template <typename T, typename PerLibrary>
    QCoro::Task<QList<T>> acrossLibraries(ks::LibraryFilter libraryIds, PerLibrary perLibrary);
    QList<ks::Library> select(const ks::LibraryFilter& libraryIds) const;

    QCoro::Task<QList<ks::Album>> albumsWhere(ks::LibraryFilter libraryIds, Query query);
    QCoro::Task<QList<ks::Artist>> artistsWhere(ks::LibraryFilter libraryIds, Query query);
    QCoro::Task<QList<ks::Track>> formatted(QList<ks::Track> tracks);
    QList<ks::Track> formattedNow(QList<ks::Track> tracks);
    // Records or restores the track's sample rate and bit depth; false for a hidden track.
    bool keptFormatted(ks::Track& track);
    QCoro::Task<QList<ks::Track>> tracksOfAnswer(QString path, Query query);
    QCoro::Task<QList<ks::Track>> tracksOfBatch(QStringList ids);

    std::shared_ptr<TraitsRead> startTraits(const ks::Library& section);
    QCoro::Task<void> runTraitsRead(ks::Library section, std::shared_ptr<TraitsRead> read);
    QCoro::Task<SectionTraits> readTraits(ks::Library section, std::shared_ptr<TraitsRead> read);
    QCoro::Task<SectionTraits> readTraitsByAlbum(ks::Library section);
    QCoro::Task<QList<ks::Album>> withTraits(ks::Library section, QList<ks::Album> albums,
                                             std::optional<QCoro::Task<SectionTraits>> traits = std::nullopt);
    static ks::Album traited(const ks::Album& album, const SectionTraits& traits);
    ks::Album withCachedTraits(const ks::Album& album) const;

    QUrl directUri(const ks::Track& track) const;

    // Genres and styles.
    QCoro::Task<QList<plex::Json>> tagList(ks::Library library, QString tag, QString type, bool must = false);
    // Every title read, album genres first, then album styles, then track genres.
    QCoro::Task<QStringList> loadTagKeys(ks::Library library);
    QCoro::Task<void> loadTrackGenreKeys(ks::Library library);
    // The key of the title, else of the first title that equals it ignoring case.
    static std::optional<QString> keyOf(const TagKeys* keys, const QString& name);
    static void sortAlbums(QList<ks::Album>& albums);

    // Deleting files.
    struct HeldDelete;
    QCoro::Task<void> finishDelete(QString id);
    QCoro::Task<QString> whyRefused(int status);
    void dropHeldDeletes();

    // The address of tracks in playlist requests.
    QString itemsUri(const QStringList& trackIds) const;

    // Edits.
    // One PUT: to the item itself for one id, else the section's bulk edit of the ids in the query.
    QCoro::Task<void> putEdit(QStringList ids, QString library, Query query);
    // The albums grouped by the genre and style keys each needs to show the wanted genres.
    QCoro::Task<QList<std::pair<QStringList, Query>>> genresOfAlbums(QStringList ids, QStringList wanted);
    static QStringList sorted(QStringList texts);
    static Query genreQuery(const QStringList& genres, const QStringList& removed, const QStringList& keepStyles = {},
                            const QStringList& removeStyles = {});
    // Carries the album and year of a track edit to the tracks' albums.
    QCoro::Task<void> editTrackAlbums(ks::MetadataEdit edit);
    QCoro::Task<void> merge(QString kept, QStringList others);
    // POSTs the bytes to the path; an answer outside 2xx fails with `failure` given the status.
    QCoro::Task<void> upload(QString path, QByteArray bytes, QString failure);

    QUrl address_;
    PlexIdentity identity_;
    bool local_;
    bool owned_;
    QString name_;
    QString token_;
    QString appSupportDir_;
    ks::Clock& clock_;
    QNetworkAccessManager network_;
    std::mt19937_64 random_;
    QList<ks::Library> sections_;
    QString machineIdentifier_;
    bool mediaDeletionAllowed_ = false;
    std::map<QString, std::shared_ptr<PlexGate>> gates_;
    std::map<QString, std::shared_ptr<TraitsRead>> traitsCache_;
    QHash<QString, std::pair<std::optional<qint64>, std::optional<qint64>>> formatCache_;
    QSet<QString> hiddenIds_; // tracks whose delete was asked for and has neither failed nor been undone
    std::map<QString, std::shared_ptr<HeldDelete>> heldDeletes_;
    // Library id to its tag keys, learned from the server's tag lists and kept while the backend lives.
    std::map<QString, TagKeys> albumGenreKeys_;
    std::map<QString, TagKeys> albumStyleKeys_;
    std::map<QString, TagKeys> trackGenreKeys_;
    ServerSocketChanges* changes_ = nullptr;
    // Ended first when the backend goes; its coroutines hold tokens of it (see app::guarded).
    SourceLife life_{QStringLiteral("Plex"), &network_};
    ks::ListsLetGoApart wholeReads_; // freed apart once their callers let go
};

} // namespace app
