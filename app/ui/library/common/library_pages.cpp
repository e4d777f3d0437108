/*
 * Builds the action context, the view and the item menus, and rebuilds all three together whenever
 * something they were made from changes. remake() takes either the context given by a host or one
 * assembled by fromStores(), lets route() put in the page-opening functions, and makes the view
 * first and the menus from it. Replacing the combined library, the dialog anchor or the given
 * context leads through remake() and then contextChanged, so pointers to the old view or menus
 * must be fetched again after that signal. The QVariantMap openers turn their map into a record
 * and call the current context.
 */
#include "app/ui/library/common/library_pages.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/turned_off.h"
#include "app/ui/fx/menus/fx_item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/home/home_memory.h"
#include "app/playback/player_service.h"
#include "app/ui/fx/models/library_services.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "app/ui/library/common/quick_library_dialogs.h"
#include "app/ui/library/radios/radio_actions.h"
#include "ks_core/base/detached_task.h"

#include <QQmlEngine>

namespace app {

LibraryPages::LibraryPages(Stores stores, Hooks hooks, QObject* parent)
    : QObject(parent), stores_(stores), hooks_(std::move(hooks)), home_(std::make_unique<HomeMemory>()) {
    if (!hooks_.editors) {
        const auto toast = hooks_.toast;
        editors_ = std::make_unique<UnavailableEditors>([toast](const QString& text) {
            if (toast) toast(text, LibraryContext::infoToastMs);
        });
        hooks_.editors = editors_.get();
    }
    remake();
    if (stores_.app)
        connect(stores_.app, &AppState::changed, this, [this] {
            // AppState::changed also comes for other reasons, so the view and menus are rebuilt
            // only when the library is a different object from the one they were made for.
            // madeFor_ turns null when that library is destroyed, so a new one then counts as
            // different.
            if (library() != madeFor_.data()) {
                remake();
                Q_EMIT contextChanged();
            }
        });
}

// The delegated constructor first builds a view over empty stores; useContext() then replaces it
// with one over the given context.
LibraryPages::LibraryPages(LibraryContext context, ShellNavigator* navigator, QObject* parent)
    : LibraryPages(Stores{}, Hooks{.navigator = navigator}, parent) {
    useContext(std::move(context));
}

void LibraryPages::useContext(LibraryContext context) {
    // Stored before remake(), which reads it. From here on library() answers from this context
    // too, and fromStores() is no longer used.
    given_ = std::move(context);
    remake();
    Q_EMIT contextChanged();
}

LibraryPages::~LibraryPages() = default;

// Assembles a context from the stores and hooks and records in madeFor_ which library it belongs
// to. The lambdas capture copies or a QPointer rather than this, so they can still be called after
// the pages are gone.
LibraryContext LibraryPages::fromStores() {
    madeFor_ = library();
    LibraryContext context;
    context.menu.library = madeFor_.data();
    context.menu.settings = stores_.settings;
    context.menu.ratings = stores_.ratings;
    context.menu.turnedOff = stores_.turnedOff;
    context.menu.playlists = stores_.playlists;
    context.menu.smart = stores_.smart;
    context.menu.filter = stores_.filter;
    context.menu.editors = hooks_.editors;
    QPointer<AppSettings> settings = stores_.settings;
    context.menu.bookLibraries = [settings] {
        const QStringList ids = settings ? settings->bookLibraries() : QStringList();
        return QSet<QString>(ids.begin(), ids.end());
    };
    const auto toast = hooks_.toast;
    context.menu.toast = [toast](const QString& text) {
        if (toast) toast(text, LibraryContext::infoToastMs);
    };
    context.player = stores_.player;
    context.books = stores_.player ? stores_.player->books() : nullptr;
    context.shelf = stores_.shelf;
    context.radios = stores_.radios;
    // Null until setDialogAnchor() has been given an item, which is why a change of anchor needs a
    // new context.
    context.dialogs = dialogs_.get();
    context.toast = hooks_.toast;
    context.serverLabel = hooks_.serverLabel;
    context.undoToast = hooks_.undoToast;
    context.clock = hooks_.clock;
    const auto playlist = hooks_.openPlaylist;
    context.openPlaylist = [playlist](const ks::Playlist& record, const std::optional<QSet<QString>>& selected,
                                      const PageNavigator&) {
        if (playlist) playlist(record, selected);
    };
    return context;
}

// Replaces openAlbum and openArtist in a given context as well. A hook from the shell wins;
// otherwise the navigator is looked up at the time of the call, and after the pages are destroyed
// the call does nothing.
void LibraryPages::route(LibraryContext& context) {
    const QPointer<LibraryPages> self = this;
    const auto album = hooks_.openAlbum;
    context.openAlbum = [self, album](const ks::Album& record, const PageNavigator& navigator) {
        if (album) album(record);
        else if (self) goToAlbum(self->navigatorOf(navigator), record);
    };
    const auto artist = hooks_.openArtist;
    context.openArtist = [self, artist](const ks::Artist& record, const PageNavigator& navigator) {
        if (artist) artist(record);
        else if (self) app::openArtist(self->navigatorOf(navigator), record);
    };
}

// Emits nothing itself: callers send contextChanged once the new view and menus are in place. The
// constructor has no listeners yet and sends none.
void LibraryPages::remake() {
    LibraryContext context = given_ ? *given_ : fromStores();
    route(context);
    // An action of the old view may still run (a menu open, a dialog waiting): it goes later.
    menus_.reset();
    if (view_) view_.release()->deleteLater();
    view_ = std::make_unique<LibraryView>(std::move(context));
    // The unique_ptr owns the object, so the QML engine must not collect it as garbage; that would
    // lead to a double delete.
    QQmlEngine::setObjectOwnership(view_.get(), QQmlEngine::CppOwnership);
    menus_ = std::make_unique<FxItemMenus>(view_->context().menu);
    QQmlEngine::setObjectOwnership(menus_.get(), QQmlEngine::CppOwnership);
}

const LibraryContext& LibraryPages::context() const { return view_->context(); }

ShellNavigator* LibraryPages::navigator() const { return hooks_.navigator; }

// Falls back to the shell's navigator when the function is empty, returns null or names an object
// that is not a ShellNavigator.
ShellNavigator* LibraryPages::navigatorOf(const PageNavigator& navigator) const {
    if (navigator)
        if (auto* named = qobject_cast<ShellNavigator*>(navigator())) return named;
    return hooks_.navigator;
}

QObject* LibraryPages::menusObject() const { return menus_.get(); }

CombinedBackend* LibraryPages::library() const {
    if (given_) return given_->library();
    return stores_.app ? stores_.app->library() : nullptr;
}

qint64 LibraryPages::libraryVersion() const { return stores_.app ? stores_.app->libraryVersion() : 0; }

std::optional<QStringList> LibraryPages::selectedIds() const {
    if (!stores_.filter) return std::nullopt;
    const std::optional<TextSet> selected = stores_.filter->selected();
    // An empty selection counts as no selection, so it means every library and not zero libraries.
    if (!selected || selected->isEmpty()) return std::nullopt;
    return selected->items();
}

ks::LibraryFilter LibraryPages::selection() const {
    const std::optional<QStringList> ids = selectedIds();
    if (!ids) return std::nullopt;
    return QSet<QString>(ids->begin(), ids->end());
}

QStringList LibraryPages::bookLibraryIds() const { return stores_.settings ? stores_.settings->bookLibraries() : QStringList(); }

QSet<QString> LibraryPages::bookLibraries() const {
    const QStringList ids = bookLibraryIds();
    return QSet<QString>(ids.begin(), ids.end());
}

void LibraryPages::setDialogAnchor(QQuickItem* anchor) {
    // Returns early when nothing would change: the same item with its dialogs already made, or
    // null again. Passing null after an item does go on, and drops the dialogs.
    if (anchor == anchor_ && (dialogs_ || !anchor)) return;
    anchor_ = anchor;
    // The old view's actions may still hold the old dialogs: they go with it, later.
    if (dialogs_) dialogs_.release()->deleteLater();
    // Comes before remake(), since fromStores() copies the dialogs pointer into the new context.
    dialogs_ = anchor ? std::make_unique<QuickLibraryDialogs>(anchor) : nullptr;
    remake();
    Q_EMIT contextChanged();
}

// The strings and the map are taken by value so that they live in the coroutine while it is
// suspended. pages is read before the first suspension and not touched afterwards.
QCoro::Task<QVariant> LibraryPages::showDialogOn(LibraryPages* pages, QString file, QVariantMap properties) {
    QuickLibraryDialogs* dialogs = pages ? pages->dialogs_.get() : nullptr;
    if (!dialogs) co_return QVariant();
    QCoro::Task<QVariant> showing = dialogs->show(std::move(file), std::move(properties));
    co_return co_await std::move(showing);
}

QCoro::Task<bool> LibraryPages::askOn(LibraryPages* pages, QString title, QString text, QString primary, QString cancel) {
    QuickLibraryDialogs* dialogs = pages ? pages->dialogs_.get() : nullptr;
    // Without dialogs the answer is false, the same as a refusal, so a caller does not go ahead
    // unasked.
    if (!dialogs) co_return false;
    Confirmation question{.title = std::move(title),
                          .text = std::move(text),
                          .cancel = std::move(cancel),
                          .confirm = std::move(primary),
                          .confirmId = QStringLiteral("confirmPrimary")};
    QCoro::Task<bool> asking = dialogs->confirm(std::move(question));
    co_return co_await std::move(asking);
}

QString LibraryPages::picture(const QString& thumb, int size) const {
    CombinedBackend* combined = library();
    if (!combined || thumb.isEmpty()) return {};
    const std::optional<QUrl> address = combined->imageUri(thumb, size);
    return address ? address->toString() : QString();
}

void LibraryPages::openAlbum(const QVariantMap& album) const {
    if (const std::optional<ks::Album> record = albumFrom(album); record && context().openAlbum)
        context().openAlbum(*record, {});
}

void LibraryPages::openArtist(const QVariantMap& artist) const {
    if (const std::optional<ks::Artist> record = artistFrom(artist); record && context().openArtist)
        context().openArtist(*record, {});
}

void LibraryPages::openPlaylist(const QVariantMap& playlist) const {
    if (const std::optional<ks::Playlist> record = playlistFrom(playlist); record && context().openPlaylist)
        context().openPlaylist(*record, std::nullopt, {});
}

void LibraryPages::playRadio(const QString& radioId) const {
    CombinedBackend* combined = library();
    if (!stores_.radios || !combined) return;
    // As the radio applies to the sources connected now.
    for (const SavedRadio& radio : stores_.radios->visibleFor(*combined, true)) {
        if (radio.id != radioId) continue;
        ks::runDetached(RadioActions::play(context(), radio), QStringLiteral("radio start failed: "));
        return;
    }
}

} // namespace app
