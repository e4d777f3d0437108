/*
 * Ties the app's stores to the pages, navigation and toasts of the library shell. setStores()
 * takes effect once: it resolves the stores, builds the pages and connects the signals. shown()
 * then loads the playlists and drops queued tracks of gone servers, and ended() cuts the
 * connections. In between, onSources() compares held keys with new ones and renews only what
 * changed. live_ is the shared gate: handlers that test it return once ended() has cleared it.
 * Coroutines also hold a QPointer, since the object can vanish during an await.
 */
#include "app/ui/shell/frame/library_shell_model.h"

#include "app/core/artists/artists_pass.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/playback_failures.h"
#include "app/playback/player_service.h"
#include "app/books/bookshelf.h"
#include "app/smart/smart_playlists.h"
#include "app/state/app_settings.h"
#include "app/state/artist_backgrounds.h"
#include "app/state/saved_radios.h"
#include "app/sources/server_source.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/notices.h"
#include "app/state/playlists_store.h"
#include "app/state/ratings_store.h"
#include "app/state/turned_off.h"
#include "app/artwork/artwork_finder.h"
#include "app/start/store_tree.h"
#include "app/state/artist_splits.h"
#include "app/crash/text_scrubber.h"
#include "app/ui/fx/models/library_services.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/info/metadata_editors.h"
#include "ks_core/base/detached_task.h"
#include "app/ui/library/common/library_pages.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/shell/scope/gone_servers.h"
#include "app/ui/shell/frame/pass_toasts.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "app/ui/shell/frame/shell_toasts.h"
#include "app/ui/shell/frame/toast_host.h"
#include "app/ui/shell/frame/undo_toast.h"
#include "app/ui/now_playing/lyrics/lyrics_scope.h"
#include "app/ui/smart_editor/smart_playlist_editor.h"
#include "app/ui/fx/controls/tag_field_rules.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QQmlEngine>

namespace app {

namespace {

// Finds a store by its type name. The cast gives null for a missing store or one of another type,
// so the fields filled from it are tested before a call into the store.
template <typename T>
T* reach(StoreTree& tree, const char* type) {
    return qobject_cast<T*>(tree.reach(QString::fromLatin1(type)));
}

// Work nobody waits for; a failure goes to the debug log, scrubbed like a crash report.
void runQuietly(QCoro::Task<void> task, QString what) {
    // The lambda captures nothing: the task and its label are parameters and stay in the
    // coroutine's own frame, so they last until the work ends, long after this function has
    // returned.
    auto run = [](QCoro::Task<void> inner, QString label) -> QCoro::Task<void> {
        // An exception that left this coroutine would find no awaiter to take it, so every kind is
        // caught here.
        try {
            co_await std::move(inner);
        } catch (...) {
            ks::debugLog(label + QStringLiteral(" failed: ") + scrub(ks::messageOf(std::current_exception())));
        }
    };
    // Dropping the returned task doesn't stop it: a QCoro task starts at once and runs on after
    // its handle is gone.
    run(std::move(task), std::move(what));
}

SourceIds sourceIdsOf(const CombinedBackend& combined) {
    SourceIds ids;
    for (const auto& [tag, id] : combined.sourceIds()) ids[tag] = id;
    return ids;
}

} // namespace

LibraryShellModel::LibraryShellModel(QObject* parent)
    : QObject(parent), navigator_(std::make_unique<ShellNavigator>()), toasts_(std::make_unique<ToastHost>()),
      shellToasts_(std::make_unique<ShellToasts>(toasts_.get())) {
    // The name is looked up when it is asked for and not now, because the app state only arrives
    // with setStores(); until then the fallback text serves.
    passToasts_ = std::make_unique<PassToasts>(toasts_.get(), [this](const QString& tag) {
        // Names come from the combined library when it is the app's library.
        if (app_ && app_->library()) return app_->library()->nameOf(tag);
        return QStringLiteral("your server");
    });
    // The settings aren't known yet, so navigation begins on albums; setStores() starts it again
    // with the section they ask for.
    navigator_->start(NavSection::albums);
}

// Does nothing more when ended() has run before, as live_ is false by then.
LibraryShellModel::~LibraryShellModel() { ended(); }

QObject* LibraryShellModel::stores() const { return stores_; }

MilkdropPresets* LibraryShellModel::milkdropPresets() {
    // Made at the first request that finds the settings; an earlier request gets null and a later
    // one tries again.
    if (!presets_ && settings_) presets_ = std::make_unique<MilkdropPresets>(settings_.data());
    return presets_.get();
}

void LibraryShellModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    // Only the first tree counts. Null, an object of another type and any later tree are ignored,
    // so the connections below are made once.
    if (!tree || stores_) return;
    stores_ = tree;
    settings_ = reach<AppSettings>(*tree, "AppSettings");
    app_ = reach<AppState>(*tree, "AppState");
    filter_ = reach<LibraryFilter>(*tree, "LibraryFilter");
    playlists_ = reach<PlaylistsStore>(*tree, "PlaylistsStore");
    ratings_ = reach<RatingsStore>(*tree, "RatingsStore");
    turnedOff_ = reach<TurnedOff>(*tree, "TurnedOff");
    player_ = reach<PlayerService>(*tree, "PlayerService");

