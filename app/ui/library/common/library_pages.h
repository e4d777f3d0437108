#pragma once

#include "app/ui/library/common/library_context.h"
#include "ks_core/music_backend.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class AppSettings;
class AppState;
class ArtistBackgrounds;
class Bookshelf;
class FxItemMenus;
class HomeMemory;
class ItemEditors;
class LibraryFilter;
class LibraryView;
class PlayerService;
class PlaylistsStore;
class QuickLibraryDialogs;
class RatingsStore;
class SavedRadios;
class ShellNavigator;
class SmartPlaylists;
class TurnedOff;
class UnavailableEditors;

// What the library pages of one shell share: the stores they read, the context their actions run
// in (made again whenever the combined library changes), the library view and the shared item
// menus over it, and the home page's memory, which lives as long as the shell. The go-to entries
// open pages on the navigator the asking view names, else on the shell's. Pages reach it as
// `pages`. UI thread only.
class LibraryPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library shell makes the pages' context.")
    Q_MOC_INCLUDE("app/ui/library/common/library_view.h")
    Q_PROPERTY(QObject* menus READ menusObject NOTIFY contextChanged)
    Q_PROPERTY(LibraryView* view READ view NOTIFY contextChanged)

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
        ArtistBackgrounds* backgrounds = nullptr; // none when the program keeps no backgrounds
    };
    // What the shell does for the pages: its toasts, its undo toast, its navigator's pages, the
    // names the user gave servers, its clock. Album and artist pages open on `navigator` unless
    // `openAlbum` or `openArtist` is given; the item menus' editors are ones that say they are
    // not in this version unless `editors` is given.
    struct Hooks {
        ShellNavigator* navigator = nullptr;
        ItemEditors* editors = nullptr;
        std::function<void(const QString& text, int durationMs)> toast;
        std::function<void(qint64 deadlineMs, const QString& message, std::function<void()> undo)> undoToast;
        std::function<void(const ks::Album& album)> openAlbum;
        std::function<void(const ks::Artist& artist)> openArtist;
        std::function<void(const ks::Playlist& playlist, const std::optional<QSet<QString>>& selected)> openPlaylist;
        std::function<std::optional<QString>(const QString& tag)> serverLabel;
        ks::Clock* clock = nullptr;
    };

    LibraryPages(Stores stores, Hooks hooks, QObject* parent = nullptr);
    // Pages over a context made elsewhere (a host without the stores), opening pages on `navigator`.
    LibraryPages(LibraryContext context, ShellNavigator* navigator, QObject* parent = nullptr);
    ~LibraryPages() override;

    const Stores& stores() const { return stores_; }
    // The context of the pages' actions as it is now.
    const LibraryContext& context() const;
    // From now on the pages act in this context, made by a host without the stores, instead of
    // one made from the stores; only the pages it opens go through the pages' navigator.
    void useContext(LibraryContext context);
    FxItemMenus* menus() const { return menus_.get(); }
    QObject* menusObject() const;
    LibraryView* view() const { return view_.get(); }
    AppState* appState() const { return stores_.app; }
    // The shell's page stack, and the one a view names when it names one.
    ShellNavigator* navigator() const;
    ShellNavigator* navigatorOf(const PageNavigator& navigator) const;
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

    // Opens a dialog (a "qrc:" QML file) over the pages' anchor: the value it closed with, or an
    // invalid one when there are no pages or no window to show it in.
    static QCoro::Task<QVariant> showDialogOn(LibraryPages* pages, QString file, QVariantMap properties);
    // Asks with "Cancel" and a primary button over the pages' anchor: true for the primary.
    static QCoro::Task<bool> askOn(LibraryPages* pages, QString title, QString text, QString primary,
                                   QString cancel = QStringLiteral("Cancel"));

    // The dialogs of the actions open over this item's window.
    Q_INVOKABLE void setDialogAnchor(QQuickItem* anchor);
    // The address of an item's picture at about that many pixels, or "".
    Q_INVOKABLE QString picture(const QString& thumb, int size) const;
    // Opens the album page of an album record on the shell's navigator.
    Q_INVOKABLE void openAlbum(const QVariantMap& album) const;
    Q_INVOKABLE void openArtist(const QVariantMap& artist) const;
    Q_INVOKABLE void openPlaylist(const QVariantMap& playlist) const;
    // Starts a saved radio by its id (the sidebar's pinned radios).
    Q_INVOKABLE void playRadio(const QString& radioId) const;

Q_SIGNALS:
    // The combined library changed: actions and menus now act on the new one.
    void contextChanged();

private:
    void remake();
    LibraryContext fromStores();
    void route(LibraryContext& context);

    Stores stores_;
    Hooks hooks_;
    std::optional<LibraryContext> given_;
    std::unique_ptr<HomeMemory> home_;
    std::unique_ptr<UnavailableEditors> editors_;
    std::unique_ptr<QuickLibraryDialogs> dialogs_;
    QPointer<QQuickItem> anchor_;
    std::unique_ptr<LibraryView> view_;
    std::unique_ptr<FxItemMenus> menus_;
    QPointer<CombinedBackend> madeFor_;
};

} // namespace app
