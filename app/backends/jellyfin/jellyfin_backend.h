#pragma once

#include "app/backends/jellyfin/jellyfin_mapping.h"
#include "app/core/file_tags/reads_file_tags.h"
#include "app/core/json_answer.h"
#include "app/core/source_life.h"
#include "app/core/unreadable_answer.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/error.h"
#include "ks_core/base/growing_hash.h"
#include "ks_core/base/joined_lists.h"
#include "ks_core/base/lists_let_go_apart.h"
#include "ks_core/models/json_format_error.h"
#include "ks_core/music_backend.h"

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QRandomGenerator>
#include <QSet>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class ServerSocketChanges;

enum class JellyfinFlavor { jellyfin, emby };

// The stored name: "jellyfin", "emby".
QString toString(JellyfinFlavor flavor);
// The flavour whose stored name is exactly the text.
std::optional<JellyfinFlavor> jellyfinFlavorByName(const QString& name);
// As shown: "Jellyfin", "Emby".
QString label(JellyfinFlavor flavor);

// What a probe found at an address.
struct JellyfinServerInfo {
    QUrl base; // normalised; after redirects the redirected one
    JellyfinFlavor flavor = JellyfinFlavor::jellyfin;
    QString serverName;
    QString id;
};

// A request that the server answered with an unexpected HTTP status.
class JellyfinHttpException : public ks::Error {
public:
    JellyfinHttpException(QString path, int status);
    const QString& path() const { return path_; }
    int status() const { return status_; }

private:
    QString path_;
    int status_;
};

namespace jellyfin {

using Headers = QList<QPair<QByteArray, QByteArray>>;
// Keys and values in the order they are sent; setting a key again replaces its value in place.
using Query = QList<QPair<QString, QString>>;

// The longest any request may go without a byte moving, the connection included.
inline constexpr int requestTimeoutMs = 30'000;
// The longest one Quick Connect approval ask may take.
inline constexpr int approvalTimeoutMs = 10'000;
inline constexpr char clientName[] = "Kestrand";
inline constexpr int pageSize = 1000;
inline constexpr int pagesInFlight = 4;
// The most pages one list is read in (five million items at the full page size).
inline constexpr int mostPages = 5'000;
inline constexpr qsizetype largeAnswerBytes = JsonAnswer::readThreshold;

void set(Query& query, const QString& key, const QString& value);
// `later`'s keys laid over `query`.
Query merged(Query query, const Query& later);

// Every trailing "/" taken off the path.
QUrl normalize(QUrl address);
// A text as one path segment, every character but the unreserved ones percent-encoded.
QString segment(const QString& id);
// Scheme, host and port only, for messages: the query may carry a token.
QString hostOf(const QUrl& url);

struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray location;
};

// One request, its whole answer, any status. No whole answer fails as ensureAnswered says (a
// server that cannot be reached with a NetworkFailure), naming only the host. Redirects are never
// followed.
QCoro::Task<Answer> exchange(QNetworkAccessManager& http, QByteArray method, QUrl url, Headers headers,
                             QByteArray body = {}, int timeoutMs = requestTimeoutMs);

// The computer's host name, or "Kestrand" when it cannot be read.
QString deviceName();

} // namespace jellyfin

class JellyfinBackend;

// What a backend may be given besides its server and sign-in.
struct JellyfinBackendOptions {
    std::unique_ptr<QNetworkAccessManager> client; // a new one when none
    std::optional<QString> language;
    ks::Clock* clock = nullptr; // the system clock when none
};

// A Quick Connect sign-in that was started and is waiting for the user's approval elsewhere.
class JellyfinQuickConnect {
public:
    JellyfinQuickConnect(QUrl base, QString code, QString secret, QString deviceId, QString clientVersion,
                         std::unique_ptr<QNetworkAccessManager> http);
    ~JellyfinQuickConnect();

    const QUrl& base() const { return base_; }
    const QString& code() const { return code_; }

