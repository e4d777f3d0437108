/*
 * Opens the editing dialogs and works out which one a request gets. Metadata requests meet in
 * showEditMetadata: it shows a notice if no target can be edited, the tag sheet for several
 * tracks, and otherwise a dialog over a model it creates and deletes. The album calls first read
 * the album and its tracks in openAlbum, then take the same path. The remaining methods copy the
 * callbacks they need out of services_ and hand the work to another class. The void calls start
 * detached tasks and return without waiting, so code that resumes after a wait must not assume
 * this object still exists.
 */
#include "app/ui/info/metadata_editors.h"

#include "app/core/combined/combined_backend.h"
#include "app/core/combined/combined_ids.h"
#include "app/smart/smart_rules.h"
#include "app/state/library_listings.h"
#include "app/ui/fx/controls/tag_field_rules.h"
#include "app/ui/info/album_merging.h"
#include "app/ui/info/artist_genres.h"
#include "app/ui/info/artist_separation.h"
#include "app/ui/info/file_deletion.h"
#include "app/ui/info/fix_match_model.h"
#include "app/ui/info/metadata_editor_model.h"
#include "app/ui/shell/frame/toast_host.h"
#include "app/ui/tag_sheet/tag_sheet_host.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <algorithm>

namespace app {

using ks::ItemKind;

namespace {

// The dialog's answer when it closed: it carries nothing, the model keeps what was saved.
std::optional<ks::MetadataValues> savedBy(MetadataEditorModel* model) {
    // A QPointer that has gone null arrives here as a null pointer, so a model destroyed while its
    // dialog was open counts as nothing saved.
    return model ? model->session().savedChanges() : std::nullopt;
}

QString editingMissingText(const QStringList& owners) {
    const QString names = andList(owners);
    return owners.size() > 1
               ? QStringLiteral("%1 do not support editing metadata through their API. Edit the tags in the files and rescan.").arg(names)
               : QStringLiteral("%1 does not support editing metadata through its API. Edit the tags in the files and rescan.").arg(names);
}

// Drops the saved values so the editing can run as a detached task without a result. An exception
// from the editing still passes through the await to whoever runs this task.
QCoro::Task<void> untilEdited(QCoro::Task<std::optional<ks::MetadataValues>> editing) {
    co_await std::move(editing);
}

// The suggestions of the editor's tag rows, each handed to the editor as it is read while the
// editor is shown; a list that cannot be read stays empty.
QCoro::Task<void> readKnown(QPointer<MetadataEditorModel> model, QPointer<CombinedBackend> library, qint64 version) {
    // Both pointers are weak and are tested again after each wait, since the dialog may close or
    // the library may go while a list is being read.
    if (!model || !library) co_return;
    const QList<ks::MetadataField> editable = model->session().editable();
    const auto edits = [&editable](std::initializer_list<ks::MetadataField> fields) {
        return std::any_of(fields.begin(), fields.end(), [&](ks::MetadataField field) { return editable.contains(field); });
    };
    using F = ks::MetadataField;
    // Suggestions are limited to the library the edited item belongs to, so values from other
    // sources in the combined library are not asked for.
    const QSet<QString> libraries{model->session().target().library.id};
    // Each list is read only if a field that uses it can be edited, which spares the reading for a
    // target that has no such field. A failed reading is swallowed on its own, so failing genres
    // do not stop the artists or moods.
    if (edits({F::genres})) {
        try {
            QCoro::Task<QStringList> reading = knownGenres(*library, libraries);
            QStringList genres = co_await std::move(reading);
            if (model) model->setKnownGenres(std::move(genres));
        } catch (...) {
        }
        if (!model || !library) co_return;
    }
    if (edits({F::genres, F::moods, F::artist, F::albumArtist, F::composer, F::lyricist, F::conductor})) {
        try {
            QCoro::Task<QStringList> reading = knownArtists(LibraryListings::of(*library, version), libraries);
            QStringList artists = co_await std::move(reading);
            if (model) model->setKnownArtists(std::move(artists));
        } catch (...) {
        }
        if (!model || !library) co_return;
    }
    // No reading is awaited here: moods come from tracks already loaded, and without them the
    // loaded list stays empty and only the kept moods are offered. Moods is also in the field list
    // of the artist step, so both pointers have been tested there with no wait since.
    if (edits({F::moods})) {
        QStringList loaded;
        if (const std::optional<QList<ks::Track>> tracks = LibraryListings::of(*library, version).loadedTracks())
            for (const ks::Track& track : *tracks) loaded << track.moods;
        model->setKnownMoods(loaded, library->keptMoods());
    }
}

} // namespace

MetadataEditors::MetadataEditors(Services services) : services_(std::move(services)) {}

// Tasks started by openAlbum hold their own copy of this flag, so they can still read it after
// this object is gone and stop before touching its members.
MetadataEditors::~MetadataEditors() { *alive_ = false; }

QString MetadataEditors::dialogFile() { return QStringLiteral("qrc:/Kestrand/ui/info/MetadataEditorDialog.qml"); }

QString MetadataEditors::sheetFile() { return TagSheetHost::dialogFile(); }

void MetadataEditors::editMetadata(const QString& heading, ItemKind kind, const QList<EditTarget>& targets) {
    const QList<EditTarget> noTracks;
    ks::runDetached(untilEdited(showEditMetadata(heading, kind, targets, noTracks)),
                    QStringLiteral("metadata editor not shown: "));
}

// Answers with what was saved, or nothing if no editor opened or nothing was saved. Everything
// needed from services_ is read before the first wait; code after a wait uses only locals and
// parameters. The tracks list goes only to the single-item editor, not to the tag sheet.
QCoro::Task<std::optional<ks::MetadataValues>> MetadataEditors::showEditMetadata(QString heading, ItemKind kind,
                                                                                 QList<EditTarget> targets,
                                                                                 QList<EditTarget> tracks) {
    CombinedBackend* library = services_.library ? services_.library() : nullptr;
    if (!library || targets.isEmpty() || !services_.show) co_return std::nullopt;
    bool editable = false;
    QStringList ids;
    // One target with an editable field is enough to go on: of three tracks where only the second
    // has one, all three still reach the tag sheet. The notice appears only if none has any. The
    // ids are gathered to name the owning backends in that notice.
    for (const EditTarget& target : targets) {
        ids.append(target.id);
        if (!library->editableFieldsFor(target.id, kind).empty()) editable = true;
    }
    if (!editable) {
        QStringList owners;
        for (ks::MusicBackend* owner : ownersFor(*library, ids)) owners.append(owner->displayName());
        const QVariantMap alert{{QStringLiteral("title"), QStringLiteral("Editing not available")},
                                {QStringLiteral("text"), editingMissingText(owners)}};
        const QString file = QStringLiteral("qrc:/Kestrand/ui/info/EditingNotAvailable.qml");
        QCoro::Task<QVariant> telling = services_.show(file, alert);
        co_await std::move(telling);
        co_return std::nullopt;
    }
    // Several tracks are edited together in the tag sheet.
    if (kind == ItemKind::track && targets.size() > 1) {
        QCoro::Task<std::optional<ks::MetadataValues>> sheet = showTagSheet(heading, targets);
        co_return co_await std::move(sheet);
    }

    MetadataEditSession::Services session;
    session.library = library;
    session.ratings = services_.ratings;
    session.backgrounds = services_.backgrounds;
    session.announce = services_.announce;
    session.ask = services_.ask;
    // The picker needs a dialog opener as its second argument, so the session gets a wrapper with
    // this window's opener already bound. Without a picker the session's callback stays empty.
    if (services_.pickArtwork)
        session.pickArtwork = [pick = services_.pickArtwork, show = services_.show](ArtworkPickRequest request) {
            return pick(std::move(request), show);
        };
    if (services_.bookLibraries) session.bookLibraries = services_.bookLibraries();
    InfoLyricsModel::Services lyrics;
    // A track has a lyrics page only where the lyrics service is reached.
    if (services_.lyrics && services_.lyrics()) lyrics.service = services_.lyrics;
    const auto toasts = services_.toasts;
    // The toast host is looked up for each message, not once, because it may be absent or
    // different by the time a message comes. The current toast is hidden first so the new text
    // does not have to follow it.
    lyrics.say = [toasts](const QString& text) {
        ToastHost* host = toasts ? toasts() : nullptr;
        if (!host) return;
        host->hideCurrent();
        host->showText(text);
    };
    // Only the first target is edited from here on; several tracks have already left for the tag
    // sheet. The model takes over the session through the unique_ptr.
    auto* model = new MetadataEditorModel(std::make_unique<MetadataEditSession>(session, targets.first(), tracks), heading,
                                          std::move(lyrics));
    // The model has no parent, so this keeps the QML engine from claiming it for garbage
    // collection. It is freed by the deleteLater below, once the dialog has answered.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    // Runs beside the dialog, not before it, so slow suggestions do not hold up the editor.
    // Without a change counter the version is 0.
    ks::runDetached(readKnown(model, library, services_.libraryVersion ? services_.libraryVersion() : 0),
                    QStringLiteral("editor suggestions not read: "));
    if (model->session().editsBackground())
        ks::runDetached(model->session().readBackground(), QStringLiteral("artist background not read: "));
    // The model lives until the dialog has answered; a save still running completes without it.
    const QPointer<MetadataEditorModel> shown = model;
    const QVariantMap properties{{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}};
    QCoro::Task<QVariant> showing = services_.show(dialogFile(), properties);
    co_await std::move(showing);
    // The saved values must be taken before the model is released. The weak pointer covers a model
    // that was destroyed during the wait.
    std::optional<ks::MetadataValues> saved = savedBy(shown);
    // Deletion is left to the event loop, so calls into the model that are still on the stack can
    // finish first.
    if (shown) shown->deleteLater();
    co_return std::move(saved);
}

QCoro::Task<std::optional<ks::MetadataValues>> MetadataEditors::showTagSheet(QString heading, QList<EditTarget> targets) {
    CombinedBackend* library = services_.library ? services_.library() : nullptr;
    if (!library || !services_.show) co_return std::nullopt;
    TagSheetSession::Settings settings;
    if (services_.bookLibraries) settings.bookLibraries = services_.bookLibraries();
    if (services_.sheetColumns) settings.columns = services_.sheetColumns();
    const QPointer<CombinedBackend> combined = library;
    // Everything is captured by value because the sheet may call this after the coroutine's locals
    // are gone. It gives a null session once the library no longer exists.
    LiveSheet::Maker open = [combined, settings, targets, heading]() -> std::shared_ptr<TagSheetSession> {
        return combined ? TagSheetSession::open(*combined, settings, targets, heading) : nullptr;
    };
    TagSheetHost::Services host;
    const auto askWith = services_.askWith;
    // True means discard. With no way to ask, the answer is false, so unsaved work is kept. The
    // inner lambda captures nothing, so its coroutine may outlive the temporary it was called on.
    host.hooks.ask = [askWith](QString title, QString text) -> QCoro::Task<bool> {
        if (!askWith) return []() -> QCoro::Task<bool> { co_return false; }();
        return askWith(std::move(title), std::move(text), QStringLiteral("Discard"), QStringLiteral("Keep editing"));
    };
    host.hooks.edited = services_.announce;
    // This lambda is not a coroutine, so with no library the error is thrown at the call itself
    // and not when the task is awaited. The artist hook below behaves the same way.
    host.hooks.knownGenres = [combined](QSet<QString> libraries) -> QCoro::Task<QStringList> {
        if (!combined) throw ks::Error(QStringLiteral("No library is open."));
        return knownGenres(*combined, std::move(libraries));
    };
    // The counter is captured as a function and called on each request, so artists are looked up
    // for the library's state at that moment, not at the opening of the sheet.
    const auto version = services_.libraryVersion;
    host.hooks.knownArtists = [combined, version](QSet<QString> libraries) -> QCoro::Task<QStringList> {
        if (!combined) throw ks::Error(QStringLiteral("No library is open."));
        return knownArtists(LibraryListings::of(*combined, version ? version() : 0), std::move(libraries));
    };
    host.hooks.savedColumns = services_.sheetColumns;
    host.hooks.saveColumns = services_.saveSheetColumns;
    const auto show = services_.show;
    // The captured opener lives in the closure, not in the coroutine's frame, so it is used only
    // before the wait.
    host.hooks.pickImage = [show]() -> QCoro::Task<std::optional<QString>> {
        QCoro::Task<QVariant> picking = show(TagSheetHost::imageDialogFile(), QVariantMap());
        const QUrl url = (co_await std::move(picking)).toUrl();
        if (!url.isValid() || !url.isLocalFile()) co_return std::nullopt;
        co_return url.toLocalFile();
    };
    host.showDialog = services_.show;
    host.pickArtwork = services_.pickArtwork;
    host.settings = services_.settings;
    QCoro::Task<std::optional<ks::MetadataValues>> showing = TagSheetHost::show(std::move(host), std::move(open));
    co_return co_await std::move(showing);
}

void MetadataEditors::editAlbum(const ks::Album& album) {
    ks::runDetached(openAlbum(album, false), QStringLiteral("album not edited: "));
}

void MetadataEditors::editAlbumTracks(const ks::Album& album) {
    ks::runDetached(openAlbum(album, true), QStringLiteral("album tracks not edited: "));
}

// Reads what the editor needs, then opens it for the album, or for its tracks alone if tracksOnly
// is set. The album is taken by value because it may be replaced by a fresh copy and must last
// across the waits.
QCoro::Task<void> MetadataEditors::openAlbum(ks::Album album, bool tracksOnly) {
    const std::shared_ptr<bool> alive = alive_;
    CombinedBackend* library = services_.library ? services_.library() : nullptr;
    if (!library) co_return;
    bool readable = true;
    if (!tracksOnly) {
        try {
            QCoro::Task<std::optional<ks::Album>> reading = library->album(album.id);
            // An album that is no longer found leaves the passed-in copy in use and its tracks are
            // still asked for. If the reading throws, the tracks are not asked for either, and the
            // editor opens on the passed-in copy with no tracks.
            if (const std::optional<ks::Album> fresh = co_await std::move(reading)) album = *fresh;
        } catch (...) {
            readable = false;
        }
        // The flag is checked through the local copy, since showEditMetadata is a member call and
        // needs this object alive. The same check follows the track reading.
        if (!*alive) co_return;
    }
    QList<ks::Track> tracks;
    if (readable) {
        try {
            QCoro::Task<QList<ks::Track>> listing = library->tracksForAlbum(album.id);
            tracks = co_await std::move(listing);
        } catch (...) {
            // A failed listing is treated as an empty one: the album editor still opens, while a
            // request for the tracks alone ends without a dialog.
            tracks.clear();
        }
        if (!*alive) co_return;
    }
    const QString heading = album.artistName + QStringLiteral(" · ") + album.name();
    QList<EditTarget> trackTargets;
    for (const ks::Track& track : tracks) trackTargets.append(EditTarget::ofTrack(track));
    if (tracksOnly) {
        if (trackTargets.isEmpty()) co_return;
        const QList<EditTarget> noTracks;
        // The number of tracks picks the editor: an album with one track opens the single-track
        // dialog, one with two or more opens the tag sheet.
        QCoro::Task<std::optional<ks::MetadataValues>> editing = showEditMetadata(heading, ItemKind::track, trackTargets, noTracks);
        co_await std::move(editing);
        co_return;
    }
    const QList<EditTarget> albumTargets{EditTarget::ofAlbum(album)};
    // The tracks go along as the last argument, so the album's editing session has them as well as
    // the album.
    QCoro::Task<std::optional<ks::MetadataValues>> editing = showEditMetadata(heading, ItemKind::album, albumTargets, trackTargets);
    co_await std::move(editing);
}

void MetadataEditors::mergeAlbums(const ks::Album& album, const QList<ks::Album>& others,
                                  std::function<void(const QString&)> onMerged, std::function<void(bool)> onMerging) {
    // The merge gets its own copies of these callbacks, so the detached task does not need this
    // object once it has started.
    AlbumMerging::Services merging;
    merging.library = services_.library;
    merging.show = services_.show;
    merging.reloadAll = services_.reloadAll;
    merging.tell = services_.tell;
    AlbumMerging::Page page{std::move(onMerged), std::move(onMerging)};
    ks::runDetached(AlbumMerging::run(std::move(merging), album, others, std::move(page)), QStringLiteral("albums not merged: "));
}

void MetadataEditors::fixMatch(const ks::Album& album) {
    FixMatchModel::Services fixing;
    fixing.library = services_.library;
    fixing.reloadAll = services_.reloadAll;
    fixing.tell = services_.tell;
    // Turns the yes-or-no result into a task without one. The lambda captures nothing and takes
    // its values as parameters, which are kept in the coroutine's frame, so the task can go on
    // after this function has returned and the lambda is gone.
    const auto shown = [](FixMatchModel::Services fixing, std::function<QCoro::Task<QVariant>(QString, QVariantMap)> show,
                          ks::Album album) -> QCoro::Task<void> {
        QCoro::Task<bool> showing = FixMatchModel::show(std::move(fixing), std::move(show), std::move(album));
        co_await std::move(showing);
    };
    ks::runDetached(shown(std::move(fixing), services_.show, album), QStringLiteral("fix match not shown: "));
}

// Builds the menu entries at once, without a task; the services are copied in.
QList<FxMenuEntry> MetadataEditors::separateArtistEntries(const ks::Artist& artist, const SeparationSteps& steps) {
    ArtistSeparation::Services separation;
    separation.library = services_.library;
    separation.splits = services_.splits;
    separation.turnedOff = services_.turnedOff;
    separation.libraryVersion = services_.libraryVersion;
    separation.announce = services_.announce;
    separation.show = services_.show;
    separation.tell = services_.tell;
    return ArtistSeparation::entries(separation, artist, steps);
}

// Without a smart-playlist editor the answer is the empty one, and the playlist is left as it was.
QCoro::Task<std::optional<ks::Playlist>> MetadataEditors::editSmartRules(ks::Playlist playlist, SmartRules rules) {
    if (!services_.smartEditor) co_return std::nullopt;
    QCoro::Task<std::optional<ks::Playlist>> editing = services_.smartEditor(std::move(playlist), std::move(rules));
    co_return co_await std::move(editing);
}

QCoro::Task<void> MetadataEditors::editArtistGenres(QList<ks::Album> albums, QString artist, QStringList known) {
    // Filled by position, so the order must match the fields of the model's Services: the library
    // first, then the announcement.
    ArtistGenresModel::Services services{services_.library, services_.announce};
    QCoro::Task<bool> showing =
        ArtistGenresModel::show(std::move(services), services_.show, std::move(albums), std::move(artist), std::move(known));
    co_await std::move(showing);
}

// Runs detached, so the call returns before the deletion is settled; onEdited is handed to that
// task and is not called here.
void MetadataEditors::deleteFiles(const QList<ks::Track>& tracks, std::function<void()> onEdited) {
    FileDeletion::Services deletion;
    deletion.library = services_.library;
    deletion.toasts = services_.toasts;
    deletion.show = services_.show;
    ks::runDetached(FileDeletion::run(std::move(deletion), tracks, std::move(onEdited)), QStringLiteral("files not deleted: "));
}

} // namespace app