    // The present filter key, server generation and source id become the baseline, so that
    // onSources() acts on later changes only.
    if (app_) {
        filterKey_ = app_->filterKey();
        serverGeneration_ = app_->serverGeneration();
        if (CombinedBackend* combined = app_->library()) sources_ = combined->sourceId();
    }
    // The store fields must be filled by now, since makePages() copies them into the structures it
    // hands to the pages.
    makePages(*tree);
    navigator_->start(startSection());
    // Set after start(), so that the opening section is not saved as if it had been chosen.
    navigator_->onSectionChosen = [this](NavSection section) {
        if (!settings_) return;
        // Sections and start views are matched by name; a section without a start view of the same
        // name is not remembered.
        if (const auto view = enumFromString<StartView>(toString(section)))
            runQuietly(settings_->setLastView(*view), QStringLiteral("last view"));
    };

    // The flag is false for this first use of the source and true when onSources() switches to
    // another one.
    if (filter_ && app_) filter_->useSource(filterKey_, false);
    if (turnedOff_ && app_ && app_->library()) turnedOff_->useBackend(sourceIdsOf(*app_->library()), false);

    if (app_) connect(app_, &AppState::changed, this, &LibraryShellModel::onSources);
    if (settings_) connect(settings_, &AppSettings::changed, this, &LibraryShellModel::onSettings);
    // Shared by the filter's and the playlists' signals. Without a selection in the filter nothing
    // is learned, so a change of the playlists alone costs nothing then.
    const auto learn = [this] {
        if (!live_ || !app_ || !app_->library() || !filter_ || !filter_->selected() || !playlists_) return;
        runQuietly(playlists_->learnLibraries(*app_->library()), QStringLiteral("playlist libraries"));
    };
    if (filter_) connect(filter_, &LibraryFilter::changed, this, learn);
    if (playlists_) connect(playlists_, &PlaylistsStore::changed, this, learn);

    if (auto* failures = reach<PlaybackFailures>(*tree, "PlaybackFailures"))
        connect(failures, &PlaybackFailures::message, this, &LibraryShellModel::showFailure);
    if (auto* notices = reach<Notices>(*tree, "Notices")) {
        connect(notices, &Notices::notice, this, &LibraryShellModel::showFailure);
        connect(notices, &Notices::workingChanged, this, [this](const std::optional<QString>& text) {
            if (live_) shellToasts_->showWorking(text);
        });
    }
    passToasts_->usePass(reach<ArtistsPass>(*tree, "ArtistsPass"));

    // An anchor set before the stores had no pages to go to in setAnchor(), so it is handed over
    // here.
    if (anchor_) pages_->setDialogAnchor(anchor_);
    connect(pages_.get(), &LibraryPages::contextChanged, this, &LibraryShellModel::libraryChanged);

    // The signals go out last, because a slot may read the library view and the layout at once and
    // needs pages and connections in place.
    Q_EMIT storesChanged();
    Q_EMIT libraryChanged();
    Q_EMIT layoutChanged();
}

QObject* LibraryShellModel::library() const { return libraryView(); }

// Null until setStores() has made the pages.
LibraryView* LibraryShellModel::libraryView() const { return pages_ ? pages_->view() : nullptr; }

QQuickItem* LibraryShellModel::anchor() const { return anchor_; }

void LibraryShellModel::setAnchor(QQuickItem* anchor) {
    if (anchor == anchor_) return;
    anchor_ = anchor;
    if (pages_) pages_->setDialogAnchor(anchor);
    Q_EMIT libraryChanged();
}

