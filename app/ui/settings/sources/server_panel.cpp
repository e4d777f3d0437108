/*
 * Turns the app state's saved servers into maps for the view, and the view's requests into app
 * state calls. Changes of the app state, the settings or the artists pass all lead to read, which
 * sorts the sources by kind into plain rows, a Plex card and a KS Server card, then emits changed.
 * Requests carry a tag or key instead of a pointer, so the server is looked up anew when one
 * arrives. The work starts detached, and its result shows once a changed signal brings read round
 * again. toggle edits open_, and the row builders use it to decide which rows list their
 * libraries.
 */
#include "app/ui/settings/sources/server_panel.h"

#include "app/backends/jellyfin/jellyfin_backend.h"
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/plex/plex_backend.h"
#include "app/core/artists/artists_pass.h"
#include "app/core/combined/combined_backend.h"
#include "app/sources/app_state.h"
#include "app/sources/server_source.h"
#include "app/state/app_settings.h"
#include "app/ui/settings/ks/ks_server_row.h"
#include "app/ui/settings/plex/plex_account_card.h"
#include "app/ui/settings/sources/source_phrases.h"
#include "app/state/notices.h"
#include "ks_core/base/detached_task.h"

#include <QQmlEngine>
#include <QUrl>

#include <algorithm>
#include <QVariantMap>

