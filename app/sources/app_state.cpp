/*
 * Holds the folder library and the list of saved servers, connects them at start-up and hands
 * whatever is open to the combined library that the screens read. init runs once: the folders open
 * first, then the saved servers are loaded, older settings are migrated and all servers connect
 * under a time cap. compose turns the current entries into the combined library, and the stage
 * follows from whether that library is empty. Later events, such as a late answer, a manual retry
 * or a lost server, change an entry and lead back to compose. Coroutines that touch members after
 * a wait copy alive_ first and test it on waking, because this object may be gone by then.
 */
#include "app/sources/app_state.h"

#include "app/backends/jellyfin/jellyfin_backend.h"
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/local/local_backend.h"
#include "app/backends/plex/plex_backend.h"
#include "app/backends/subsonic/subsonic_backend.h"
#include "app/core/artists/artists_indexing.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/file_tags/file_tag_reading.h"
#include "app/core/kept/tag_store.h"
#include "app/core/source_errors.h"
#include "app/playback/player_service.h"
#include "app/playback/source_probe.h"
#include "app/state/app_settings.h"
#include "app/state/artist_splits.h"
#include "app/state/notices.h"
#include "app/state/secret_store.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/signal_wait.h"
#include "ks_core/shares/lan_host.h"
#include "ks_core/shares/share_connect.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace app {
namespace {

using nlohmann::json;

ArtistSplitMap splitMapOf(const ArtistSplits::Splits& splits) {
    QList<ks::ArtistSplit> list;
    for (const auto& [id, split] : splits) {
        ks::ArtistSplit made{split.id, split.name, split.library, {}};
        for (const SplitName& part : split.names) made.names.append(ks::SplitName{part.name, part.id});
        list.append(std::move(made));
    }
    return ArtistSplitMap(list);
}

// Gives nothing both for a missing member and for one that is not a string, so a damaged record
// reads like an incomplete one instead of throwing.
std::optional<QString> textOf(const json& object, const char* member) {
    const auto it = object.find(member);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Writes the record as one flat JSON object of strings, the form that secretOf reads back.
QString recordText(const SecretRecord& record) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (auto it = record.cbegin(); it != record.cend(); ++it) object[it.key().toStdString()] = it.value().toStdString();
    return QString::fromStdString(object.dump());
}

// Waits for a group of attempts, at most a given time: `open` ends the wait, once.
struct CappedWait {
    int left = 0;
    bool over = false;  // the waiter went on (all done or the cap passed)
    bool capped = false; // the cap passed first
    ks::ClockWake wake; // says once the waiter may go on
    std::unique_ptr<ks::ClockTimer> cap;
    // The cap timer and the finished attempts both call this, in either order. The first call lets
    // the waiter go on and stops the timer; a second one does nothing.
    void open() {
        if (over) return;
        over = true;
        if (cap) cap->stop();
        wake.poke();
    }
};

} // namespace

// An attempt past the end of the table keeps using the last delay, and a negative one uses the
// first. With a table of four delays, attempt 9 is clamped to index 3.
qint64 AppState::retryDelayMs(int attempt) {
    constexpr int last = int(std::size(retryDelaysMs)) - 1;
    return retryDelaysMs[std::clamp(attempt, 0, last)];
}

// Fills in the defaults for parts that the options leave out, then hooks this state to the
// combined library, the splits, the tag store and the player. The destructor undoes these hooks,
// since the parts are owned elsewhere.
AppState::AppState(AppStateParts parts, AppStateOptions options, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), clock_(options.clock ? *options.clock : ks::Clock::system()),
      reopening_(std::move(options.reopening)), probe_(std::move(options.probe)), openLocal_(std::move(options.openLocal)),
      plexSites_(std::move(options.plexSites)), browser_(options.browser), pathExists_(std::move(options.pathExists)) {
    if (!reopening_) reopening_ = std::make_unique<BackendReopening>(parts_.secrets);
    if (!probe_) {
        // The default probe captures the clock's address rather than this state, so a probe still
        // running does not reach back into a destroyed object.
        ks::Clock* clock = &clock_;
        probe_ = [clock](QUrl address) { return sourceAnswers(std::move(address), std::chrono::milliseconds(probeTimeoutMs), *clock); };
    }
    if (!openLocal_) {
        const QString folder = parts_.supportFolder;
        openLocal_ = [folder] {
            return LocalBackend::open(QDir(folder).filePath(QStringLiteral("art")), QDir(folder).filePath(QStringLiteral("library.db")));
        };
    }
    parts_.combined.setOnUnreachable([this](ks::MusicBackend* backend) {
        ks::runDetached(unreachable(backend), QStringLiteral("server check failed: "));
    });
    parts_.combined.setOnFileTagsChanged([this] { fileTagsChanged(); });
    // A rebuilt artists index with other content: the pages that list artists read them again.
    parts_.combined.onArtistsIndexChanged = [this] { Q_EMIT changed(); };
    if (parts_.splits)
        connect(parts_.splits, &ArtistSplits::changed, this, [this] {
            // The new split map has to be in place before libraryChanged announces the change, or
            // the pages would read the artists again with the old splits.
            parts_.combined.setSplits(splitMapOf(parts_.splits->all()));
            libraryChanged();
        });
    if (parts_.tagStore) connect(parts_.tagStore, &TagStore::changed, this, [this] { fileTagsChanged(); });
    // The reading of server files' tags gives way while the player loads a track.
    if (parts_.player && parts_.fileTags)
        connect(parts_.player, &PlayerService::changed, this, [this] {
            const ks::ProcessingState state = parts_.player->castable().processingState();
            // Called on every change of the player, so reading resumes by itself as soon as the
            // state is neither loading nor buffering.
            parts_.fileTags->setPaused(state == ks::ProcessingState::Loading || state == ks::ProcessingState::Buffering);
        });
}