    // Whether the user approved the code; fails with JellyfinHttpException (404 expired, 401 off).
    QCoro::Task<bool> approved();
    // The signed-in backend, which takes over the HTTP client; not yet loaded.
    QCoro::Task<std::unique_ptr<JellyfinBackend>> signIn(std::optional<QString> language = std::nullopt);
    void close();

private:
    QUrl base_;
    QString code_;
    QString secret_;
    QString deviceId_;
    QString clientVersion_;
    std::unique_ptr<QNetworkAccessManager> http_;
};

// A Jellyfin or Emby server as a source: sign-in, its music libraries read in pages of 1000 items,
// the items mapped to the library's records, stream and picture addresses and the live change
// feed. Runs on the UI thread; large answers are parsed (and pages mapped) on workers.
class JellyfinBackend : public ks::MusicBackend, public ReadsFileTags {
    Q_OBJECT

public:
    using Json = jellyfin::Json;
    using Query = jellyfin::Query;
    using Headers = jellyfin::Headers;

    template <typename T>
    struct Page {
        QList<T> items;
        std::optional<qint64> total;
    };
    template <typename T>
    using ItemParser = std::function<T(const Json&)>;
    template <typename T>
    using OnPage = std::function<QCoro::Task<void>(QList<T>)>;

    using Options = JellyfinBackendOptions;

    JellyfinBackend(QString clientVersion, QString deviceId, JellyfinFlavor flavor, QUrl base, QString token,
                    QString userId, Options options = {}, QObject* parent = nullptr);
    ~JellyfinBackend() override;

    // Sign-in operations that need no backend yet.
    static QCoro::Task<JellyfinServerInfo> probe(QUrl address);
    static QCoro::Task<std::unique_ptr<JellyfinBackend>> signIn(QUrl base, JellyfinFlavor flavor, QString user,
                                                                QString password, QString clientVersion,
                                                                QString deviceId);
    static QCoro::Task<bool> quickConnectEnabled(QUrl base);
    static QCoro::Task<std::unique_ptr<JellyfinQuickConnect>> startQuickConnect(QUrl base, QString clientVersion,
                                                                                QString deviceId);
    static QString authorization(const QString& clientVersion, const QString& deviceId,
                                 const std::optional<QString>& token = std::nullopt,
                                 const QString& deviceName = jellyfin::deviceName());
    static Headers headersFor(JellyfinFlavor flavor, const QString& authorization, const std::optional<QString>& token);
    // The answer of a sign-in request as a JSON object; JellyfinHttpException for a status other than 200.
    static QCoro::Task<Json> authenticate(QNetworkAccessManager& http, QUrl base, JellyfinFlavor flavor, QString path,
                                          Json body, QString clientVersion, QString deviceId);
    static std::unique_ptr<JellyfinBackend> signedIn(const Json& answer, QUrl base, JellyfinFlavor flavor,
                                                     std::unique_ptr<QNetworkAccessManager> http,
                                                     QString clientVersion, QString deviceId,
                                                     std::optional<QString> language);

    // The user, the server's name and the music libraries. Fails with the user or views request's error.
    QCoro::Task<void> load();
    QCoro::Task<void> signOut();

    void setLabel(std::optional<QString> label) { label_ = std::move(label); }
    JellyfinFlavor flavor() const { return flavor_; }
    QUrl baseAddress() const { return base_; }
    QString userName() const { return userName_; }
    QString serverName() const { return serverName_; }
    // The sign-in's access token: a secret, for the secret store only.
    QString accessToken() const { return token_; }
    QString userId() const { return userId_; }
    QString serverId() const { return serverId_; }
    bool isAdministrator() const { return administrator_; }
    Headers headers() const;

    // Called whenever the live socket goes down.
    std::function<void()> onNoConnection;