namespace app {

ServerPanelModel::ServerPanelModel(QObject* parent) : QObject(parent) {}

QObject* ServerPanelModel::appState() const { return state_.data(); }

void ServerPanelModel::setAppState(QObject* state) {
    auto* typed = qobject_cast<AppState*>(state);
    if (typed == state_) return;
    if (state_) disconnect(state_, nullptr, this, nullptr);
    state_ = typed;
    if (state_) connect(state_, &AppState::changed, this, &ServerPanelModel::read);
    read();
}

QObject* ServerPanelModel::settings() const { return settings_.data(); }

void ServerPanelModel::setSettings(QObject* settings) {
    auto* typed = qobject_cast<AppSettings*>(settings);
    if (typed == settings_) return;
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    settings_ = typed;
    if (settings_) connect(settings_, &AppSettings::changed, this, &ServerPanelModel::read);
    read();
}

QObject* ServerPanelModel::artistsPass() const { return pass_.data(); }

void ServerPanelModel::setArtistsPass(QObject* pass) {
    auto* typed = qobject_cast<ArtistsPass*>(pass);
    if (typed == pass_) return;
    if (pass_) disconnect(pass_, nullptr, this, nullptr);
    pass_ = typed;
    if (pass_) connect(pass_, &ArtistsPass::changed, this, &ServerPanelModel::read);
    read();
}

QObject* ServerPanelModel::notices() const { return notices_.data(); }

// Nothing is connected here, unlike in the other setters: the rows take nothing from the notices,
// which serve as the place where a refused KS Server sign-out is told.
void ServerPanelModel::setNotices(QObject* notices) {
    auto* typed = qobject_cast<Notices*>(notices);
    if (typed == notices_) return;
    notices_ = typed;
    Q_EMIT changed();
}

// A Plex token counts as a server even before any Plex server is switched on, so a signed-in
// account alone makes this false.
bool ServerPanelModel::noServer() const { return !state_ || (state_->servers().isEmpty() && !state_->hasPlexToken()); }

// The card also stays for a saved Plex server without a token. read leaves Plex sources out of the
// plain rows, so without the card such a server would appear nowhere and could not be switched
// off.
bool ServerPanelModel::showsPlexCard() const {
    if (!state_) return false;
    if (state_->hasPlexToken()) return true;
    const QList<ServerSource*> saved = state_->servers();
    return std::any_of(saved.begin(), saved.end(),
                       [](const ServerSource* source) { return source->saved.kind == QStringLiteral("plex"); });
}

// One flag for the whole panel: while any server is being added, the rows of the others are busy
// too, and most requests below are dropped. Without an app state it is false, which is why canAdd
// tests the state as well.
bool ServerPanelModel::busy() const { return state_ && (state_->adding() || state_->addingPlex()); }

QString ServerPanelModel::addingLine() const {
    if (!state_ || !state_->adding()) return {};
    return QStringLiteral("Connecting to ") + *state_->adding() + QChar(0x2026);
}

// An error is held back while an add runs, so the line about connecting and an error do not show
// together.
QString ServerPanelModel::addError() const {
    if (!state_ || state_->adding()) return {};
    return state_->addError().value_or(QString());
}

bool ServerPanelModel::canAdd() const { return state_ && !busy(); }

ServerSource* ServerPanelModel::sourceOf(const QString& tag) const { return state_ ? state_->serverByTag(tag) : nullptr; }

// Whether the connection is local is asked of the backend, so a server that is not connected has
// no place to show. A saved server without a URL passes an empty host on.
QString ServerPanelModel::whereOf(const ServerSource& source) const {
    ks::MusicBackend* backend = source.backend();
    if (!backend) return {};
    const QString host = source.saved.url ? QUrl(*source.saved.url).host() : QString();
    return SourcePhrases::serverWhere(host, backend->isLocalConnection());
}

// No value means not connected, which differs from a connected server with no libraries. A library
// that is off is not counted as a book too: of five libraries, one off and marked as a book and
// another on and marked as a book, the phrase is built from 5, 1 and 1.
std::optional<QString> ServerPanelModel::libraryPhraseOf(const ServerSource& source) const {
    ks::MusicBackend* backend = source.backend();
    if (!backend) return std::nullopt;
    const QList<ks::Library> libraries = backend->libraries();
    int off = 0, books = 0;
    for (const ks::Library& library : libraries) {
        const bool isOff = source.saved.librariesOff.contains(library.id);
        if (isOff) ++off;
        else if (settings_ && settings_->isBookLibrary(CombinedBackend::tag(source.saved.tag, library.id))) ++books;
    }
    return SourcePhrases::libraryCount(int(libraries.size()), off, books);
}

// Without a backend the text is the state of the connection: connecting first, then the last
// error, then a fixed phrase. With one, it joins kind, user, place and library phrase with dots.
// The user name that a Jellyfin backend reports replaces the saved one, but only if it is not
// empty.
QString ServerPanelModel::detailOf(const ServerSource& source) const {
    ks::MusicBackend* backend = source.backend();
    if (!backend) {
        if (source.connecting) return QStringLiteral("Connecting…");
        return source.lastError().value_or(QStringLiteral("Not connected"));
    }
    QStringList parts{ServerSource::kindLabel(source.saved.kind).value_or(QStringLiteral("Server"))};
    QString user = source.saved.user.value_or(QString());
    if (const auto* jellyfin = qobject_cast<JellyfinBackend*>(backend); jellyfin && !jellyfin->userName().isEmpty())
        user = jellyfin->userName();
    if (!user.isEmpty()) parts.append(user);
    parts.append(whereOf(source));
    if (const std::optional<QString> phrase = libraryPhraseOf(source)) parts.append(*phrase);
    return parts.join(QStringLiteral(" · "));
}

// Lists a connected server's libraries with what may be done to each. librariesOff names the ones
// left out, so a library that newly appears on the server counts as on. The saved name wins over
// the server's own, which is still passed as ownName.
QVariantList ServerPanelModel::librariesOf(const ServerSource& source, bool rowBusy) const {
    QVariantList list;
    ks::MusicBackend* backend = source.backend();
    if (!backend || !state_) return list;
    for (const ks::Library& library : backend->libraries()) {
        const bool on = !source.saved.librariesOff.contains(library.id);
        list.append(QVariantMap{
            {QStringLiteral("id"), library.id},
            {QStringLiteral("name"),
             source.saved.libraryNames.contains(library.id) ? source.saved.libraryNames.at(library.id) : library.name},
            {QStringLiteral("ownName"), library.name},
            {QStringLiteral("on"), on},
            {QStringLiteral("isBook"), settings_ && settings_->isBookLibrary(CombinedBackend::tag(source.saved.tag, library.id))},
            {QStringLiteral("canRename"), !rowBusy},
            // The last library of the whole collection cannot be left out.
            {QStringLiteral("canToggle"), !rowBusy && (!on || state_->canTurnOffLibrary(source, library))},
        });
    }
    return list;
}

// Derives the row from two facts, the backend and the connecting flag, and a backend outweighs the
// flag. With a backend the row is Connected with tone ok; without one but connecting, it is
// Connecting with tone warn and warn false; with neither, it is Offline and warn is true.
QVariantMap ServerPanelModel::rowOf(const ServerSource& source) const {
    const bool connected = source.backend() != nullptr;
    const bool connecting = !connected && source.connecting;
    const bool rowBusy = busy() || connecting;
    // The tag stays in open_ while the server is offline, so a row that was open opens again by
    // itself once the backend is back.
    const bool open = connected && open_.contains(source.saved.tag);
    ks::MusicBackend* backend = source.backend();
    const bool tagsRow = backend && !backend->libraries().isEmpty() &&
                         (qobject_cast<PlexBackend*>(backend) || qobject_cast<JellyfinBackend*>(backend));
    QString artists;
    // Without a connection or an artists pass the text stays empty.
    if (connected && pass_) artists = SourcePhrases::artistsCount(pass_->of(source.saved.tag), pass_->readsFiles(source.saved.tag));
    return QVariantMap{
        {QStringLiteral("tag"), source.saved.tag},
        {QStringLiteral("kind"), source.saved.kind},
        // The dialog edits the connections of the kinds it has a form for.
        {QStringLiteral("editable"), source.saved.kind == QStringLiteral("subsonic") ||
                                         source.saved.kind == QStringLiteral("jellyfin") ||
                                         source.saved.kind == QStringLiteral("emby")},
        {QStringLiteral("name"), source.name()},
        {QStringLiteral("ownName"), source.ownName()},
        {QStringLiteral("detail"), detailOf(source)},
        {QStringLiteral("signInNote"), source.saved.kind == QStringLiteral("subsonic") && source.saved.passwordSignIn == true
                                           ? QStringLiteral("Signs in with its password: this server takes no tokens")
                                           : QString()},
        {QStringLiteral("warn"), !connected && !connecting},
        {QStringLiteral("status"), connected ? QStringLiteral("Connected")
                                   : connecting ? QStringLiteral("Connecting")
                                                : QStringLiteral("Offline")},
        {QStringLiteral("tone"), connected ? QStringLiteral("ok") : QStringLiteral("warn")},
        {QStringLiteral("connected"), connected},
        {QStringLiteral("rowBusy"), rowBusy},
        {QStringLiteral("open"), open},
        {QStringLiteral("artists"), artists},
        {QStringLiteral("libraries"), open ? librariesOf(source, rowBusy) : QVariantList()},
        {QStringLiteral("fileTagsRow"), open && tagsRow},
        {QStringLiteral("readsFileTags"), state_ && state_->readsFileTags(source)},
    };
}

// Uses the same keys as rowOf where the two overlap, but takes detail, status, tone and warn from
// KsServerRow. The actions go out as strings, and ksAct turns such a string back into the enum
// value. The file tags entries are fixed to false for this kind.
QVariantMap ServerPanelModel::ksRowOf(const ServerSource& source) const {
    const KsServerRow row = KsServerRow::of(KsRowFacts::of(source, whereOf(source), libraryPhraseOf(source)));
    const bool connected = source.backend() != nullptr;
    const bool rowBusy = busy() || (!connected && source.connecting);
    const bool open = connected && open_.contains(source.saved.tag);
    QStringList actions;
    for (const KsRowAction action : row.actions) actions.append(toString(action));
    QString artists;
    if (connected && pass_) artists = SourcePhrases::artistsCount(pass_->of(source.saved.tag), pass_->readsFiles(source.saved.tag));
    return QVariantMap{
        {QStringLiteral("tag"), source.saved.tag},
        {QStringLiteral("name"), source.name()},
        {QStringLiteral("ownName"), source.ownName()},
        {QStringLiteral("detail"), row.detail},
        {QStringLiteral("warn"), row.warn},
        {QStringLiteral("status"), row.status},
        {QStringLiteral("tone"), row.tone},
        {QStringLiteral("connected"), connected},
        {QStringLiteral("rowBusy"), rowBusy},
        {QStringLiteral("open"), open},
        {QStringLiteral("actions"), actions},
        {QStringLiteral("artists"), artists},
        {QStringLiteral("libraries"), open ? librariesOf(source, rowBusy) : QVariantList()},
        {QStringLiteral("fileTagsRow"), false},
        {QStringLiteral("readsFileTags"), false},
    };
}

// Gathers two lists for PlexAccountCard::of, the servers the account offers and the Plex servers
// that are saved, and lets it decide on the rows. The map is empty when the card is not to be
// shown.
QVariantMap ServerPanelModel::readPlexCard() const {
    if (!state_ || !showsPlexCard()) return {};
    PlexAccountCard::Inputs in;
    in.signedIn = state_->hasPlexToken();
    in.accountName = state_->plexAccount();
    for (const PlexServer& server : state_->plexServers())
        in.offered.append({server.name, server.clientIdentifier, server.owned});
    in.fetching = state_->refreshingPlex();
    in.adding = state_->addingPlex();
    in.busy = busy();
    for (const ServerSource* source : state_->servers()) {
        if (source->saved.kind != QStringLiteral("plex")) continue;
        in.saved.append({.tag = source->saved.tag,
                         .id = source->saved.id,
                         .name = source->name(),
                         .connected = source->backend() != nullptr,
                         .connecting = source->connecting,
                         .lastError = source->lastError(),
                         .where = whereOf(*source),
                         .libraryPhrase = libraryPhraseOf(*source)});
    }
    const PlexAccountCard card = PlexAccountCard::of(in);
    QVariantList rows;
    for (const PlexServerRow& row : card.rows) {
        // A row without a saved server behind it has no tag and gets an empty one here. Its source
        // is then null, so it has no libraries and both file tags entries are false.
        const QString tag = row.tag.value_or(QString());
        const bool open = row.connected && open_.contains(tag);
        QString artists;
        if (row.connected && pass_) artists = SourcePhrases::artistsCount(pass_->of(tag), pass_->readsFiles(tag));
        const ServerSource* source = row.tag ? sourceOf(tag) : nullptr;
        rows.append(QVariantMap{
            {QStringLiteral("key"), row.key},
            {QStringLiteral("tag"), tag},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("detail"), row.detail},
            {QStringLiteral("warn"), row.warn},
            {QStringLiteral("status"), row.status},
            {QStringLiteral("tone"), row.tone},
            {QStringLiteral("tile"), row.tile},
            {QStringLiteral("adding"), row.adding},
            {QStringLiteral("connected"), row.connected},
            {QStringLiteral("rowBusy"), row.rowBusy},
            {QStringLiteral("canRetry"), row.canRetry},
            {QStringLiteral("canToggle"), row.canToggle},
            {QStringLiteral("switchOn"), row.switchOn},
            {QStringLiteral("open"), open},
            {QStringLiteral("artists"), artists},
            {QStringLiteral("libraries"), open && source ? librariesOf(*source, row.rowBusy) : QVariantList()},
            {QStringLiteral("fileTagsRow"), open && source && source->backend() && !source->backend()->libraries().isEmpty()},
            {QStringLiteral("readsFileTags"), source && state_->readsFileTags(*source)},
        });
    }
    return QVariantMap{
        {QStringLiteral("signedIn"), card.signedIn},
        {QStringLiteral("detail"), card.detail},
        {QStringLiteral("warn"), card.warn},
        {QStringLiteral("emptyLine"), card.emptyLine},
        {QStringLiteral("finding"), card.finding},
        {QStringLiteral("rows"), rows},
    };
}

