#pragma once

#include "app/backends/ksserver/ks_account_records.h"
#include "app/backends/ksserver/ks_http_client.h"
#include "app/backends/ksserver/ks_loopback.h"
#include "app/backends/ksserver/ks_rule_choice.h"
#include "app/backends/ksserver/ks_server_key.h"
#include "app/core/deletes_files.h"
#include "ks_core/base/lists_let_go_apart.h"
#include "ks_core/music_backend.h"

#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace app {

class KsPinnedClient;
class KsServerBackend;
class ServerSocketChanges;

// The client of every request of a KS Server backend: the pinned client, which also takes on a
// token the server hands out in "ks-token" and tells the backend when the server was not reached.
class KsRenewingClient : public KsHttpClient {
public:
    KsRenewingClient(std::unique_ptr<KsPinnedClient> pinned, std::function<void(QString)> renewed,
                     std::function<void()> noConnection);
    ~KsRenewingClient() override;

    QCoro::Task<KsAnswer> send(KsRequest request) override;
    void close() override;

private:
    std::unique_ptr<KsPinnedClient> pinned_;
    std::function<void(QString)> renewed_;
    std::function<void()> noConnection_;
};

// One signed-in account on one KS Server as a source of the combined library. Requests carry the
// account's bearer token over a client pinned to the server's key; the player and the picture
// loaders reach the server's files through this server's entry in the loopback relay, never the
// server itself, so that the key is checked for them too.
class KsServerBackend : public ks::MusicBackend, public DeletesFiles {
    Q_OBJECT

public:
    using Json = nlohmann::ordered_json;
    using Query = QList<QPair<QString, QString>>;

    // `key`: 64 hex digits, or none to pin the first server reached. `keyedId`: whether the
    // source id is formed from the key (see byKey). `relay`: the shared one unless a test gives its own.
    KsServerBackend(std::optional<QString> key, std::optional<QString> serverId, QUrl address, bool keyedId,
                    QString token, KsLoopback* relay = nullptr, QObject* parent = nullptr);
    ~KsServerBackend() override;

    // Reads the capabilities, checks the key, opens the relay entry, reads the account and the
    // libraries. Fails with a KsServerException or a connection error.
    QCoro::Task<void> load();
    QCoro::Task<void> refreshLibraries(bool askMe = true);
    // Releases the relay entry (without waiting for it) and the HTTP client.
    void close();
    // Ends this device's sign-in on the server; sends nothing while no account is known.
    QCoro::Task<void> signOut();
    QCoro::Task<void> rename(QString name);
    QCoro::Task<KsRights> rights();

    // People, invites, access and pairing: the owner's calls, refused by the server for others.
    QCoro::Task<QList<KsUser>> users();
    QCoro::Task<QList<KsInvite>> invites();
    // `forName` is sent trimmed when not empty; the access only to a server with "access".
    QCoro::Task<KsInvite> makeInvite(KsAccess access, QString forName, KsCodeLasts lasts, qint64 rightsVersion);
    QCoro::Task<KsResetCode> makeResetCode(QString userId);
    QCoro::Task<void> deleteInvite(QString inviteId);
    QCoro::Task<KsAccess> setInviteAccess(QString inviteId, KsAccess access);
    QCoro::Task<void> removeUser(QString userId);
    QCoro::Task<KsAccess> setUserAccess(QString userId, KsAccess access);
    QCoro::Task<QList<KsAccessTemplate>> accessTemplates();
    QCoro::Task<KsAccessTemplate> makeAccessTemplate(QString name, KsAccess access);
    QCoro::Task<KsAccessTemplate> updateAccessTemplate(QString templateId, KsAccess access);
    QCoro::Task<void> deleteAccessTemplate(QString templateId);
    QCoro::Task<KsPairingOffer> offerPairing();
    // Items a rule can name: genres and playlists from the server's whole lists, filtered by the
    // query; artists, albums and tracks from its search (nothing is asked for an empty query).
    QCoro::Task<QList<KsRuleChoice>> ruleChoices(KsRuleKind kind, QString query);
    // Whether this device can pair others: signed in, and the server pairs.
    bool pairs() const;

    // The change feed: the event socket (wss, pinned to the key, with the current token) and a
    // cheap mark of the libraries. `pushedChanges` follows the socket while it has listeners.
    QUrl eventsUri() const;
    // A feed of the event socket that signals the messages `isChange` accepts, and every reopening
    // after the first. Ends with the backend at the latest.
    ServerSocketChanges* eventFeed(std::function<bool(const std::optional<nlohmann::ordered_json>&)> isChange);
    QCoro::Task<std::optional<QString>> changeMark() override;
    ks::Duration changeCheckInterval() const override { return std::chrono::seconds(600); }
    // The turned-off state: the items since a revision, and a batch of operations (answering the new revision).
    QCoro::Task<KsStatePage> stateSince(qint64 rev);
    QCoro::Task<qint64> stateBatch(std::vector<Json> operations);

    static QString sourceIdOf(const QString& key) { return QStringLiteral("ksserver:") + key; }
    // Whether a saved source id is to be formed from the key: none, or "ksserver:" and the key.
    static bool byKey(const std::optional<QString>& sourceId);

    void setOnNewToken(std::function<void(QString)> callback) { onNewToken_ = std::move(callback); }
    void setOnNoConnection(std::function<void()> callback) { onNoConnection_ = std::move(callback); }
    void setLabel(std::optional<QString> label) { label_ = std::move(label); }