// The order matters: the flag falls first so that waiting coroutines stop at their next check,
// then timers and watchers end, then the combined library lets go of the sources, and only then is
// the folder library disposed of.
AppState::~AppState() {
    *alive_ = false;
    dispose();
    // The combined library outlives this state: it must not keep sources that go with it.
    parts_.combined.setSources(nullptr, {});
    parts_.combined.setOnUnreachable({});
    parts_.combined.setOnFileTagsChanged({});
    parts_.combined.onArtistsIndexChanged = nullptr;
    if (local_) local_->dispose();
}

// Stops all background work but leaves the entries and their backends in place. It may be called
// before destruction; the destructor's own call then returns at once.
void AppState::dispose() {
    if (disposed_) return;
    disposed_ = true;
    for (const auto& entry : servers_) {
        // The watcher refers to the entry's backend, so it is ended here while that backend still
        // exists.
        if (entry->watcher) entry->watcher->dispose();
        entry->watcher.reset();
        entry->watched = nullptr;
    }
    retryTimers_.clear();
    polling_ = false;
    // The application object may already be gone when this state ends late in a shutdown.
    if (qApp) disconnect(qApp, nullptr, this, nullptr);
    if (parts_.splits) disconnect(parts_.splits, nullptr, this, nullptr);
    if (parts_.tagStore) disconnect(parts_.tagStore, nullptr, this, nullptr);
    if (parts_.player) disconnect(parts_.player, nullptr, this, nullptr);
    if (parts_.indexing) parts_.indexing->stopIndexing();
    if (parts_.fileTags) ks::runDetached(parts_.fileTags->close(), QStringLiteral("file-tag reading: "));
}

// An open folder library without any folder counts as none; compose applies the same test.
LocalBackend* AppState::local() const { return local_ && !local_->libraries().isEmpty() ? local_.get() : nullptr; }

// The pointers belong to servers_ and stay valid only as long as their entries do, which is why
// code that has waited asks holds again.
QList<ServerSource*> AppState::servers() const {
    QList<ServerSource*> list;
    for (const auto& entry : servers_) list.append(entry.get());
    return list;
}

QList<ks::MusicBackend*> AppState::serverBackends() const {
    QList<ks::MusicBackend*> list;
    for (const auto& entry : servers_)
        if (entry->backend()) list.append(entry->backend());
    return list;
}

ServerSource* AppState::serverByTag(const QString& tag) const {
    for (const auto& entry : servers_)
        if (entry->saved.tag == tag) return entry.get();
    return nullptr;
}

// Compares addresses and never reads through the pointer.
bool AppState::holds(const ServerSource* source) const {
    return std::any_of(servers_.begin(), servers_.end(), [source](const auto& entry) { return entry.get() == source; });
}

QString AppState::filterKey() const {
    if (servers_.empty()) return QStringLiteral("folders");
    const SavedServer& first = servers_.front()->saved;
    // The source id is filled in by a successful connection; until then the saved id stands in for
    // it. Only the first server counts, so the key changes when another server takes its place.
    return first.sourceId.value_or(first.id);
}

QString AppState::sourceText() const {
    if (servers_.empty()) return QStringLiteral("local");
    QStringList kinds;
    for (const auto& entry : servers_)
        if (!kinds.contains(entry->saved.kind)) kinds.append(entry->saved.kind);
    // Sorted so that the text does not depend on the order of the servers: plex, jellyfin, plex
    // gives "jellyfin+plex" just as jellyfin, plex does.
    std::sort(kinds.begin(), kinds.end());
    return kinds.join(QLatin1Char('+'));
}

void AppState::markShellReady() {
    if (shellReady_) return;
    shellReady_ = true;
    Q_EMIT changed();
}

// Signals even when the stage stays the same, because callers also use it to announce a new error
// or library.
void AppState::set(AppStage stage) {
    stage_ = stage;
    Q_EMIT changed();
}

// --- start -------------------------------------------------------------------------------

QCoro::Task<void> AppState::init() {
    // A second call returns at once, even while the first is still running; it does not wait for
    // the start to finish.
    if (started_) co_return;
    started_ = true;
    auto alive = alive_;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> starting = start();
        co_await starting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !*alive) co_return;
    // A failed start must still leave the loading stage. Whatever was opened before the failure,
    // such as the folder library, is composed and shown together with the error.
    const QString message = ks::messageOf(failure);
    ks::debugLog(QStringLiteral("launch failed: ") + message);
    error_ = QStringLiteral("Could not open your music: ") + message;
    // compose can throw as well. Its exception is held back until the stage is set, then passed on
    // to whoever awaits init.
    std::exception_ptr composing;
    try {
        compose();
    } catch (...) {
        composing = std::current_exception();
    }
    set(library_ ? AppStage::ready : AppStage::chooseSource);
    if (composing) std::rethrow_exception(composing);
}

