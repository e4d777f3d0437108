/*
 * Ties the window's controls to the stores: it binds the shell's commands to their actions, keeps
 * the side panel and the compact hand-over informed, and passes on as signals what the interface
 * has to do itself, such as opening settings or a compact pane. The stores, the window state and
 * the lyrics are each accepted once, while the library can be exchanged. Commands are bound while
 * the stores are being set, so what is read at that moment, such as the window state for bringing
 * the window forward, has to be there already. After the shell has ended, live_ stays false and
 * the commands are unbound.
 */
#include "app/ui/shell/frame/shell_controls.h"

#include "app/commands/app_command.h"
#include "app/commands/command_runner.h"
#include "app/commands/shell_commands.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/lyrics/app_lyrics.h"
#include "app/core/lyrics/lyrics_service.h"
#include "app/eq/eq_controller.h"
#include "app/eq/ui/window/eq_popover.h"
#include "app/mini/mini_player.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/sources/app_state.h"
#include "app/state/library_filter.h"
#include "app/state/ratings_store.h"
#include "app/start/store_tree.h"
#include "app/ui/library/books/book_actions.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/settings/settings_registry.h"
#include "app/windows/window_state.h"

#include "ks_core/base/detached_task.h"
#include "ks_core/base/signal_wait.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace app {

ShellControls::ShellControls(QObject* parent)
    : QObject(parent), panel_(std::make_unique<SidePanelState>()), handOver_(std::make_unique<CompactHandOver>()) {}

ShellControls::~ShellControls() {
    // Unbinds the commands while the members their hooks use still exist; does nothing if the
    // shell has already ended.
    ended();
}

QObject* ShellControls::stores() const {
    return stores_;
}

QObject* ShellControls::windowState() const {
    return window_;
}

void ShellControls::setWindowState(QObject* windowState) {
    // The first window state stays. An object of another type leaves window_ null, so a later call
    // can still set it.
    if (window_ || !windowState) return;
    window_ = qobject_cast<WindowState*>(windowState);
    if (!window_) return;
    connect(window_, &WindowState::collapsedShownChanged, this, [this] {
        // The panel learns the new mode before the signal goes out, so listeners that read the
        // panel find it up to date.
        panel_->setCompactShown(compactShown());
        Q_EMIT compactShownChanged();
    });
    // The signal above reports later changes only; the mode the window is already in has to be
    // handed over here.
    panel_->setCompactShown(compactShown());
    Q_EMIT windowStateChanged();
    Q_EMIT compactShownChanged();
}

QObject* ShellControls::library() const {
    return library_;
}

void ShellControls::setLibrary(QObject* library) {
    // Null or an object of another type clears the library; rating and bookmark commands then do
    // nothing.
    auto* view = qobject_cast<LibraryView*>(library);
    if (view == library_) return;
    library_ = view;
    Q_EMIT libraryChanged();
}

QObject* ShellControls::lyrics() const {
    return lyrics_;
}

void ShellControls::setLyrics(QObject* lyrics) {
    if (lyrics_ || !lyrics) return;
    lyrics_ = qobject_cast<AppLyrics*>(lyrics);
    if (lyrics_) Q_EMIT lyricsChanged();
}

bool ShellControls::compactShown() const {
    return window_ && window_->collapsedShown();
}

void ShellControls::setOverlaid(bool overlaid) {
    if (overlaid_ == overlaid) return;
    overlaid_ = overlaid;
    Q_EMIT overlaidChanged();
}

void ShellControls::setStores(QObject* stores) {
    // Everything below connects and binds once, so a second tree must not get through.
    if (stores_ || !stores) return;
    stores_ = qobject_cast<StoreTree*>(stores);
    if (!stores_) return;
    settings_ = qobject_cast<AppSettings*>(stores_->reach(QStringLiteral("AppSettings")));
    player_ = qobject_cast<PlayerService*>(stores_->reach(QStringLiteral("PlayerService")));
    runner_ = qobject_cast<CommandRunner*>(stores_->reach(QStringLiteral("CommandRunner")));
    panel_->setSettings(settings_);
    if (settings_) connect(settings_, &AppSettings::changed, this, &ShellControls::keymapChanged);

    CompactHandOver::Hooks hooks;
    hooks.compactShown = [this] { return compactShown(); };
    hooks.shellShown = [this] { return live_; };
    hooks.switchMode = [this](bool compact) -> QCoro::Task<void> {
        if (window_) return window_->setMode(compact);
        // The hook has to return a task to await even without a window; this one finishes without
        // doing anything.
        return []() -> QCoro::Task<void> { co_return; }();
    };
    // Actions wait here until frameDrawn() runs them; the signal asks for the frame that leads to
    // that call.
    hooks.afterFrame = [this](std::function<void()> action) {
        afterFrame_.push_back(std::move(action));
        Q_EMIT frameRequested();
    };
    // The popover inside the main window closes before the compact player takes the window.
    hooks.popoverOpenInWindow = [] { return EqPopover::shared().popoverShown(); };
    hooks.closePopoverInApp = [] { EqPopover::shared().closeInApp(); };
    hooks.openPopover = [] { EqPopover::shared().show(); };
    hooks.secondWindowsEnabled = [] { return EqPopover::shared().secondWindowsAvailable(); };
    handOver_->setup(settings_, panel_.get(), hooks);
    if (auto* state = qobject_cast<AppState*>(stores_->reach(QStringLiteral("AppState"))))
        connect(state, &AppState::changed, this, &ShellControls::libraryMoved);
    // Settings as well as app state can change what the library is, so both lead to the same
    // check.
    if (settings_) connect(settings_, &AppSettings::changed, this, &ShellControls::libraryMoved);
    // Comes after the hand-over's setup, as the collapse and full-window commands go through it.
    bindCommands();
    Q_EMIT storesChanged();
    Q_EMIT keymapChanged();
}

