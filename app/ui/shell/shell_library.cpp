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
#include "app/ui/fx/library_services.h"
#include "app/ui/fx/record_maps.h"
#include "app/ui/library/library_view.h"
#include "app/ui/library/quick_library_dialogs.h"
#include "app/ui/shell/shell_navigator.h"
#include "app/ui/shell/toast_host.h"
#include "app/ui/shell/undo_toast.h"

namespace app {

namespace {

template <typename T>
T* reach(StoreTree& tree, const char* type) {
    return qobject_cast<T*>(tree.reach(QString::fromLatin1(type)));
}

} // namespace

ShellLibrary::ShellLibrary(StoreTree& tree, ShellNavigator& navigator, ToastHost& toasts)
    : tree_(tree), navigator_(navigator), toasts_(toasts),
      editors_(std::make_unique<UnavailableEditors>([host = &toasts](const QString& text) { host->showText(text); })) {}

ShellLibrary::~ShellLibrary() = default;

void ShellLibrary::setAnchor(QQuickItem* anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    view_.reset();
    dialogs_.reset();
    madeFor_ = nullptr;
}

LibraryView* ShellLibrary::view() {
    auto* state = reach<AppState>(tree_, "AppState");
    CombinedBackend* library = state ? state->library() : nullptr;
    if (!library) return nullptr;
    if (!view_ || library != madeFor_) {
        view_.reset();
        dialogs_ = anchor_ ? std::make_unique<QuickLibraryDialogs>(anchor_) : nullptr;
        view_ = std::make_unique<LibraryView>(contextFor(library));
        madeFor_ = library;
    }
    return view_.get();
}

LibraryContext ShellLibrary::contextFor(CombinedBackend* library) {
    LibraryContext context;
    auto* settings = reach<AppSettings>(tree_, "AppSettings");
    context.menu.library = library;
    context.menu.settings = settings;
    context.menu.ratings = reach<RatingsStore>(tree_, "RatingsStore");
    context.menu.turnedOff = reach<TurnedOff>(tree_, "TurnedOff");
    context.menu.playlists = reach<PlaylistsStore>(tree_, "PlaylistsStore");
    context.menu.smart = reach<SmartPlaylists>(tree_, "SmartPlaylists");
    context.menu.filter = reach<LibraryFilter>(tree_, "LibraryFilter");
    QPointer<AppSettings> books(settings);
    context.menu.bookLibraries = [books] {
        if (!books) return QSet<QString>();
        const QStringList ids = books->bookLibraries();
        return QSet<QString>(ids.begin(), ids.end());
    };
    context.menu.editors = editors_.get();
    ToastHost* host = &toasts_;
    context.menu.toast = [host](const QString& text) { host->showText(text); };
    context.player = reach<PlayerService>(tree_, "PlayerService");
    context.shelf = reach<Bookshelf>(tree_, "Bookshelf");
    context.radios = reach<SavedRadios>(tree_, "SavedRadios");
    context.dialogs = dialogs_.get();
    context.toast = [host](const QString& text, int durationMs) { host->showText(text, durationMs); };
    ShellNavigator* navigator = &navigator_;
    context.openPlaylist = [navigator](const ks::Playlist& playlist, const std::optional<QSet<QString>>&,
                                       const PageNavigator&) { navigator->openPlaylist(playlistMap(playlist)); };
    context.undoToast = [host](qint64 deadlineMs, const QString& message, std::function<void()> undo) {
        showUndoToastOn(host, deadlineMs, message, std::move(undo));
    };
    context.clock = &host->clock();
    return context;
}

} // namespace app