void LibraryShellModel::setWidth(double width) {
    if (width_ == width) return;
    // Must be taken before width_ changes, as layout() reads that field.
    const ShellLayout before = layout();
    width_ = width;
    // Equal layouts keep the page area as it is.
    if (!(layout() == before)) Q_EMIT layoutChanged();
}

ShellLayout LibraryShellModel::layout() const {
    // Without settings both flags count as false and the width alone decides.
    return ShellLayout::resolve(settings_ && settings_->queuePinned(), settings_ && settings_->sidebarCollapsed(), width_);
}

NavSection LibraryShellModel::startSection() const {
    if (!settings_) return NavSection::albums;
    // The opening view is matched to a section by name, and a view without such a section falls
    // back to home. Missing settings give albums instead.
    return enumFromString<NavSection>(toString(settings_->openingView())).value_or(NavSection::home);
}

NavSection LibraryShellModel::homeOrStart() const {
    if (settings_ && settings_->homeOn()) return NavSection::home;
    return startSection();
}

void LibraryShellModel::onSettings() {
    if (!live_) return;
    Q_EMIT layoutChanged();
    // Turning home off while it is open would leave the user on a section that is switched off, so
    // navigation moves to the start section.
    if (navigator_->section() == NavSection::home && settings_ && !settings_->homeOn()) navigator_->select(startSection());
}

// The filter key, the server generation and the source id can change independently, so each is
// compared with its own held copy. A copy is updated before the work it sets off, so that a change
// signalled during that work finds nothing new and doesn't start it again.
void LibraryShellModel::onSources() {
    if (!live_ || !app_) return;
    const QString key = app_->filterKey();
    if (key != filterKey_) {
        filterKey_ = key;
        if (filter_) filter_->useSource(key, true);
    }
    if (app_->serverGeneration() != serverGeneration_) {
        serverGeneration_ = app_->serverGeneration();
        dropGoneServers();
        if (ratings_) ratings_->clear();
    }
    CombinedBackend* combined = app_->library();
    if (combined && combined->sourceId() != sources_) {
        sources_ = combined->sourceId();
        // The store and the library go in as parameters, because this lambda is a temporary that
        // is gone when the coroutine resumes.
        if (playlists_) runQuietly([](PlaylistsStore* store, CombinedBackend* library) -> QCoro::Task<void> {
            co_await store->load(*library, true);
        }(playlists_, combined), QStringLiteral("playlists"));
        if (turnedOff_) turnedOff_->useBackend(sourceIdsOf(*combined));
    }
}

void LibraryShellModel::dropGoneServers() {
    if (!app_ || !player_) return;
    QSet<QString> saved;
    // Tags are taken from every server in the list, whether or not it has a backend, so the tracks
    // of a server that is only disconnected stay in the queue.
    for (const ServerSource* source : app_->servers()) saved.insert(source->saved.tag);
    QList<ks::Track> queue;
    for (const QueueEntryPtr& entry : player_->entries()) queue.append(entry->track);
    // The result is one step for the whole queue: clear it, remove the listed tracks, or neither,
    // in which case both branches are passed over.
    const GoneFromQueue gone = goneFromQueue(queue, saved);
    if (gone.step == GoneFromQueue::Step::clear) runQuietly(player_->clearQueue(), QStringLiteral("queue"));
    else if (gone.step == GoneFromQueue::Step::remove)
        runQuietly(player_->removeTurnedOff(gone.tracks), QStringLiteral("queue"));
}

void LibraryShellModel::shown() {
    if (!live_) return;
    if (ratings_) ratings_->clear();
    QPointer<LibraryShellModel> self = this;
    const auto start = [](QPointer<LibraryShellModel> self) -> QCoro::Task<void> {
        if (self->playlists_ && self->app_ && self->app_->library()) {
            self->playlists_->reset();
            // A failed load is caught inside the coroutine, so that the steps after it still run
            // and the shell becomes ready without fresh playlists.
            try {
                co_await self->playlists_->load(*self->app_->library());
            } catch (...) {
                // The sidebar shows what the store has.
                ks::debugLog(QStringLiteral("playlists failed: ") + scrub(ks::messageOf(std::current_exception())));
            }
        }
        // The load may have taken a while, and the shell can have been ended or destroyed in the
        // meantime.
        if (!self || !self->live_) co_return;
        // Tracks of gone servers leave the queue before the app state is told that the shell is
        // ready.
        self->dropGoneServers();
        if (self->app_) self->app_->markShellReady();
    };
    runQuietly(start(self), QStringLiteral("shell start"));
}

