// Adding servers of every kind but Plex, removing them, and the KS Server account.

#include "app/sources/app_state.h"

#include "app/backends/jellyfin/jellyfin_backend.h"
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_server_door.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "app/backends/subsonic/subsonic_backend.h"
#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/state/secret_store.h"
#include "app/sources/source_moves.h"
#include "platform/secret_store.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/models/json_format_error.h"

#include <QPointer>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

const QString notAnAddress = QStringLiteral("That does not look like a server address.");
const QString keyChanged = QStringLiteral(
    "This isn't the KS Server this app knows at that address: its key has changed. If the server was set up again, "
    "take it out here and add it again.");

// Moves ownership out of the OwnedBackend, leaving it empty. The LaterDelete deleter goes along,
// so whichever holder lets go last, perhaps a detached coroutine, disposes of the backend through
// it.
std::shared_ptr<ks::MusicBackend> shared(OwnedBackend backend) {
    return std::shared_ptr<ks::MusicBackend>(backend.release(), LaterDelete{});
}

// Ends a server-side sign-in that is no longer used; every failure is ignored.
QCoro::Task<void> signOutQuietly(std::shared_ptr<ks::MusicBackend> backend) {
    // The coroutine owns a share of the backend, which keeps it alive until the server has
    // answered, even when the entry it came from is gone. Kinds other than KS Server and Jellyfin
    // or Emby have no session to end here and pass through.
    try {
        if (auto* ks = qobject_cast<KsServerBackend*>(backend.get())) {
            co_await ks->signOut();
            ks->close();
        } else if (auto* jellyfin = qobject_cast<JellyfinBackend*>(backend.get())) {
            co_await jellyfin->signOut();
        }
    } catch (...) {
    }
}

// Accepts null, so callers can pass the result of retire unchecked. The caller does not wait for
// the server.
void signOutLater(std::shared_ptr<ks::MusicBackend> backend) {
    if (backend) ks::runDetached(signOutQuietly(std::move(backend)), QString());
}

bool isJellyfinKind(const QString& kind) { return kind == QStringLiteral("jellyfin") || kind == QStringLiteral("emby"); }

// Parsing runs without exceptions: broken text gives a discarded value, which is not an object and
// so yields nothing. {"token":"t1"} gives t1, while {"token":5} or a record without a token gives
// no value.
std::optional<QString> tokenOfRecord(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const Json record = Json::parse(text->toStdString(), nullptr, false);
    if (!record.is_object()) return std::nullopt;
    const auto token = record.find("token");
    if (token == record.end() || !token->is_string()) return std::nullopt;
    return QString::fromStdString(token->get<std::string>());
}

// The sentence of an add whose sign-in the secret store did not keep, with the store's own.
QString notKeptSentence(const QString& failure) {
    return QStringLiteral("The server was not added: its sign-in could not be kept in the keyring. ") + failure;
}

} // namespace

// --- the common steps of an add --------------------------------------------------------------

bool AppState::beginAdd(const QString& address) {
    // With a library on screen the add runs inline beside it and the result is true; otherwise the
    // whole app moves to the connecting stage. The caller keeps the result and hands it to endAdd,
    // which must report in the same place.
    if (stage_ == AppStage::ready && library_) {
        adding_ = address;
        addError_.reset();
        Q_EMIT changed();
        return true;
    }
    error_.reset();
    set(AppStage::connecting);
    return false;
}

// No message means success. An inline add clears adding_ and shows its message in addError_; a
// setup add puts it in error_ and goes back to the library or to the choice of source.
void AppState::endAdd(bool inline_, std::optional<QString> message) {
    if (inline_) {
        adding_.reset();
        addError_ = std::move(message);
        Q_EMIT changed();
        return;
    }
    if (!message) return; // the stage was set when the library was composed
    error_ = std::move(message);
    set(library_ ? AppStage::ready : AppStage::chooseSource);
}

void AppState::clearAddError() {
    // While an add is running its own endAdd decides the message, so nothing is cleared then.
    if (!addError_ || adding_) return;
    addError_.reset();
    Q_EMIT changed();
}

// Only a twin that is connected refuses the add. One without a backend is let through, because
// addServer takes it over, and an address that gave no id cannot be compared at all.
std::optional<QString> AppState::refusal(const std::optional<QString>& id, const ServerSource* replacing) const {
    if (!id) return std::nullopt;
    const ServerSource* found = twin(*id, replacing);
    if (found && found->backend()) return found->name() + QStringLiteral(" is already in your collection.");
    return std::nullopt;
}