    // The request layer.
    QUrl uri(const QString& path, const Query& query = {}) const;
    QCoro::Task<Json> get(QString path, Query query = {});
    QCoro::Task<std::optional<Json>> send(QByteArray method, QString path, std::optional<Json> json = std::nullopt,
                                          Query query = {});
    QCoro::Task<Json> item(QString itemId);
    Query userParam() const;
    Query bare() const;
    Query in(const ks::Library& library, const QString& types, const Query& extra = {}) const;
    template <typename T>
    QCoro::Task<Page<T>> listPage(QString path, Query query, ItemParser<T> parser);
    template <typename T>
    QCoro::Task<QList<T>> itemsAs(QString path, Query query, ItemParser<T> parser, OnPage<T> onPage = {});
    QCoro::Task<QList<Json>> items(QString path, Query query);
    QList<ks::Library> select(const ks::LibraryFilter& libraryIds) const;
    template <typename T, typename PerLibrary>
    QCoro::Task<QList<T>> acrossLibraries(ks::LibraryFilter libraryIds, PerLibrary perLibrary);
    std::optional<ks::Library> knownLibrary(const QString& itemId) const;
    ks::Library libraryFor(const QString& itemId) const;
    QCoro::Task<void> learnLibraries(QStringList albumIds);
    QCoro::Task<QList<ks::Track>> learnAlbums(QList<ks::Track> tracks, ks::Library library);
    QCoro::Task<QList<ks::Track>> trackList(ks::Library library, Query extra);
    // Runs the task after the tasks queued under the key before it have ended, well or not.
    template <typename MakeTask>
    auto serially(const QString& key, MakeTask makeTask) -> std::invoke_result_t<MakeTask&>;

    // Mapping that records libraries (the pure mapping is in jellyfin_mapping.h).
    ks::Track track(const Json& item, const ks::Library& library);
    ks::Album album(const Json& item, const ks::Library& library);
    ks::Artist artist(const Json& item, const ks::Library& library);
    QString trackFieldsValue() const { return jellyfin::trackFields(emby()); }

    // Identity and capabilities.
    QString sourceId() const override;
    QString displayName() const override;
    QList<ks::Library> libraries() const override { return libraries_; }
    bool isLocalConnection() const override;
    QList<ks::StreamCodec> transcodeCodecs() const override;
    bool listsComposers() const override { return emby(); }
    bool writesTags() const override { return false; }
    bool canMergeAlbums() const override { return false; }
    bool canFixMatch() const override { return false; }
    // Pictures are offered to administrators only, and never for tracks.
    bool canSetBackground() const override { return administrator_; }
    bool canRemoveBackground() const override { return administrator_; }
    bool supportsPlaylistCovers() const override { return true; }
    bool canSetArtwork(ks::ItemKind kind) const override;
    bool canRemoveArtwork(ks::ItemKind kind) const override { return canSetArtwork(kind); }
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

    // Playlists. Entries get ids of their own that stay while the playlist's tracks stand in the
    // same order; every change is checked against what the server then holds.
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

    // Edits.
    using ItemChange = std::function<void(Json&)>;
    // Reads the item's whole answer, changes it and posts it all back.
    QCoro::Task<void> editItem(QString itemId, ItemChange change);
    // Uploads the picture as Base64 text, its type told by its first bytes.
    QCoro::Task<void> setImage(QString itemId, QByteArray picture, QString kind = QStringLiteral("Primary"));
    QCoro::Task<double> setRating(QString itemId, double rating) override;
    QCoro::Task<void> updateMetadata(ks::MetadataEdit edit) override;
    QCoro::Task<void> updateArtwork(ks::ArtworkEdit edit) override;
    QCoro::Task<void> updateBackground(ks::ArtworkEdit edit) override;
    QCoro::Task<ks::AlbumMerge> mergeAlbums(QString keptAlbumId, QStringList otherAlbumIds) override;
    QCoro::Task<QList<ks::AlbumMatch>> albumMatches(QString albumId, std::optional<QString> title,
                                                    std::optional<QString> artist) override;
    QCoro::Task<bool> fixAlbumMatch(QString albumId, ks::AlbumMatch match) override;