// The steps build on each other: migrate writes the whole of servers_ back to the settings, so the
// saved servers have to be loaded before it, and connectAll has to see the server that migrate may
// add.
QCoro::Task<void> AppState::start() {
    auto alive = alive_;
    ks::runDetached(ks::ThisComputer::load(), QStringLiteral("this computer's addresses: "));
    // Nothing here touches the secret store: a saved server's connection reads what it needs.
    try {
        QCoro::Task<LocalBackend*> opening = ensureLocal();
        co_await opening;
    } catch (...) {
        // A folder library that fails to open is not fatal; the servers are still tried, and the
        // message stays for the screen.
        error_ = QStringLiteral("Could not open the folder library: ") + ks::messageOf(std::current_exception());
    }
    if (!*alive) co_return;
    // The entries start without a backend; connectAll opens the connections.
    for (const SavedServer& saved : parts_.settings.savedServers()) servers_.push_back(std::make_unique<ServerSource>(saved));
    QCoro::Task<void> migrating = migrate();
    co_await migrating;
    if (!*alive) co_return;
    QCoro::Task<std::optional<QString>> connecting = connectAll();
    const std::optional<QString> failure = co_await connecting;
    if (!*alive) co_return;
    compose();
    if (library_) {
        set(AppStage::ready);
        co_return;
    }
    // Reached only when nothing at all could be opened. The server's failure then replaces an
    // error left by the folder library.
    if (failure) error_ = failure;
    const bool plexSaved = std::any_of(servers_.begin(), servers_.end(),
                                       [](const auto& entry) { return entry->saved.kind == QStringLiteral("plex"); });
    // The picker needs an account token and a list of servers to choose from, and is offered only
    // when a saved Plex server was among those tried and some server failed. Otherwise the sign-in
    // screen is shown.
    if (failure && hasPlexToken() && !plexServers_.isEmpty() && plexSaved) {
        set(AppStage::pickServer);
        co_return;
    }
    set(AppStage::chooseSource);
    if (hasPlexToken() && !plexAccount_) ks::runDetached(refreshPlexAccount(), QStringLiteral("plex account: "));
}

// Turns the older single-source settings into an entry of the server list. New data is written
// before old data is cleared: first the sign-in, then the list, then the old keys and last the
// mode. A failure before the list is saved leaves the old settings to be read again.
QCoro::Task<void> AppState::migrate() {
    AppSettings& settings = parts_.settings;
    if (settings.serversKnown()) co_return;
    // Every step ends on a later turn, when a quit may have ended this state and its stores.
    const auto alive = alive_;
    SecretStore& secrets = parts_.secrets;
    const QString mode = settings.sourceMode();
    std::optional<SavedServer> made;
    SecretRecord record;
    // The store is waited for at most a while each time; one that does not answer fails the
    // migration, which runs again at the next start.
    ks::Clock& clock = clock_;
    // A plain function that returns the store's task, not a coroutine, so its reference captures
    // are not needed after the call.
    const auto secret = [&secrets, &clock](const char* key) {
        return secrets.readWithin(QString::fromLatin1(key), SecretStore::startLimitMs, clock);
    };
    if (mode == QStringLiteral("plex")) {
        const std::optional<QString> last = co_await secret("plex.lastServer");
        // No sign-in record is made for Plex, so record stays empty and the write below is
        // skipped.
        if (last) made = SavedServer{QStringLiteral("plex:") + *last, mode, QStringLiteral("s"), {}};
    } else if (mode == QStringLiteral("subsonic")) {
        const std::optional<QString> url = co_await secret("subsonic.url");
        const std::optional<QString> user = co_await secret("subsonic.user");
        const std::optional<QString> pass = co_await secret("subsonic.pass");
        // All three values are needed; with one missing, no server is made and the migration goes
        // on with an empty result.
        if (url && user && pass) {
            // An address that yields no id of its own falls back to the text as it was typed, so
            // the entry still gets an id.
            SavedServer saved{subsonicId(*url, QStringLiteral("http")).value_or(QStringLiteral("subsonic:") + *url), mode, QStringLiteral("s"), {}};
            saved.url = url;
            saved.user = user;
            if (const auto address = subsonicUri(*url, QStringLiteral("http"))) {
                // QUrl reports -1 when the address names no port. The scheme's usual port is
                // filled in then: 443 for https and 80 for anything else.
                const int port = address->port() >= 0 ? address->port() : (address->scheme() == QStringLiteral("https") ? 443 : 80);
                saved.sourceId = QStringLiteral("subsonic:%1:%2%3").arg(address->host()).arg(port).arg(*user);
            }
            made = std::move(saved);
            record.insert(QStringLiteral("password"), *pass);
        }
    } else if (mode == QStringLiteral("jellyfin") || mode == QStringLiteral("emby")) {
        const std::optional<QString> url = co_await secret("jellyfin.url");
        const std::optional<QString> user = co_await secret("jellyfin.user");
        const std::optional<QString> userId = co_await secret("jellyfin.userId");
        const std::optional<QString> token = co_await secret("jellyfin.token");
        // The user name may be missing, since the user id and the token are what this sign-in
        // needs.
        if (url && userId && token) {
            SavedServer saved{mode + QLatin1Char(':') + *url, mode, QStringLiteral("s"), {}};
            saved.url = url;
            saved.user = user;
            saved.userId = userId;
            made = std::move(saved);
            record.insert(QStringLiteral("token"), *token);
        }
    }
    if (!*alive) co_return;
    if (made) {
        // Written before the list, so that the list does not name a server whose sign-in was never
        // stored. If the write fails, the exception leaves the settings as they were.
        if (!record.isEmpty()) co_await secrets.setWithin(made->secretKey(), recordText(record), SecretStore::startLimitMs, clock);
        if (!*alive) co_return;
        servers_.push_back(std::make_unique<ServerSource>(*made));
    }
    QList<SavedServer> list;
    for (const auto& entry : servers_) list.append(entry->saved);
    // The list is written even when it is empty, so that a start with nothing to migrate is
    // recorded too.
    co_await settings.setServers(list, qint64(list.size()));
    // Without a mode no earlier version kept a source, and a first start asks nothing of the store.
    if (!*alive || mode.isEmpty()) co_return;
    // By now the new entry and its sign-in are saved, so a failure to clear the old keys is only
    // logged and the mode is still reset below.
    try {
        for (const QString& key : secret_keys::earlierForm) {
            co_await secrets.setWithin(key, std::nullopt, SecretStore::startLimitMs, clock);
            if (!*alive) co_return;
        }
    } catch (...) {
        ks::debugLog(QStringLiteral("the sign-ins of an earlier version stay in the secret store: ") +
                     ks::messageOf(std::current_exception()));
    }
    if (!*alive) co_return;
    co_await settings.setSourceMode(QString());
}