void ShellControls::bindCommands() {
    // The commands are built on references to the player and the settings, so without either of
    // them none are bound.
    if (!player_ || !settings_) return;
    auto* ratings = qobject_cast<RatingsStore*>(stores_->reach(QStringLiteral("RatingsStore")));
    // Guarded pointers, because the hooks below keep them beyond this call and the stores may go
    // first.
    QPointer<EqController> equalizer = qobject_cast<EqController*>(stores_->reach(QStringLiteral("EqController")));
    QPointer<LibraryFilter> filter = qobject_cast<LibraryFilter*>(stores_->reach(QStringLiteral("LibraryFilter")));
    QPointer<StoreTree> tree = stores_;

    ShellHooks h;
    h.noDialog = [this] { return !overlaid_; };
    h.compact = [this] { return compactShown(); };
    // Looked up at each call, so the command gets the library of that moment and not the one at
    // binding time.
    h.library = [tree]() -> CombinedBackend* {
        auto* state = tree ? qobject_cast<AppState*>(tree->reach(QStringLiteral("AppState"))) : nullptr;
        return state ? state->library() : nullptr;
    };
    h.libraries = [filter]() -> ks::LibraryFilter {
        // No value means no filter. A selection without items gives an empty set instead, which is
        // a different answer.
        if (!filter || !filter->selected()) return std::nullopt;
        const QStringList items = filter->selected()->items();
        return QSet<QString>(items.begin(), items.end());
    };
    h.toggleQueue = [this] { panel_->toggleQueue(); };
    h.toggleHistory = [this] { panel_->toggleHistory(); };
    h.toggleLyricsByKey = [this] { panel_->toggleLyrics(true); };
    h.toggleVisualizer = [this] { panel_->toggleVisualizer(); };
    h.setCollapsed = [this](bool compact) { handOver_->collapse(compact); };
    h.compactQueue = [this] { Q_EMIT compactPaneRequested(QStringLiteral("queue")); };
    h.compactHistory = [this] { Q_EMIT compactPaneRequested(QStringLiteral("history")); };
    h.compactLyrics = [this] { Q_EMIT compactPaneRequested(QStringLiteral("lyrics")); };
    h.search = [this] { Q_EMIT searchRequested(); };
    // This build has no metadata editor: its command stays unbound until the shell gives that
    // screen. The settings command is bound once there are pages.
    if (settingsAvailable()) h.settings = [this] { openSettings(); };
    h.newPlaylist = [this] { Q_EMIT newPlaylistRequested(); };
    h.rate = [this](const ks::Track& track, double rating) {
        // Reads library_ when the command runs, so a library set or exchanged after binding is the
        // one used.
        if (library_) library_->rate(track.id, rating);
    };
    // The book menu's "Add bookmark…": the mark at the place of the moment, with a note asked for.
    h.addBookmark = [this] {
        if (library_)
            ks::runDetached(BookActions::addBookmark(library_->context()), QStringLiteral("adding a bookmark failed: "));
    };
    h.equalizerExists = [equalizer] { return !equalizer.isNull(); };
    h.toggleEqualizer = [equalizer] {
        if (equalizer) equalizer->toggle();
    };
    // The mini player's command exists only where its window can show.
    if (auto* mini = qobject_cast<MiniPlayer*>(stores_->reach(QStringLiteral("MiniPlayer"))); mini && mini->available()) {
        QPointer<AppSettings> settings = settings_;
        h.toggleMini = [settings] {
            if (settings) ks::runDetached(settings->toggleMini(), QStringLiteral("mini player: "));
        };
    }
    h.inFull = [this](std::function<void()> action) { handOver_->inFull(std::move(action)); };
    h.escape.compact = [this] { return compactShown(); };
    h.escape.compactBack = [this] { Q_EMIT compactPaneRequested(QStringLiteral("back")); };
    // A pinned panel does not count as floating, so Escape leaves it open.
    h.escape.floatingPanelOpen = [this] { return panel_->queueOpen() && !panel_->pinned(); };
    h.escape.slidePanelOut = [this] { panel_->slideOut(); };
    h.escape.closeVisualizer = [this] { panel_->closeVisualizer(); };
    commands_ = std::make_unique<ShellCommands>(*player_, *settings_, ratings, std::move(h));
    if (runner_) {
        commands_->bindInto(*runner_);
        // Checked once, at binding: a window state set later gets no bring-forward action.
        if (window_) {
            QPointer<WindowState> window = window_;
            runner_->setBringForward([window] {
                if (window) ks::runDetached(window->bringForward(), QStringLiteral("bring forward: "));
            });
        }
    }
}

