#pragma once

#include "app/smart/smart_rules.h"
#include "app/state/settings_enums.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/shell/frame/shell_layout.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "app/ui/shell/frame/toast_host.h"
#include "app/visualizer/milkdrop/milkdrop_presets.h"

#include "ks_core/models/playlist.h"

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace app {

class AppSettings;
class AppState;
class ArtistBackgrounds;
class ArtworkFinder;
class ItemEditors;
class LibraryFilter;
class LibraryPages;
class LibraryView;
class PassToasts;
class PlayerService;
class PlaylistsStore;
class RatingsStore;
class ShellToasts;
class StoreTree;
class TurnedOff;
class ArtistSplits;

// The library shell's state: its layout at the window's width, its navigator, its toast host
// with the failure, working and pass toasts, and what it does when sources change. It reads every
// store from the store tree (`stores`), only listening to them; a store the tree does not have
// leaves its part out. UI thread only.
class LibraryShellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/library/common/library_pages.h")
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    Q_PROPERTY(ShellNavigator* navigator READ navigator CONSTANT)
    Q_PROPERTY(ToastHost* toasts READ toasts CONSTANT)
    // What the library pages share; none until the stores are read.
    Q_PROPERTY(LibraryPages* pages READ pages NOTIFY storesChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool panelPinned READ panelPinned NOTIFY layoutChanged)
    // There is room to pin the side panel.
    Q_PROPERTY(bool panelFits READ panelFits NOTIFY layoutChanged)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed NOTIFY layoutChanged)
    // The sidebar shows its narrow form because the window is too narrow for the full one.
    Q_PROPERTY(bool sidebarNarrow READ sidebarNarrow NOTIFY layoutChanged)
    Q_PROPERTY(double leadWidth READ leadWidth NOTIFY layoutChanged)
    Q_PROPERTY(double sidebarWidth READ sidebarWidth NOTIFY layoutChanged)
    // The library actions of the window (ratings, menus, play actions), and the item their
    // dialogs open over.
    Q_PROPERTY(QObject* library READ library NOTIFY libraryChanged)
    Q_PROPERTY(QQuickItem* anchor READ anchor WRITE setAnchor NOTIFY libraryChanged)
    // The Milkdrop presets library the visualizer's screens share: made on first use, kept for
    // the shell's life.
    Q_PROPERTY(app::MilkdropPresets* milkdropPresets READ milkdropPresets NOTIFY storesChanged)

public:
    static constexpr int toastTop = 58;

    explicit LibraryShellModel(QObject* parent = nullptr);
    ~LibraryShellModel() override;

    QObject* stores() const;
    // Reads the stores once; a second tree is ignored.
    void setStores(QObject* stores);
    ShellNavigator* navigator() const { return navigator_.get(); }
    QObject* library() const;
    LibraryView* libraryView() const;
    QQuickItem* anchor() const;
    void setAnchor(QQuickItem* anchor);
    ToastHost* toasts() const { return toasts_.get(); }
    // None before the stores are read.
    MilkdropPresets* milkdropPresets();
    LibraryPages* pages() const { return pages_.get(); }

    double width() const { return width_; }
    void setWidth(double width);
    ShellLayout layout() const;
    bool panelPinned() const { return layout().panelPinned; }
    bool panelFits() const { return layout().panelFits; }
    bool sidebarCollapsed() const { return layout().sidebarCollapsed; }
    bool sidebarNarrow() const { return !layout().sidebarFits; }
    double leadWidth() const { return layout().leadWidth(); }
    double sidebarWidth() const { return layout().sidebarWidth(); }

    // The section the shell starts with: the opening view of the settings (albums without them).
    NavSection startSection() const;
    // Home while a home section is shown, else the start section.
    NavSection homeOrStart() const;

    // The first frame of the shell was drawn: the start-up work.
    Q_INVOKABLE void shown();
    // The shell is going: it stops listening.
    Q_INVOKABLE void ended();
    // A page's playlist is gone: back to home or the start section.
    Q_INVOKABLE void playlistGone();
    // Asks for a name and a home, makes the playlist and opens it; a cancelled or blank name
    // does nothing.
    Q_INVOKABLE void newPlaylist();
    // The smart-playlist editor; this version says that it has none yet.
    Q_INVOKABLE void newSmartPlaylist();
    Q_INVOKABLE void showFailure(const QString& text);
    // An undo toast on the shell's host; `deadlineMs` is on the steady clock.
    Q_INVOKABLE void showUndoToast(double deadlineMs, const QString& message, const QJSValue& onUndo);
    // Now on the steady clock, for a deadline.
    Q_INVOKABLE double steadyNowMs() const;

    // The reactions to the stores, reachable for tests.
    void onSources();
    void dropGoneServers();

Q_SIGNALS:
    void storesChanged();
    void layoutChanged();
    void libraryChanged();

private:
    void onSettings();
    void makePages(StoreTree& tree);
    ItemEditors* makeEditors(ArtistBackgrounds* backgrounds, ArtistSplits* splits, ArtworkFinder* finder);
    // The smart-playlist editor over the shell's library: the playlist it saved, or none.
    QCoro::Task<std::optional<ks::Playlist>> showSmartEditor(std::optional<ks::Playlist> playlist,
                                                             std::optional<SmartRules> rules);

    QPointer<StoreTree> stores_;
    QPointer<AppSettings> settings_;
    QPointer<AppState> app_;
    QPointer<LibraryFilter> filter_;
    QPointer<PlaylistsStore> playlists_;
    QPointer<RatingsStore> ratings_;
    QPointer<TurnedOff> turnedOff_;
    QPointer<PlayerService> player_;
    std::unique_ptr<ShellNavigator> navigator_;
    std::unique_ptr<ToastHost> toasts_;
    std::unique_ptr<ShellToasts> shellToasts_;
    std::unique_ptr<PassToasts> passToasts_;
    QPointer<QQuickItem> anchor_;
    // The metadata editor the pages' menus open; it outlives the pages that hold it.
    std::unique_ptr<ItemEditors> editors_;
    std::unique_ptr<LibraryPages> pages_;
    std::unique_ptr<MilkdropPresets> presets_;
    double width_ = 0;
    bool live_ = true;
    QString filterKey_;
    qint64 serverGeneration_ = 0;
    std::optional<QString> sources_;
};

} // namespace app