void LibraryShellModel::ended() {
    if (!live_) return;
    // Cleared first, so that a second call returns at once and anything set off by the steps below
    // already finds the shell ended.
    live_ = false;
    // The stores can outlive this object. With no signal or slot named, disconnect() cuts every
    // connection from the store to this object, lambdas with it as context included.
    for (QObject* store : std::initializer_list<QObject*>{app_, settings_, filter_, playlists_})
        if (store) disconnect(store, nullptr, this, nullptr);
    if (stores_) {
        for (const char* type : {"PlaybackFailures", "Notices"})
            if (QObject* store = stores_->reach(QString::fromLatin1(type))) disconnect(store, nullptr, this, nullptr);
    }
    // The artists pass was handed to passToasts_ and not connected here, so the loops above don't
    // reach it.
    passToasts_->usePass(nullptr);
}

void LibraryShellModel::makePages(StoreTree& tree) {
    LibraryPages::Stores stores;
    stores.settings = settings_;
    stores.app = app_;
    stores.filter = filter_;
    stores.playlists = playlists_;
    stores.radios = reach<SavedRadios>(tree, "SavedRadios");
    stores.ratings = ratings_;
    stores.turnedOff = turnedOff_;
    stores.smart = reach<SmartPlaylists>(tree, "SmartPlaylists");
    stores.player = player_;
    stores.shelf = reach<Bookshelf>(tree, "Bookshelf");
    stores.backgrounds = reach<ArtistBackgrounds>(tree, "ArtistBackgrounds");
    LibraryPages::Hooks hooks;
    // The hooks capture this directly, since the pages that hold them are owned by this object.
    // live_ silences the two toast hooks once the shell has ended.
    hooks.toast = [this](const QString& text, int durationMs) {
        if (live_) toasts_->showText(text, durationMs);
    };
    hooks.undoToast = [this](qint64 deadlineMs, const QString& message, std::function<void()> undo) {
        if (live_) showUndoToastOn(toasts_.get(), deadlineMs, message, std::move(undo));
    };
    hooks.navigator = navigator_.get();
    hooks.openPlaylist = [this](const ks::Playlist& playlist, const std::optional<QSet<QString>>& selected) {
        QVariantMap map = playlistMap(playlist);
        map.insert(QStringLiteral("name"), playlist.title);
        // The key is left out for a missing or empty set, so its presence means that there is
        // something to select.
        if (selected && !selected->isEmpty()) map.insert(QStringLiteral("select"), QStringList(selected->begin(), selected->end()));
        navigator_->openPlaylist(map);
    };
    hooks.serverLabel = [this](const QString& tag) -> std::optional<QString> {
        const ServerSource* server = app_ ? app_->serverByTag(tag) : nullptr;
        // An unknown tag and a server without a label both give no value.
        return server ? server->saved.label : std::nullopt;
    };
    hooks.clock = &toasts_->clock();
    // makeEditors() keeps the editors in editors_ and returns a plain pointer, so editors_ must
    // last as long as the pages use it.
    hooks.editors = makeEditors(stores.backgrounds, reach<ArtistSplits>(tree, "ArtistSplits"),
                                reach<ArtworkFinder>(tree, "ArtworkFinder"));
    pages_ = std::make_unique<LibraryPages>(stores, std::move(hooks));
    // The unique_ptr owns the pages. Without this mark the QML engine could claim a parentless
    // object that an invokable returns to it, and delete it a second time.
    QQmlEngine::setObjectOwnership(pages_.get(), QQmlEngine::CppOwnership);
}

