// Folders and network shares as sources, and the upkeep of the saved servers: removing,
// renaming, retrying the offline ones, their libraries and the reading of their files' tags.

#include "app/sources/app_state.h"

#include "app/backends/jellyfin/jellyfin_backend.h"
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/local/local_backend.h"
#include "app/backends/subsonic/subsonic_backend.h"
#include "app/core/artists/artists_indexing.h"
#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/state/secret_store.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/shares/share_connect.h"

#include <nlohmann/json.hpp>

namespace app {
namespace {

// Gives the share root of a path in lower case, so that two spellings of one share compare equal.
// A missing path and a path without a share root both give nothing.
std::optional<QString> lowerShareRoot(const std::optional<QString>& path) {
    if (!path) return std::nullopt;
    const std::optional<QString> root = ks::shareRoot(*path);
    if (!root) return std::nullopt;
    return root->toLower();
}

// A cast gives null for a backend of another type and for a null pointer, so an offline source
// passes through with no effect.
void giveLabel(ks::MusicBackend* backend, const std::optional<QString>& label) {
    if (auto* subsonic = qobject_cast<SubsonicBackend*>(backend)) subsonic->setLabel(label);
    if (auto* jellyfin = qobject_cast<JellyfinBackend*>(backend)) jellyfin->setLabel(label);
    if (auto* ks = qobject_cast<KsServerBackend*>(backend)) ks->setLabel(label);
}

} // namespace

// --- folders and shares ------------------------------------------------------------------------

QCoro::Task<void> AppState::addFolder(QString path) {
    // This copy lives in the coroutine's frame and can be read after the object is gone. Each
    // co_await below is followed by a check of it before any member is touched.
    auto alive = alive_;
    error_.reset();
    // Stays null unless something in the try block throws, so the lines after the block report
    // nothing for a successful add.
    std::exception_ptr failure;
    try {
        QCoro::Task<LocalBackend*> opening = ensureLocal();
        LocalBackend* folders = co_await std::move(opening);
        if (!*alive || !folders) co_return;
        const ks::Library library = co_await folders->addFolder(path);
        if (!*alive) co_return;
        sourcesChanged();
        // The scan is not awaited: addFolder ends without waiting for it, and a failure inside the
        // scan does not reach the catch below.
        ks::runDetached(folders->rescanFolder(library.id), QStringLiteral("folder scan: "));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !*alive) co_return;
    error_ = QStringLiteral("Could not add ") + path + QStringLiteral(": ") + ks::messageOf(failure);
    Q_EMIT changed();
}

// Signs in, looks for the path, stores the sign-in and then leaves the rest to addFolder. A bad
// address or a path that isn't there throws ShareConnectException to the caller, while a failure
// in addFolder ends up in error_.
QCoro::Task<void> AppState::addShare(QString path, QString password, QString user) {
    auto alive = alive_;
    const std::optional<QString> root = ks::shareRoot(path);
    if (!root) throw ks::ShareConnectException(QStringLiteral("Enter the folder's network address, like \\\\nas\\Music"), false);
    user = user.trimmed();
    // Signing in comes before the look for the path, since a protected share may not show its
    // folders until then. A user of nothing but spaces counts as none: no sign-in is made and none
    // is stored.
    if (!user.isEmpty()) co_await ks::connectShare(*root, password, user);
    if (!*alive) co_return;
    bool there = false;
    if (pathExists_) there = co_await pathExists_(path);
    else there = co_await ks::pathExists(path);
    if (!*alive) co_return;
    if (!there) throw ks::ShareConnectException(QStringLiteral("Can't find ") + path, true);
    // Stored only once the path was found, so an attempt that threw above leaves no record. The
    // key is made from the share root, not the full path, so folders on one share use one record.
    if (!user.isEmpty()) {
        const nlohmann::ordered_json record{{"user", user.toStdString()}, {"password", password.toStdString()}};
        co_await parts_.secrets.set(secret_keys::shareKey(*root), QString::fromStdString(record.dump()));
        if (!*alive) co_return;
    }
    co_await addFolder(path);
}

QCoro::Task<void> AppState::removeFolder(QString libraryId) {
    if (!local_) co_return;
    auto alive = alive_;
    LocalBackend* folders = local_.get();
    // Read before the removal, while the id still belongs to a library with a path.
    const std::optional<QString> root = lowerShareRoot(folders->pathForLibrary(libraryId));
    try {
        co_await folders->removeFolder(libraryId);
    } catch (...) {
        // A failed removal is only logged; the audiobook mark, the share's sign-in and the sources
        // stay as they were.
        if (*alive) ks::debugLog(QStringLiteral("the folder could not be removed: ") + ks::messageOf(std::current_exception()));
        co_return;
    }
    if (!*alive || disposed_) co_return;
    // The settings know the library by its tagged id, not by the raw one passed in.
    const QString tagged = CombinedBackend::tag(folderTag, libraryId);
    if (parts_.settings.isBookLibrary(tagged)) {
        try {
            co_await parts_.settings.setBookLibrary(tagged, false);
        } catch (...) {
            // The folder is already gone by now, so a failed save does not stop the rest of the
            // clean-up.
            if (*alive) ks::debugLog(QStringLiteral("audiobook libraries save failed: ") + ks::messageOf(std::current_exception()));
        }
        if (!*alive) co_return;
    }
    if (root) {
        // Roots are compared in lower case on both sides, so a remaining folder saved with other
        // capitals still keeps the sign-in.
        bool stillUsed = false;
        for (const ks::Library& library : folders->libraries())
            if (lowerShareRoot(folders->pathForLibrary(library.id)) == root) stillUsed = true;
        // The share's sign-in goes with its last folder.
        if (!stillUsed) co_await parts_.secrets.remove(secret_keys::shareKey(*root));
        if (!*alive) co_return;
    }
    sourcesChanged();
}

QCoro::Task<void> AppState::rescanFolder(QString libraryId) {
    if (local_) co_await local_->rescanFolder(std::move(libraryId));
}

QCoro::Task<void> AppState::rescanFolders() {
    if (local_) co_await local_->rescanAll();
}

// --- saved servers -----------------------------------------------------------------------------

QCoro::Task<void> AppState::removeServer(ServerSource* source) {
    // The holds() check comes before any use of what source points to.
    if (!source || !holds(source)) co_return;
    auto alive = alive_;
    QCoro::Task<std::shared_ptr<ks::MusicBackend>> removing = remove(source);
    // This shared pointer keeps the removed backend alive through the save, until forgetIndexOf
    // has finished with the raw pointer.
    const std::shared_ptr<ks::MusicBackend> backend = co_await std::move(removing);
    if (!*alive) co_return;
    co_await saveServers();
    if (!*alive) co_return;
    sourcesChanged();
    // Its artists index and the tags read from its files are of no use any more.
    if (backend && parts_.indexing) co_await parts_.indexing->forgetIndexOf(backend.get());
}

QCoro::Task<void> AppState::renameServer(ServerSource* source, QString name) {
    if (!source || !holds(source)) co_return;
    auto alive = alive_;
    name = name.trimmed();
    // An empty name or the server's own name clears the label. For a server whose own name is
    // Home, " Home " is trimmed and resets it, while "Attic" is stored.
    if (name.isEmpty() || name == source->ownName()) source->saved.label.reset();
    else source->saved.label = name;
    giveLabel(source->backend(), source->saved.label);
    co_await saveServers();
    if (!*alive) co_return;
    Q_EMIT changed();
}

// A server that is still connecting is left out, so retryOffline starts no second attempt for it.
// The pointers stay owned by servers_.
QList<ServerSource*> AppState::offlineServers() const {
    QList<ServerSource*> list;
    for (const auto& entry : servers_)
        if (!entry->backend() && !entry->connecting) list.append(entry.get());
    return list;
}

QCoro::Task<void> AppState::retryOffline() {
    const QList<ServerSource*> list = offlineServers();
    if (list.isEmpty()) co_return;
    auto alive = alive_;
    error_.reset();
    Q_EMIT changed();
    QCoro::Task<void> retrying = reconnectEach(list);
    co_await std::move(retrying);
    if (!*alive) co_return;
    serversAnswered();
    // Once library_ is set, the failure of a single server is not raised to error_. Otherwise the
    // first held server with a non-empty error speaks for them all.
    if (library_) co_return;
    // The list was taken before the wait, so holds() must filter out servers removed meanwhile
    // before they are read.
    for (ServerSource* source : list)
        if (holds(source) && source->error() && !source->error()->isEmpty()) {
            error_ = source->error();
            break;
        }
    Q_EMIT changed();
}

// With the tag s2, "s2~abc" becomes "abc". With the tag s it stays whole, because the prefix
// includes the tilde.
QString AppState::rawLibraryId(const ServerSource& source, const QString& id) const {
    const QString prefix = source.saved.tag + QLatin1Char('~');
    return id.startsWith(prefix) ? id.mid(prefix.size()) : id;
}

bool AppState::canTurnOffLibrary(const ServerSource& source, const ks::Library& library) const {
    // A library that is already off always passes. One that is on needs at least two in the
    // combined list, so the last one there can't be turned off.
    if (source.saved.librariesOff.contains(rawLibraryId(source, library.id))) return true;
    return parts_.combined.libraries().size() >= 2;
}

QCoro::Task<void> AppState::setLibraryOn(ServerSource* source, ks::Library library, bool on) {
    if (!source || !holds(source)) co_return;
    if (!on && !canTurnOffLibrary(*source, library)) co_return;
    const QString id = rawLibraryId(*source, library.id);
    QSet<QString>& off = source->saved.librariesOff;
    // The set holds the libraries that are off, so absence from it means on.
    if (on == !off.contains(id)) co_return; // already so
    if (on) off.remove(id);
    else off.insert(id);
    // The change is shown before the save, so the view does not wait for it.
    compose();
    libraryChanged();
    co_await saveServers();
}

QCoro::Task<void> AppState::renameLibrary(ServerSource* source, ks::Library library, QString name) {
    if (!source || !holds(source)) co_return;
    const QString id = rawLibraryId(*source, library.id);
    QString own = library.name;
    // The name passed in may not be the server's own, so a connected backend is asked by raw id;
    // offline, the passed name has to do.
    if (ks::MusicBackend* backend = source->backend())
        for (const ks::Library& each : backend->libraries())
            if (each.id == id) own = each.name;
    name = name.trimmed();
    LibraryNames& names = source->saved.libraryNames;
    const auto stored = names.find(id);
    // Only a name that differs from the server's own is kept; anything else erases the entry.
    // Where nothing would change, the method returns without composing or saving.
    if (!name.isEmpty() && name != own) {
        if (stored != names.end() && stored->second == name) co_return;
        names[id] = name;
    } else {
        if (stored == names.end()) co_return;
        names.erase(id);
    }
    compose();
    libraryChanged();
    co_await saveServers();
}

QCoro::Task<void> AppState::setReadsFileTags(ServerSource* source, bool on) {
    if (!source || !holds(source)) co_return;
    // An unset choice equals neither true nor false, so picking the value already in effect still
    // stores it.
    if (source->saved.readFileTags == on && readsFileTags(*source) == on) co_return;
    source->saved.readFileTags = on;
    applyFileTags(true);
    Q_EMIT changed();
    co_await saveServers();
}

} // namespace app
