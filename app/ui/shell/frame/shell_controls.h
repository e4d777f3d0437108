#pragma once

#include "app/ui/shell/frame/compact_hand_over.h"
#include "app/ui/shell/frame/side_panel_state.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace app {

class AppLyrics;
class AppSettings;
class CommandRunner;
class LibraryView;
class PlayerService;
class ShellCommands;
class StoreTree;
class WindowState;

// The library shell's panels and commands: the side panel and visualizer, the compact
// hand-over, and the shell's commands bound into the process's command runner while the shell
// lives. What belongs to the shell's screens (a new playlist, the compact player's panes) is
// asked for by signal. UI thread only.
class ShellControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    Q_PROPERTY(QObject* windowState READ windowState WRITE setWindowState NOTIFY windowStateChanged)
    // The window's library actions (a LibraryView): the rating and the bookmark of the commands
    // go through them.
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY libraryChanged)
    // The program's lyrics (AppLyrics), as the app view gives them.
    Q_PROPERTY(QObject* lyrics READ lyrics WRITE setLyrics NOTIFY lyricsChanged)
    Q_PROPERTY(SidePanelState* panel READ panel CONSTANT)
    Q_PROPERTY(CompactHandOver* handOver READ handOver CONSTANT)
    // A dialog or another page lies over the shell.
    Q_PROPERTY(bool overlaid READ overlaid WRITE setOverlaid NOTIFY overlaidChanged)
    Q_PROPERTY(bool compactShown READ compactShown NOTIFY compactShownChanged)
    // The search button's tip lines, from the keys the key map holds.
    Q_PROPERTY(QVariantList searchTipLines READ searchTipLines NOTIFY keymapChanged)
    Q_PROPERTY(QString collapseKey READ collapseKey NOTIFY keymapChanged)
    // The settings dialog has pages to show, and among them the Sources page: what offers the
    // dialog (the settings command, the sidebar's and the compact player's menus, the lyrics
    // card, the source menu's "Manage") does so only then, so that no one opens an empty dialog.
    Q_PROPERTY(bool settingsAvailable READ settingsAvailable CONSTANT)
    Q_PROPERTY(bool sourcesPageAvailable READ sourcesPageAvailable NOTIFY storesChanged)
    // The compact player shows its lyrics pane (told by the compact player).
    Q_PROPERTY(bool compactLyricsShown MEMBER compactLyricsShown_ NOTIFY compactLyricsShownChanged)

public:
    explicit ShellControls(QObject* parent = nullptr);
    ~ShellControls() override;

    QObject* stores() const;
    // Reads the stores once and binds the shell's commands; a second tree is ignored.
    void setStores(QObject* stores);
    QObject* windowState() const;
    void setWindowState(QObject* windowState);
    QObject* library() const;
    void setLibrary(QObject* library);
    QObject* lyrics() const;
    // Takes the first one given; the composition root owns it.
    void setLyrics(QObject* lyrics);
    SidePanelState* panel() const { return panel_.get(); }
    CompactHandOver* handOver() const { return handOver_.get(); }
    bool overlaid() const { return overlaid_; }
    void setOverlaid(bool overlaid);
    bool compactShown() const;
    QVariantList searchTipLines() const;
    QString collapseKey() const;

    ShellCommands* commands() const { return commands_.get(); }
    bool settingsAvailable() const;
    bool sourcesPageAvailable() const;

    // The shell's layout at its width.
    Q_INVOKABLE void setLayout(bool pins, bool fits) { panel_->setLayout(pins, fits); }
    Q_INVOKABLE void collapse(bool compact) { handOver_->collapse(compact); }
    // The program's lyrics service, made on first use; none without the program's lyrics. It
    // outlives the shell and every caller in it.
    Q_INVOKABLE QObject* lyricsService();
    // The shell's place in the view tree becomes where the equalizer popover shows; before it
    // shows, the compact player gives way to the full window.
    Q_INVOKABLE void registerEqualizer(QQuickItem* shell);
    // The shell is going: its commands leave the runner and its place leaves the popover.
    Q_INVOKABLE void ended();
    // The window drew a frame: what waited for one runs.
    Q_INVOKABLE void frameDrawn();
    // Asks the shell for the settings dialog at a page (its name) or a row (its id), or where it
    // was when both are empty; nothing when there are no settings pages.
    Q_INVOKABLE void openSettings(const QString& page = {}, const QString& row = {});

Q_SIGNALS:
    void storesChanged();
    void windowStateChanged();
    void libraryChanged();
    void lyricsChanged();
    void overlaidChanged();
    void compactShownChanged();
    void keymapChanged();
    void compactLyricsShownChanged();
    void newPlaylistRequested();
    // The command "library.search": the shell opens the search palette.
    void searchRequested();
    // The shell opens the settings dialog (through SettingsDialogHost.showSettingsDialog).
    void settingsRequested(const QString& page, const QString& row);
    // The compact player's "queue", "history", "lyrics" (by key) or "back".
    void compactPaneRequested(const QString& pane);
    // Something waits for the next frame: the window should draw one.
    void frameRequested();

private:
    void bindCommands();
    // While the side panel or the compact player shows lyrics, a change of the library or of the
    // settings makes the service look again.
    void libraryMoved();
    // Back to the full window when the compact player shows, then the end of the next frame.
    static QCoro::Task<void> fullBeforeEqualizer(QPointer<ShellControls> self);

    QPointer<StoreTree> stores_;
    QPointer<AppSettings> settings_;
    QPointer<PlayerService> player_;
    QPointer<CommandRunner> runner_;
    QPointer<WindowState> window_;
    QPointer<LibraryView> library_;
    std::unique_ptr<SidePanelState> panel_;
    std::unique_ptr<CompactHandOver> handOver_;
    std::unique_ptr<ShellCommands> commands_;
    QPointer<AppLyrics> lyrics_;
    std::vector<std::function<void()>> afterFrame_;
    QPointer<QQuickItem> shellItem_;
    bool overlaid_ = false;
    bool compactLyricsShown_ = false;
    bool live_ = true;
};

} // namespace app
