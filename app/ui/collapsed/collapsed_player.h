#pragma once

#include "app/state/settings_enums.h"
#include "app/ui/collapsed/collapsed_layout.h"
#include "app/ui/collapsed/compact_navigator.h"
#include "app/ui/fx/menus/fx_menu_entry.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace app {

class AppSettings;
class AppState;
class LibraryFilter;
class LibraryPages;
class PlayerService;
class PlaylistsStore;
class StoreTree;
class ToastHost;

// What the collapsed player keeps at the bottom of its pane stack.
struct CollapsedRoot {
    enum class Kind { nowPlaying, lyrics, queue, history, section, playlist };
    Kind kind = Kind::nowPlaying;
    NavSection section = NavSection::home; // for `section`
    QString playlistId;                    // for `playlist`

    bool operator==(const CollapsedRoot&) const = default;
};

// The collapsed player (compact mode): the root pane and the compact library pages above it in
// its own pane navigator, the wide or narrow layout of its pane area, its menu and the scope of
// its search. The library actions of its panes open compact pages on its navigator. Made when
// compact mode is shown, gone when it ends. UI thread only.
class CollapsedPlayerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/library/common/library_pages.h")
    Q_MOC_INCLUDE("app/ui/shell/frame/toast_host.h")
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    // Where the player's toasts show (the shell's).
    Q_PROPERTY(ToastHost* toasts READ toasts WRITE setToasts NOTIFY storesChanged)
    Q_PROPERTY(LibraryPages* pages READ pages NOTIFY storesChanged)
    Q_PROPERTY(CompactNavigator* navigator READ navigator CONSTANT)
    // "", "lyrics", "queue", "history", "section" or "playlist"; with the section's name.
    Q_PROPERTY(QString rootKind READ rootKind NOTIFY rootChanged)
    Q_PROPERTY(QString rootSection READ rootSection NOTIFY rootChanged)
    Q_PROPERTY(bool onNowPlaying READ onNowPlaying NOTIFY rootChanged)
    Q_PROPERTY(bool lyricsShown READ lyricsShown NOTIFY rootChanged)
    Q_PROPERTY(QString title READ title NOTIFY rootChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY wideChanged)
    Q_PROPERTY(QSizeF lastNarrowSize READ lastNarrowSize NOTIFY lastNarrowSizeChanged)
    // Whether someone opens the settings when the menu's "Settings…" asks; without, no entry.
    Q_PROPERTY(bool settingsAvailable MEMBER settingsAvailable_ NOTIFY changed)

public:
    explicit CollapsedPlayerModel(QObject* parent = nullptr);
    ~CollapsedPlayerModel() override;

    QObject* stores() const;
    void setStores(QObject* stores);
    ToastHost* toasts() const;
    void setToasts(ToastHost* toasts);
    LibraryPages* pages() const { return pages_.get(); }
    CompactNavigator* navigator() const { return navigator_.get(); }

    const CollapsedRoot& root() const { return root_; }
    QString rootKind() const;
    QString rootSection() const;
    bool onNowPlaying() const { return navigator_->depth() <= 1 && root_.kind == CollapsedRoot::Kind::nowPlaying; }
    bool lyricsShown() const { return root_.kind == CollapsedRoot::Kind::lyrics; }
    QString title() const { return navigator_->title(); }
    bool wide() const { return wide_; }
    QSizeF lastNarrowSize() const { return lastNarrowSize_; }

    // Builds the first pane: lyrics (not by key) when asked, else now playing.
    Q_INVOKABLE void start(bool onLyrics);
    Q_INVOKABLE void showNowPlaying();
    Q_INVOKABLE void showQueue();
    Q_INVOKABLE void showHistory();
    Q_INVOKABLE void toggleLyrics(bool byKey = false);
    Q_INVOKABLE void openSection(const QString& section);
    void openSection(NavSection section);
    void openPlaylist(const ks::Playlist& playlist);
    // The shell's commands: "queue", "history", "lyrics" (by key) and "search" (scoped).
    Q_INVOKABLE void showPane(const QString& pane);
    // One step back; false when there was nothing to go back to.
    Q_INVOKABLE bool back();

    // The search palette's scope for the root pane (only when `scoped`), then asks for the palette.
    QString searchScope(bool scoped) const;
    Q_INVOKABLE QString openSearch(bool scoped = false);
    // A pick of the search palette: the compact pages of what was given, on the pane navigator.
    Q_INVOKABLE void openFromSearch(const QVariantMap& artist, const QVariantMap& album, const QVariantMap& playlist);

    // The pane area was laid out at that size: the layout of that width. The wide flag follows
    // on the next turn of the event loop; the last narrow size at once.
    Q_INVOKABLE QVariantMap layoutPanes(double width, double height);

    QList<FxMenuEntry> menuEntries();
    Q_INVOKABLE QJSValue menu();
    // "2 of 3" while some libraries are switched off, else "".
    static QString librariesCount(int selected, int all);

    // The player's commands' key hints, none when the command has no key.
    Q_INVOKABLE QString commandTip(const QString& label, const QString& command) const;

Q_SIGNALS:
    void storesChanged();
    void rootChanged();
    void wideChanged();
    void lastNarrowSizeChanged();
    // The lyrics pane should take keyboard focus (it was opened by key).
    void lyricsFocusRequested();
    void searchRequested(const QString& scope);
    // The menu's entries must be built again (the open menu listens to it).
    void changed();
    void settingsRequested();
    void expandRequested();

private:
    void openRoot(const CollapsedRoot& root, const QVariantMap& page);
    void makePages();

    QPointer<StoreTree> stores_;
    QPointer<ToastHost> toasts_;
    QPointer<AppSettings> settings_;
    QPointer<AppState> state_;
    QPointer<LibraryFilter> filter_;
    QPointer<PlaylistsStore> playlists_;
    QPointer<PlayerService> player_;
    std::unique_ptr<CompactNavigator> navigator_;
    std::unique_ptr<LibraryPages> pages_;
    CollapsedRoot root_;
    bool wide_ = false;
    bool settingsAvailable_ = false;
    bool wideQueued_ = false;
    QSizeF lastNarrowSize_;
    double lastWidth_ = 0;
};

} // namespace app