// Opens the folder library on first use and wires it to this state; later calls return the same
// object. The result is null only when this state ended during the opening, and the opened library
// then goes away with the coroutine.
QCoro::Task<LocalBackend*> AppState::ensureLocal() {
    if (local_) co_return local_.get();
    auto alive = alive_;
    std::unique_ptr<LocalBackend> opened = co_await openLocal_();
    if (!*alive) co_return nullptr;
    local_ = std::move(opened);
    LocalBackend* local = local_.get();
    local->shareSignIn = [this](QString path) { return signInToShare(std::move(path)); };
    if (PlayerService* player = parts_.player)
        local->playerLetGo = [player](QString path, std::function<QCoro::Task<void>()> action) {
            return player->letGo(std::move(path), std::move(action));
        };
    // Both counters are noted before the signal is connected, so that the first change is compared
    // with the state as opened.
    localGeneration_ = local->generation();
    localRevision_ = local->revision();
    connect(local, &LocalBackend::changed, this, [this, local] {
        localRevision_ = local->revision();
        // A new generation means the library's content must be read again, while any other change
        // only refreshes the pages. Going from generation 3 to 4 calls libraryChanged; a new
        // revision within generation 3 only emits changed.
        if (local->generation() != localGeneration_) {
            localGeneration_ = local->generation();
            libraryChanged();
        } else {
            Q_EMIT changed();
        }
    });
    // Started after the connection above, so that changes made while resuming are not missed.
    ks::runDetached(local->resume(), QStringLiteral("folder library: "));
    co_return local;
}

// Called by the folder library with a path on a network share. It does nothing when the path has
// no share root or no sign-in is stored for that root; connection failures reach the caller as
// exceptions.
QCoro::Task<void> AppState::signInToShare(QString path) {
    const std::optional<QString> root = ks::shareRoot(path);
    if (!root) co_return;
    const std::optional<QString> stored = co_await parts_.secrets.read(secret_keys::shareKey(*root));
    if (!stored) co_return;
    // With exceptions turned off, broken text parses to a discarded value, which the object test
    // rejects.
    const json record = json::parse(stored->toStdString(), nullptr, false);
    if (!record.is_object()) co_return;
    co_await ks::connectShare(*root, textOf(record, "password").value_or(QString()), textOf(record, "user").value_or(QString()));
}

// --- connections ---------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AppState::connectAll() {
    // Starts all connections but waits for them only until the cap. Those that are slower keep
    // running and are taken in later by serversAnswered. Gives the first server's error, or
    // nothing.
    auto alive = alive_;
    const QList<ServerSource*> all = servers();
    auto wait = std::make_shared<CappedWait>();
    // One stands for the whole group: reconnectEach counts the single attempts itself.
    wait->left = 1;
    wait->cap = clock_.makeTimer();
    // The wait owns the timer and the timer owns this callback. A shared pointer here would close
    // a circle, and none of the three would ever be freed.
    wait->cap->onTimeout = [weak = std::weak_ptr<CappedWait>(wait)] {
        if (const auto held = weak.lock()) {
            held->capped = true;
            held->open();
        }
    };
    wait->cap->start(connectCapMs);
    // This coroutine can outlive the function and with it the lambda object, whose captures would
    // then be gone. Everything it needs therefore comes in as a parameter, which is copied into
    // the coroutine's own frame. The lambdas in reconnectEach follow the same rule.
    const auto run = [](AppState* self, std::shared_ptr<bool> alive, std::shared_ptr<CappedWait> wait,
                        QList<ServerSource*> list) -> QCoro::Task<void> {
        QCoro::Task<void> each = self->reconnectEach(std::move(list));
        co_await each;
        if (!*alive) co_return;
        wait->left = 0;
        // When the cap has passed, the start has already composed without these servers, so their
        // results need a round of their own. When it has not, connectAll's caller does that work.
        const bool late = wait->capped;
        wait->open();
        if (late && !self->disposed_) self->serversAnswered();
    };
    ks::runDetached(run(this, alive_, wait, all), QStringLiteral("connecting the servers failed: "));
    // If every attempt ended without suspending, the wake has already been given, and waiting for
    // it now would never end.
    if (!wait->over) co_await ks::nextSignal(&wait->wake, &ks::ClockWake::woke);
    if (!*alive) co_return std::nullopt;
    // Connecting can change saved names, ids and users, so the list is stored again.
    co_await saveServers();
    if (!*alive) co_return std::nullopt;
    // A server still being tried when the cap passed has no error yet, since reconnectEach cleared
    // it, and so is not reported here.
    for (const auto& entry : servers_)
        if (entry->error()) co_return entry->error();
    co_return std::nullopt;
}