// Rebuilds everything on each change, whatever the cause. Each source takes one of three ways:
// Plex sources are skipped here because readPlexCard collects them, KS Servers get their own rows,
// and the rest become plain rows.
void ServerPanelModel::read() {
    rows_.clear();
    QVariantList ksRows;
    if (state_)
        for (const ServerSource* source : state_->servers()) {
            if (source->saved.kind == QStringLiteral("plex")) continue;
            if (source->saved.kind == QStringLiteral("ksserver")) ksRows.append(ksRowOf(*source));
            else rows_.append(rowOf(*source));
        }
    QList<QVariantMap> maps;
    for (const QVariant& row : rows_) maps.append(row.toMap());
    // The list models are refreshed before changed is emitted, so that a listener does not see new
    // properties beside old model rows.
    rowModel_.showRows(maps);
    plexCard_ = readPlexCard();
    QList<QVariantMap> ksMaps;
    for (const QVariant& row : ksRows) ksMaps.append(row.toMap());
    ksRowModel_.showRows(ksMaps);
    // The card is left empty when there is no KS Server, rather than saying zero servers.
    ksCard_.clear();
    if (!ksRows.isEmpty())
        ksCard_ = QVariantMap{
            {QStringLiteral("detail"), ksRows.size() == 1 ? QStringLiteral("1 server")
                                                          : QStringLiteral("%1 servers").arg(ksRows.size())},
            {QStringLiteral("rows"), ksRows},
        };
    Q_EMIT changed();
}

