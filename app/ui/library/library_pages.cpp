/*
 * Gathers what the shell gives the library pages into one LibraryContext, then builds the actions
 * and the item menus on it. remake() does this in the constructor, whenever AppState reports a
 * different combined library, and whenever the dialog anchor changes; the last two then emit
 * contextChanged so that QML reads the menus again. The calls that open or play something go
 * through the current context, while the library and selection getters read the stores afresh at
 * each call. Stores and hooks may be null, and the getters then answer with an empty value, 0 or
 * none.
 */
#include "app/ui/library/library_pages.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/state/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/turned_off.h"
#include "app/ui/fx/fx_item_menus.h"
#include "app/ui/fx/record_maps.h"
#include "app/ui/library/home_memory.h"
#include "app/ui/library/library_actions.h"
#include "app/ui/library/quick_library_dialogs.h"
#include "app/ui/library/radio_actions.h"
#include "ks_core/base/detached_task.h"

#include <QQmlEngine>

namespace app {

LibraryPages::LibraryPages(Stores stores, Hooks hooks, QObject* parent)
    : QObject(parent), stores_(stores), hooks_(std::move(hooks)), home_(std::make_unique<HomeMemory>()) {
    // No anchor is set yet, so this first context carries null dialogs until setDialogAnchor() is
    // called.
    remake();
    if (stores_.app)
        connect(stores_.app, &AppState::changed, this, [this] {
            // The signal is also handled when the library is still the one the context was made
            // for; the comparison keeps the actions and menus in place then.
            if (library() != madeFor_.data()) {
                remake();
                Q_EMIT contextChanged();
            }
        });
}

LibraryPages::~LibraryPages() = default;

// Builds a whole new context instead of patching the old one, so a reference from context() or a
// pointer from menus() must not be kept across a call.
void LibraryPages::remake() {
    madeFor_ = library();
    LibraryContext context;
    context.menu.library = madeFor_.data();
    context.menu.settings = stores_.settings;
    context.menu.ratings = stores_.ratings;
    context.menu.turnedOff = stores_.turnedOff;
    context.menu.playlists = stores_.playlists;
    context.menu.smart = stores_.smart;
    context.menu.filter = stores_.filter;
    QPointer<AppSettings> settings = stores_.settings;
    // Reads the settings at each call, so a later change of the book libraries is seen without a
    // remake. Once the settings are gone the set is empty.
    context.menu.bookLibraries = [settings] {
        const QStringList ids = settings ? settings->bookLibraries() : QStringList();
        return QSet<QString>(ids.begin(), ids.end());
    };
    // The callbacks capture copies of the hooks, not this object, and test them when called, so a
    // hook the shell left unset does nothing.
    const auto toast = hooks_.toast;
    context.menu.toast = [toast](const QString& text) {
        if (toast) toast(text, LibraryContext::infoToastMs);
    };
    context.player = stores_.player;
    context.shelf = stores_.shelf;
    context.radios = stores_.radios;
    context.dialogs = dialogs_.get();
    context.toast = hooks_.toast;
    context.serverLabel = hooks_.serverLabel;
    context.undoToast = hooks_.undoToast;
    context.clock = hooks_.clock;
    const auto album = hooks_.openAlbum;
    context.openAlbum = [album](const ks::Album& record, const PageNavigator&) {
        if (album) album(record);
    };
    const auto artist = hooks_.openArtist;
    context.openArtist = [artist](const ks::Artist& record, const PageNavigator&) {
        if (artist) artist(record);
    };
    const auto playlist = hooks_.openPlaylist;
    context.openPlaylist = [playlist](const ks::Playlist& record, const std::optional<QSet<QString>>& selected,
                                      const PageNavigator&) {
        if (playlist) playlist(record, selected);
    };
    // The menus were made from the context the old actions hold, so they go before those actions
    // are replaced.
    menus_.reset();
    actions_ = std::make_unique<LibraryActions>(std::move(context));
    menus_ = std::make_unique<FxItemMenus>(actions_->context().menu);
    // The unique_ptr deletes the menus; without this mark the QML engine could take ownership of
    // an object handed to it and delete it too.
    QQmlEngine::setObjectOwnership(menus_.get(), QQmlEngine::CppOwnership);
}

const LibraryContext& LibraryPages::context() const { return actions_->context(); }

QObject* LibraryPages::menusObject() const { return menus_.get(); }

CombinedBackend* LibraryPages::library() const { return stores_.app ? stores_.app->library() : nullptr; }

qint64 LibraryPages::libraryVersion() const { return stores_.app ? stores_.app->libraryVersion() : 0; }

std::optional<QStringList> LibraryPages::selectedIds() const {
    if (!stores_.filter) return std::nullopt;
    const std::optional<TextSet> selected = stores_.filter->selected();
    // An empty selection is turned into none, which callers read as every library, not as no
    // library.
    if (!selected || selected->isEmpty()) return std::nullopt;
    return selected->items();
}

ks::LibraryFilter LibraryPages::selection() const {
    const std::optional<QStringList> ids = selectedIds();
    if (!ids) return std::nullopt;
    // The set loses the order in which the libraries were chosen; selectedIds() keeps it.
    return QSet<QString>(ids->begin(), ids->end());
}

QStringList LibraryPages::bookLibraryIds() const { return stores_.settings ? stores_.settings->bookLibraries() : QStringList(); }

QSet<QString> LibraryPages::bookLibraries() const {
    const QStringList ids = bookLibraryIds();
    return QSet<QString>(ids.begin(), ids.end());
}

void LibraryPages::setDialogAnchor(QQuickItem* anchor) {
    // The context holds the pointer from dialogs_.get(), so it has to be made again as soon as the
    // old dialogs are destroyed here. A null anchor leaves the context without dialogs.
    dialogs_ = anchor ? std::make_unique<QuickLibraryDialogs>(anchor) : nullptr;
    remake();
    Q_EMIT contextChanged();
}

QString LibraryPages::picture(const QString& thumb, int size) const {
    CombinedBackend* combined = library();
    if (!combined || thumb.isEmpty()) return {};
    const std::optional<QUrl> address = combined->imageUri(thumb, size);
    return address ? address->toString() : QString();
}

void LibraryPages::openAlbum(const QVariantMap& album) const {
    // A map that does not convert to an album is ignored.
    if (const std::optional<ks::Album> record = albumFrom(album); record && context().openAlbum)
        context().openAlbum(*record, {});
}

void LibraryPages::openPlaylist(const QVariantMap& playlist) const {
    // The playlist opens with no library selection of its own (nullopt), and an unreadable map is
    // ignored.
    if (const std::optional<ks::Playlist> record = playlistFrom(playlist); record && context().openPlaylist)
        context().openPlaylist(*record, std::nullopt, {});
}

void LibraryPages::playRadio(const QString& radioId) const {
    CombinedBackend* combined = library();
    if (!stores_.radios || !combined) return;
    // As the radio applies to the sources connected now.
    for (const SavedRadio& radio : stores_.radios->visibleFor(*combined, true)) {
        // An id that is not among the visible radios starts nothing and reports nothing.
        if (radio.id != radioId) continue;
        ks::runDetached(RadioActions::play(context(), radio), QStringLiteral("radio start failed: "));
        return;
    }
}

} // namespace app