ItemEditors* LibraryShellModel::makeEditors(ArtistBackgrounds* backgrounds, ArtistSplits* splits, ArtworkFinder* finder) {
    // The callbacks below can run late, from a dialog or a coroutine that is still open, so they
    // capture QPointers and test them at each call. Capturing this would leave them with a
    // dangling pointer.
    const QPointer<LibraryShellModel> self = this;
    const QPointer<AppState> app = app_;
    const QPointer<AppSettings> settings = settings_;
    MetadataEditors::Services services;
    services.library = [app]() -> CombinedBackend* { return app ? app->library() : nullptr; };
    services.ratings = ratings_;
    services.backgrounds = backgrounds;
    services.announce = [app](const QSet<QString>& ids) {
        if (app) app->tracksEdited(ids);
    };
    services.reloadAll = [app] {
        // Passes no set at all, where announce names the ids of the edited tracks.
        if (app) app->tracksEdited(std::nullopt);
    };
    services.bookLibraries = [settings] {
        const QStringList ids = settings ? settings->bookLibraries() : QStringList();
        return QSet<QString>(ids.begin(), ids.end());
    };
    services.show = [self](QString file, QVariantMap properties) -> QCoro::Task<QVariant> {
        return LibraryPages::showDialogOn(self ? self->pages_.get() : nullptr, std::move(file), std::move(properties));
    };
    services.ask = [self](QString title, QString text, QString primary) -> QCoro::Task<bool> {
        return LibraryPages::askOn(self ? self->pages_.get() : nullptr, std::move(title), std::move(text), std::move(primary));
    };
    services.tell = [self](const QString& text) {
        if (self && self->live_) self->toasts_->showText(text, LibraryContext::infoToastMs);
    };
    services.smartEditor = [self](ks::Playlist playlist, SmartRules rules) -> QCoro::Task<std::optional<ks::Playlist>> {
        // The caller awaits a task in either case, so without the shell a small coroutine called
        // on the spot supplies one that ends with no playlist.
        if (!self) return []() -> QCoro::Task<std::optional<ks::Playlist>> { co_return std::nullopt; }();
        return self->showSmartEditor(std::move(playlist), std::move(rules));
    };
    // Gives null once the shell has ended, even while the toast host itself still exists.
    services.toasts = [self]() -> ToastHost* { return self && self->live_ ? self->toasts_.get() : nullptr; };
    services.splits = splits;
    services.turnedOff = turnedOff_;
    services.libraryVersion = [app] { return app ? app->libraryVersion() : 0; };
    services.askWith = [self](QString title, QString text, QString primary, QString cancel) -> QCoro::Task<bool> {
        return LibraryPages::askOn(self ? self->pages_.get() : nullptr, std::move(title), std::move(text), std::move(primary),
                                   std::move(cancel));
    };
    services.sheetColumns = [settings]() -> std::optional<QStringList> {
        return settings ? settings->tagSheetColumns() : std::nullopt;
    };
    services.saveSheetColumns = [settings](std::optional<QStringList> columns) {
        if (settings) ks::runDetached(settings->setTagSheetColumns(std::move(columns)), QStringLiteral("tag sheet columns not kept: "));
    };
    services.settings = settings_;
    // Without a finder or settings pickArtwork stays an empty function, which its user can test
    // for.
    if (finder && settings) {
        const QPointer<ArtworkFinder> heldFinder = finder;
        services.pickArtwork = [self, heldFinder, settings](ArtworkPickRequest request,
                                                            std::function<QCoro::Task<QVariant>(QString, QVariantMap)> show)
            -> QCoro::Task<std::optional<PickedArtwork>> {
            // Tested again at the call, since the finder, the settings or the shell can go away
            // after the editors were made.
            if (!self || !heldFinder || !settings || !show)
                return []() -> QCoro::Task<std::optional<PickedArtwork>> { co_return std::nullopt; }();
            return ArtworkPickerModel::show(ArtworkPickerModel::finderOf(*heldFinder), *settings, std::move(show),
                                            std::move(request));
        };
    }
    // The lyrics service of the scope the shell holds, for a track's lyrics page.
    services.lyrics = [self]() -> LyricsService* {
        // The search for the lyrics scope starts at the anchor, so without one there is no
        // service. It is done anew at each call because setAnchor() can replace the anchor.
        if (!self || !self->anchor_) return nullptr;
        const LyricsScope::ServiceGetter service = LyricsScope::maybeOf(self->anchor_);
        return service ? service() : nullptr;
    };
    editors_ = std::make_unique<MetadataEditors>(std::move(services));
    return editors_.get();
}

// Goes to home, or to the start section when home is turned off.
void LibraryShellModel::playlistGone() { navigator_->select(homeOrStart()); }