// Drops the add error left from before and fetches the account's Plex servers anew, without
// waiting for them.
void ServerPanelModel::shown() {
    if (!state_) return;
    state_->clearAddError();
    ks::runDetached(state_->refreshPlexServers(), QStringLiteral("Plex servers: "));
}

// Reading again is needed because the library maps are built for open rows alone; changing open_
// by itself would leave an opened row without its list.
void ServerPanelModel::toggle(const QString& tag) {
    if (open_.contains(tag)) open_.remove(tag);
    else open_.insert(tag);
    read();
}

// A source found by its tag proves that state_ is set, so it is not tested again here or in the
// similar methods below. busy is asked anew, because the request may come from a row drawn before
// an add began.
void ServerPanelModel::retry(const QString& tag) {
    ServerSource* source = sourceOf(tag);
    if (source && !busy()) ks::runDetached(state_->retryServer(source), QStringLiteral("server retry: "));
}

void ServerPanelModel::rename(const QString& tag, const QString& text) {
    ServerSource* source = sourceOf(tag);
    if (source && !busy()) ks::runDetached(state_->renameServer(source, text), QStringLiteral("server rename: "));
}

void ServerPanelModel::remove(const QString& tag) {
    ServerSource* source = sourceOf(tag);
    if (source && !busy()) ks::runDetached(state_->removeServer(source), QStringLiteral("server removal: "));
}

