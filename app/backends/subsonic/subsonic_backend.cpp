#include "app/backends/subsonic/subsonic_backend.h"

#include "app/backends/subsonic/subsonic_errors.h"
#include "ks_core/shares/lan_host.h"
#include "ks_core/unsupported_error.h"

#include <QNetworkReply>

namespace app {

using namespace subsonic;

SubsonicBackend::SubsonicBackend(QString password, std::optional<QString> serverId, QUrl address, QString user,
                                 ks::Clock& clock, SubsonicTiming timing, QObject* parent)
    : ks::MusicBackend(parent), password_(std::move(password)), serverId_(std::move(serverId)),
      base_(normalize(std::move(address))), user_(std::move(user)), clock_(clock), timing_(timing),
      random_(QRandomGenerator::securelySeeded()) {}

SubsonicBackend::~SubsonicBackend() {
    // Requests still under way (the extensions probe runs on by itself) end now, while the
    // backend they report to still exists.
    life_.end();
}

QCoro::Task<SubsonicBackend::Json> SubsonicBackend::signedInPing() {
    const QString ping = QStringLiteral("ping");
    if (signIn_ == SignIn::password) co_return co_await get(ping);
    bool refused = false;
    Json answer;
    try {
        answer = co_await get(ping);
    } catch (const SubsonicException& error) {
        // 10: the server looked for the password and found none; 41: it takes no token for this user.
        if (error.code() != 10 && error.code() != 41) throw;
        refused = true;
    }
    const Json& version = member(answer, "version");
    if (!refused && !(version.is_string() && predatesTokens(QString::fromStdString(version.get<std::string>())))) co_return answer;
    signIn_ = SignIn::password;
    co_return co_await get(ping);
}

QCoro::Task<void> SubsonicBackend::load() {
    const Json ping = co_await signedInPing();
    QString type = asText(ping, "type").value_or(QString());
    if (type.isEmpty()) type = QStringLiteral("Subsonic");
    navidrome_ = type.toLower() == u"navidrome";
    serverType_ = type.left(1).toUpper() + type.mid(1);

    const Json folders = co_await get(QStringLiteral("getMusicFolders"));
    QList<ks::Library> found;
    for (const Json* folder : objects(member(folders, "musicFolders"), "musicFolder"))
        found.append({idText(member(*folder, "id")), asText(*folder, "name").value_or(QStringLiteral("Music"))});
    if (found.isEmpty()) found.append({QString(), QStringLiteral("Music")});
    libraries_ = found;

    lyricsByTitleRefused_ = false;
    const Json& flag = member(ping, "openSubsonic");
    openSubsonic_ = flag.is_boolean() && flag.get<bool>();
    if (openSubsonic_) {
        askSongLyrics();
    } else {
        QPromise<bool> none;
        none.start();
        none.addResult(false);
        none.finish();
        songLyricsProbe_ = none.future();
    }
}

QString SubsonicBackend::sourceIdFor(const QString& serverId, const QString& user) {
    return QStringLiteral("subsonic:%1:%2").arg(serverId, user);
}

QString SubsonicBackend::addressSourceId(const QUrl& address, const QString& user) {
    const int port = address.port(address.scheme() == u"https" ? 443 : 80);
    return QStringLiteral("subsonic:%1:%2:%3").arg(address.host()).arg(port).arg(user);
}

void SubsonicBackend::setLabel(std::optional<QString> label) { label_ = std::move(label); }

QString SubsonicBackend::sourceId() const {
    return serverId_ ? sourceIdFor(*serverId_, user_) : addressSourceId(base_, user_);
}

QString SubsonicBackend::displayName() const { return label_.value_or(serverType_); }

bool SubsonicBackend::isLocalConnection() const { return ks::isOnHomeNetwork(base_); }

QList<ks::StreamCodec> SubsonicBackend::transcodeCodecs() const {
    if (navidrome_) return {ks::StreamCodec::opus, ks::StreamCodec::mp3};
    return {ks::StreamCodec::mp3};
}

QCoro::Task<SubsonicBackend::Json> SubsonicBackend::get(QString method, Params params) {
    life_.ensureAlive();
    const QUrl address = uri(method, params);
    co_return co_await guarded(life_, call(http_, address, method, ParseOn::uiThread, timing_.requestTimeoutMs));
}

QUrl SubsonicBackend::uri(const QString& method, const Params& params) const {
    return uriFor(base_, authFor(user_, password_, random_, signIn_), method, params);
}

QCoro::Task<std::optional<QString>> SubsonicBackend::changeMark() {
    const Json envelope = co_await get(QStringLiteral("getScanStatus"));
    const Json& status = member(envelope, "scanStatus");
    if (!status.is_object()) co_return std::nullopt;
    const Json& scanning = member(status, "scanning");
    if (scanning.is_boolean() && scanning.get<bool>()) co_return std::nullopt;
    const Json& lastScan = member(status, "lastScan");
    const Json& count = member(status, "count");
    if (lastScan.is_null() && count.is_null()) co_return std::nullopt;
    const auto textOf = [](const Json& value) {
        if (value.is_null()) return QStringLiteral("null");
        if (value.is_string()) return QString::fromStdString(value.get<std::string>());
        return QString::fromStdString(value.dump());
    };
    co_return QStringLiteral("%1:%2:%3").arg(textOf(lastScan), textOf(count), textOf(member(status, "folderCount")));
}

// Library scope.

QList<ks::Library> SubsonicBackend::select(const ks::LibraryFilter& libraryIds) const {
    if (!libraryIds) return libraries_;
    QList<ks::Library> chosen;
    for (const ks::Library& library : libraries_)
        if (libraryIds->contains(library.id)) chosen.append(library);
    return chosen;
}

SubsonicBackend::Params SubsonicBackend::folderParam(const ks::Library& library) {
    if (library.id.isEmpty()) return {};
    return {{QStringLiteral("musicFolderId"), library.id}};
}

ks::Library SubsonicBackend::libraryFor(const QString& itemId) const {
    if (const QString* recorded = itemLibraries_.find(itemId)) {
        for (const ks::Library& library : libraries_)
            if (library.id == *recorded) return library;
    }
    return libraries_.value(0);
}

ks::Library SubsonicBackend::libraryForItem(const Json& item, const QString& albumId) const {
    const Json* folder = &member(item, "musicFolderId");
    if (folder->is_null()) folder = &member(item, "libraryId");
    if (!folder->is_null()) {
        const QString id = idText(*folder);
        for (const ks::Library& library : libraries_)
            if (library.id == id) return library;
    }
    return libraryFor(albumId);
}

// Mapping with the records of what each id names and where it was listed.

ks::Track SubsonicBackend::track(const Json& song, const ks::Library& library, const DiscTitles& discTitles) {
    if (const Json& id = member(song, "id"); id.is_string())
        itemKinds_.insert(QString::fromStdString(id.get<std::string>()), ks::ItemKind::track);
    return trackFrom(song, library, discTitles);
}

ks::Album SubsonicBackend::mappedAlbum(const Json& object, const ks::Library& library) {
    ks::Album album = albumFrom(object, library);
    itemKinds_.insert(album.id, ks::ItemKind::album);
    itemLibraries_.insert(album.id, library.id);
    return album;
}

ks::Artist SubsonicBackend::mappedArtist(const Json& object, const ks::Library& library) {
    ks::Artist artist = artistFrom(object, library);
    itemKinds_.insert(artist.id, ks::ItemKind::artist);
    itemLibraries_.insert(artist.id, library.id);
    return artist;
}

void SubsonicBackend::recordKindIfNew(const QString& id, ks::ItemKind kind) {
    if (!itemKinds_.contains(id)) itemKinds_.insert(id, kind);
}

// What a Subsonic server cannot do.

QCoro::Task<void> SubsonicBackend::setPlaylistCover(QString, QByteArray) {
    throw ks::UnsupportedError(QStringLiteral("Subsonic servers do not support playlist covers"));
    co_return;
}

QCoro::Task<void> SubsonicBackend::updateMetadata(ks::MetadataEdit) {
    throw ks::UnsupportedError(QStringLiteral("Subsonic servers do not support metadata editing"));
    co_return;
}

QCoro::Task<void> SubsonicBackend::updateArtwork(ks::ArtworkEdit) {
    throw ks::UnsupportedError(QStringLiteral("Subsonic servers do not support artwork editing"));
    co_return;
}

QCoro::Task<void> SubsonicBackend::updateBackground(ks::ArtworkEdit) {
    throw ks::UnsupportedError(QStringLiteral("Subsonic servers do not support backgrounds"));
    co_return;
}

QCoro::Task<ks::AlbumMerge> SubsonicBackend::mergeAlbums(QString, QStringList) {
    throw ks::UnsupportedError(QStringLiteral("Subsonic servers do not support merging albums"));
    co_return ks::AlbumMerge{};
}

QCoro::Task<QList<ks::AlbumMatch>> SubsonicBackend::albumMatches(QString, std::optional<QString>, std::optional<QString>) {
    co_return QList<ks::AlbumMatch>{};
}

QCoro::Task<bool> SubsonicBackend::fixAlbumMatch(QString, ks::AlbumMatch) {
    throw ks::UnsupportedError(QStringLiteral("Subsonic servers have no album matching"));
    co_return false;
}

} // namespace app
