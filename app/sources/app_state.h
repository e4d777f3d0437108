#pragma once

#include "app/backends/jellyfin/jellyfin_backend.h"
#include "app/backends/plex/plex_auth.h"
#include "app/backends/plex/plex_identity.h"
#include "app/backends/plex/plex_resources.h"
#include "app/sources/app_stage.h"
#include "app/sources/server_reopening.h"
#include "app/sources/server_source.h"
#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class UrlOpener;
}

namespace app {

class AppSettings;
class ArtistsIndexing;
class ArtistSplits;
class KsServerBackend;
class KsServerDoor;
class CombinedBackend;
class FileTagReading;
class LocalBackend;
class Notices;
class PlayerService;
class SecretStore;
class TagStore;

// What the app state works with; the composition root owns all of it.
struct AppStateParts {
    CombinedBackend& combined;
    AppSettings& settings;
    SecretStore& secrets;
    Notices& notices;
    PlayerService* player = nullptr;
    ArtistSplits* splits = nullptr;
    TagStore* tagStore = nullptr;
    FileTagReading* fileTags = nullptr;
    QString supportFolder; // holds "library.db" and the folder "art"
    ArtistsIndexing* indexing = nullptr;
};

// What tests replace: the clock of the connection cap and the retries, how a server is reopened,
// how an address is probed, and how the local folder library is opened.
struct AppStateOptions {
    ks::Clock* clock = nullptr;
    std::unique_ptr<ServerReopening> reopening;                     // BackendReopening when none
    std::function<QCoro::Task<bool>(QUrl address)> probe;           // sourceAnswers, 4 s, when none
    std::function<QCoro::Task<std::unique_ptr<LocalBackend>>()> openLocal; // library.db when none
    std::optional<PlexAccountSites> plexSites;  // the build's when none
    platform::UrlOpener* browser = nullptr;      // this machine's when none
    // Whether a network share answers at a path, at most 30 s (pathExists when none).
    std::function<QCoro::Task<bool>(QString path)> pathExists;
};

// What asking for a KS Server's door gave: the door, or the message why there is none.
struct KsDoorOpening {
    std::unique_ptr<KsServerDoor> door;
    std::optional<QString> message;
};

// A Quick Connect sign-in waiting for approval, or the message why none started.
struct QuickConnectStart {
    std::shared_ptr<JellyfinQuickConnect> pending;
    std::optional<QString> message;
};

// The user's sources and the start-up stage: the local folder library, the saved servers with
// their live connections, the one combined library composed from them, and the stage that
// picks the first screen. UI thread only; `changed` tells every change of what it shows.
class AppState : public QObject {
    Q_OBJECT

public:
    // The whole wait for the saved servers at start.
    static constexpr qint64 connectCapMs = 10'000;
    static constexpr qint64 probeTimeoutMs = 4'000;
    // The pause before the n-th probe of an offline server (the last one repeats).
    static constexpr qint64 retryDelaysMs[] = {3'000, 5'000, 10'000, 20'000, 30'000};
    static qint64 retryDelayMs(int attempt);

    AppState(AppStateParts parts, AppStateOptions options = {}, QObject* parent = nullptr);
    ~AppState() override;

    // Runs the start once: the folder library, the saved servers (and the settings of older
    // versions moved into one), every server connected within the cap, the composition and the
    // stage. A failure of the start ends in `error` and a stage.
    QCoro::Task<void> init();
    // Reconnects one server now; nothing while an attempt for it runs.
    QCoro::Task<void> retryServer(ServerSource* source);
    void dispose();

    AppStage stage() const { return stage_; }
    std::optional<QString> error() const { return error_; }
    // The combined library while it holds a source, else none.
    CombinedBackend* library() const { return library_; }
    CombinedBackend& combined() const { return parts_.combined; }
    QString supportFolder() const { return parts_.supportFolder; }
    // The folder library as the combined library holds it: none while it has no folder.
    LocalBackend* local() const;
    // The folder library once opened, with or without folders.
    LocalBackend* folders() const { return local_.get(); }
    QList<ServerSource*> servers() const;
    QList<ks::MusicBackend*> serverBackends() const;
    ServerSource* serverByTag(const QString& tag) const;
    // The first server's source id (else its id), or "folders" while no server is saved.
    QString filterKey() const;
    qint64 libraryVersion() const { return libraryVersion_; }
    bool shellReady() const { return shellReady_; }
    void markShellReady();
    bool hasPlexToken() const { return plexToken_ && !plexToken_->isEmpty(); }
    std::optional<QString> plexAccount() const { return plexAccount_; }
    // The saved kinds of every server, sorted and joined with "+"; "local" without servers.
    QString sourceText() const;
    bool readsFileTags(const ServerSource& source) const;
    // Whether the offline server has its next probe pending.
    bool retryPending(const ServerSource& source) const { return retryTimers_.contains(&source); }
    // Whether the saved list of servers is being written (a late answer saves it on its own).
    bool savingServers() const { return serverSaves_ > 0; }

    // Announcements of changed library content.
    void libraryChanged();
    void tracksEdited(std::optional<QSet<QString>> ids);

    // The hook the combined library and the server watchers call when a request failed for want
    // of a connection: takes the server offline when its address does not answer either.
    QCoro::Task<void> unreachable(ks::MusicBackend* backend);

    // --- Adding servers: from the sign-in screen (the stage shows the progress and `error` the
    // outcome) or while the library is shown (`adding` and `addError`). `replacing` is the saved
    // source whose sign-in is being made again, or none.
    std::optional<QString> adding() const { return adding_; }
    std::optional<QString> addError() const { return addError_; }
    void clearAddError();
    // Grows each time a server is removed or signed out.
    qint64 serverGeneration() const { return serverGeneration_; }

    QCoro::Task<void> connectKsServer(QString address, QString token, ServerSource* replacing = nullptr,
                                      std::optional<QString> key = std::nullopt,
                                      std::optional<QString> name = std::nullopt);
    KsDoorOpening ksServerDoor(const QString& address, std::optional<QString> knownKey = std::nullopt) const;
    static QString ksServerFailure(const std::exception_ptr& error, const QUrl& address);
    QCoro::Task<std::optional<QString>> renameKsAccount(ServerSource* source, QString name);
    QCoro::Task<std::optional<QString>> signOutKsServer(ServerSource* source);

    QCoro::Task<void> connectJellyfin(QString address, QString user, QString password, ServerSource* replacing = nullptr);
    QCoro::Task<QuickConnectStart> startJellyfinQuickConnect(QString address, ServerSource* replacing = nullptr);
    QCoro::Task<void> finishJellyfinQuickConnect(std::shared_ptr<JellyfinQuickConnect> pending,
                                                 ServerSource* replacing = nullptr);
    QCoro::Task<void> connectSubsonic(QString address, QString user, QString password, ServerSource* replacing = nullptr);

    // --- The Plex account and its servers.
    std::optional<PlexPin> pin() const { return pin_; }
    std::optional<QUrl> signInUrl() const { return signInUrl_; }
    bool polling() const { return polling_; }
    QList<PlexServer> plexServers() const { return plexServers_; }
    std::optional<QString> addingPlex() const { return addingPlex_; }
    bool refreshingPlex() const { return refreshingPlex_; }
    QCoro::Task<void> startSignIn();
    QCoro::Task<void> continueWithPlex();
    QCoro::Task<void> refreshPlexServers();
    bool hasPlexServer(const PlexServer& server) const;
    ServerSource* plexSource(const PlexServer& server) const;
    QCoro::Task<void> addPlexServer(PlexServer server);
    QCoro::Task<void> addPlexServers(QList<PlexServer> servers);
    void leaveSetup();
    void cancelSignIn() { leaveSetup(); }
    QCoro::Task<void> signOut();

    // --- Folders, shares and the upkeep of saved servers.
    QCoro::Task<void> addFolder(QString path);
    // Fails with a ks::ShareConnectException whose message is shown as it is.
    QCoro::Task<void> addShare(QString path, QString password, QString user);
    QCoro::Task<void> removeFolder(QString libraryId);
    QCoro::Task<void> rescanFolder(QString libraryId);
    QCoro::Task<void> rescanFolders();
    QCoro::Task<void> removeServer(ServerSource* source);
    QCoro::Task<void> renameServer(ServerSource* source, QString name);
    // The sources without a connection that no attempt is running for, in list order.
    QList<ServerSource*> offlineServers() const;
    QCoro::Task<void> retryOffline();
    bool canTurnOffLibrary(const ServerSource& source, const ks::Library& library) const;
    QCoro::Task<void> setLibraryOn(ServerSource* source, ks::Library library, bool on);
    QCoro::Task<void> renameLibrary(ServerSource* source, ks::Library library, QString name);
    QCoro::Task<void> setReadsFileTags(ServerSource* source, bool on);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> start();
    QCoro::Task<void> migrate();
    QCoro::Task<LocalBackend*> ensureLocal();
    QCoro::Task<void> signInToShare(QString path);
    QCoro::Task<std::optional<QString>> connectAll();
    QCoro::Task<void> reconnectEach(QList<ServerSource*> list);
    QCoro::Task<void> reconnect(ServerSource* source);
    QCoro::Task<SecretRecord> secretOf(SavedServer saved);
    QCoro::Task<void> saveServers();
    void serversAnswered();
    void connected(ServerSource& source, Reopened result);
    ServerSource* twin(const QString& id, const ServerSource* except) const;
    static std::optional<QString> idOf(ks::MusicBackend* backend);
    std::optional<QUrl> addressOf(ks::MusicBackend* backend) const;
    void compose();
    void sourcesChanged();
    void set(AppStage stage);
    void changedAll(bool all);
    void fileTagsChanged();
    void applyFileTags(bool byPerson);
    void watchServers();
    void lookFor(ServerSource* source, QUrl address, int attempt);
    // Binds a backend (or none) to the source; the one it replaces lives on until the combined
    // library has been composed without it.
    void bind(ServerSource& source, OwnedBackend backend);
    std::shared_ptr<ks::MusicBackend> retire(OwnedBackend backend);

    // Adding.
    bool beginAdd(const QString& address);
    void endAdd(bool inline_, std::optional<QString> message);
    std::optional<QString> refusal(const std::optional<QString>& id, const ServerSource* replacing) const;
    // The members of a secret record in the order they are written.
    using SecretFields = QList<std::pair<QString, QString>>;
    struct NewServer {
        QString kind;
        QString id;
        std::optional<SecretFields> secret;
        std::optional<QString> url;
        std::optional<QString> user;
        std::optional<QString> userId;
    };
    QCoro::Task<std::optional<QString>> addServer(OwnedBackend backend, NewServer made, ServerSource* replacing);
    // Takes the source out of the list; answers the backend it let go, alive while held.
    QCoro::Task<std::shared_ptr<ks::MusicBackend>> remove(ServerSource* source);
    // Signs a Jellyfin or Emby sign-in out in the background unless a saved source still uses its token.
    void dropUnused(std::shared_ptr<ks::MusicBackend> backend);
    QCoro::Task<void> dropUnusedNow(std::shared_ptr<ks::MusicBackend> backend);
    QString madeServerId(const std::optional<QString>& id) const;
    void keepKsToken(ServerSource* source, QString token);
    QCoro::Task<void> writeSecret(QString key, std::optional<SecretFields> record);
    QString rawLibraryId(const ServerSource& source, const QString& id) const;
    // Jellyfin and Emby.
    struct JellyfinProbe {
        std::optional<JellyfinServerInfo> info;
        std::optional<QString> message;
    };
    struct JellyfinOpened {
        std::unique_ptr<JellyfinBackend> backend;
        std::optional<QString> message;
    };
    using JellyfinOpener = std::function<QCoro::Task<std::unique_ptr<JellyfinBackend>>()>;
    QCoro::Task<JellyfinProbe> probeJellyfin(QString address, ServerSource* replacing);
    QCoro::Task<JellyfinOpened> openJellyfin(JellyfinFlavor flavor, QString who, QString refusalText, JellyfinOpener opener);
    QCoro::Task<void> connectJellyfinWith(QString address, std::function<QCoro::Task<JellyfinOpened>()> open,
                                          ServerSource* replacing, QString typed);
    QCoro::Task<QString> jellyfinDevice();

    // Plex.
    QCoro::Task<void> openPlexClients();
    // Reads the Plex sign-in from the secret store, once: only a sign-in or a connection to a
    // saved Plex server needs it. A store that fails leaves none.
    QCoro::Task<void> readPlexSignIn();
    QCoro::Task<void> reconnectPlex(QList<ServerSource*> entries);
    QCoro::Task<std::pair<QList<PlexServer>, std::optional<QString>>> fetchServers();
    QCoro::Task<void> connectPlexSource(ServerSource* source, bool listed);
    QCoro::Task<Reopened> openPlex(PlexServer server);
    QCoro::Task<void> forgetPlexToken();
    QCoro::Task<void> setPlexAccount(QString name);
    QCoro::Task<void> refreshPlexAccount();
    QCoro::Task<void> pollPin(PlexPin pin);
    QCoro::Task<void> loadServers(bool signedIn);
    QCoro::Task<void> retryFired(ServerSource* source, QUrl address, int attempt);
    bool holds(const ServerSource* source) const;

    AppStateParts parts_;
    ks::Clock& clock_;
    std::unique_ptr<ServerReopening> reopening_;
    std::function<QCoro::Task<bool>(QUrl)> probe_;
    std::function<QCoro::Task<std::unique_ptr<LocalBackend>>()> openLocal_;

    AppStage stage_ = AppStage::loading;
    std::optional<QString> error_;
    std::optional<QString> plexToken_;
    std::optional<QString> plexAccount_;
    bool plexSignInRead_ = false; // the two above hold what the store keeps, or a newer sign-in
    std::optional<PlexIdentity> identity_;
    std::unique_ptr<PlexAuth> auth_;
    std::unique_ptr<PlexResources> resources_;
    std::optional<PlexAccountSites> plexSites_;
    platform::UrlOpener* browser_ = nullptr;
    std::function<QCoro::Task<bool>(QString)> pathExists_;
    std::optional<PlexPin> pin_;
    std::optional<QUrl> signInUrl_;
    bool polling_ = false;
    quint64 pollRun_ = 0; // each sign-in polls under a number of its own
    QList<PlexServer> plexServers_;
    std::optional<QString> addingPlex_;
    bool refreshingPlex_ = false;
    std::optional<QString> adding_;
    std::optional<QString> addError_;
    qint64 serverGeneration_ = 0;
    // Sources taken out of the list stay allocated, so that a flow that still holds one can see
    // that it is gone; backends let go wait for the next composition.
    std::vector<std::unique_ptr<ServerSource>> removed_;
    std::vector<std::shared_ptr<ks::MusicBackend>> retired_;
    std::unique_ptr<LocalBackend> local_;
    qint64 localGeneration_ = 0;
    qint64 localRevision_ = 0;
    CombinedBackend* library_ = nullptr;
    std::vector<std::unique_ptr<ServerSource>> servers_;
    qint64 libraryVersion_ = 0;
    bool shellReady_ = false;
    bool disposed_ = false;
    bool started_ = false;
    int serverSaves_ = 0;
    QMetaObject::Connection activeWatch_; // coming back to the program checks the servers
    QSet<const ServerSource*> probing_;
    QHash<const ServerSource*, std::shared_ptr<ks::ClockTimer>> retryTimers_;
    // Set to false when the state goes, for work that finishes after it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