    // Addresses.
    QUrl streamUri(const ks::Track& track, ks::StreamQuality quality = ks::StreamQuality::original,
                   std::optional<ks::StreamCodec> codec = std::nullopt) const override;
    std::optional<ks::StreamCodec> transcodeFor(const ks::Track& track, std::optional<ks::StreamCodec> preferred,
                                                ks::StreamQuality quality) const override;
    // The stored file at its original quality, for ranged reads of its tags.
    QUrl fileTagUri(const ks::Track& track) const override;
    // The track's file path and length, or its length and added time when the path is unknown;
    // never none, so every track's file is read.
    std::optional<QString> fileSignature(const ks::Track& track) const override;
    std::optional<QUrl> imageUri(const QString& pictureKey, int sizePx) const override;
    std::optional<QUrl> backgroundUri(const QString& backgroundKey, int widthPx) const override;

    // Playback reports to the server's sessions, and the listening places of audiobooks.
    QCoro::Task<void> reportPlayback(ks::Track track, ks::PlaybackState state, ks::Duration position) override;
    QCoro::Task<std::optional<ks::RemotePlace>> bookPlace(QList<ks::Track> bookTracks) override;
    QCoro::Task<void> keepBookPlace(QList<ks::Track> bookTracks, qint64 index, ks::Duration position) override;

    // Change feed: a mark of the newest audio item and the count, and the server's live socket
    // while pushedChanges has listeners.
    QCoro::Task<std::optional<QString>> changeMark() override;

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    bool emby() const { return flavor_ == JellyfinFlavor::emby; }
    // How a failure of UnreadableAnswer begins: "The Jellyfin server's answer could not be read".
    QString unreadableLead() const;
    QString tokenKey() const { return emby() ? QStringLiteral("api_key") : QStringLiteral("ApiKey"); }
    QSet<QString> libraryIds() const;
    QCoro::Task<QList<ks::Album>> albumList(ks::Library library, Query extra);
    QCoro::Task<QList<ks::Album>> albumsByIds(ks::Library library, QStringList albumIds);
    QCoro::Task<QList<ks::Artist>> artistItems(ks::Library library, QString path, Query query);
    Query composersIn(const ks::Library& library, const std::optional<QString>& searchTerm) const;
    QCoro::Task<QStringList> personIds(QString artistId);
    QCoro::Task<QList<ks::Track>> tracksOfItems(std::vector<Json> objects);
    QCoro::Task<void> readLibrary(ks::Library library, ks::TrackBatch onBatch);
    const void* serialGate(const QString& key);

    // One entry of a playlist as this backend pairs it with the server's.
    struct PlaylistEntry {
        std::optional<QString> shownId; // none for an entry just added and not yet read back
        QString entryId;                // the server's; empty for an entry just added
        QString trackId;
    };
    using PlaylistEntries = QList<PlaylistEntry>;
    enum class PlaylistChange { remove, move };
    QCoro::Task<QList<Json>> entriesForCheck(QString playlistId);
    QCoro::Task<void> addTracks(QString playlistId, QStringList trackIds);
    QCoro::Task<bool> settle(QString playlistId, PlaylistEntries expected);
    QCoro::Task<void> changePlaylist(QString playlistId, PlaylistChange kind, QString shownId,
                                     std::optional<QString> afterShownId);
    QCoro::Task<QStringList> clearPlaylist(QString playlistId);
    QCoro::Task<void> rewrite(QString playlistId, QStringList wanted);
    QCoro::Task<void> refill(QString playlistId, QStringList wanted, bool retry);

    QCoro::Task<QList<std::optional<QString>>> backdropTags(QString itemId);
    QCoro::Task<void> setBackground(QString itemId, QByteArray picture);

    QCoro::Task<void> holdPosition(ks::Track track, ks::Duration position);
    QCoro::Task<void> writePosition(QString trackId, ks::Duration position);
    QCoro::Task<std::optional<ks::Lyrics>> jellyfinLyrics(QString trackId);
    QCoro::Task<std::optional<ks::Lyrics>> embyLyrics(QString trackId);

