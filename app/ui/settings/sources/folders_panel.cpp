/*
 * Turns the folder library into display rows and sends the panel's edits on as detached work.
 * Changes of the app state arrive at follow, which keeps the connection to the current folder
 * library and then calls read; changes of the library or the settings go straight to read. That
 * method rebuilds rows_ and total_ from nothing, hands the rows to rowModel_ and emits changed
 * last, so a listener finds both forms of the rows up to date. The edits do not touch the rows
 * themselves.
 */
#include "app/ui/settings/sources/folders_panel.h"

#include "app/backends/local/local_backend.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/combined/combined_ids.h"
#include "app/sources/app_state.h"
#include "app/state/app_settings.h"
#include "app/ui/settings/sources/source_phrases.h"
#include "ks_core/base/detached_task.h"

#include <QDir>
#include <QVariantMap>

namespace app {

FoldersPanelModel::FoldersPanelModel(QObject* parent) : QObject(parent) {}

QObject* FoldersPanelModel::appState() const { return state_.data(); }

// A wrong type or null casts to null, which lets go of the state. The old state is disconnected
// first, or its changes would still trigger follow; follow then also drops the watch on the old
// state's folder library.
void FoldersPanelModel::setAppState(QObject* state) {
    auto* typed = qobject_cast<AppState*>(state);
    if (typed == state_) return;
    if (state_) disconnect(state_, nullptr, this, nullptr);
    state_ = typed;
    if (state_) connect(state_, &AppState::changed, this, &FoldersPanelModel::follow);
    follow();
}

QObject* FoldersPanelModel::settings() const { return settings_.data(); }

void FoldersPanelModel::setSettings(QObject* settings) {
    auto* typed = qobject_cast<AppSettings*>(settings);
    if (typed == settings_) return;
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    settings_ = typed;
    if (settings_) connect(settings_, &AppSettings::changed, this, &FoldersPanelModel::read);
    read();
}

LocalBackend* FoldersPanelModel::folders() const { return state_ ? state_->folders() : nullptr; }

bool FoldersPanelModel::opened() const { return folders() != nullptr; }

bool FoldersPanelModel::scanning() const {
    const LocalBackend* local = folders();
    return local && local->scanning();
}

QString FoldersPanelModel::scanLine() const {
    const LocalBackend* local = folders();
    if (!local || !local->scanning()) return {};
    return SourcePhrases::scanLine(local->updating(), local->scanName().value_or(QString()), local->scanFiles());
}

QUrl FoldersPanelModel::pickerFolder() const {
    QStringList held;
    for (const QVariant& row : rows_) held.append(row.toMap().value(QStringLiteral("path")).toString());
    return QUrl::fromLocalFile(pickerStart(QDir::homePath(), held));
}

// Climbs from home until no listed folder equals or contains the start. With home /home/me, a
// library folder /home/me/Music changes nothing, since it lies below the start. A library folder
// /home/me moves the start to /home, and if /home is listed as well, the start ends at the root.
QString FoldersPanelModel::pickerStart(const QString& home, const QStringList& libraryFolders) {
    QString start = QDir::cleanPath(home);
    for (bool moved = true; moved;) {
        moved = false;
        for (const QString& folder : libraryFolders) {
            if (folder.isEmpty()) continue;
            const QString held = QDir::cleanPath(folder);
            // The slash makes this a test of whole path parts: /home/media is not inside /home/me.
            // A root already ends with one, and a second would match nothing.
            const bool inside = start == held || start.startsWith(held.endsWith(u'/') ? held : held + u'/');
            QDir above(held);
            // A folder that cdUp cannot leave does not set moved, so it cannot keep the outer loop
            // running.
            if (!inside || !above.cdUp()) continue;
            start = above.absolutePath();
            moved = true;
        }
    }
    return start;
}

// The folder library can be opened later than the app state (the first folder opens it).
void FoldersPanelModel::follow() {
    LocalBackend* local = folders();
    // The state's changed signal can come often for the same library, and connecting each time
    // would run read several times per change. watched_ turns null when its library is destroyed,
    // so a successor gets connected even at the same address.
    if (local != watched_) {
        disconnect(folderWatch_);
        watched_ = local;
        if (local) folderWatch_ = connect(local, &LocalBackend::changed, this, &FoldersPanelModel::read);
    }
    read();
}

void FoldersPanelModel::read() {
    rows_.clear();
    total_.clear();
    if (LocalBackend* local = folders()) {
        const std::optional<QString> scanned = local->scanning() ? local->scanId() : std::nullopt;
        qint64 sum = 0;
        for (const ks::Library& library : local->libraries()) {
            const QString path = local->pathForLibrary(library.id).value_or(QString());
            const qint64 count = local->trackCountFor(library.id);
            sum += count;
            const bool scanningThis = scanned && *scanned == library.id;
            const QString problem = local->errors().value(library.id);
            QString state;
            // A running scan hides an earlier problem of that folder: its text wins here, and the
            // problem flag below stays false until the scan is over.
            if (scanningThis) state = local->updating() ? QStringLiteral("Updating…") : QStringLiteral("Scanning…");
            else if (!problem.isEmpty()) state = problem;
            else state = SourcePhrases::tracks(count);
            rows_.append(QVariantMap{
                {QStringLiteral("id"), library.id},
                {QStringLiteral("name"), library.name},
                {QStringLiteral("ownName"), SourcePhrases::ownFolderName(path)},
                {QStringLiteral("path"), path},
                {QStringLiteral("state"), state},
                {QStringLiteral("problem"), !scanningThis && !problem.isEmpty()},
                {QStringLiteral("scanning"), scanningThis},
                {QStringLiteral("isBook"),
                 settings_ && settings_->isBookLibrary(CombinedBackend::tag(folderTag, library.id))},
                {QStringLiteral("onShare"), SourcePhrases::onShare(path)},
            });
        }
        // Folders with no tracks still give a count of zero, while an empty list leaves the total
        // empty. Two folders with 120 and 30 tracks give the phrase for 150.
        if (!rows_.isEmpty()) total_ = SourcePhrases::tracks(sum);
    }
    QList<QVariantMap> maps;
    for (const QVariant& row : rows_) maps.append(row.toMap());
    rowModel_.showRows(maps);
    Q_EMIT changed();
}

void FoldersPanelModel::rescan(const QString& id) {
    if (state_) ks::runDetached(state_->rescanFolder(id), QStringLiteral("folder rescan: "));
}

void FoldersPanelModel::rescanAll() {
    if (state_ && rescanAllEnabled()) ks::runDetached(state_->rescanFolders(), QStringLiteral("folders rescan: "));
}

void FoldersPanelModel::rename(const QString& id, const QString& text) {
    if (LocalBackend* local = folders()) ks::runDetached(local->renameFolder(id, text), QStringLiteral("folder rename: "));
}

void FoldersPanelModel::setBook(const QString& id, bool on) {
    if (settings_)
        ks::runDetached(settings_->setBookLibrary(CombinedBackend::tag(folderTag, id), on), QStringLiteral("audiobook mark: "));
}

void FoldersPanelModel::remove(const QString& id) {
    if (state_) ks::runDetached(state_->removeFolder(id), QStringLiteral("folder removal: "));
}

void FoldersPanelModel::addFolder(const QUrl& folder) {
    // toLocalFile is empty for a URL that is not a file URL, so such an answer is passed on as its
    // whole text.
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
    if (state_ && !path.isEmpty()) ks::runDetached(state_->addFolder(path), QStringLiteral("folder add: "));
}

} // namespace app
