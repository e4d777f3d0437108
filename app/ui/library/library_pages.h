#pragma once

#include "app/ui/library/library_context.h"
#include "ks_core/music_backend.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class AppSettings;
class AppState;
class Bookshelf;
class FxItemMenus;
class HomeMemory;
class LibraryActions;
class LibraryFilter;
class PlayerService;
class PlaylistsStore;
class QuickLibraryDialogs;
class RatingsStore;
class SavedRadios;
class SmartPlaylists;
class TurnedOff;

// What the library pages of one shell share: the stores they read, the context their actions run
// in (made again whenever the combined library changes), the shared item menus, and the home
// page's memory, which lives as long as the shell. Pages reach it as `pages`. UI thread only.
class LibraryPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library shell makes the pages' context.")
    Q_PROPERTY(QObject* menus READ menusObject NOTIFY contextChanged)

public:
    struct Stores {
        AppSettings* settings = nullptr;
        AppState* app = nullptr;
        LibraryFilter* filter = nullptr;
        PlaylistsStore* playlists = nullptr;
        SavedRadios* radios = nullptr;
        RatingsStore* ratings = nullptr;
        TurnedOff* turnedOff = nullptr;
        SmartPlaylists* smart = nullptr;
        PlayerService* player = nullptr;
        Bookshelf* shelf = nullptr;
    };
    // What the shell does for the pages: its toasts, its undo toast, its navigator's pages, the
    // names the user gave servers, its clock.
    struct Hooks {
        std::function<void(const QString& text, int durationMs)> toast;
        std::function<void(qint64 deadlineMs, const QString& message, std::function<void()> undo)> undoToast;
        std::function<void(const ks::Album& album)> openAlbum;
        std::function<void(const ks::Artist& artist)> openArtist;
        std::function<void(const ks::Playlist& playlist, const std::optional<QSet<QString>>& selected)> openPlaylist;
        std::function<std::optional<QString>(const QString& tag)> serverLabel;
        ks::Clock* clock = nullptr;
    };

    LibraryPages(Stores stores, Hooks hooks, QObject* parent = nullptr);
    ~LibraryPages() override;

    const Stores& stores() const { return stores_; }
    // The context of the pages' actions as it is now.
    const LibraryContext& context() const;
    FxItemMenus* menus() const { return menus_.get(); }
    QObject* menusObject() const;
    HomeMemory& home() { return *home_; }
    ks::Clock& clock() const { return hooks_.clock ? *hooks_.clock : ks::Clock::system(); }

    // The combined library while it holds a source, else none.
    CombinedBackend* library() const;
    qint64 libraryVersion() const;
    // The libraries switched on, in the order they were chosen; none means every library.
    std::optional<QStringList> selectedIds() const;
    ks::LibraryFilter selection() const;
    QSet<QString> bookLibraries() const;
    QStringList bookLibraryIds() const;

    // The dialogs of the actions open over this item's window.
    Q_INVOKABLE void setDialogAnchor(QQuickItem* anchor);
    // The address of an item's picture at about that many pixels, or "".
    Q_INVOKABLE QString picture(const QString& thumb, int size) const;
    // Opens the album page of an album record on the shell's navigator.
    Q_INVOKABLE void openAlbum(const QVariantMap& album) const;
    Q_INVOKABLE void openPlaylist(const QVariantMap& playlist) const;
    // Starts a saved radio by its id (the sidebar's pinned radios).
    Q_INVOKABLE void playRadio(const QString& radioId) const;

Q_SIGNALS:
    // The combined library changed: actions and menus now act on the new one.
    void contextChanged();

private:
    void remake();

    Stores stores_;
    Hooks hooks_;
    std::unique_ptr<HomeMemory> home_;
    std::unique_ptr<QuickLibraryDialogs> dialogs_;
    std::unique_ptr<LibraryActions> actions_;
    std::unique_ptr<FxItemMenus> menus_;
    QPointer<CombinedBackend> madeFor_;
};

} // namespace app