// An id the settings already know gets the same made id as before, so a server that was removed
// and added again keeps it. Otherwise a fresh one is made; nothing is saved here.
QString AppState::madeServerId(const std::optional<QString>& id) const {
    if (id) {
        const IdMap made = parts_.settings.madeServerIds();
        if (const auto found = made.find(*id); found != made.end()) return found->second;
    }
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// No record removes the key from the store. Fields are kept as one JSON object of strings, the
// shape tokenOfRecord reads: a token field of abc becomes {"token":"abc"}. If a name occurs twice,
// the later value wins.
QCoro::Task<void> AppState::writeSecret(QString key, std::optional<SecretFields> record) {
    if (!record) {
        co_await parts_.secrets.remove(key);
        co_return;
    }
    Json object = Json::object();
    for (const auto& [name, value] : *record) object[name.toStdString()] = value.toStdString();
    co_await parts_.secrets.set(key, QString::fromStdString(object.dump()));
}

// The common end of every add. It refuses duplicates, settles which entry is reused or replaced,
// keeps the secret, and only then changes or inserts the entry and connects it. The result is the
// sentence to show, or no value on success and also when the AppState went away during a wait.
QCoro::Task<std::optional<QString>> AppState::addServer(OwnedBackend backend, NewServer made, ServerSource* replacing) {
    auto alive = alive_;
    // A sign-in that is not kept is let go: a Jellyfin one ended on the server unless in use.
    const auto refuse = [this](OwnedBackend& unused, QString message) -> std::optional<QString> {
        // A Jellyfin or Emby token may be the very one another entry uses, so dropUnused checks
        // for that before ending it. A KS Server backend is just closed, without ending its
        // sign-in on the server.
        if (qobject_cast<JellyfinBackend*>(unused.get())) dropUnused(shared(std::move(unused)));
        else if (auto* ks = qobject_cast<KsServerBackend*>(unused.get())) ks->close();
        return message;
    };
    if (const std::optional<QString> message = refusal(made.id, replacing)) co_return refuse(backend, *message);
    // replacing was chosen before the caller's own waits, so the entry may have been taken out
    // since.
    if (replacing && !holds(replacing))
        co_return refuse(backend, QStringLiteral("The server was taken out while it was being added."));

    // An entry of the same server that is not connected is taken over.
    if (ServerSource* found = twin(made.id, replacing)) {
        // refusal has already turned away a connected twin, so this one has no backend. Without an
        // entry to replace it becomes that entry; with one it is removed, as two entries must not
        // share an id.
        if (!replacing) {
            replacing = found;
        } else {
            QCoro::Task<std::shared_ptr<ks::MusicBackend>> removing = remove(found);
            co_await std::move(removing);
            if (!*alive) co_return std::nullopt;
        }
    }

    ServerSource* source = nullptr;
    // The entry is changed in place if it already has this id, or if it has no source id yet and
    // is of the same kind. In any other case it is removed and a new entry goes into its position.
    const bool inPlace = replacing && (replacing->saved.id == made.id ||
                                       (!replacing->saved.sourceId && replacing->saved.kind == made.kind));
    qsizetype position = qsizetype(servers_.size());
    if (!inPlace && replacing) {
        // The index is looked up before remove erases the entry. Replacing the second of three
        // servers gives position 1; the removal leaves two, and the new entry goes in at 1 again,
        // so the order is kept.
        for (size_t i = 0; i < servers_.size(); ++i)
            if (servers_[i].get() == replacing) position = qsizetype(i);
        QCoro::Task<std::shared_ptr<ks::MusicBackend>> removing = remove(replacing);
        co_await std::move(removing);
        if (!*alive) co_return std::nullopt;
    }
    // Filled just for a new entry: the second part is its tag, the first is passed on to
    // setServers. An entry changed in place keeps its tag, and the secret is written under the key
    // it already has.
    std::pair<bool, QString> adding;
    if (!inPlace) {
        QSet<QString> tagsInUse;
        for (const auto& entry : servers_) tagsInUse.insert(entry->saved.tag);
        const AppSettings& settings = parts_.settings;
        adding = SavedServer::tagForAdding(made.id, settings.serversAdded(), settings.serverTags(), tagsInUse);
    }

    // The sign-in is kept first: a secret store that fails or refuses leaves the servers as they
    // were, and the add ends with its sentence.
    try {
        QCoro::Task<void> keeping =
            writeSecret(inPlace ? replacing->saved.secretKey() : secret_keys::serverKey(adding.second), made.secret);
        co_await std::move(keeping);
    } catch (const platform::SecretStoreError& failure) {
        if (!*alive) co_return std::nullopt;
        co_return refuse(backend, notKeptSentence(failure.message()));
    }
    if (!*alive) co_return std::nullopt;
    // The entry can also be taken out while the secret is being written, and it is about to be
    // changed through the pointer.
    if (inPlace && !holds(replacing))
        co_return refuse(backend, QStringLiteral("The server was taken out while it was being added."));

    if (inPlace) {
        source = replacing;
        auto* before = qobject_cast<JellyfinBackend*>(replacing->backend());
        auto* after = qobject_cast<JellyfinBackend*>(backend.get());
        // The old Jellyfin sign-in is ended unless the new backend carries the same token. Ending
        // a shared token would sign out the backend that is about to be connected.
        if (before && !(after && after->accessToken() == before->accessToken()))
            signOutLater(retire(replacing->takeBackend(QDateTime::fromMSecsSinceEpoch(clock_.nowMs()))));
        source->saved.id = made.id;
        source->saved.url = made.url;
        source->saved.user = made.user;
        source->saved.userId = made.userId;
    } else {
        SavedServer saved{made.id, made.kind, adding.second, {}};
        saved.url = made.url;
        saved.user = made.user;
        saved.userId = made.userId;
        auto entry = std::make_unique<ServerSource>(std::move(saved));
        source = entry.get();
        // Other entries can have been removed during the waits. If position was 2 and one server
        // is left, the entry goes in at 1, the end, instead of past it.
        position = std::min(position, qsizetype(servers_.size()));
        servers_.insert(servers_.begin() + position, std::move(entry));
        QList<SavedServer> list;
        for (const auto& each : servers_) list.append(each->saved);
        ++serverSaves_;
        try {
            QCoro::Task<void> saving = parts_.settings.setServers(list, adding.first);
            co_await std::move(saving);
        } catch (...) {
            // A failed save does not undo the add. The entry stays in servers_, and saveServers
            // writes the list again after the backend is connected.
            if (*alive) ks::debugLog(QStringLiteral("servers save failed: ") + ks::messageOf(std::current_exception()));
        }
        if (!*alive) co_return std::nullopt;
        // Lowered after the alive test, because the counter is a member. On the path where the
        // AppState still exists it balances the increment made before the save.
        --serverSaves_;
    }

    connected(*source, Reopened{std::move(backend), std::nullopt, false});
    co_await saveServers();
    if (!*alive) co_return std::nullopt;
    error_.reset();
    sourcesChanged();
    co_return std::nullopt;
}

// Takes an entry out, ends its sign-in on the server and erases its secret. The result is the
// backend that was in use, or null if the entry had none or is no longer held, so a second removal
// does nothing.
QCoro::Task<std::shared_ptr<ks::MusicBackend>> AppState::remove(ServerSource* source) {
    const auto at = std::find_if(servers_.begin(), servers_.end(), [source](const auto& entry) { return entry.get() == source; });
    if (at == servers_.end()) co_return std::shared_ptr<ks::MusicBackend>();
    auto alive = alive_;
    // The entry is moved here and not destroyed. This method goes on using source after its waits,
    // and other suspended coroutines may hold the same pointer; holds tells them that it has left
    // servers_.
    removed_.push_back(std::move(*at));
    servers_.erase(at);
    // The retry timer and the watcher go before the backend is taken, so neither acts on an entry
    // that is being dismantled.
    retryTimers_.remove(source);
    if (source->watcher) source->watcher->dispose();
    source->watcher.reset();
    source->watched = nullptr;
    std::shared_ptr<ks::MusicBackend> backend = retire(source->takeBackend(QDateTime::fromMSecsSinceEpoch(clock_.nowMs())));
    if (backend) {
        signOutLater(backend);
    } else if (isJellyfinKind(source->saved.kind)) {
        // A sign-in that cannot be reached now is ended from its saved entry when it answers.
        const SecretRecord secret = co_await secretOf(source->saved);
        if (!*alive) co_return backend;
        // Ending the sign-in needs the address, the user id and the token. If one of them was not
        // saved there is nothing to send, and the local removal goes on.
        if (source->saved.url && source->saved.userId && secret.contains(QStringLiteral("token"))) {
            const QString device = co_await jellyfinDevice();
            if (!*alive) co_return backend;
            const JellyfinFlavor flavor = source->saved.kind == QStringLiteral("emby") ? JellyfinFlavor::emby : JellyfinFlavor::jellyfin;
            signOutLater(shared(OwnedBackend(new JellyfinBackend(BackendReopening::clientVersion(), device, flavor,
                                                                 serverAddress(*source->saved.url),
                                                                 secret.value(QStringLiteral("token")), *source->saved.userId))));
        }
    }
    // Comes after the secret was read above. Erased earlier, the token needed to end an
    // unreachable Jellyfin sign-in would be gone.
    co_await parts_.secrets.remove(source->saved.secretKey());
    if (!*alive) co_return backend;
    ++serverGeneration_;
    co_return backend;
}

void AppState::dropUnused(std::shared_ptr<ks::MusicBackend> backend) {
    if (backend) ks::runDetached(dropUnusedNow(std::move(backend)), QString());
}

// Ends a Jellyfin or Emby sign-in unless an entry still uses its token. Connected entries are
// compared by the token of their backend, unconnected ones of the same kind by their stored
// record; the first match leaves the sign-in alone.
QCoro::Task<void> AppState::dropUnusedNow(std::shared_ptr<ks::MusicBackend> backend) {
    auto* jellyfin = qobject_cast<JellyfinBackend*>(backend.get());
    if (!jellyfin) co_return;
    auto alive = alive_;
    const QString token = jellyfin->accessToken();
    const QString kind = toString(jellyfin->flavor());
    QList<ServerSource*> list = servers();
    for (ServerSource* entry : list) {
        // The list was taken before the waits for the secret store, so each entry is checked again
        // before it is used.
        if (!holds(entry)) continue;
        if (auto* used = qobject_cast<JellyfinBackend*>(entry->backend())) {
            if (used->accessToken() == token) co_return;
            continue;
        }
        if (entry->backend() || entry->saved.kind != kind) continue;
        std::optional<QString> stored;
        try {
            stored = co_await parts_.secrets.read(entry->saved.secretKey());
        } catch (...) {
        }
        if (!*alive) co_return;
        if (tokenOfRecord(stored) == token) co_return;
    }
    co_await signOutQuietly(std::move(backend));
}

// The device id is made on first use, stored, and given out again from then on, so later sign-ins
// present the same device. An empty stored value counts as missing. A store that throws passes its
// error to the caller.
QCoro::Task<QString> AppState::jellyfinDevice() {
    const std::optional<QString> stored = co_await parts_.secrets.read(secret_keys::jellyfinDeviceId);
    if (stored && !stored->isEmpty()) co_return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    co_await parts_.secrets.set(secret_keys::jellyfinDeviceId, made);
    co_return made;
}

void AppState::keepKsToken(ServerSource* source, QString token) {
    // This lambda is a coroutine and captures nothing. Its parameters are copied into the
    // coroutine frame, while captures would live in keep, which is destroyed as soon as
    // keepKsToken returns and the detached task is still waiting.
    const auto keep = [](AppState* self, std::shared_ptr<bool> alive, ServerSource* source, QString token) -> QCoro::Task<void> {
        if (!self->holds(source)) co_return;
        SecretRecord record = co_await self->secretOf(source->saved);
        if (!*alive || !self->holds(source)) co_return;
        // The record is rebuilt around the new token. From a token old, a key k and a setupCode s,
        // with n as the new token, it becomes token n and key k: other fields carry over, and the
        // setup code is dropped.
        SecretFields fields{{QStringLiteral("token"), token.trimmed()}};
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            if (it.key() != QStringLiteral("token") && it.key() != QStringLiteral("setupCode")) fields.append({it.key(), it.value()});
        co_await self->writeSecret(source->saved.secretKey(), fields);
    };
    ks::runDetached(keep(this, alive_, source, std::move(token)), QStringLiteral("KS Server sign-in not kept: "));
}

// --- KS Server ---------------------------------------------------------------------------------

KsDoorOpening AppState::ksServerDoor(const QString& address, std::optional<QString> knownKey) const {
    const std::optional<QUrl> uri = ksServerUri(address);
    if (!uri) return KsDoorOpening{nullptr, notAnAddress};
    return KsDoorOpening{std::make_unique<KsServerDoor>(*uri, nullptr, std::move(knownKey)), std::nullopt};
}

// Rethrows the stored exception to sort it by type. A KsServerException brings its own sentence;
// anything else is worded by couldNot with the address. error must not be null, since rethrowing a
// null pointer is undefined.
QString AppState::ksServerFailure(const std::exception_ptr& error, const QUrl& address) {
    try {
        std::rethrow_exception(error);
    } catch (const KsServerException& refused) {
        return refused.message();
    } catch (...) {
    }
    return couldNot(error, address);
}

QCoro::Task<void> AppState::connectKsServer(QString address, QString token, ServerSource* replacing,
                                            std::optional<QString> key, std::optional<QString> name) {
    auto alive = alive_;
    // From here on every way out that still has the AppState must go through endAdd with this
    // value, or the add would stay on display as running.
    const bool inline_ = beginAdd(address);
    const std::optional<QUrl> uri = ksServerUri(address);
    // An address that cannot be read gives no id, so the duplicate test below lets it pass.
    const std::optional<QString> id = uri ? std::optional<QString>(ksServerKey(*uri)) : std::nullopt;
    if (const std::optional<QString> message = refusal(id, replacing)) {
        endAdd(inline_, message);
        co_return;
    }
    const bool replacesKs = replacing && replacing->saved.kind == QStringLiteral("ksserver");
    // A KS Server entry that is signed in to again keeps its own server id. Without one,
    // madeServerId finds the id made for this server earlier or makes a new one.
    std::optional<QString> serverId = replacesKs ? replacing->saved.serverId : std::nullopt;
    if (!serverId) serverId = madeServerId(id);
    std::optional<QString> knownKey;
    bool keyed = true;
    if (replacesKs) {
        keyed = KsServerBackend::byKey(replacing->saved.sourceId);
        const SecretRecord record = co_await secretOf(replacing->saved);
        if (!*alive) co_return;
        if (record.contains(QStringLiteral("key"))) knownKey = record.value(QStringLiteral("key"));
    }
    // Checked before the server is contacted. A stored key K1 and a given key K2 end the add here.
    // With K1 stored and none given, K1 is passed to openKsServer; with nothing stored, the given
    // key is.
    if (knownKey && key && *knownKey != *key) {
        endAdd(inline_, keyChanged);
        co_return;
    }
    KsServerOpened opened = co_await openKsServer(address, token, key ? key : knownKey, serverId, keyed);
    if (!*alive) co_return;
    if (!opened.backend) {
        endAdd(inline_, opened.failure);
        co_return;
    }
    // The old sign-in is ended only when its token differs from the new one. With the same token
    // the server would end the session that has just been opened.
    if (replacing && holds(replacing))
        if (auto* before = qobject_cast<KsServerBackend*>(replacing->backend()); before && before->token() != opened.backend->token())
            signOutLater(retire(replacing->takeBackend(QDateTime::fromMSecsSinceEpoch(clock_.nowMs()))));
    SecretFields secret{{QStringLiteral("token"), token.trimmed()}};
    if (opened.backend->key()) secret.append({QStringLiteral("key"), *opened.backend->key()});
    // The name passed in comes first, then the one the server reports; without either the account
    // stays empty.
    std::optional<QString> account = name;
    if (!account && opened.backend->me()) account = opened.backend->me()->name;
    NewServer made{QStringLiteral("ksserver"), *idOf(opened.backend.get()), secret, address, account, std::nullopt};
    QCoro::Task<std::optional<QString>> adding = addServer(OwnedBackend(opened.backend.release()), std::move(made), replacing);
    const std::optional<QString> message = co_await std::move(adding);
    if (!*alive) co_return;
    endAdd(inline_, message);
}

// Renames the account on the server and then saves the name it now reports. Returns a sentence
// only when the request failed; an entry that is gone, not connected or without account details is
// passed over silently.
QCoro::Task<std::optional<QString>> AppState::renameKsAccount(ServerSource* source, QString name) {
    if (!source || !holds(source)) co_return std::nullopt;
    auto* backend = qobject_cast<KsServerBackend*>(source->backend());
    if (!backend || !backend->me()) co_return std::nullopt;
    auto alive = alive_;
    // The backend can be deleted while the request runs. The guard turns null then, so the raw
    // pointer is not used after the wait.
    const QPointer<KsServerBackend> guard(backend);
    std::exception_ptr failure;
    try {
        co_await backend->rename(name);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return std::nullopt;
    if (failure) co_return ksServerFailure(failure, guard ? guard->address() : QUrl());
    // The entry must still hold the very backend that was renamed. After a reconnect it has
    // another one, and this name may not belong to that sign-in.
    if (!guard || !holds(source) || source->backend() != guard.data() || !guard->me()) co_return std::nullopt;
    // Taken from the backend and not from the typed name, so what is saved is the name the backend
    // holds after the rename.
    source->saved.user = guard->me()->name;
    co_await saveServers();
    if (!*alive) co_return std::nullopt;
    Q_EMIT changed();
    co_return std::nullopt;
}

// Unlike remove, this keeps the entry in the list, marked as signed out and without a backend or a
// secret, so that the user can sign in to it again.
QCoro::Task<std::optional<QString>> AppState::signOutKsServer(ServerSource* source) {
    if (!source || !holds(source) || source->saved.kind != QStringLiteral("ksserver")) co_return std::nullopt;
    auto alive = alive_;
    if (auto* backend = qobject_cast<KsServerBackend*>(source->backend())) {
        const QPointer<KsServerBackend> guard(backend);
        try {
            co_await backend->signOut();
        } catch (...) {
            // This computer signs out whatever the server answered: a server that cannot be
            // reached, or refuses, must not keep the user signed in here.
            if (*alive)
                ks::debugLog(QStringLiteral("KS Server sign-out not confirmed by the server: ") + ks::messageOf(std::current_exception()));
        }
        if (!*alive) co_return std::nullopt;
        if (guard) guard->close();
    }
    if (!holds(source)) co_return std::nullopt;
    // Retry and watching stop before the backend is unbound, so that neither works on a connection
    // the user has just ended.
    retryTimers_.remove(source);
    if (source->watcher) source->watcher->dispose();
    source->watcher.reset();
    source->watched = nullptr;
    bind(*source, {});
    source->signedOut = true;
    source->setError(QStringLiteral("Signed out."));
    co_await parts_.secrets.remove(source->saved.secretKey());
    if (!*alive) co_return std::nullopt;
    ++serverGeneration_;
    co_await saveServers();
    if (!*alive) co_return std::nullopt;
    sourcesChanged();
    co_return std::nullopt;
}

// --- Jellyfin and Emby -------------------------------------------------------------------------

QCoro::Task<AppState::JellyfinProbe> AppState::probeJellyfin(QString address, ServerSource* replacing) {
    // An address typed without a scheme is tried over https. The probe needs no sign-in; it finds
    // out the flavor and id of the server, so a duplicate is refused before a password is sent.
    const QUrl uri = serverAddress(address, QStringLiteral("https"));
    if (!uri.isValid() || uri.host().isEmpty()) co_return JellyfinProbe{std::nullopt, notAnAddress};
    auto alive = alive_;
    std::exception_ptr failure;
    std::optional<JellyfinServerInfo> info;
    try {
        info = co_await JellyfinBackend::probe(uri);
    } catch (...) {
        failure = std::current_exception();
    }
    // This empty result has no info, so callers stop on it without touching the AppState.
    if (!*alive) co_return JellyfinProbe{};
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ks::JsonFormatError&) {
            // Something answered, but not with the JSON the probe expects, so the address leads to
            // another kind of server.
            co_return JellyfinProbe{std::nullopt, QStringLiteral("That is not a Jellyfin or Emby server.")};
        } catch (...) {
        }
        if (!address.contains(QStringLiteral("://")) && uri.scheme() == QStringLiteral("https"))
            co_return JellyfinProbe{std::nullopt, QStringLiteral("Could not connect over https. If the server only takes http, "
                                                                 "type http:// before its address.")};
        co_return JellyfinProbe{std::nullopt, couldNot(failure, uri)};
    }
    // The flavor and the server's id joined by a colon, the same form connectJellyfinWith falls
    // back to, so both name one server alike.
    if (const auto message = refusal(toString(info->flavor) + QLatin1Char(':') + info->id, replacing))
        co_return JellyfinProbe{std::nullopt, message};
    co_return JellyfinProbe{info, std::nullopt};
}