QCoro::Task<void> AppState::reconnectEach(QList<ServerSource*> list) {
    // All entries are marked before the first attempt starts, so none of them looks idle while the
    // others are already under way.
    for (ServerSource* entry : list) {
        entry->connecting = true;
        entry->setError(std::nullopt);
    }
    // Every attempt runs at the same time; this completes when the last has.
    struct Attempts {
        int left = 0;
        ks::ClockWake wake; // says once the last attempt ended
    };
    auto attempts = std::make_shared<Attempts>();
    attempts->left = int(list.size());
    const auto one = [](AppState* self, std::shared_ptr<bool> alive, ServerSource* entry,
                        std::shared_ptr<Attempts> attempts) -> QCoro::Task<void> {
        try {
            QCoro::Task<void> attempt = self->reconnect(entry);
            co_await attempt;
        } catch (...) {
            if (*alive) ks::debugLog(QStringLiteral("reconnecting a server failed: ") + ks::messageOf(std::current_exception()));
        }
        if (*alive) entry->connecting = false;
        // Counted down after a failure too, and outside the alive check, because the counter
        // belongs to the attempts and not to this state. A missed count would leave the waiter
        // hanging.
        if (--attempts->left == 0) attempts->wake.poke();
    };
    QList<ServerSource*> plex;
    for (ServerSource* entry : list)
        if (entry->saved.kind == QStringLiteral("plex")) plex.append(entry);
    // All Plex servers together count as one attempt. Five servers of which two are Plex make 3 +
    // 1 = 4.
    attempts->left = int(list.size() - plex.size()) + (plex.isEmpty() ? 0 : 1);
    if (attempts->left == 0) co_return;
    for (ServerSource* entry : list)
        if (entry->saved.kind != QStringLiteral("plex")) ks::runDetached(one(this, alive_, entry, attempts), QString());
    if (!plex.isEmpty()) {
        // The Plex servers share one token check and one listing of the account's servers.
        const auto together = [](AppState* self, std::shared_ptr<bool> alive, QList<ServerSource*> entries,
                                 std::shared_ptr<Attempts> attempts) -> QCoro::Task<void> {
            try {
                QCoro::Task<void> attempt = self->reconnectPlex(entries);
                co_await attempt;
            } catch (...) {
                if (*alive) ks::debugLog(QStringLiteral("reconnecting a server failed: ") + ks::messageOf(std::current_exception()));
            }
            if (*alive)
                for (ServerSource* entry : entries) entry->connecting = false;
            if (--attempts->left == 0) attempts->wake.poke();
        };
        ks::runDetached(together(this, alive_, plex, attempts), QString());
    }
    // Attempts may already have finished while they were being started; the wake would then have
    // come too early to be heard.
    if (attempts->left > 0) co_await ks::nextSignal(&attempts->wake, &ks::ClockWake::woke);
}

// Opens one server and stores the outcome in its entry. An ordinary refusal ends up as the entry's
// error through connected; an exception goes to the caller, who has to reset the connecting mark.
QCoro::Task<void> AppState::reconnect(ServerSource* source) {
    auto alive = alive_;
    if (source->saved.kind == QStringLiteral("plex")) {
        QCoro::Task<void> plex = reconnectPlex({source});
        co_await std::move(plex);
        co_return;
    }
    const SecretRecord secret = co_await secretOf(source->saved);
    if (!*alive) co_return;
    QCoro::Task<Reopened> reopening = reopening_->reopen(*source, secret);
    Reopened result = co_await reopening;
    if (!*alive) co_return;
    connected(*source, std::move(result));
}

// Reads a server's sign-in as a flat record. A store that fails, a missing entry and text that is
// not a JSON object all give an empty record, so the connection attempt goes on and reports the
// problem itself. Members that are not strings are dropped.
QCoro::Task<SecretRecord> AppState::secretOf(SavedServer saved) {
    SecretRecord record;
    std::optional<QString> text;
    try {
        text = co_await parts_.secrets.read(saved.secretKey());
    } catch (...) {
        ks::debugLog(QStringLiteral("the sign-in of a server is unreadable: ") + ks::messageOf(std::current_exception()));
    }
    if (!text) co_return record;
    const json object = json::parse(text->toStdString(), nullptr, false);
    if (!object.is_object()) co_return record;
    for (const auto& [key, value] : object.items())
        if (value.is_string()) record.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
    // An older KS Server record holds its setup code in place of the token.
    if (!record.contains(QStringLiteral("token")) && record.contains(QStringLiteral("setupCode")))
        record.insert(QStringLiteral("token"), record.value(QStringLiteral("setupCode")));
    co_return record;
}

// Saves a snapshot of the entries. Failures are logged here and not passed on, so callers carry on
// with the connection whether or not it could be stored.
QCoro::Task<void> AppState::saveServers() {
    QList<SavedServer> list;
    for (const auto& entry : servers_) list.append(entry->saved);
    // Counts the saves under way, and saves may overlap. It goes down again after a failed save as
    // well.
    ++serverSaves_;
    // The save ends on a later turn, when a quit may have ended this state.
    const auto alive = alive_;
    try {
        QCoro::Task<void> saving = parts_.settings.setServers(list);
        co_await std::move(saving);
    } catch (...) {
        ks::debugLog(QStringLiteral("servers save failed: ") + ks::messageOf(std::current_exception()));
    }
    if (*alive) --serverSaves_;
}

