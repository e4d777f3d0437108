/*
 * Drives the compact player: which root page is at the bottom of the navigator, which pages lie
 * above it, and the menu and search that lead to them. Changes of root go through openRoot(),
 * which records the root in root_ and replaces the navigator's whole stack, so that check marks,
 * the search scope and back() agree with the open page. setStores() has to come first for the
 * stores to be there; the menu leaves out entries whose stores are missing. layoutPanes() brings
 * in the size, on which showing the queue and part of the menu depend.
 */
#include "app/ui/collapsed/collapsed_player.h"

#include "app/ui/collapsed/now_playing_view.h"

#include "app/commands/app_command.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/playlists_store.h"
#include "app/state/ratings_store.h"
#include "app/state/saved_radios.h"
#include "app/state/turned_off.h"
#include "app/start/store_tree.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/shell/frame/library_menu.h"
#include "app/ui/shell/sidebar/sidebar_sections.h"
#include "app/ui/shell/frame/toast_host.h"

#include "ks_core/base/detached_task.h"

#include <QQmlEngine>
#include <QTimer>

namespace app {

namespace {

using Kind = CollapsedRoot::Kind;

// Null without a tree, and also when what the tree gives for the name is not a T, so callers have
// to test the result.
template <typename T>
T* reach(StoreTree* tree, const char* name) {
    return tree ? qobject_cast<T*>(tree->reach(QString::fromLatin1(name))) : nullptr;
}

QVariantMap pane(const QString& type, const QString& title, const QVariantMap& properties = {}) {
    return CompactNavigator::page(type, title, properties);
}

// The compact page of each section, named as the section's pane.
QVariantMap sectionPage(NavSection section) {
    // There is no default case, so a compiler that checks enum switches can point out a section
    // left without a page; the empty map after the switch is for a value outside the enum.
    switch (section) {
    case NavSection::home: return pane(QStringLiteral("CompactHome"), QStringLiteral("Home"));
    case NavSection::albums: return pane(QStringLiteral("CompactAlbums"), QStringLiteral("Albums"));
    case NavSection::artists:
        // One page type serves artists and composers; the composers property tells them apart.
        return pane(QStringLiteral("CompactArtists"), QStringLiteral("Artists"), {{QStringLiteral("composers"), false}});
    case NavSection::composers:
        return pane(QStringLiteral("CompactArtists"), QStringLiteral("Composers"), {{QStringLiteral("composers"), true}});
    case NavSection::tracks: return pane(QStringLiteral("CompactTracks"), QStringLiteral("Tracks"));
    case NavSection::genres: return pane(QStringLiteral("CompactGenres"), QStringLiteral("Genres"));
    case NavSection::radios: return pane(QStringLiteral("CompactRadios"), QStringLiteral("Radios"));
    case NavSection::favorites: return pane(QStringLiteral("CompactFavorites"), QStringLiteral("Starred"));
    case NavSection::books:
        return pane(QStringLiteral("BookshelfList"), QStringLiteral("Books"), {{QStringLiteral("compact"), true}});
    }
    return {};
}

QString sectionGlyph(NavSection section) { return navLabelOf(section).glyph; }

} // namespace

CollapsedPlayerModel::CollapsedPlayerModel(QObject* parent)
    : QObject(parent), navigator_(std::make_unique<CompactNavigator>()) {
    // The unique_ptr owns the navigator. Without this line the QML engine could take ownership of
    // a parentless object that an invokable method returns to it, and delete it a second time.
    QQmlEngine::setObjectOwnership(navigator_.get(), QQmlEngine::CppOwnership);
    connect(navigator_.get(), &CompactNavigator::changed, this, &CollapsedPlayerModel::rootChanged);
}

CollapsedPlayerModel::~CollapsedPlayerModel() = default;

QObject* CollapsedPlayerModel::stores() const { return stores_; }

void CollapsedPlayerModel::setStores(QObject* stores) {
    // The stores are taken once and later calls are ignored. A null, or an object that is no
    // StoreTree, leaves stores_ unset, so a later call can still set it.
    if (stores_ || !stores) return;
    stores_ = qobject_cast<StoreTree*>(stores);
    if (!stores_) return;
    settings_ = reach<AppSettings>(stores_, "AppSettings");
    state_ = reach<AppState>(stores_, "AppState");
    filter_ = reach<LibraryFilter>(stores_, "LibraryFilter");
    playlists_ = reach<PlaylistsStore>(stores_, "PlaylistsStore");
    player_ = reach<PlayerService>(stores_, "PlayerService");
    // The string form of connect is needed because the loop sees plain QObjects, whose class has
    // no changed() signal to name. A change in either store is passed on as this model's own
    // changed().
    for (QObject* store : {static_cast<QObject*>(filter_), static_cast<QObject*>(playlists_)})
        if (store) connect(store, SIGNAL(changed()), this, SIGNAL(changed()));
    // Comes after the stores are reached, since makePages() hands these pointers on, and before
    // the signal, so that its listeners find the pages made.
    makePages();
    Q_EMIT storesChanged();
}

ToastHost* CollapsedPlayerModel::toasts() const { return toasts_; }

void CollapsedPlayerModel::setToasts(ToastHost* toasts) {
    if (toasts_ == toasts) return;
    toasts_ = toasts;
    Q_EMIT storesChanged();
}

void CollapsedPlayerModel::makePages() {
    LibraryPages::Stores stores;
    stores.settings = settings_;
    stores.app = state_;
    stores.filter = filter_;
    stores.playlists = playlists_;
    stores.radios = reach<SavedRadios>(stores_, "SavedRadios");
    stores.ratings = reach<RatingsStore>(stores_, "RatingsStore");
    stores.turnedOff = reach<TurnedOff>(stores_, "TurnedOff");
    stores.player = player_;
    LibraryPages::Hooks hooks;
    // The hooks hold a guarded pointer, so that one called after this model is gone does nothing.
    const QPointer<CollapsedPlayerModel> self(this);
    // toasts_ is read when a text is shown, not when the hook is made, so setToasts() may come
    // after setStores().
    hooks.toast = [self](const QString& text, int durationMs) {
        if (self && self->toasts_) self->toasts_->showText(text, durationMs);
    };
    // Whatever a pane's menus open, they open as compact pages above the panes.
    hooks.openAlbum = [self](const ks::Album& album) {
        if (self) self->navigator_->goToAlbum(album);
    };
    hooks.openArtist = [self](const ks::Artist& artist) {
        if (self) self->navigator_->openArtist(artist);
    };
    // The set that comes with the playlist is left aside: the compact page is opened from the
    // playlist alone.
    hooks.openPlaylist = [self](const ks::Playlist& playlist, const std::optional<QSet<QString>>&) {
        if (self) self->navigator_->openPlaylist(playlist);
    };
    pages_ = std::make_unique<LibraryPages>(stores, std::move(hooks));
    QQmlEngine::setObjectOwnership(pages_.get(), QQmlEngine::CppOwnership);
}

QString CollapsedPlayerModel::rootKind() const {
    switch (root_.kind) {
    // Now playing is the root without a name, so an empty string means that root.
    case Kind::nowPlaying: return {};
    case Kind::lyrics: return QStringLiteral("lyrics");
    case Kind::queue: return QStringLiteral("queue");
    case Kind::history: return QStringLiteral("history");
    case Kind::section: return QStringLiteral("section");
    case Kind::playlist: return QStringLiteral("playlist");
    }
    return {};
}

QString CollapsedPlayerModel::rootSection() const {
    return root_.kind == Kind::section ? toString(root_.section) : QString();
}

// root_ is set before the stack is replaced: a change the navigator reports on the way is passed
// on at once as rootChanged, and its listeners should already read the new root.
void CollapsedPlayerModel::openRoot(const CollapsedRoot& root, const QVariantMap& page) {
    root_ = root;
    navigator_->replaceAll(page);
    Q_EMIT changed();
}

void CollapsedPlayerModel::start(bool onLyrics) {
    // A navigator that already has a page is left alone, so a second start doesn't throw away what
    // is open.
    if (navigator_->depth() > 0) return;
    if (onLyrics) openRoot({.kind = Kind::lyrics}, pane(QStringLiteral("CollapsedLyricsPane"), QStringLiteral("Lyrics")));
    else showNowPlaying();
}

void CollapsedPlayerModel::showNowPlaying() {
    openRoot({}, pane(QStringLiteral("CollapsedNowPlayingPane"), QStringLiteral("Now playing")));
}

// Either way the whole stack is replaced, so pages lying above the root are closed. The size
// tested is the last one layoutPanes() was given while narrow.
void CollapsedPlayerModel::showQueue() {
    // Wide, the root page shows the queue beside now playing; narrow and tall enough, now
    // playing shows it under the cover.
    if (wide_ || NowPlayingViewLayout::queueFits(lastNarrowSize_)) {
        showNowPlaying();
        return;
    }
    openRoot({.kind = Kind::queue}, pane(QStringLiteral("CollapsedQueuePane"), QStringLiteral("Queue")));
}

void CollapsedPlayerModel::showHistory() {
    openRoot({.kind = Kind::history}, pane(QStringLiteral("CollapsedHistoryPane"), QStringLiteral("History")));
}

// Lyrics that are showing give way to now playing, whatever root was open before them. With byKey
// the opened page is told to take the focus.
void CollapsedPlayerModel::toggleLyrics(bool byKey) {
    if (lyricsShown()) {
        showNowPlaying();
        return;
    }
    openRoot({.kind = Kind::lyrics},
             pane(QStringLiteral("CollapsedLyricsPane"), QStringLiteral("Lyrics"), {{QStringLiteral("takeFocus"), byKey}}));
    // Sent after openRoot(), so that the lyrics page is already on the navigator when the focus is
    // asked for.
    if (byKey) Q_EMIT lyricsFocusRequested();
}

void CollapsedPlayerModel::openSection(const QString& section) {
    // A name that is no section is ignored.
    if (const std::optional<NavSection> named = enumFromString<NavSection>(section)) openSection(*named);
}

void CollapsedPlayerModel::openSection(NavSection section) {
    openRoot({.kind = Kind::section, .section = section}, sectionPage(section));
}

void CollapsedPlayerModel::openPlaylist(const ks::Playlist& playlist) {
    openRoot({.kind = Kind::playlist, .playlistId = playlist.id}, CompactNavigator::playlistPage(playlist));
}

// Lyrics toggle here and count as opened by key, so asking twice closes them, while queue and
// history stay when asked for again. Search is scoped to the open root. Other names do nothing.
void CollapsedPlayerModel::showPane(const QString& pane) {
    if (pane == QLatin1String("queue")) showQueue();
    else if (pane == QLatin1String("history")) showHistory();
    else if (pane == QLatin1String("lyrics")) toggleLyrics(true);
    else if (pane == QLatin1String("search")) openSearch(true);
}

// Pages above the root go first, one per call, then another root gives way to now playing; false
// means there was nothing left to go back from. From the genres section with one page above it,
// three calls give true, true, false.
bool CollapsedPlayerModel::back() {
    if (navigator_->depth() >= 2) {
        navigator_->pop();
        return true;
    }
    if (onNowPlaying()) return false;
    showNowPlaying();
    return true;
}

// The scope follows the root and not the page on top: with an album opened from the artists
// section, a scoped search still covers artists. Home, genres and favorites search everything, as
// do roots that are neither a section nor a playlist.
QString CollapsedPlayerModel::searchScope(bool scoped) const {
    if (!scoped) return QStringLiteral("all");
    if (root_.kind == Kind::playlist) return QStringLiteral("playlists");
    if (root_.kind != Kind::section) return QStringLiteral("all");
    switch (root_.section) {
    case NavSection::albums:
    case NavSection::artists:
    case NavSection::composers:
    case NavSection::tracks:
    case NavSection::radios:
    case NavSection::books: return toString(root_.section);
    case NavSection::home:
    case NavSection::genres:
    case NavSection::favorites: break;
    }
    return QStringLiteral("all");
}

QString CollapsedPlayerModel::openSearch(bool scoped) {
    const QString scope = searchScope(scoped);
    Q_EMIT searchRequested(scope);
    return scope;
}

// A map that gives no record is passed over, so a caller can fill just the one it wants opened. If
// several are filled, they are opened in the order artist, album, playlist.
void CollapsedPlayerModel::openFromSearch(const QVariantMap& artist, const QVariantMap& album,
                                          const QVariantMap& playlist) {
    if (const std::optional<ks::Artist> record = artistFrom(artist)) navigator_->openArtist(*record);
    if (const std::optional<ks::Album> record = albumFrom(album)) navigator_->openAlbum(*record);
    if (const std::optional<ks::Playlist> record = playlistFrom(playlist)) navigator_->openPlaylist(*record);
}

// The returned widths fit the given size at once, while wide_ may lag behind them by a turn of the
// event loop.
QVariantMap CollapsedPlayerModel::layoutPanes(double width, double height) {
    const CollapsedLayout layout = CollapsedLayout::of(width);
    // Wide sizes are not kept, because showQueue() asks about the fit of the queue in the narrow
    // layout only.
    if (!layout.wide && lastNarrowSize_ != QSizeF(width, height)) {
        lastNarrowSize_ = QSizeF(width, height);
        Q_EMIT lastNarrowSizeChanged();
    }
    // wideQueued_ keeps several layout passes in one turn down to a single timer.
    if (layout.wide != wide_ && !wideQueued_) {
        // What depends on the flag (the strip, the menu, showing the queue) follows a turn later,
        // so that a layout never changes what it lays out while it runs.
        wideQueued_ = true;
        // With this as its context, the timer is dropped if the model is destroyed first.
        QTimer::singleShot(0, this, [this] {
            wideQueued_ = false;
            // The latest width decides, not the one that set the timer: starting narrow, passes at
            // 700 and then 600 end narrow, and nothing is emitted.
            const bool wide = CollapsedLayout::of(lastWidth_).wide;
            if (wide == wide_) return;
            wide_ = wide;
            Q_EMIT wideChanged();
            Q_EMIT changed();
        });
    }
    lastWidth_ = width;
    return {{QStringLiteral("wide"), layout.wide},
            {QStringLiteral("leftWidth"), layout.leftWidth},
            {QStringLiteral("paneWidth"), layout.paneWidth}};
}

QString CollapsedPlayerModel::librariesCount(int selected, int all) {
    // Empty when all are selected, which includes having no libraries at all; 2 selected out of 5
    // gives "2 of 5".
    if (selected >= all) return {};
    return QStringLiteral("%1 of %2").arg(selected).arg(all);
}

QString CollapsedPlayerModel::commandTip(const QString& label, const QString& command) const {
    // Without settings the hint comes from a default Keymap. A command that has no hint leaves the
    // label bare.
    const std::optional<QString> hint = commandHint(command, settings_ ? settings_->keymap() : Keymap());
    return hint ? QStringLiteral("%1 (%2)").arg(label, *hint) : label;
}

// Builds the entries from the state at this moment. Check marks, the library count and the
// playlists don't follow later changes, so the menu has to be built again for each opening.
QList<FxMenuEntry> CollapsedPlayerModel::menuEntries() {
    const Keymap keymap = settings_ ? settings_->keymap() : Keymap();
    const auto hint = [&keymap](const char* command) {
        return commandHint(QString::fromLatin1(command), keymap).value_or(QString());
    };
    CombinedBackend* library = state_ ? state_->library() : nullptr;
    const QPointer<CollapsedPlayerModel> self(this);
    // Wraps a method without arguments as a tap handler. self is tested at the tap, because the
    // entries can outlive the model.
    const auto act = [self](void (CollapsedPlayerModel::*operation)()) {
        return [self, operation] {
            if (self) (self.data()->*operation)();
        };
    };

    QList<FxMenuEntry> menu;
    // Wide, now playing is seen beside the queue, so it gets no entry of its own and the Queue
    // entry carries the check mark for it.
    if (!wide_)
        menu << FxMenuEntry{.label = QStringLiteral("Now playing"), .icon = QStringLiteral("audioLines"),
                            .onTap = act(&CollapsedPlayerModel::showNowPlaying), .checked = onNowPlaying()};
    menu << FxMenuEntry{.label = QStringLiteral("Queue"), .icon = QStringLiteral("listMusic"), .shortcut = hint("view.queue"),
                        .onTap = act(&CollapsedPlayerModel::showQueue),
                        .checked = root_.kind == Kind::queue || (wide_ && onNowPlaying())};
    menu << FxMenuEntry{.label = QStringLiteral("History"), .icon = QStringLiteral("history"),
                        .shortcut = hint("view.history"), .onTap = act(&CollapsedPlayerModel::showHistory),
                        .checked = root_.kind == Kind::history};
    menu << FxMenuEntry{.label = QStringLiteral("Lyrics"), .icon = QStringLiteral("microphone"), .shortcut = hint("view.lyrics"),
                        .onTap = [self] {
                            // Opened from the menu and not by key, so the lyrics page is not told
                            // to take the focus.
                            if (self) self->toggleLyrics(false);
                        },
                        .checked = lyricsShown()};
    if (library) {
        const QPointer<PlayerService> player = player_;
        const QPointer<CombinedBackend> combined = library;
        const QPointer<LibraryFilter> filter = filter_;
        menu << FxMenuEntry{.label = QStringLiteral("Shuffle everything"), .icon = QStringLiteral("shuffle"),
                            .onTap = [player, combined, filter] {
                                // The selection is read at the tap, so a filter changed after the
                                // menu was built still counts.
                                if (player && combined)
                                    ks::runDetached(player->playEverything(combined, selectedLibraries(filter)),
                                                    QStringLiteral("shuffle everything: "));
                            }};
    }
    menu << FxMenuEntry::dividerLine();

    const NavInputs in{settings_, state_, filter_, nullptr, std::nullopt};
    const std::optional<NavSection> current =
        root_.kind == Kind::section ? std::optional<NavSection>(root_.section) : std::nullopt;
    // navSections() has to be given a section, and gets home when another kind of root is open.
    // The check mark compares with current itself, which is then empty and matches no entry.
    for (const NavSection section : navSections(in, current.value_or(NavSection::home))) {
        menu << FxMenuEntry{.label = sectionPage(section).value(QStringLiteral("title")).toString(),
                            .icon = sectionGlyph(section),
                            .onTap = [self, section] {
                                if (self) self->openSection(section);
                            },
                            .checked = current == section};
    }

    if (library && state_ && filter_) {
        const QList<ks::Library> all = library->libraries();
        // With one library or none there is nothing to choose between, so the entry is left out.
        if (all.size() > 1) {
            int selected = 0;
            for (const ks::Library& each : all)
                if (filter_->isSelected(each)) ++selected;
            const QPointer<AppState> state = state_;
            const QPointer<CombinedBackend> combined = library;
            const QPointer<LibraryFilter> filter = filter_;
            menu << FxMenuEntry::dividerLine();
            // The submenu's entries are made when it is asked for, from stores tested again then;
            // the count beside its label is the one taken now.
            menu << FxMenuEntry{.submenu = [state, combined, filter]() -> QList<FxMenuEntry> {
                                    if (!state || !combined || !filter) return {};
                                    return libraryMenuEntries(*state, *combined, *filter);
                                },
                                .label = QStringLiteral("Libraries"),
                                .icon = QStringLiteral("library"),
                                .trailingText = librariesCount(selected, int(all.size()))};
        }
    }

    if (playlists_) {
        const QList<ks::Playlist> shown = playlists_->visibleFor(selectedLibraries(filter_));
        // With no playlist to show, the divider and the heading are left out as well.
        if (!shown.isEmpty()) {
            menu << FxMenuEntry::dividerLine() << FxMenuEntry::heading(QStringLiteral("Playlists"));
            // Each handler keeps its own copy of the playlist, since the list is gone by the time
            // an entry is tapped.
            for (const ks::Playlist& playlist : shown)
                menu << FxMenuEntry{.label = playlist.title,
                                    .icon = QStringLiteral("listMusic"),
                                    .onTap = [self, playlist] {
                                        if (self) self->openPlaylist(playlist);
                                    },
                                    .checked = root_.kind == Kind::playlist && root_.playlistId == playlist.id};
        }
    }

    menu << FxMenuEntry::dividerLine();
    // Settings and the full library are only asked for by signal; the model doesn't open them
    // itself.
    if (settingsAvailable_)
        menu << FxMenuEntry{.label = QStringLiteral("Settings…"), .icon = QStringLiteral("gear"),
                            .onTap = [self] {
                                if (self) Q_EMIT self->settingsRequested();
                            }};
    menu << FxMenuEntry{.label = QStringLiteral("Full library"), .icon = QStringLiteral("expand"),
                        .shortcut = hint("view.collapse"), .onTap = [self] {
                            if (self) Q_EMIT self->expandRequested();
                        }};
    return menu;
}

QJSValue CollapsedPlayerModel::menu() {
    // An object that no QML engine knows has no engine here, as when the model is made in plain
    // C++. Such a caller gets an undefined value and can use menuEntries() directly.
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return {};
    return FxMenuScript::toScript(*engine, menuEntries());
}

} // namespace app