namespace {

// Looks the id up in the libraries the backend has now and returns a copy. There is no result when
// the server is not connected or the library has gone since the row was drawn, and the callers
// then do nothing.
std::optional<ks::Library> panelLibraryOf(const ServerSource& source, const QString& id) {
    if (!source.backend()) return std::nullopt;
    for (const ks::Library& library : source.backend()->libraries())
        if (library.id == id) return library;
    return std::nullopt;
}

} // namespace

void ServerPanelModel::setLibraryOn(const QString& tag, const QString& libraryId, bool on) {
    ServerSource* source = sourceOf(tag);
    if (!source || busy()) return;
    if (const std::optional<ks::Library> library = panelLibraryOf(*source, libraryId))
        ks::runDetached(state_->setLibraryOn(source, *library, on), QStringLiteral("library switch: "));
}

void ServerPanelModel::renameLibrary(const QString& tag, const QString& libraryId, const QString& text) {
    ServerSource* source = sourceOf(tag);
    if (!source || busy()) return;
    if (const std::optional<ks::Library> library = panelLibraryOf(*source, libraryId))
        ks::runDetached(state_->renameLibrary(source, *library, text), QStringLiteral("library rename: "));
}

// The mark belongs to the settings and not to the server, so it needs neither a source nor an idle
// panel. Joining tag and library id keeps equal ids on two servers apart.
void ServerPanelModel::setBook(const QString& tag, const QString& libraryId, bool on) {
    if (settings_)
        ks::runDetached(settings_->setBookLibrary(CombinedBackend::tag(tag, libraryId), on), QStringLiteral("audiobook mark: "));
}

void ServerPanelModel::setReadsFileTags(const QString& tag, bool on) {
    ServerSource* source = sourceOf(tag);
    if (source && !busy()) ks::runDetached(state_->setReadsFileTags(source, on), QStringLiteral("file tags: "));
}

void ServerPanelModel::signInToPlex() {
    if (state_) ks::runDetached(state_->startSignIn(), QStringLiteral("Plex sign-in: "));
}

// Names the saved Plex servers, connected or not, since the loop looks at the kind alone.
QString ServerPanelModel::plexSignOutBody() const {
    if (!state_) return {};
    QStringList names;
    for (const ServerSource* source : state_->servers())
        if (source->saved.kind == QStringLiteral("plex")) names.append(source->name());
    return PlexAccountCard::signOutBody(names).value_or(QString());
}

void ServerPanelModel::signOutOfPlex() {
    if (state_ && !busy()) ks::runDetached(state_->signOut(), QStringLiteral("Plex sign-out: "));
}

