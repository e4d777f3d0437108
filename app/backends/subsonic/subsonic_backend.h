#pragma once

#include "app/backends/subsonic/subsonic_mapping.h"
#include "app/backends/subsonic/subsonic_request.h"
#include "app/core/json_answer.h"
#include "app/core/source_life.h"
#include "app/core/unreadable_answer.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/growing_hash.h"
#include "ks_core/base/joined_lists.h"
#include "ks_core/base/lists_let_go_apart.h"
#include "ks_core/music_backend.h"

#include <QFuture>
#include <QHash>
#include <QNetworkAccessManager>
#include <QRandomGenerator>

#include <map>
#include <memory>
#include <optional>
#include <type_traits>

namespace app {

struct SubsonicTiming {
    int requestTimeoutMs = 60'000; // every request gives up after this long
    int probeTimeoutMs = 5'000;    // the extensions probe
    qint64 songSearchLifetimeMs = 30'000;
};

// A server that speaks the Subsonic API (1.16.1), with the OpenSubsonic extensions where the server
// offers them. Every request is a GET of "<base path>/rest/<method>" carrying a token made from
// the password and a fresh salt, or, on a server that takes no tokens, the password in the API's
// "enc:" form. Runs on the UI thread; only large answers and the all-tracks album walk are handled
// on workers.
class SubsonicBackend : public ks::MusicBackend {
    Q_OBJECT

public:
    using Json = subsonic::Json;
    using Params = subsonic::Params;

    SubsonicBackend(QString password, std::optional<QString> serverId, QUrl address, QString user,
                    ks::Clock& clock = ks::Clock::system(), SubsonicTiming timing = {}, QObject* parent = nullptr);
    ~SubsonicBackend() override;

    // Connects: the server's type and flags and its music folders. Fails with the request's error.
    // Signing in with a token, a server that refuses tokens (the errors 10 and 41) or names an API
    // version older than tokens is signed in to with the password from then on.
    QCoro::Task<void> load();
    // How requests sign in; set before load, as the saved server keeps it.
    subsonic::SignIn signIn() const { return signIn_; }
    void setSignIn(subsonic::SignIn signIn) { signIn_ = signIn; }

    static QString sourceIdFor(const QString& serverId, const QString& user);
    // For a server saved without an id: "subsonic:<host>:<port>:<user>" (the port of the scheme when
    // the address names none).
    static QString addressSourceId(const QUrl& address, const QString& user);

    void setLabel(std::optional<QString> label);
    QString serverType() const { return serverType_; }
    bool isNavidrome() const { return navidrome_; }
    bool isOpenSubsonic() const { return openSubsonic_; }
    QUrl baseAddress() const { return base_; }
    std::optional<QString> serverId() const { return serverId_; }

    // The envelope of a successful answer to the method.
    QCoro::Task<Json> get(QString method, Params params = {});
    // What `convert` makes of that envelope. From subsonic::apartAnswerBytes the parse and the
    // conversion run on a worker, one such answer of this source at a time, and the answer is let
    // go there: `convert` must depend on nothing but the value it is given.
    template <typename Convert>
    auto getConverted(QString method, Params params, Convert convert)
        -> QCoro::Task<std::decay_t<std::invoke_result_t<Convert&, Json>>>;
    // The request address of the method with fresh authentication parameters.
    QUrl uri(const QString& method, const Params& params = {}) const;

    // Identity and capabilities.
    QString sourceId() const override;
    QString displayName() const override;
    QList<ks::Library> libraries() const override { return libraries_; }
    bool isLocalConnection() const override;
    QList<ks::StreamCodec> transcodeCodecs() const override;
    bool listsComposers() const override { return openSubsonic_; }
    bool writesTags() const override { return false; }
    bool canMergeAlbums() const override { return false; }
    bool canFixMatch() const override { return false; }
    bool canSetBackground() const override { return false; }
    bool canRemoveBackground() const override { return false; }
    bool supportsPlaylistCovers() const override { return false; }
    bool canSetArtwork(ks::ItemKind) const override { return false; }
    bool canRemoveArtwork(ks::ItemKind) const override { return false; }