void LibraryShellModel::newPlaylist() {
    LibraryView* view = libraryView();
    if (!view || !live_) return;
    // The context is a by-value parameter, so the coroutine keeps its own copy through the prompt
    // and the request that follows.
    const auto make = [](LibraryContext context, QPointer<LibraryShellModel> self) -> QCoro::Task<void> {
        const std::optional<std::pair<QString, QString>> answer = co_await PlayActions::promptForNewPlaylist(context);
        // The prompt can stay open for any length of time, so the shell is tested again before its
        // answer is used.
        if (!answer || !self || !self->live_) co_return;
        const QString name = answer->first.trimmed();
        // A name of blanks only, such as three spaces, is empty after the trim and makes no
        // playlist.
        if (name.isEmpty() || !context.menu.playlists || !context.library()) co_return;
        try {
            const std::optional<QString> home = answer->second;
            QCoro::Task<ks::Playlist> creating = context.menu.playlists->create(*context.library(), name, home);
            const ks::Playlist made = co_await std::move(creating);
            if (self && self->live_) self->navigator_->openPlaylist(playlistMap(made));
        } catch (...) {
            // Caught here and shown as a toast, because the user asked for this playlist; left to
            // runQuietly(), the error would reach the debug log only.
            if (self) self->showFailure(ks::messageOf(std::current_exception()));
        }
    };
    runQuietly(make(view->context(), this), QStringLiteral("new playlist"));
}

QCoro::Task<std::optional<ks::Playlist>> LibraryShellModel::showSmartEditor(std::optional<ks::Playlist> playlist,
                                                                             std::optional<SmartRules> rules) {
    CombinedBackend* backend = app_ ? app_->library() : nullptr;
    if (!backend || !pages_) co_return std::nullopt;
    const QPointer<LibraryShellModel> self = this;
    const QPointer<CombinedBackend> library = backend;
    // Read once when the editor opens. Each smartLibrary() call of this editor passes the same
    // version, even when the library has changed since.
    const qint64 revision = app_->libraryVersion();
    SmartEditorModel::Services services;
    services.backend = backend;
    services.smart = pages_->stores().smart;
    services.playlists = playlists_;
    services.library = [library, revision]() -> QCoro::Task<SmartLibrary> {
        // This lambda returns a task without being a coroutine itself, so the error reaches the
        // caller at the call and not at the await. The same holds for genres below.
        if (!library) throw ks::Error(QStringLiteral("No library is open."));
        return smartLibrary(*library, revision);
    };
    services.genres = [library]() -> QCoro::Task<QStringList> {
        if (!library) throw ks::Error(QStringLiteral("No library is open."));
        return knownGenres(*library, std::nullopt);
    };
    // The picture is asked for at size 64; once the pages are gone the answer is an empty string.
    services.picture = [self](const QString& thumb) { return self && self->pages_ ? self->pages_->picture(thumb, 64) : QString(); };
    ShowDialog show = [self](QString file, QVariantMap properties) -> QCoro::Task<QVariant> {
        return LibraryPages::showDialogOn(self ? self->pages_.get() : nullptr, std::move(file), std::move(properties));
    };
    QCoro::Task<std::optional<ks::Playlist>> editing =
        showSmartPlaylistEditor(std::move(services), std::move(show), std::move(playlist), std::move(rules));
    co_return co_await std::move(editing);
}

void LibraryShellModel::newSmartPlaylist() {
    if (!live_) return;
    const auto make = [](QPointer<LibraryShellModel> self) -> QCoro::Task<void> {
        // Runs before the coroutine first suspends, while newSmartPlaylist() is still on the
        // stack, so self needs no test yet. After the await it does.
        QCoro::Task<std::optional<ks::Playlist>> editing = self->showSmartEditor(std::nullopt, std::nullopt);
        const std::optional<ks::Playlist> made = co_await std::move(editing);
        if (made && self && self->live_) self->navigator_->openPlaylist(playlistMap(*made));
    };
    runQuietly(make(this), QStringLiteral("new smart playlist"));
}

void LibraryShellModel::showFailure(const QString& text) {
    if (live_) shellToasts_->showFailure(text);
}

// Read from the toast host's clock, so that a caller can work out the deadline for
// showUndoToast(): at a reading of 5000, six more seconds make 11000.
double LibraryShellModel::steadyNowMs() const { return double(toasts_->clock().monotonicMs()); }

void LibraryShellModel::showUndoToast(double deadlineMs, const QString& message, const QJSValue& onUndo) {
    // The closure keeps its own copy of the script value, which holds the function for as long as
    // the toast may call it. A value that can't be called, such as undefined, makes undo do
    // nothing.
    QJSValue callback = onUndo;
    showUndoToastOn(toasts_.get(), qint64(deadlineMs), message, [callback]() mutable {
        if (callback.isCallable()) callback.call();
    });
}

} // namespace app