bool ShellControls::settingsAvailable() const { return SettingsRegistry::offered(SettingsContext{settings_, stores_}); }

bool ShellControls::sourcesPageAvailable() const {
    return settingsAvailable() && SettingsRegistry::hasPage(SettingsPage::sources, SettingsContext{settings_, stores_});
}

void ShellControls::openSettings(const QString& page, const QString& row) {
    // After the shell has ended, or when no settings are offered, the request is dropped without a
    // signal.
    if (live_ && settingsAvailable()) Q_EMIT settingsRequested(page, row);
}

void ShellControls::registerEqualizer(QQuickItem* shell) {
    // The first item stays registered; ended() uses it to unregister.
    if (!shell || shellItem_) return;
    shellItem_ = shell;
    QPointer<ShellControls> self(this);
    EqPopover::shared().registerShell(shell, [self] { return fullBeforeEqualizer(self); });
}

// Takes the guarded pointer by value, so the coroutine holds its own copy and can tell after each
// wait whether the controls still exist.
QCoro::Task<void> ShellControls::fullBeforeEqualizer(QPointer<ShellControls> self) {
    if (!self || !self->live_ || !self->compactShown()) co_return;
    QCoro::Task<void> full = self->handOver_->setCollapsed(false);
    co_await std::move(full);
    // The shell may have gone, or its item may have left the window, while the mode was switching.
    if (!self || !self->shellItem_ || !self->shellItem_->window()) co_return;
    QQuickWindow* window = self->shellItem_->window();
    // Requests a frame, since a window with nothing to redraw might not swap one and the wait
    // below would run to its limit of 1000 ms.
    window->update();
    auto drawn = ks::nextSignal(window, &QQuickWindow::frameSwapped, std::chrono::milliseconds(1000));
    co_await drawn;
}

void ShellControls::ended() {
    // Makes a second call harmless: the destructor calls this again after an explicit end.
    if (!live_) return;
    // Set first, so the hand-over's shellShown hook and openSettings() already see the shell as
    // gone during the steps below.
    live_ = false;
    if (shellItem_) EqPopover::shared().unregisterShell(shellItem_);
    if (runner_ && commands_) {
        commands_->unbindFrom(*runner_);
        // The installed action is replaced by an empty one, as the runner can outlive this shell.
        runner_->setBringForward({});
    }
    // Actions still waiting for a frame are dropped, not run.
    afterFrame_.clear();
}

QObject* ShellControls::lyricsService() {
    if (!lyrics_) return nullptr;
    LyricsService& service = lyrics_->service();
    // A script's call would make the engine the owner of an object without a parent.
    QQmlEngine::setObjectOwnership(&service, QQmlEngine::CppOwnership);
    return &service;
}

void ShellControls::libraryMoved() {
    LyricsService* service = lyrics_ ? lyrics_->made() : nullptr;
    if (!service || !live_) return;
    // The service hears of the change only while lyrics are on screen, in the side panel or in the
    // compact player.
    if (panel_->lyricsShown() || (compactShown() && compactLyricsShown_)) service->backendChanged();
}

void ShellControls::frameDrawn() {
    std::vector<std::function<void()>> waiting;
    // Swapped out before running: an action may queue another one, which would otherwise change
    // the vector during the loop. The new one waits for the next frame.
    waiting.swap(afterFrame_);
    for (const auto& action : waiting) action();
}

QVariantList ShellControls::searchTipLines() const {
    // Without settings the default keymap supplies the hint.
    const Keymap keymap = settings_ ? settings_->keymap() : Keymap();
    const std::optional<QString> hint = commandHint(QStringLiteral("library.search"), keymap);
    // No hint for the command gives an empty list, so the tip has no line at all instead of one
    // with blank keys.
    if (!hint) return {};
    return {QVariantMap{{QStringLiteral("label"), QStringLiteral("Search")}, {QStringLiteral("keys"), *hint}}};
}

QString ShellControls::collapseKey() const {
    const Keymap keymap = settings_ ? settings_->keymap() : Keymap();
    // An empty string stands for a command without a key hint.
    return commandHint(QStringLiteral("view.collapse"), keymap).value_or(QString());
}

} // namespace app