    // Reading.
    QCoro::Task<QList<ks::Track>> tracks(ks::LibraryFilter libraryIds) override;
    QCoro::Task<void> readTracks(ks::LibraryFilter libraryIds, ks::TrackBatch onBatch,
                                 std::optional<qint64> expected = std::nullopt) override;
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
    QCoro::Task<ks::SearchResults> search(QString query, int limit, ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> recentlyAdded(int limit = 20, ks::LibraryFilter libraryIds = std::nullopt) override;
    QCoro::Task<QList<ks::Album>> recentlyPlayed(ks::LibraryFilter libraryIds, int limit = 20) override;
    QCoro::Task<QList<ks::Track>> randomTracks(ks::LibraryFilter libraryIds, int count) override;
    QCoro::Task<QList<ks::Track>> radioTracks(ks::RadioSeed seed, ks::LibraryFilter libraryIds, int count) override;
    QCoro::Task<QList<ks::Track>> favoriteTracks(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Album>> favoriteAlbums(ks::LibraryFilter libraryIds) override;
    QCoro::Task<QList<ks::Artist>> favoriteArtists(ks::LibraryFilter libraryIds) override;
    QCoro::Task<std::optional<ks::Lyrics>> lyrics(ks::Track track) override;

    // Playlists.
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

    // Changes.
    QCoro::Task<double> setRating(QString itemId, double rating) override;
    QCoro::Task<void> updateMetadata(ks::MetadataEdit edit) override;
    QCoro::Task<void> updateArtwork(ks::ArtworkEdit edit) override;
    QCoro::Task<void> updateBackground(ks::ArtworkEdit edit) override;
    QCoro::Task<ks::AlbumMerge> mergeAlbums(QString keptAlbumId, QStringList otherAlbumIds) override;
    QCoro::Task<QList<ks::AlbumMatch>> albumMatches(QString albumId, std::optional<QString> title,
                                                    std::optional<QString> artist) override;
    QCoro::Task<bool> fixAlbumMatch(QString albumId, ks::AlbumMatch match) override;

    // Playback.
    QUrl streamUri(const ks::Track& track, ks::StreamQuality quality = ks::StreamQuality::original,
                   std::optional<ks::StreamCodec> codec = std::nullopt) const override;
    std::optional<ks::StreamCodec> transcodeFor(const ks::Track& track, std::optional<ks::StreamCodec> preferred,
                                                ks::StreamQuality quality) const override;
    std::optional<QUrl> imageUri(const QString& pictureKey, int sizePx) const override;
    QCoro::Task<void> reportPlayback(ks::Track track, ks::PlaybackState state, ks::Duration position) override;
    QCoro::Task<std::optional<ks::RemotePlace>> bookPlace(QList<ks::Track> bookTracks) override;
    QCoro::Task<void> keepBookPlace(QList<ks::Track> bookTracks, qint64 index, ks::Duration position) override;

    // Change feed: the server pushes nothing and is asked every 120 s.
    QCoro::Task<std::optional<QString>> changeMark() override;
    ks::Duration changeCheckInterval() const override { return std::chrono::seconds(120); }

private:
    // The songs a search for an artist's name has read so far, shared for a while by the appearance
    // and credit reads of that artist; reads of one search run one after another, and each holds
    // the search while it runs, so that dropping a stale one never frees it under a read.
    struct SongSearch {
        QString query;
        qint64 madeAtMs = 0;
        std::vector<Json> songs;
        bool exhausted = false;
        std::unique_ptr<int> gate = std::make_unique<int>(); // identity of its read queue
    };
    // What is known of a playlist's entries on the server since its items were last read: the
    // track of each entry in the server's order, with the position it had in that read (the item
    // id the caller holds), or -1 for an entry added since.
    struct PlaylistShape {
        QStringList trackIds;
        QList<int> readPositions;
    };

    QList<ks::Library> select(const ks::LibraryFilter& libraryIds) const;
    template <typename T, typename PerLibrary>
    QCoro::Task<QList<T>> acrossLibraries(ks::LibraryFilter libraryIds, PerLibrary perLibrary);
    static Params folderParam(const ks::Library& library);
    ks::Library libraryFor(const QString& itemId) const;
    ks::Library libraryForItem(const Json& item, const QString& albumId) const;

    ks::Track track(const Json& song, const ks::Library& library, const subsonic::DiscTitles& discTitles = {});
    ks::Album mappedAlbum(const Json& object, const ks::Library& library);
    ks::Artist mappedArtist(const Json& object, const ks::Library& library);
    void recordKindIfNew(const QString& id, ks::ItemKind kind);

    QCoro::Task<QList<ks::Album>> albumList(ks::Library library, Params listParams);
    // Lets go of the set or list on a thread of its own when it is large: freeing 100,000 ids or
    // albums would hold this thread for tens of milliseconds.
    template <typename Held>
    static QCoro::Task<void> dropApart(Held held);
    QCoro::Task<std::optional<ks::Track>> song(QString id);
    QCoro::Task<bool> songsOf(ks::Library library, std::optional<qint64> expected, ks::TrackBatch onBatch);
    QCoro::Task<void> songsByAlbum(ks::Library library, ks::TrackBatch onBatch);
    // The artist object with its name trimmed, or null when there is no such artist or no name.
    QCoro::Task<Json> artistWithName(QString artistId);
    QCoro::Task<std::vector<Json>> songsMatching(QString key, QString query, int limit);
    ks::Album albumOfSong(const Json& song, const QString& albumId);
    // The objects at `outer`.`inner` of one music folder's answer to `method`, mapped to T
    // (ks::Track, ks::Album or ks::Artist).
    template <typename T>
    QCoro::Task<QList<T>> listedIn(ks::Library library, QString method, Params params, const char* outer,
                                   const char* inner);

    const void* playlistGate(const QString& playlistId);
    QCoro::Task<QStringList> playlistTrackIds(QString playlistId);
    QCoro::Task<PlaylistShape> shapeOf(QString playlistId);
    QCoro::Task<void> removeInOrder(QString playlistId, QString itemId);
    QCoro::Task<void> moveInOrder(QString playlistId, QString itemId, std::optional<QString> afterItemId);
    QCoro::Task<QList<Json>> bookmarksOf(QStringList trackIds);

    QFuture<bool> hasSongLyrics();
    QFuture<bool> askSongLyrics();
    QCoro::Task<bool> probeSongLyrics();
    QCoro::Task<std::optional<ks::Lyrics>> lyricsById(ks::Track track);
    QCoro::Task<std::optional<ks::Lyrics>> lyricsByTitle(ks::Track track);

    // The ping answer, signed in with a token or, where the server takes none, with the password.
    QCoro::Task<Json> signedInPing();

    QString password_;
    subsonic::SignIn signIn_ = subsonic::SignIn::token;
    std::optional<QString> serverId_;
    QUrl base_;
    QString user_;
    ks::Clock& clock_;
    SubsonicTiming timing_;
    QNetworkAccessManager http_;
    // Ended first when the backend goes; its coroutines hold tokens of it (see app::guarded).
    SourceLife life_{QStringLiteral("Subsonic"), &http_};
    ks::ListsLetGoApart wholeReads_; // freed apart once their callers let go
    mutable QRandomGenerator random_;
    QList<ks::Library> libraries_;
    QString serverType_ = QStringLiteral("Subsonic");
    bool navidrome_ = false;
    bool openSubsonic_ = false;
    std::optional<QFuture<bool>> songLyricsProbe_;
    qint64 probeGeneration_ = 0;
    bool lyricsByTitleRefused_ = false;
    // What each id names and the library it was listed in: filled by whole reads, so grown
    // without rehashing all it holds at once.
    ks::GrowingHash<QString, ks::ItemKind> itemKinds_;
    ks::GrowingHash<QString, QString> itemLibraries_;
    std::optional<QString> label_;
    std::optional<QString> lastSubmittedId_;
    std::map<QString, std::shared_ptr<SongSearch>> songSearches_;
    QHash<QString, PlaylistShape> playlistShapes_;
    std::map<QString, std::unique_ptr<int>> playlistGates_;
};

template <typename Convert>
auto SubsonicBackend::getConverted(QString method, Params params, Convert convert)
    -> QCoro::Task<std::decay_t<std::invoke_result_t<Convert&, Json>>> {
    using Result = std::decay_t<std::invoke_result_t<Convert&, Json>>;
    life_.ensureAlive();
    const subsonic::Fetched fetched =
        co_await guarded(life_, subsonic::fetch(http_, uri(method, params), method, timing_.requestTimeoutMs));
    const auto convertAnswer = [convert](const subsonic::Fetched& answer) {
        return convert(subsonic::envelopeOf(subsonic::parseAnswer(answer.body, answer.contentType)));
    };
    try {
        if (fetched.body.size() < subsonic::apartAnswerBytes) co_return convertAnswer(fetched);
        const auto convertApart = [fetched, convertAnswer] { // named: see detail::onOwnThread
            return detail::onOwnThread<Result>([fetched, convertAnswer] { return convertAnswer(fetched); });
        };
        co_return co_await guarded(life_, JsonAnswer::oneAtATime(this, convertApart));
    } catch (const UnreadableAnswer& failure) {
        throw failure.toldAs(subsonic::unreadableLead());
    }
}

template <typename Held>
QCoro::Task<void> SubsonicBackend::dropApart(Held held) {
    if (held.size() < 2000) co_return;
    // Held by a pointer, as a std::function needs a callable it can copy.
    std::function<bool()> drop = [held = std::make_shared<Held>(std::move(held))]() mutable {
        held.reset();
        return true;
    };
    co_await ks::takeFromNewThread<bool>(std::move(drop));
}

template <typename T, typename PerLibrary>
QCoro::Task<QList<T>> SubsonicBackend::acrossLibraries(ks::LibraryFilter libraryIds, PerLibrary perLibrary) {
    // All libraries are asked at once; the lists join in library order, and the first failure
    // fails the whole read once every library has answered.
    std::vector<QCoro::Task<QList<T>>> running;
    for (const ks::Library& library : select(libraryIds)) running.push_back(perLibrary(library));
    std::vector<QList<T>> lists;
    std::exception_ptr failure;
    for (auto& task : running) {
        try {
            lists.push_back(co_await task);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    QList<T> joined;
    co_return co_await guarded(life_, ks::joinedLists(std::move(joined), std::move(lists)));
}

} // namespace app