    QString clientVersion_;
    QString deviceId_;
    JellyfinFlavor flavor_;
    QUrl base_;
    QString token_;
    QString userId_;
    std::unique_ptr<QNetworkAccessManager> http_;
    std::optional<QString> language_;
    ks::Clock& clock_;
    QRandomGenerator random_;
    QList<ks::Library> libraries_;
    QString serverName_;
    QString serverId_;
    bool administrator_ = false;
    QString userName_;
    std::optional<QString> label_;
    // The library each album, artist or item was listed in: filled by whole reads, so grown
    // without rehashing all it holds at once.
    ks::GrowingHash<QString, QString> itemLibraries_;
    QSet<QString> unclaimedAlbums_;
    std::map<QString, std::unique_ptr<int>> serialGates_;
    int pageGate_ = 0; // identity of the queue through which pages reach their caller
    QHash<QString, PlaylistEntries> playlistEntries_;
    std::optional<QString> reportedTrack_; // the track whose play session was started last
    QString playSessionId_;
    QSet<QString> bookTracks_; // of the book last asked or kept
    ServerSocketChanges* changes_ = nullptr;
    // Ended first when the backend goes; its coroutines hold tokens of it (see app::guarded).
    SourceLife life_{label(flavor_), http_.get()};
    ks::ListsLetGoApart wholeReads_; // freed apart once their callers let go
};