// The key is the client identifier of an offered server or the id of a saved one. Suppose the
// account offers A and B and only A is saved: on for B adds it, off for A removes it, and on for A
// or off for B does nothing. A key that is not offered reaches the last loop, which looks for it
// among the saved Plex servers.
void ServerPanelModel::setPlexServerOn(const QString& key, bool on) {
    if (!state_ || busy()) return;
    for (const PlexServer& server : state_->plexServers())
        if (server.clientIdentifier == key) {
            ServerSource* source = state_->plexSource(server);
            if (on && !source) ks::runDetached(state_->addPlexServer(server), QStringLiteral("Plex server: "));
            else if (!on && source) ks::runDetached(state_->removeServer(source), QStringLiteral("Plex server removal: "));
            return;
        }
    // A saved server that the account no longer offers can only be switched off.
    if (on) return;
    for (ServerSource* source : state_->servers())
        if (source->saved.kind == QStringLiteral("plex") && source->saved.id == key)
            ks::runDetached(state_->removeServer(source), QStringLiteral("Plex server removal: "));
}

namespace {

// Null comes back for a null source, for one without a backend and for a backend of another kind,
// so callers need one test for all three.
KsServerBackend* ksBackendOf(const ServerSource* source) {
    return source ? qobject_cast<KsServerBackend*>(source->backend()) : nullptr;
}

// Asks a KS Server to sign this device out; a refusal for another reason is said as a notice.
QCoro::Task<void> ksSignOut(QPointer<AppState> state, ServerSource* source, QPointer<Notices> notices) {
    if (!state) co_return;
    const std::optional<QString> message = co_await state->signOutKsServer(source);
    // The notices can be destroyed while the sign-out is awaited, so the pointer is tested after
    // the wait. No message means there is nothing to tell.
    if (message && notices) notices->say(*message);
}

// A scan that fails is dropped without a word.
QCoro::Task<void> ksScan(QPointer<KsServerBackend> backend) {
    try {
        // The backend is held by a guarded pointer and tested when the coroutine begins, so a
        // server that is not connected ends it quietly.
        if (backend) co_await backend->scanNow();
    } catch (...) {
    }
}

} // namespace

// Unknown action names, tags without a server and servers of another kind are ignored. The row is
// worked out again from the present facts, because the one on screen may be older than the
// server's state.
void ServerPanelModel::ksAct(const QString& tag, const QString& action) {
    ServerSource* source = sourceOf(tag);
    const std::optional<KsRowAction> asked = ksRowActionFromString(action);
    if (!source || !asked || source->saved.kind != QStringLiteral("ksserver")) return;
    // Only what the row offers now, and nothing but the disclosure while it is busy.
    const KsServerRow row = KsServerRow::of(KsRowFacts::of(*source, whereOf(*source), libraryPhraseOf(*source)));
    if (!row.actions.contains(*asked)) return;
    if (*asked == KsRowAction::disclosure) {
        toggle(tag);
        return;
    }
    // The same condition as rowBusy in ksRowOf. retry and remove test busy themselves, but not
    // whether this server is still connecting, so that part is kept here.
    if (busy() || (!source->backend() && source->connecting)) return;
    switch (*asked) {
    case KsRowAction::retry: retry(tag); break;
    case KsRowAction::remove: remove(tag); break;
    case KsRowAction::scanNow: ks::runDetached(ksScan(ksBackendOf(source)), QStringLiteral("KS Server scan: ")); break;
    case KsRowAction::signOut: ks::runDetached(ksSignOut(state_, source, notices_), QStringLiteral("KS Server sign-out: ")); break;
    default: break; // the dialogs' actions are the view's
    }
}

QObject* ServerPanelModel::ksBackend(const QString& tag) const {
    KsServerBackend* backend = ksBackendOf(sourceOf(tag));
    // Handed to a script, an object without a parent would become the script's to collect; the
    // backend stays its source's.
    if (backend) QQmlEngine::setObjectOwnership(backend, QQmlEngine::CppOwnership);
    return backend;
}

// Empty when the server is not connected, is of another kind, or its backend has no account to
// report.
QString ServerPanelModel::ksAccountName(const QString& tag) const {
    const KsServerBackend* backend = ksBackendOf(sourceOf(tag));
    return backend && backend->me() ? backend->me()->name : QString();
}

} // namespace app
