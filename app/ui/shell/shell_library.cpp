/*
 * Wires a LibraryView to the stores, the navigator, the dialogs and the toasts. The constructor, a
 * changed library pointer and a new anchor all lead to remake, which retires the old view and its
 * dialogs, fills a fresh LibraryContext and announces the new view with viewChanged. The context's
 * callbacks hold guarded pointers instead of this object, because a retired view lives on until
 * the event loop deletes it. Whoever keeps the result of view() has to fetch it again after each
 * viewChanged.
 */
#include "app/ui/shell/shell_library.h"

#include "app/books/bookshelf.h"
#include "app/playback/player_service.h"
#include "app/smart/smart_playlists.h"
#include "app/state/app_settings.h"
#include "app/state/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/ratings_store.h"
#include "app/state/saved_radios.h"
#include "app/state/turned_off.h"
#include "app/store_tree.h"
#include "app/ui/fx/record_maps.h"
#include "app/ui/library/library_view.h"
#include "app/ui/library/quick_library_dialogs.h"
#include "app/ui/shell/shell_navigator.h"
#include "app/ui/shell/toast_host.h"
#include "app/ui/shell/undo_toast.h"

#include <QQuickItem>

namespace app {

ShellLibrary::ShellLibrary(StoreTree& stores, ShellNavigator& navigator, ToastHost& toasts, QObject* parent)
    : QObject(parent), stores_(&stores), navigator_(&navigator), toasts_(&toasts),
      state_(stores.reachAs<AppState>("AppState")) {
    // The editors are made once and shared by each view that follows. They must exist before the
    // first remake, which puts their address into the context.
    editors_ = std::make_unique<UnavailableEditors>([this](const QString& text) {
        if (toasts_) toasts_->showText(text, 2000);
    });
    if (state_)
        connect(state_, &AppState::changed, this, [this] {
            // `changed` also fires for changes that leave the library in place. Comparing the
            // pointer keeps the current view, and any open menu or dialog, through those.
            if (state_->library() != library_) remake();
        });
    remake();
}

// Defaulted here, where the types behind the unique_ptr members are complete. Members go in
// reverse order of declaration, so view_ goes before the editors_ and dialogs_ it was given.
ShellLibrary::~ShellLibrary() = default;

QVariantMap ShellLibrary::albumPage(const ks::Album& album, const std::optional<QString>& select) {
    QVariantMap properties{{QStringLiteral("album"), albumMap(album)}, {QStringLiteral("albumId"), album.id}};
    // The key is left out when no track is asked for, so the page keeps its own default for
    // `select`.
    if (select) properties.insert(QStringLiteral("select"), *select);
    // Trimming is only for the test: a title of blanks becomes "Unknown album", while " Blue " is
    // passed on with its spaces.
    const QString title = album.title.trimmed().isEmpty() ? QStringLiteral("Unknown album") : album.title;
    return {{QStringLiteral("type"), QStringLiteral("AlbumScreen")},
            {QStringLiteral("title"), title},
            {QStringLiteral("properties"), properties}};
}

QVariantMap ShellLibrary::artistPage(const ks::Artist& artist) {
    return {{QStringLiteral("type"), QStringLiteral("ArtistScreen")},
            {QStringLiteral("title"), artist.name},
            {QStringLiteral("properties"),
             QVariantMap{{QStringLiteral("artist"), artistMap(artist)}, {QStringLiteral("artistId"), artist.id}}}};
}

void ShellLibrary::setAnchor(QQuickItem* anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    // Dialogs are bound to their anchor when made, so a new anchor needs new dialogs and a view
    // that points to them. A null anchor leaves the view without dialogs.
    remake();
}

void ShellLibrary::remake() {
    if (!stores_) return;
    StoreTree& tree = *stores_;
    auto* settings = tree.reachAs<AppSettings>("AppSettings");
    // Remembered for the comparison in the constructor's `changed` handler, and never
    // dereferenced.
    library_ = state_ ? state_->library() : nullptr;
    // An action of the old view may still run (a menu open, a dialog waiting): it goes later.
    if (view_) view_.release()->deleteLater();
    // The view's deletion was posted first, so the view is gone before the dialogs it points to.
    if (dialogs_) dialogs_.release()->deleteLater();
    dialogs_ = anchor_ ? std::make_unique<QuickLibraryDialogs>(anchor_) : nullptr;

    LibraryContext context;
    context.menu.library = state_ ? state_->library() : nullptr;
    context.menu.settings = settings;
    context.menu.ratings = tree.reachAs<RatingsStore>("RatingsStore");
    context.menu.turnedOff = tree.reachAs<TurnedOff>("TurnedOff");
    context.menu.playlists = tree.reachAs<PlaylistsStore>("PlaylistsStore");
    context.menu.smart = tree.reachAs<SmartPlaylists>("SmartPlaylists");
    context.menu.filter = tree.reachAs<LibraryFilter>("LibraryFilter");
    const QPointer<AppSettings> watched = settings;
    // The setting is read at each call, so a changed choice of book libraries counts without a new
    // view. Once the settings are gone the set is empty.
    context.menu.bookLibraries = [watched] {
        if (!watched) return QSet<QString>();
        const QStringList ids = watched->bookLibraries();
        return QSet<QString>(ids.begin(), ids.end());
    };
    context.menu.editors = editors_.get();
    const QPointer<ToastHost> toasts = toasts_;
    context.menu.toast = [toasts](const QString& text) {
        if (toasts) toasts->showText(text, LibraryContext::infoToastMs);
    };
    context.player = tree.reachAs<PlayerService>("PlayerService");
    context.books = context.player ? context.player->books() : nullptr;
    context.shelf = tree.reachAs<Bookshelf>("Bookshelf");
    context.radios = tree.reachAs<SavedRadios>("SavedRadios");
    context.dialogs = dialogs_.get();
    context.toast = [toasts](const QString& text, int durationMs) {
        if (toasts) toasts->showText(text, durationMs);
    };
    context.undoToast = [toasts](qint64 deadlineMs, const QString& message, std::function<void()> undo) {
        showUndoToastOn(toasts, deadlineMs, message, std::move(undo));
    };
    // The go-to pages open on the navigator the asking view names, else on the shell's own.
    const QPointer<ShellNavigator> own = navigator_;
    // An empty `navigator`, or one that returns null or another type of object, falls through to
    // the shell's own navigator. The result is null once that one is gone, so each caller tests it
    // before opening a page.
    const auto target = [own](const PageNavigator& navigator) -> ShellNavigator* {
        if (navigator)
            if (auto* given = qobject_cast<ShellNavigator*>(navigator())) return given;
        return own.data();
    };
    context.openAlbum = [target](const ks::Album& album, const PageNavigator& navigator) {
        if (ShellNavigator* pages = target(navigator)) pages->push(albumPage(album));
    };
    context.openArtist = [target](const ks::Artist& artist, const PageNavigator& navigator) {
        if (ShellNavigator* pages = target(navigator)) pages->push(artistPage(artist));
    };
    // The set of ids goes unused here. Unlike albums and artists, a playlist goes through the
    // navigator's own openPlaylist instead of a page description built here.
    context.openPlaylist = [target](const ks::Playlist& playlist, const std::optional<QSet<QString>>&,
                                    const PageNavigator& navigator) {
        if (ShellNavigator* pages = target(navigator)) pages->openPlaylist(playlistMap(playlist));
    };
    context.clock = toasts_ ? &toasts_->clock() : nullptr;
    view_ = std::make_unique<LibraryView>(std::move(context));
    // Sent last, when view() already returns the new view; a listener that reads it in its slot
    // never meets the null left by release().
    Q_EMIT viewChanged();
}

} // namespace app