namespace jellyfin::detail {

// Waits for every task, keeps the values in task order, and then rethrows the first failure.
template <typename T>
QCoro::Task<void> waitAll(std::vector<QCoro::Task<T>>& running, std::vector<T>* values) {
    std::exception_ptr failure;
    for (auto& task : running) {
        try {
            T value = co_await task;
            if (values) values->push_back(std::move(value));
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

inline QCoro::Task<void> waitAll(std::vector<QCoro::Task<void>>& running) {
    std::exception_ptr failure;
    for (auto& task : running) {
        try {
            co_await task;
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

} // namespace jellyfin::detail

template <typename T>
QCoro::Task<JellyfinBackend::Page<T>> JellyfinBackend::listPage(QString path, Query query, ItemParser<T> parser) {
    life_.ensureAlive();
    try {
        jellyfin::Answer answer = co_await guarded(life_, jellyfin::exchange(*http_, "GET", uri(path, query), headers()));
        if (answer.status != 200) throw JellyfinHttpException(path, answer.status);
        // Handed over whole: a large body is then freed where it is parsed.
        QByteArray body = std::move(answer.body);
        const JsonAnswer::TextOf textOf = JsonAnswer::utf8Text;
        const auto reader = [parser](const Json& value) {
            if (!value.is_object()) throw ks::JsonFormatError(QStringLiteral("The server's list answer is not an object."));
            Page<T> page;
            const std::vector<const Json*> found = jellyfin::objectsAt(value, "Items");
            page.items.reserve(static_cast<qsizetype>(found.size()));
            for (const Json* item : found) page.items.append(parser(*item));
            page.total = jellyfin::integer(jellyfin::member(value, "TotalRecordCount"));
            return page;
        };
        co_return co_await guarded(life_, JsonAnswer::read(std::move(body), textOf, this, reader));
    } catch (const UnreadableAnswer& failure) {
        throw failure.toldAs(unreadableLead());
    }
}

template <typename T>
QCoro::Task<QList<T>> JellyfinBackend::itemsAs(QString path, Query query, ItemParser<T> parser, OnPage<T> onPage) {
    jellyfin::set(query, QStringLiteral("StartIndex"), QStringLiteral("0"));
    jellyfin::set(query, QStringLiteral("Limit"), QString::number(jellyfin::pageSize));
    Page<T> first = co_await listPage<T>(path, query, parser);
    const qint64 firstCount = first.items.size();
    const qint64 total = first.total.value_or(firstCount);
    if (onPage) co_await onPage(std::move(first.items));
    if (firstCount == 0 || firstCount >= total) {
        if (onPage) co_return QList<T>();
        co_return std::move(first.items);
    }

    // Room for every page at once, so that no page moves the items before it (up to a bound, as
    // the total is the server's word). The pages join on a worker: see ks::joinedLists.
    const qsizetype room = onPage ? 0 : qsizetype(std::clamp<qint64>(total, firstCount, 1'000'000));
    QList<T> result;
    std::vector<QList<T>> arrived;
    if (!onPage) arrived.push_back(std::move(first.items));
    const qint64 size = firstCount;
    // The total is the server's word: a page shorter than the first, or empty, ends the list
    // whatever the total says, and no list is read in more than mostPages pages.
    bool ended = false;
    const auto noteEnd = [size, &ended](const Page<T>& page) {
        if (page.items.size() < size) ended = true;
    };
    // A page that arrived is handed on once the pages that arrived before it were taken.
    const auto handOver = [this, onPage, noteEnd](QCoro::Task<Page<T>> page) -> QCoro::Task<void> {
        Page<T> arrived = co_await page;
        noteEnd(arrived);
        const auto take = [&onPage, &arrived] { return onPage(std::move(arrived.items)); };
        co_await JsonAnswer::oneAtATime(&pageGate_, take);
    };
    qint64 next = size;
    int pagesRead = 1;
    while (!ended && next < total && pagesRead < jellyfin::mostPages) {
        std::vector<qint64> offsets;
        for (; int(offsets.size()) < jellyfin::pagesInFlight && next < total && pagesRead < jellyfin::mostPages;
             next += size, ++pagesRead)
            offsets.push_back(next);
        if (onPage) {
            std::vector<QCoro::Task<void>> running;
            for (const qint64 offset : offsets) {
                Query pageQuery = query;
                jellyfin::set(pageQuery, QStringLiteral("StartIndex"), QString::number(offset));
                jellyfin::set(pageQuery, QStringLiteral("Limit"), QString::number(size));
                running.push_back(handOver(listPage<T>(path, pageQuery, parser)));
            }
            co_await jellyfin::detail::waitAll(running);
        } else {
            std::vector<QCoro::Task<Page<T>>> running;
            for (const qint64 offset : offsets) {
                Query pageQuery = query;
                jellyfin::set(pageQuery, QStringLiteral("StartIndex"), QString::number(offset));
                jellyfin::set(pageQuery, QStringLiteral("Limit"), QString::number(size));
                running.push_back(listPage<T>(path, pageQuery, parser));
            }
            std::vector<Page<T>> pages;
            co_await jellyfin::detail::waitAll<Page<T>>(running, &pages);
            for (Page<T>& page : pages) {
                noteEnd(page);
                arrived.push_back(std::move(page.items));
            }
            result = co_await guarded(life_, ks::joinedLists(std::move(result), std::move(arrived), room));
            arrived.clear();
        }
    }
    co_return result;
}

template <typename T, typename PerLibrary>
QCoro::Task<QList<T>> JellyfinBackend::acrossLibraries(ks::LibraryFilter libraryIds, PerLibrary perLibrary) {
    // Every library is asked at once; the lists join in library order, and the first failure fails
    // the whole read once all have ended.
    // The chosen libraries live as long as the reads that hold references to them.
    const QList<ks::Library> chosen = select(libraryIds);
    std::vector<QCoro::Task<QList<T>>> running;
    for (const ks::Library& library : chosen) running.push_back(perLibrary(library));
    std::vector<QList<T>> lists;
    co_await jellyfin::detail::waitAll<QList<T>>(running, &lists);
    if (lists.empty()) co_return QList<T>{};
    // The first list is taken whole: joining item by item would move every item at once.
    QList<T> joined = std::move(lists.front());
    for (std::size_t i = 1; i < lists.size(); ++i) joined.append(std::move(lists[i]));
    co_return joined;
}

template <typename MakeTask>
auto JellyfinBackend::serially(const QString& key, MakeTask makeTask) -> std::invoke_result_t<MakeTask&> {
    return JsonAnswer::oneAtATime(serialGate(key), std::move(makeTask));
}

} // namespace app