// Takes in servers that answered after the start had gone on without them. If the sign-in screen
// is showing only because nothing had answered by the cap, a library that is now there clears the
// error and opens the shell. In the remaining stages the change is only announced.
void AppState::serversAnswered() {
    ks::runDetached(saveServers(), QStringLiteral("servers save failed: "));
    compose();
    if (stage_ == AppStage::ready) {
        libraryChanged();
    } else if (stage_ == AppStage::chooseSource && library_) {
        error_.reset();
        set(AppStage::ready);
    } else {
        Q_EMIT changed();
    }
}

// Tries one server again on request or from the retry timer. A call while an attempt is running is
// dropped, so two attempts do not race to set the same backend.
QCoro::Task<void> AppState::retryServer(ServerSource* source) {
    if (source->connecting) co_return;
    auto alive = alive_;
    source->connecting = true;
    source->setError(std::nullopt);
    Q_EMIT changed();
    try {
        QCoro::Task<void> attempt = reconnect(source);
        co_await attempt;
    } catch (...) {
        // Without this the entry would count as connecting for good, and every later retry would
        // return at the top.
        if (*alive) source->connecting = false;
        throw;
    }
    if (!*alive) co_return;
    source->connecting = false;
    // The entry may have been removed from the list while the attempt was running.
    if (!holds(source)) co_return;
    co_await saveServers();
    if (!*alive) co_return;
    // Without a backend the set of sources is the same as before, so only the new error is
    // announced; composing again is needed only after a success.
    if (!source->backend()) Q_EMIT changed();
    else sourcesChanged();
}

void AppState::connected(ServerSource& source, Reopened result) {
    // Has to be read before the backend is moved away in the next statement.
    const bool opened = bool(result.backend);
    bind(source, std::move(result.backend));
    source.setError(opened ? std::nullopt : result.failure);
    if (!opened) {
        // Returning here leaves the saved data alone, so an unreachable server keeps the name and
        // ids from its last good connection.
        if (result.signedOut) source.signedOut = true;
        return;
    }
    ks::MusicBackend* backend = source.backend();
    SavedServer& saved = source.saved;
    saved.name = backend->displayName();
    if (auto* subsonic = qobject_cast<SubsonicBackend*>(backend)) {
        subsonic->setLabel(saved.label);
        if (subsonic->serverId()) saved.serverId = subsonic->serverId();
        // Stored as true or not at all, never as false.
        saved.passwordSignIn = subsonic->signIn() == subsonic::SignIn::password ? std::optional(true) : std::nullopt;
    }
    if (auto* jellyfin = qobject_cast<JellyfinBackend*>(backend)) jellyfin->setLabel(saved.label);
    if (auto* ks = qobject_cast<KsServerBackend*>(backend)) {
        ks->setLabel(saved.label);
        if (ks->serverId()) saved.serverId = ks->serverId();
        if (ks->me()) saved.user = ks->me()->name;
        ServerSource* kept = &source;
        // The server may replace its token during use. The callback is tied to the entry, so that
        // the new token is kept with the right server.
        ks->setOnNewToken([this, kept](QString token) { keepKsToken(kept, std::move(token)); });
    }
    saved.sourceId = backend->sourceId();
    const std::optional<QString> id = idOf(backend);
    // The id read from the live connection replaces the saved one only if no other entry has it,
    // which keeps ids unique in the list. Plex entries have no such id and keep the one they were
    // saved with.
    if (id && *id != saved.id && !twin(*id, &source)) saved.id = *id;
}

// Replaces the entry's backend; an empty one disconnects it. The old backend is retired instead of
// deleted, because the combined library still points to it until the next compose.
void AppState::bind(ServerSource& source, OwnedBackend backend) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock_.nowMs());
    if (source.backend() && source.backend() != backend.get()) retire(source.takeBackend(now));
    source.setBackend(std::move(backend), now);
}

// Moves ownership into a shared pointer that is held in retired_ until compose clears it. A caller
// can keep the returned copy to make the backend live longer.
std::shared_ptr<ks::MusicBackend> AppState::retire(OwnedBackend backend) {
    if (!backend) return {};
    std::shared_ptr<ks::MusicBackend> held(backend.release(), LaterDelete{});
    retired_.push_back(held);
    return held;
}

ServerSource* AppState::twin(const QString& id, const ServerSource* except) const {
    for (const auto& entry : servers_)
        if (entry.get() != except && entry->saved.id == id) return entry.get();
    return nullptr;
}

std::optional<QString> AppState::idOf(ks::MusicBackend* backend) {
    if (auto* subsonic = qobject_cast<SubsonicBackend*>(backend)) return subsonicKey(subsonic->baseAddress());
    if (auto* ks = qobject_cast<KsServerBackend*>(backend)) return ksServerKey(ks->address());
    if (auto* jellyfin = qobject_cast<JellyfinBackend*>(backend)) {
        // Its source id is the flavor, the server's own id and the user id, joined by ":".
        const QString sourceId = jellyfin->sourceId();
        // Cuts off the user part. In "jellyfin:abc:u1" the colons are at 8 and 12, and left(12)
        // gives "jellyfin:abc". With fewer than two colons there is no server part to take, so
        // nothing is returned.
        const qsizetype first = sourceId.indexOf(QLatin1Char(':'));
        const qsizetype last = sourceId.lastIndexOf(QLatin1Char(':'));
        if (first < 0 || last <= first) return std::nullopt;
        return sourceId.left(last);
    }
    return std::nullopt;
}

