// The Plex account: the PIN sign-in through the browser, the account's servers and picking them,
// and reopening the saved Plex servers, which share the account's token.

#include "app/sources/app_state.h"

#include "app/backends/plex/plex_backend.h"
#include "app/state/secret_store.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "platform/url_opener.h"

#include <QCoroTimer>
#include <QUuid>

#include <chrono>

namespace app {
namespace {

const QString plexKind = QStringLiteral("plex");

// A server whose client identifier is abc gets the id plex:abc. addPlexServer saves entries under
// this id, and the lookups compare it with saved.id to pair a listed server with its entry.
QString plexIdOf(const PlexServer& server) { return QStringLiteral("plex:") + server.clientIdentifier; }

// The client identifier's place in the secret store.
class StorePlexSecrets : public PlexSecrets {
public:
    explicit StorePlexSecrets(SecretStore& secrets) : secrets_(secrets) {}
    QCoro::Task<std::optional<QString>> read(QString key) override { return secrets_.read(std::move(key)); }
    QCoro::Task<void> write(QString key, std::optional<QString> text) override { return secrets_.set(std::move(key), std::move(text)); }

private:
    SecretStore& secrets_;
};

} // namespace

// Builds the clients once, with auth_ serving as the mark that it has been done. No wait lies
// between setting identity_, auth_ and resources_, so a caller that finds auth_ finds the other
// two as well.
QCoro::Task<void> AppState::openPlexClients() {
    if (auth_) co_return;
    // This shared flag outlives the object. After a wait it is read before any member is touched,
    // because the AppState may have been destroyed while the coroutine was suspended.
    auto alive = alive_;
    StorePlexSecrets store(parts_.secrets);
    std::optional<PlexIdentity> loaded;
    try {
        loaded = co_await PlexIdentity::load(store);
    } catch (...) {
        // Without the secret store this run signs in to Plex under an identity of its own.
        if (*alive) ks::debugLog(QStringLiteral("plex identity not kept: ") + ks::messageOf(std::current_exception()));
        loaded = PlexIdentity(QUuid::createUuid().toString(QUuid::WithoutBraces));
    }
    // Another caller can get through here while this one waits for the secret store. Its clients
    // are then kept, since replacing them would destroy objects that running requests may still
    // use.
    if (!*alive || auth_) co_return;
    const PlexAccountSites sites = plexSites_.value_or(PlexAccountSites::standard());
    identity_ = *loaded;
    auth_ = std::make_unique<PlexAuth>(*identity_, sites, clock_);
    resources_ = std::make_unique<PlexResources>(*identity_, sites, clock_);
}

// Reads the saved token and account name into memory once. A read that fails also sets
// plexSignInRead_, so this run then counts as signed out and does not ask the store again.
QCoro::Task<void> AppState::readPlexSignIn() {
    if (plexSignInRead_) co_return;
    auto alive = alive_;
    std::optional<QString> token;
    std::optional<QString> account;
    try {
        token = co_await parts_.secrets.read(secret_keys::plexToken);
        if (token && !token->isEmpty()) account = co_await parts_.secrets.read(secret_keys::plexAccount);
    } catch (...) {
        if (*alive) ks::debugLog(QStringLiteral("plex sign-in not read: ") + ks::messageOf(std::current_exception()));
        token.reset();
        account.reset();
    }
    // A sign-in that ended meanwhile is newer than what was read.
    if (!*alive || plexSignInRead_) co_return;
    plexSignInRead_ = true;
    plexToken_ = token;
    plexAccount_ = account;
}

// --- reopening -------------------------------------------------------------------------------

QCoro::Task<void> AppState::reconnectPlex(QList<ServerSource*> entries) {
    auto alive = alive_;
    co_await readPlexSignIn();
    if (!*alive) co_return;
    // An entry can be taken out during any of the waits, so holds is asked before the pointer is
    // used.
    const auto failAll = [this, &entries](const QString& text) {
        for (ServerSource* entry : entries) {
            if (!holds(entry)) continue;
            bind(*entry, {});
            entry->setError(text);
        }
    };
    if (!hasPlexToken()) {
        failAll(QStringLiteral("Not signed in to Plex. Sign in again to reach it."));
        co_return;
    }
    co_await openPlexClients();
    if (!*alive) co_return;
    // The listing starts at once and runs beside the token check.
    QCoro::Task<std::pair<QList<PlexServer>, std::optional<QString>>> listing = fetchServers();
    PlexTokenCheck check;
    try {
        check = co_await auth_->validateToken(*plexToken_);
    } catch (...) {
        // An exception from the check does not by itself end the sign-in. It is replaced by a
        // default-made result, and the saved token is forgotten further down only when valid
        // compares equal to false.
        check = PlexTokenCheck{};
    }
    const auto [listedServers, failure] = co_await std::move(listing);
    if (!*alive) co_return;
    if (check.valid == false) {
        co_await forgetPlexToken();
        if (!*alive) co_return;
        failAll(QStringLiteral("Your Plex sign-in expired. Sign in again."));
        co_return;
    }
    if (check.account) co_await setPlexAccount(*check.account);
    if (!*alive) co_return;
    // After a failed listing the earlier list stays, so entries found in it can still be
    // connected.
    if (!failure) plexServers_ = listedServers;
    std::vector<QCoro::Task<void>> connecting;
    // Every connection is started before the first is awaited, so they run side by side and a slow
    // server does not delay the start of the others. The flag tells connectPlexSource whether a
    // server's absence from the list means anything.
    for (ServerSource* entry : entries) connecting.push_back(connectPlexSource(entry, !failure));
    for (auto& each : connecting) co_await std::move(each);
}

// Gives the list and no text, or an empty list and the error's text. The caller decides what a
// failure does to plexServers_: loadServers takes the empty list over, while reconnectPlex and
// refreshPlexServers keep the list they had.
QCoro::Task<std::pair<QList<PlexServer>, std::optional<QString>>> AppState::fetchServers() {
    co_await openPlexClients();
    try {
        QList<PlexServer> list = co_await resources_->servers(plexToken_.value_or(QString()));
        co_return std::make_pair(std::move(list), std::optional<QString>());
    } catch (...) {
        co_return std::make_pair(QList<PlexServer>(), std::optional<QString>(ks::messageOf(std::current_exception())));
    }
}

// listed says that plexServers_ comes from a listing that worked. If so, a missing server has left
// the account; if not, the entry's error names the Plex host that could not be asked.
QCoro::Task<void> AppState::connectPlexSource(ServerSource* source, bool listed) {
    auto alive = alive_;
    if (!holds(source)) co_return;
    const auto found = std::find_if(plexServers_.begin(), plexServers_.end(),
                                    [source](const PlexServer& server) { return plexIdOf(server) == source->saved.id; });
    if (found == plexServers_.end()) {
        bind(*source, {});
        const QString name = source->name();
        if (listed) source->setError(name + QStringLiteral(" is not on this Plex account any more"));
        else
            source->setError(QStringLiteral("Can't reach ") + plexSites_.value_or(PlexAccountSites::standard()).service.host() +
                             QStringLiteral(" to find ") + name);
        co_return;
    }
    // openPlex takes the server by value, so its copy stays valid even if plexServers_ is replaced
    // during the wait and found no longer points anywhere.
    Reopened result = co_await openPlex(*found);
    if (!*alive || !holds(source)) co_return;
    connected(*source, std::move(result));
}

// Turns every foreseen outcome into a Reopened: a loaded backend, or no backend and a sentence
// saying whether the connection, the library reading or the lack of music libraries was the cause.
QCoro::Task<Reopened> AppState::openPlex(PlexServer server) {
    co_await openPlexClients();
    const std::optional<PlexConnection> connection = co_await resources_->pickConnection(server);
    if (!connection) co_return Reopened{{}, QStringLiteral("Can't reach ") + server.name, false};
    OwnedBackend backend(new PlexBackend(connection->uri, *identity_, connection->local, server.owned, server.name, server.accessToken));
    std::exception_ptr failure;
    try {
        co_await static_cast<PlexBackend&>(*backend).load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return Reopened{{}, QStringLiteral("Could not read libraries on ") + server.name + QStringLiteral(": ") + ks::messageOf(failure), false};
    if (backend->libraries().isEmpty()) co_return Reopened{{}, server.name + QStringLiteral(" has no music libraries"), false};
    co_return Reopened{std::move(backend), std::nullopt, false};
}

// --- the account -------------------------------------------------------------------------------

QCoro::Task<void> AppState::forgetPlexToken() {
    // Raised before the first wait, so a readPlexSignIn that is still waiting drops what it read
    // instead of bringing the old token back. The members are cleared before the store for the
    // same reason: code that runs during the removals already sees a signed-out account.
    plexSignInRead_ = true;
    plexToken_.reset();
    plexAccount_.reset();
    co_await parts_.secrets.remove(secret_keys::plexToken);
    co_await parts_.secrets.remove(secret_keys::plexAccount);
}

// An unchanged name causes neither a signal nor a write. A new one is announced before it is
// stored, so the display does not wait for the secret store.
QCoro::Task<void> AppState::setPlexAccount(QString name) {
    if (plexAccount_ == name) co_return;
    plexAccount_ = name;
    Q_EMIT changed();
    co_await parts_.secrets.set(secret_keys::plexAccount, name);
}

// Looks up the account name for the current token. Any failure is swallowed and leaves the name as
// it was, since the sign-in works without it.
QCoro::Task<void> AppState::refreshPlexAccount() {
    if (!hasPlexToken()) co_return;
    auto alive = alive_;
    // The copy is compared with plexToken_ after the check. If the user signed out or signed in
    // again meanwhile, the two differ and the name that came back is dropped, because it belongs
    // to the earlier token.
    const QString token = *plexToken_;
    try {
        co_await openPlexClients();
        if (!*alive) co_return;
        const PlexTokenCheck check = co_await auth_->validateToken(token);
        if (!*alive) co_return;
        if (check.valid == true && check.account && plexToken_ == token) co_await setPlexAccount(*check.account);
    } catch (...) {
    }
}

// --- the PIN sign-in ---------------------------------------------------------------------------

QCoro::Task<void> AppState::startSignIn() {
    auto alive = alive_;
    error_.reset();
    pin_.reset();
    signInUrl_.reset();
    set(AppStage::awaitingPin);
    try {
        co_await openPlexClients();
        if (!*alive) co_return;
        const PlexPin made = co_await auth_->createPin();
        // A stage other than awaitingPin means the user has left the sign-in during the wait, so
        // the new PIN is neither shown nor polled.
        if (!*alive || stage_ != AppStage::awaitingPin) co_return;
        pin_ = made;
        signInUrl_ = auth_->authUrl(made);
        Q_EMIT changed();
        // The screen draws the code before the browser takes the focus.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!*alive || stage_ != AppStage::awaitingPin) co_return;
        // The polling goes on after this method has returned. If the browser then fails to open,
        // leaveSetup clears polling_ and the poll stops at its next look at mine().
        ks::runDetached(pollPin(made), QStringLiteral("plex sign-in: "));
        platform::UrlOpener& browser = browser_ ? *browser_ : platform::UrlOpener::system();
        if (!browser.open(*signInUrl_)) throw ks::Error(QStringLiteral("The browser could not be opened for the Plex sign-in."));
    } catch (...) {
        if (!*alive) co_return;
        error_ = ks::messageOf(std::current_exception());
        leaveSetup();
    }
}

QCoro::Task<void> AppState::pollPin(PlexPin pin) {
    auto alive = alive_;
    polling_ = true;
    // Tells this poll from a later one. If run 1 is asleep when a new sign-in starts run 2,
    // polling_ is true again, but pollRun_ is 2, so run 1 stops without touching the newer
    // sign-in.
    const quint64 run = ++pollRun_;
    const auto mine = [this, run] { return polling_ && pollRun_ == run; };
    const qint64 deadline = clock_.monotonicMs() + PlexAuth::pollLimitMs;
    while (mine() && clock_.monotonicMs() < deadline) {
        co_await clock_.sleep(PlexAuth::pollIntervalMs);
        if (!*alive || !mine()) co_return;
        std::optional<QString> token;
        try {
            token = co_await auth_->checkPin(pin);
        } catch (const PlexAuthException& refused) {
            if (!*alive || !mine()) co_return;
            // A PlexAuthException is a definite answer and ends the sign-in with its own sentence,
            // whereas other errors let the loop try again until the deadline.
            polling_ = false;
            error_ = refused.message();
            leaveSetup();
            co_return;
        } catch (...) {
            // One check that got no answer, or no readable one, does not end the sign-in.
        }
        if (!*alive || !mine()) co_return;
        if (!token) continue;
        polling_ = false;
        // The whole signed-in state is set before the next wait. This flag makes a pending
        // readPlexSignIn discard its older result, and the account name is cleared because the new
        // token may belong to someone else.
        plexSignInRead_ = true;
        plexToken_ = token;
        plexAccount_.reset();
        pin_.reset();
        signInUrl_.reset();
        co_await parts_.secrets.set(secret_keys::plexToken, *token);
        co_await parts_.secrets.remove(secret_keys::plexAccount);
        if (!*alive) co_return;
        // Runs detached so that the lookup of the name does not hold up the server list.
        ks::runDetached(refreshPlexAccount(), QStringLiteral("plex account: "));
        co_await loadServers(true);
        co_return;
    }
    if (!*alive || !mine()) co_return;
    polling_ = false;
    error_ = QStringLiteral("Sign-in timed out");
    leaveSetup();
}

// signedIn is true right after a PIN sign-in and false when a kept token is used again. Just the
// first case may drop saved Plex entries, as the account can have changed.
QCoro::Task<void> AppState::loadServers(bool signedIn) {
    auto alive = alive_;
    error_.reset();
    addError_.reset();
    set(AppStage::connecting);
    const auto [listedServers, failure] = co_await fetchServers();
    if (!*alive) co_return;
    // A failed listing empties this list, so the picker opens with the error and no servers.
    plexServers_ = listedServers;
    if (failure) error_ = QStringLiteral("Could not list servers: ") + *failure;
    if (!failure && signedIn) {
        // A sign-in, perhaps to another account: its servers are the Plex sources now.
        const auto listed = [this](const ServerSource* source) {
            return std::any_of(plexServers_.begin(), plexServers_.end(),
                               [source](const PlexServer& server) { return plexIdOf(server) == source->saved.id; });
        };
        for (ServerSource* source : servers())
            if (source->saved.kind == plexKind && !listed(source)) {
                co_await remove(source);
                if (!*alive) co_return;
            }
        std::vector<QCoro::Task<void>> connecting;
        // Entries that already have a backend are left as they are.
        for (ServerSource* source : servers())
            if (source->saved.kind == plexKind && !source->backend()) connecting.push_back(connectPlexSource(source, true));
        for (auto& each : connecting) co_await std::move(each);
        if (!*alive) co_return;
        co_await saveServers();
        if (!*alive) co_return;
        compose();
    }
    // A lone server is added without asking. If that fails, hasPlexServer stays false and the
    // picker opens with the message addPlexServer left in addError_.
    if (!failure && plexServers_.size() == 1) {
        const PlexServer only = plexServers_.first();
        if (!hasPlexServer(only)) co_await addPlexServer(only);
        if (!*alive) co_return;
        if (hasPlexServer(only)) {
            leaveSetup();
            co_return;
        }
    }
    set(AppStage::pickServer);
}

QCoro::Task<void> AppState::continueWithPlex() {
    auto alive = alive_;
    co_await readPlexSignIn();
    if (!*alive) co_return;
    if (!hasPlexToken()) {
        co_await startSignIn();
        co_return;
    }
    co_await loadServers(false);
}

QCoro::Task<void> AppState::refreshPlexServers() {
    // One refresh runs at a time; a call made during it returns at once.
    if (!hasPlexToken() || refreshingPlex_) co_return;
    auto alive = alive_;
    refreshingPlex_ = true;
    addError_.reset();
    error_.reset();
    Q_EMIT changed();
    const auto [listedServers, failure] = co_await fetchServers();
    if (!*alive) co_return;
    refreshingPlex_ = false;
    if (failure) addError_ = QStringLiteral("Could not list servers: ") + *failure;
    else plexServers_ = listedServers;
    Q_EMIT changed();
}

ServerSource* AppState::plexSource(const PlexServer& server) const {
    const QString id = plexIdOf(server);
    for (const auto& entry : servers_)
        if (entry->saved.id == id) return entry.get();
    return nullptr;
}

// A saved entry without a backend does not count, so it can be added again; addServer then takes
// the entry over.
bool AppState::hasPlexServer(const PlexServer& server) const {
    const ServerSource* source = plexSource(server);
    return source && source->backend();
}

QCoro::Task<void> AppState::addPlexServer(PlexServer server) {
    // addingPlex_ holds the identifier of the server being added and blocks a second add until it
    // is reset.
    if (addingPlex_ || hasPlexServer(server)) co_return;
    auto alive = alive_;
    addingPlex_ = server.clientIdentifier;
    addError_.reset();
    error_.reset();
    Q_EMIT changed();
    Reopened opened = co_await openPlex(server);
    if (!*alive) co_return;
    // Starts as the sentence from openPlex. When there is a backend, addServer's answer replaces
    // it, and no value then means success.
    std::optional<QString> message = opened.failure;
    if (opened.backend) {
        QCoro::Task<std::optional<QString>> adding =
            addServer(std::move(opened.backend), NewServer{plexKind, plexIdOf(server), std::nullopt, {}, {}, {}}, nullptr);
        message = co_await std::move(adding);
        if (!*alive) co_return;
    }
    addingPlex_.reset();
    addError_ = message;
    // With two servers listed, adding the first keeps the picker open and adding the second closes
    // it. The stage test keeps this from acting when loadServers adds a lone server while
    // connecting.
    const bool allConnected = std::all_of(plexServers_.begin(), plexServers_.end(),
                                          [this](const PlexServer& each) { return hasPlexServer(each); });
    if (!message && stage_ == AppStage::pickServer && allConnected) {
        leaveSetup();
        co_return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> AppState::addPlexServers(QList<PlexServer> list) {
    auto alive = alive_;
    // The servers are added one after another because addPlexServer does nothing while another add
    // is running.
    for (const PlexServer& server : list) {
        co_await addPlexServer(server);
        if (!*alive) co_return;
        if (addError_) co_return; // the picker stays open with the message
    }
    // The last add may have left the picker by itself, in which case the stage has already
    // changed.
    if (stage_ == AppStage::pickServer) leaveSetup();
}

// Ends any setup step, including a running poll, and returns to the library if there is one.
// error_ is not touched, so callers can set their message first.
void AppState::leaveSetup() {
    polling_ = false;
    pin_.reset();
    signInUrl_.reset();
    set(library_ ? AppStage::ready : AppStage::chooseSource);
}

QCoro::Task<void> AppState::signOut() {
    auto alive = alive_;
    // Stopped before the token is forgotten: a PIN approved at this moment would otherwise let
    // pollPin store a new token during the sign-out.
    polling_ = false;
    co_await forgetPlexToken();
    if (!*alive) co_return;
    plexServers_.clear();
    bool removed = false;
    for (ServerSource* source : servers())
        if (source->saved.kind == plexKind) {
            co_await remove(source);
            if (!*alive) co_return;
            removed = true;
        }
    if (removed) co_await saveServers();
    if (!*alive) co_return;
    compose();
    leaveSetup();
    if (removed) libraryChanged();
}

} // namespace app
