/*
 * Answers the editor calls with a message instead of an editor. The static functions hold the
 * texts, and the overrides hand them to say(), which does nothing without a `tell` callback. Calls
 * that return a result give the one that means nothing was saved.
 */
#include "app/ui/fx/models/library_services.h"

#include "app/smart/smart_rules.h"

namespace app {

// Shared by editMetadata, showEditMetadata, editAlbum and editAlbumTracks, so a change of wording
// shows in all four. Its promise that nothing was changed holds because they do nothing but
// report.
QString UnavailableEditors::metadataEditorMissing() {
    return QStringLiteral("The metadata editor isn’t available in this version yet, so nothing was changed.");
}

QString UnavailableEditors::artistGenresMissing() {
    return QStringLiteral("Editing an artist’s genres isn’t available in this version yet, so nothing was changed.");
}

QCoro::Task<void> UnavailableEditors::editArtistGenres(QList<ks::Album>, QString, QStringList) {
    say(artistGenresMissing());
    // Makes this a coroutine that finishes at once, so a caller awaiting the dialog's end carries
    // on.
    co_return;
}

QString UnavailableEditors::fixMatchMissing() {
    return QStringLiteral("Fixing a match isn’t available in this version yet, so nothing was changed.");
}

QString UnavailableEditors::separationMissing() {
    return QStringLiteral("Separating artists isn’t available in this version yet, so nothing was changed.");
}

QString UnavailableEditors::deletingMissing() {
    return QStringLiteral("Deleting files isn’t available in this version yet, so nothing was deleted.");
}

// The callback is dropped without being run, since it stands for files having been deleted.
void UnavailableEditors::deleteFiles(const QList<ks::Track>&, std::function<void()>) {
    say(deletingMissing());
}

void UnavailableEditors::editMetadata(const QString&, ks::ItemKind, const QList<EditTarget>&) {
    say(metadataEditorMissing());
}

QString UnavailableEditors::mergingMissing() {
    return QStringLiteral("Merging albums isn’t available in this version yet, so nothing was changed.");
}

QCoro::Task<std::optional<ks::MetadataValues>> UnavailableEditors::showEditMetadata(QString, ks::ItemKind,
                                                                                    QList<EditTarget>,
                                                                                    QList<EditTarget>) {
    say(metadataEditorMissing());
    co_return std::nullopt;
}

// Neither callback runs: no merge starts, so there is no busy state for the caller to end.
void UnavailableEditors::mergeAlbums(const ks::Album&, const QList<ks::Album>&, std::function<void(const QString&)>,
                                     std::function<void(bool)>) {
    say(mergingMissing());
}

void UnavailableEditors::editAlbum(const ks::Album&) {
    say(metadataEditorMissing());
}

void UnavailableEditors::editAlbumTracks(const ks::Album&) {
    say(metadataEditorMissing());
}

void UnavailableEditors::fixMatch(const ks::Album&) {
    say(fixMatchMissing());
}

QList<FxMenuEntry> UnavailableEditors::separateArtistEntries(const ks::Artist& artist, const SeparationSteps&) {
    // Calling an empty std::function would throw, so this check must come before isSplit is used
    // for the label.
    if (!isSplit) return {};
    FxMenuEntry entry;
    entry.icon = QStringLiteral("people");
    entry.label = isSplit(artist.id) ? QStringLiteral("Undo separation") : QStringLiteral("Separate artists…");
    // Captures `this`, so the entry must not be tapped after this object is gone.
    entry.onTap = [this] { say(separationMissing()); };
    return {entry};
}

// Gives no message, unlike the other editors. SmartRules is taken by value, so its full definition
// must be included here; the header just declares it.
QCoro::Task<std::optional<ks::Playlist>> UnavailableEditors::editSmartRules(ks::Playlist, SmartRules) {
    co_return std::nullopt;
}

} // namespace app
