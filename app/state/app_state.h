#pragma once

#include "app/state/app_stage.h"
#include "app/state/server_reopening.h"
#include "app/state/server_source.h"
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

namespace app {

class AppSettings;
class ArtistSplits;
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
};

// What tests replace: the clock of the connection cap and the retries, how a server is reopened,
// how an address is probed, and how the local folder library is opened.
struct AppStateOptions {
    ks::Clock* clock = nullptr;
    std::unique_ptr<ServerReopening> reopening;                     // BackendReopening when none
    std::function<QCoro::Task<bool>(QUrl address)> probe;           // sourceAnswers, 4 s, when none
    std::function<QCoro::Task<std::unique_ptr<LocalBackend>>()> openLocal; // library.db when none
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
    LocalBackend* local() const { return local_.get(); }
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