std::optional<QUrl> AppState::addressOf(ks::MusicBackend* backend) const {
    if (!backend) return std::nullopt;
    return reopening_->addressOf(*backend);
}

// --- composition ---------------------------------------------------------------------------

void AppState::compose() {
    // Rebuilds the combined library from the entries as they are now. It sends no signal and does
    // not touch the stage; callers do both afterwards, according to library_.
    CombinedBackend& combined = parts_.combined;
    ks::MusicBackend* localSource = local_ && !local_->libraries().isEmpty() ? local_.get() : nullptr;
    QList<CombinedBackend::TaggedSource> pairs;
    nlohmann::ordered_map<QString, QString> offline;
    QSet<QString> signedOut;
    QHash<QString, QString> names;
    QSet<QString> off;
    for (const auto& entry : servers_) {
        const QString& tag = entry->saved.tag;
        if (entry->backend()) {
            pairs.append({tag, entry->backend()});
        } else {
            // Any entry without a backend is listed as offline, including one whose first attempt
            // is still running.
            offline[tag] = entry->name();
            if (entry->signedOut) signedOut.insert(tag);
        }
        // Library ids are unique only within a server, so they are prefixed with its tag: library
        // "3" of the server tagged "s" becomes "s~3".
        for (const auto& [library, name] : entry->saved.libraryNames) names.insert(tag + QLatin1Char('~') + library, name);
        for (const QString& library : entry->saved.librariesOff) off.insert(tag + QLatin1Char('~') + library);
    }
    // This must come before the retired backends are released, as it replaces the pointers to
    // them. It also comes before sourceIds is read below, so that the splits see the new sources.
    combined.setSources(localSource, pairs);
    retired_.clear(); // the combined library holds them no more
    combined.setFilterKey(filterKey());
    combined.setOfflineNames(std::move(offline));
    combined.setSignedOutTags(std::move(signedOut));
    combined.setLibraryNames(std::move(names));
    combined.setOffLibraries(std::move(off));
    if (parts_.splits) {
        SourceIds ids;
        for (const auto& [tag, id] : combined.sourceIds()) ids[tag] = id;
        parts_.splits->useSources(ids);
        combined.setSplits(splitMapOf(parts_.splits->all()));
    }
    if (parts_.tagStore) combined.setKeptTags(parts_.tagStore);
    applyFileTags(false);
    // Null when there is neither a folder nor a connected server; the choice between the shell and
    // the sign-in screen rests on this.
    library_ = combined.isEmpty() ? nullptr : &combined;
    watchServers();
}

// For changes after the start. Without a library the sign-in screen returns; otherwise the shell
// opens, except that an open server picker stays where it is.
void AppState::sourcesChanged() {
    compose();
    if (!library_) {
        set(AppStage::chooseSource);
        return;
    }
    if (stage_ != AppStage::ready && stage_ != AppStage::pickServer) set(AppStage::ready);
    libraryChanged();
}

// The version goes up and kept answers are dropped before the signal, so that a page reading again
// on changed does not get the old content.
void AppState::changedAll(bool all) {
    ++libraryVersion_;
    parts_.combined.forgetKept(all);
    Q_EMIT changed();
}

void AppState::libraryChanged() { changedAll(true); }

// No set means that any track may have changed and everything kept is dropped. A set limits the
// player's refresh to those ids.
void AppState::tracksEdited(std::optional<QSet<QString>> ids) {
    changedAll(!ids.has_value());
    if (parts_.player) ks::runDetached(parts_.player->refreshTracks(std::move(ids)), QStringLiteral("refreshing tracks failed: "));
}

// An empty set is not the same as no set: it asks for the partial clearing in changedAll, not the
// full one.
void AppState::fileTagsChanged() { tracksEdited(QSet<QString>()); }

// Only connected Plex and Jellyfin servers qualify. The saved choice decides if there is one;
// without it, files are read only from a server on the home network.
bool AppState::readsFileTags(const ServerSource& source) const {
    ks::MusicBackend* backend = source.backend();
    if (!qobject_cast<PlexBackend*>(backend) && !qobject_cast<JellyfinBackend*>(backend)) return false;
    if (source.saved.readFileTags) return *source.saved.readFileTags;
    const std::optional<QUrl> address = addressOf(backend);
    return address && ks::isOnHomeNetwork(*address);
}

void AppState::applyFileTags(bool byPerson) {
    QStringList tags;
    for (const auto& entry : servers_)
        if (readsFileTags(*entry)) tags.append(entry->saved.tag);
    parts_.combined.setFileTagSources(tags, byPerson);
}