    QUrl address() const { return uri_; }
    QString token() const { return token_; }
    std::optional<QString> serverId() const { return serverId_; }
    std::optional<QString> key() const { return key_->pinned(); }
    QMap<QString, QString> socketHeaders();
    QString serverName() const { return name_; }
    QStringList features() const { return features_; }
    bool isSetUp() const { return setUp_; }
    const std::optional<KsMe>& me() const { return me_; }
    bool ownerMissing() const { return ownerMissing_; }
    std::optional<QUrl> relayBase() const { return relayBase_; }
    QHash<QString, qint64> trackCounts() const { return trackCounts_; }

    // Requests, for the server's own operations. Paths are relative to "v1/", never starting
    // with "/"; ids put into them must be encoded with idInPath.
    QUrl apiUri(const QString& path, const Query& query = {}) const;
    QCoro::Task<Json> getJson(QString path, Query query = {});
    QCoro::Task<std::optional<Json>> getJsonOrNull(QString path);
    QCoro::Task<std::optional<Json>> sendJson(QByteArray method, QString path, std::optional<Json> body = std::nullopt);
    static QString idInPath(const QString& id);
    static QString encodedQuery(const Query& query);
    KsHttpClient& http() { return *http_; }

    // Identity and capabilities.
    QString sourceId() const override;
    QString displayName() const override { return label_.value_or(name_); }
    QList<ks::Library> libraries() const override { return libraries_; }
    bool isLocalConnection() const override;
    QList<ks::StreamCodec> transcodeCodecs() const override { return {}; }
    bool listsComposers() const override { return false; }
    bool writesTags() const override { return editsTags(); }
    bool canMergeAlbums() const override { return false; }
    bool canFixMatch() const override { return false; }
    bool canSetBackground() const override { return false; }
    bool canRemoveBackground() const override { return false; }
    bool supportsPlaylistCovers() const override { return false; }
    bool canSetArtwork(ks::ItemKind) const override { return false; }
    bool canRemoveArtwork(ks::ItemKind) const override { return false; }
    ks::MetadataFieldSet editableFields(ks::ItemKind kind) const override;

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

    // Playlists: this source lists none.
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
    bool editsTags() const;
    // The server's name for the stored lyrics file, or none; never fails.
    QCoro::Task<std::optional<QString>> sendSrt(QString trackId, QString text);
    QCoro::Task<void> scanNow();

    // File deletion.
    bool deletesFiles() const;
    bool canDeleteFile(const ks::Track& track) const override;
    QCoro::Task<FilesDeleted> deleteFiles(QStringList ids, qint64 undoMs) override;
    QCoro::Task<std::pair<qint64, std::optional<QString>>> restoreFiles(QStringList ids) override;
    QString deletedFilesGo() const override { return QStringLiteral("from the server, for every device"); }

    // Playback. File and picture addresses go through the relay and carry the token, so they are
    // secrets: they may be handed to the player and the loaders only, never logged or shown.
    // Without a relay entry (a server whose key is not known yet) they are empty.
    QUrl streamUri(const ks::Track& track, ks::StreamQuality quality = ks::StreamQuality::original,
                   std::optional<ks::StreamCodec> codec = std::nullopt) const override;
    std::optional<ks::StreamCodec> transcodeFor(const ks::Track& track, std::optional<ks::StreamCodec> preferred,
                                                ks::StreamQuality quality) const override;
    std::optional<QUrl> imageUri(const QString& pictureKey, int sizePx) const override;
    std::optional<QUrl> backgroundUri(const QString& backgroundKey, int widthPx) const override;
    QCoro::Task<void> reportPlayback(ks::Track track, ks::PlaybackState state, ks::Duration position) override;
    QCoro::Task<void> keepBookPlace(QList<ks::Track> bookTracks, qint64 index, ks::Duration position) override;

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    KsRequest requestOf(QByteArray method, QUrl url) const;
    QString filesName() const;
    void renewed(const QString& token);
    // One page of a list and the cursor of the next, if any.
    template <typename T>
    struct Page {
        QList<T> items;
        std::optional<QString> next;
    };
    template <typename T>
    static Page<T> pageOf(const Json& answer);
    // What `convert` makes of the answer to a GET; from JsonAnswer::readThreshold bytes the parse
    // and the conversion run on a worker, so `convert` depends on nothing but the value it is given.
    template <typename Convert>
    auto getConverted(QString path, Query query, Convert convert)
        -> QCoro::Task<std::decay_t<std::invoke_result_t<Convert&, Json>>>;
    // Every item of a list read page by page.
    template <typename T>
    QCoro::Task<QList<T>> all(QString path, Query query);
    // How a failure of UnreadableAnswer begins.
    static QString unreadableLead();
    std::optional<QUrl> fileUri(const QString& path, const Query& query) const;
    static std::optional<QString> libs(const ks::LibraryFilter& libraryIds);
    static std::vector<Json> itemsOf(const Json& answer);

    QUrl uri_;
    QString token_;
    std::optional<QString> serverId_;
    bool keyedId_;
    std::shared_ptr<KsServerKey> key_;
    std::unique_ptr<KsRenewingClient> http_;
    KsLoopback& loopback_;
    std::function<void(QString)> onNewToken_;
    std::function<void()> onNoConnection_;
    std::optional<QMap<QString, QString>> socketHeaders_;
    std::optional<QUrl> relayBase_;
    std::optional<qint64> relayTicket_;
    QRandomGenerator random_{QRandomGenerator::securelySeeded()};
    QString name_ = QStringLiteral("KS Server");
    QStringList features_;
    bool setUp_ = true;
    std::optional<KsMe> me_;
    bool ownerMissing_ = false;
    QList<ks::Library> libraries_;
    QHash<QString, qint64> trackCounts_;
    std::optional<QString> label_;
    ServerSocketChanges* changes_ = nullptr; // while pushedChanges has listeners
    // Ends with the backend; coroutines that resume after it check it first.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    ks::ListsLetGoApart wholeReads_; // freed apart once their callers let go
};

} // namespace app