QCoro::Task<AppState::JellyfinOpened> AppState::openJellyfin(JellyfinFlavor flavor, QString who, QString refusalText,
                                                             JellyfinOpener opener) {
    // Runs the sign-in it is given and then loads the libraries. Password and Quick Connect
    // sign-ins share the handling here and differ in opener and in refusalText, the sentence for a
    // 401.
    auto alive = alive_;
    std::unique_ptr<JellyfinBackend> backend;
    std::exception_ptr failure;
    try {
        backend = co_await opener();
        co_await backend->load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return JellyfinOpened{};
    if (failure) {
        // A backend exists here if the sign-in worked and the loading failed. The server then has
        // an open session that nobody will use, so it is ended; if the sign-in itself failed there
        // is nothing to drop.
        if (backend) dropUnused(shared(OwnedBackend(backend.release())));
        try {
            std::rethrow_exception(failure);
        } catch (const JellyfinHttpException& refused) {
            if (refused.status() == 401) co_return JellyfinOpened{nullptr, refusalText};
        } catch (...) {
        }
        co_return JellyfinOpened{nullptr, QStringLiteral("Could not sign in: ") + ks::messageOf(failure)};
    }
    if (backend->libraries().isEmpty()) {
        dropUnused(shared(OwnedBackend(backend.release())));
        co_return JellyfinOpened{nullptr, label(flavor) + QStringLiteral(" has no music library ") + who + QStringLiteral(" can see.")};
    }
    co_return JellyfinOpened{std::move(backend), std::nullopt};
}

QCoro::Task<void> AppState::connectJellyfinWith(QString address, std::function<QCoro::Task<JellyfinOpened>()> open,
                                                ServerSource* replacing, QString typed) {
    // Shared by both Jellyfin sign-ins: shows the add as running, lets open do the signing in, and
    // passes the backend to addServer. address serves the display; the address saved is the one
    // the backend uses.
    auto alive = alive_;
    const bool inline_ = beginAdd(address);
    JellyfinOpened opened = co_await open();
    if (!*alive) co_return;
    if (!opened.backend) {
        endAdd(inline_, opened.message);
        co_return;
    }
    JellyfinBackend& backend = *opened.backend;
    const std::optional<QString> id = idOf(&backend);
    // All of this is read from the backend before release() hands it to addServer, which may
    // dispose of it when the add is refused.
    NewServer made{toString(backend.flavor()),
                   id.value_or(toString(backend.flavor()) + QLatin1Char(':') + backend.serverId()),
                   SecretFields{{QStringLiteral("token"), backend.accessToken()}},
                   backend.baseAddress().toString(),
                   backend.userName().isEmpty() ? typed : backend.userName(),
                   backend.userId()};
    QCoro::Task<std::optional<QString>> adding = addServer(OwnedBackend(opened.backend.release()), std::move(made), replacing);
    const std::optional<QString> message = co_await std::move(adding);
    if (!*alive) co_return;
    endAdd(inline_, message);
}

QCoro::Task<void> AppState::connectJellyfin(QString address, QString user, QString password, ServerSource* replacing) {
    // The lambda reads its captures after it has been suspended, so the function object must
    // outlive the coroutine. connectJellyfinWith takes it by value and holds it in its own frame
    // until open has finished.
    const auto open = [this, address, user, password, replacing]() -> QCoro::Task<JellyfinOpened> {
        JellyfinProbe probe = co_await probeJellyfin(address, replacing);
        if (!probe.info) co_return JellyfinOpened{nullptr, probe.message};
        const JellyfinServerInfo info = *probe.info;
        const JellyfinOpener opener = [this, info, user, password]() -> QCoro::Task<std::unique_ptr<JellyfinBackend>> {
            const QString device = co_await jellyfinDevice();
            co_return co_await JellyfinBackend::signIn(info.base, info.flavor, user, password, BackendReopening::clientVersion(), device);
        };
        co_return co_await openJellyfin(info.flavor, user, QStringLiteral("Wrong username or password."), opener);
    };
    co_await connectJellyfinWith(address, open, replacing, user);
}

QCoro::Task<QuickConnectStart> AppState::startJellyfinQuickConnect(QString address, ServerSource* replacing) {
    auto alive = alive_;
    JellyfinProbe probe = co_await probeJellyfin(address, replacing);
    if (!probe.info) co_return QuickConnectStart{nullptr, probe.message};
    // Turned away before any Quick Connect request is made. finishJellyfinQuickConnect relies on
    // this when it names Jellyfin as the flavor.
    if (probe.info->flavor == JellyfinFlavor::emby)
        co_return QuickConnectStart{nullptr, QStringLiteral("Emby has no Quick Connect. Sign in with your username and password.")};
    std::exception_ptr failure;
    try {
        const bool enabled = co_await JellyfinBackend::quickConnectEnabled(probe.info->base);
        if (!*alive) co_return QuickConnectStart{};
        if (!enabled)
            co_return QuickConnectStart{nullptr, QStringLiteral("Quick Connect is off on this server. An administrator turns it on "
                                                                "in Jellyfin's dashboard; or sign in with your password.")};
        const QString device = co_await jellyfinDevice();
        std::unique_ptr<JellyfinQuickConnect> pending =
            co_await JellyfinBackend::startQuickConnect(probe.info->base, BackendReopening::clientVersion(), device);
        // Shared ownership lets the caller hold the pending request while the user approves the
        // code, and lets finishJellyfinQuickConnect keep it for as long as its lambdas run.
        co_return QuickConnectStart{std::shared_ptr<JellyfinQuickConnect>(std::move(pending)), std::nullopt};
    } catch (...) {
        failure = std::current_exception();
    }
    co_return QuickConnectStart{nullptr, QStringLiteral("Could not start Quick Connect: ") + ks::messageOf(failure)};
}

QCoro::Task<void> AppState::finishJellyfinQuickConnect(std::shared_ptr<JellyfinQuickConnect> pending, ServerSource* replacing) {
    if (!pending) co_return;
    const auto open = [this, pending]() -> QCoro::Task<JellyfinOpened> {
        const JellyfinOpener opener = [pending]() { return pending->signIn(); };
        co_return co_await openJellyfin(JellyfinFlavor::jellyfin, QStringLiteral("this account"),
                                        QStringLiteral("Jellyfin did not take the Quick Connect code. Start again."), opener);
    };
    // The host is what the add shows while it runs. No user name was typed, so the last argument
    // is empty and the account name comes from the backend.
    co_await connectJellyfinWith(pending->base().host(), open, replacing, QString());
}

// --- Subsonic ----------------------------------------------------------------------------------

QCoro::Task<void> AppState::connectSubsonic(QString address, QString user, QString password, ServerSource* replacing) {
    auto alive = alive_;
    const bool inline_ = beginAdd(address);
    // The id is worked out from the address alone, so a server that is already connected is
    // refused before the user name and password are sent.
    const std::optional<QString> id = subsonicId(address);
    if (const std::optional<QString> message = refusal(id, replacing)) {
        endAdd(inline_, message);
        co_return;
    }
    std::optional<QString> serverId;
    // A Subsonic entry keeps its server id, except while it owes a move: then none is passed to
    // openSubsonic. A new server, or one replacing an entry of another kind, gets its id from
    // madeServerId.
    if (replacing && replacing->saved.kind == QStringLiteral("subsonic"))
        serverId = source_moves::owesMove(replacing->saved) ? std::nullopt : replacing->saved.serverId;
    else
        serverId = madeServerId(id);
    SubsonicOpened opened = co_await openSubsonic(address, user, password, serverId);
    if (!*alive) co_return;
    if (!opened.backend) {
        endAdd(inline_, opened.failure);
        co_return;
    }
    // For this kind the secret record holds the password and no token, and the address and user
    // are saved as they were typed.
    NewServer made{QStringLiteral("subsonic"), *idOf(opened.backend.get()),
                   SecretFields{{QStringLiteral("password"), password}}, address, user, std::nullopt};
    QCoro::Task<std::optional<QString>> adding = addServer(OwnedBackend(opened.backend.release()), std::move(made), replacing);
    const std::optional<QString> message = co_await std::move(adding);
    if (!*alive) co_return;
    endAdd(inline_, message);
}

} // namespace app