// Brings the watchers in line with the current backends. It runs at the end of every compose, so
// entries whose backend has not changed keep their running watcher.
void AppState::watchServers() {
    bool made = false;
    for (const auto& entry : servers_) {
        ks::MusicBackend* backend = entry->backend();
        // Skips an entry already watched on this very backend, and one with neither a watcher nor
        // a backend.
        if ((entry->watcher && entry->watched == backend) || (!entry->watcher && !backend)) continue;
        if (entry->watcher) entry->watcher->dispose();
        entry->watcher.reset();
        entry->watched = nullptr;
        if (!backend) continue;
        // A backend can outlive this state (a screen may still hold it), so its callback checks first.
        auto noConnection = [this, backend, alive = alive_] {
            if (*alive && !disposed_) ks::runDetached(unreachable(backend), QStringLiteral("server check failed: "));
        };
        if (auto* plex = qobject_cast<PlexBackend*>(backend)) plex->onNoConnection = noConnection;
        if (auto* jellyfin = qobject_cast<JellyfinBackend*>(backend)) jellyfin->onNoConnection = noConnection;
        if (auto* ks = qobject_cast<KsServerBackend*>(backend)) ks->setOnNoConnection(noConnection);
        // Other kinds, KS Server among them, get no watcher; the callback set above is how a KS
        // Server reports a lost connection.
        if (!qobject_cast<PlexBackend*>(backend) && !qobject_cast<JellyfinBackend*>(backend) &&
            !qobject_cast<SubsonicBackend*>(backend))
            continue;
        entry->watcher = std::make_unique<ks::LibraryWatcher>(
            *backend,
            [this, backend] {
                // The combined library learns of the change first, so that pages reading again
                // after libraryChanged meet the new state.
                parts_.combined.serverChanged(*backend);
                libraryChanged();
            },
            [this, backend](std::exception_ptr failure) {
                // Other failures are ignored here, since they do not suggest that the server is
                // gone.
                if (isUnreachableFailure(failure)) ks::runDetached(unreachable(backend), QStringLiteral("server check failed: "));
            },
            3'000, 60'000, clock_);
        entry->watched = backend;
        entry->watcher->start();
        made = true;
    }
    // Coming back to the program looks at every server again (a check within 30 s of the last is skipped).
    if (made && !activeWatch_ && qobject_cast<QGuiApplication*>(qApp))
        activeWatch_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive || disposed_) return;
            for (const auto& entry : servers_)
                if (entry->watcher) ks::runDetached(entry->watcher->check(), QStringLiteral("server check failed: "));
        });
}

// --- offline servers ---------------------------------------------------------------------

QCoro::Task<void> AppState::unreachable(ks::MusicBackend* backend) {
    // Checks a reported connection loss with a probe before giving the server up, so one failed
    // request does not take it offline. Reports can come from several places at once; probing_
    // lets one probe per entry run and drops the rest.
    ServerSource* entry = nullptr;
    for (const auto& each : servers_)
        if (backend && each->backend() == backend) {
            entry = each.get();
            break;
        }
    const std::optional<QUrl> address = addressOf(backend);
    if (!entry || !address || probing_.contains(entry)) co_return;
    auto alive = alive_;
    probing_.insert(entry);
    bool answers = false;
    try {
        answers = co_await probe_(*address);
    } catch (...) {
        // An entry left in the set would never be probed again.
        if (*alive) probing_.remove(entry);
        throw;
    }
    if (!*alive) co_return;
    probing_.remove(entry);
    // Things may have moved on during the probe: the server answered, or the entry was removed or
    // has a different backend. The report is then out of date and is dropped.
    if (answers || disposed_ || entry->backend() != backend || !holds(entry)) co_return;
    bind(*entry, {});
    entry->setError(QStringLiteral("Can't reach ") + address->host());
    // The retry is scheduled before the sources change, so a page that refreshes on the signal
    // already finds it pending.
    lookFor(entry, *address, 0);
    sourcesChanged();
    parts_.notices.say(QStringLiteral("Can\u2019t reach ") + entry->name() + QLatin1Char('.'));
}

// Schedules the next look at an offline server. Each entry has at most one timer, so a new one
// replaces the old.
void AppState::lookFor(ServerSource* source, QUrl address, int attempt) {
    retryTimers_.remove(source);
    std::shared_ptr<ks::ClockTimer> timer = clock_.makeTimer();
    timer->onTimeout = [this, source, address, attempt] {
        ks::runDetached(retryFired(source, address, attempt), QStringLiteral("server retry failed: "));
    };
    timer->start(retryDelayMs(attempt));
    retryTimers_.insert(source, std::move(timer));
}

// Probes the address first and opens a full connection only after an answer. If the entry is
// already connecting through a manual retry, this round does nothing but decide whether another
// one is needed.
QCoro::Task<void> AppState::retryFired(ServerSource* source, QUrl address, int attempt) {
    auto alive = alive_;
    // The timer that fired stays until this attempt is over, so that a pending retry shows.
    if (!source->connecting) {
        bool answers = false;
        try {
            answers = co_await probe_(address);
        } catch (...) {
            // A probe that throws counts as no answer, so the retries go on.
            answers = false;
        }
        if (!*alive) co_return;
        // Asked again after the wait, because a manual retry may have connected the server in the
        // meantime.
        if (answers && !disposed_ && !source->backend() && holds(source)) {
            try {
                QCoro::Task<void> retrying = retryServer(source);
                co_await retrying;
            } catch (...) {
                if (*alive) ks::debugLog(QStringLiteral("server retry failed: ") + ks::messageOf(std::current_exception()));
            }
            if (!*alive) co_return;
            if (source->backend() && holds(source)) parts_.notices.say(source->name() + QStringLiteral(" is back."));
        }
    }
    // While the server is still offline the next round uses the following delay, so attempt 0
    // leads to retryDelayMs(1). Once it is connected, or this state is disposed of, the timer is
    // dropped and the retries end.
    if (!disposed_ && holds(source) && !source->backend()) lookFor(source, address, attempt + 1);
    else retryTimers_.remove(source);
}

} // namespace app
