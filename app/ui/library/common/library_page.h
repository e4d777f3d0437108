#pragma once

#include "app/ui/library/common/library_context.h"
#include "app/ui/library/common/library_pages.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/music_backend.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>


namespace app {

class CombinedBackend;
class FilteredQuery;
class FxItemMenus;
class LibraryListings;
class LibraryPages;
class LibraryView;
class ShellNavigator;

// What a listing page of the library adds to what the pages share (LibraryPages): its own query,
// the page stack it lives on, and whether library names show (the combined library has two
// libraries or more). A page begins once it has the pages' context. UI thread only.
class LibraryPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each library page makes its own")
    Q_MOC_INCLUDE("app/ui/library/common/filtered_future.h")
    Q_MOC_INCLUDE("app/ui/shell/frame/shell_navigator.h")
    Q_MOC_INCLUDE("app/ui/library/common/library_pages.h")
    Q_MOC_INCLUDE("app/ui/library/common/library_view.h")
    Q_PROPERTY(LibraryPages* pages READ pages WRITE setPages NOTIFY pagesChanged)
    // The page stack the page lives on (its genre pages open there).
    Q_PROPERTY(ShellNavigator* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(FilteredQuery* query READ query NOTIFY pagesChanged)
    Q_PROPERTY(QObject* menus READ menusObject NOTIFY contextChanged)
    // The ratings and track menus of the page's rows.
    Q_PROPERTY(LibraryView* view READ view NOTIFY contextChanged)
    Q_PROPERTY(bool showLibrary READ showLibrary NOTIFY showLibraryChanged)

public:
    using Stores = LibraryPages::Stores;

    explicit LibraryPage(QObject* parent = nullptr);
    ~LibraryPage() override;

    LibraryPages* pages() const { return pages_; }
    // Takes the pages' context once (a second one is ignored). The page begins on the next turn of
    // the event loop, once the shell has given the screen the properties of its page.
    void setPages(LibraryPages* pages);
    // Takes the pages' context and begins now; once.
    void use(LibraryPages* pages);
    const Stores& stores() const;

    ShellNavigator* navigator() const;
    void setNavigator(ShellNavigator* navigator);

    FilteredQuery* query() const { return query_; }
    FxItemMenus* menus() const;
    QObject* menusObject() const;
    LibraryView* view() const;
    bool showLibrary() const { return showLibrary_; }

    // The context of the page's actions as it is now.
    const LibraryContext& context() const;
    CombinedBackend* library() const;
    qint64 libraryVersion() const;
    // The cached listings of the current library version.
    LibraryListings* listings() const;
    // The libraries switched on; none means every library.
    ks::LibraryFilter selection() const;
    // The ids of the libraries marked as audiobook libraries.
    QSet<QString> bookLibraries() const;
    // The address of a picture at about that many pixels, or "".
    QString picture(const std::optional<QString>& thumb, int size) const;

    void openAlbum(const ks::Album& album) const;
    void openArtist(const ks::Artist& artist) const;

    // Opens the page of the album record (its JSON map) on the page's stack.
    Q_INVOKABLE void openAlbum(const QVariantMap& album) const;
    // An artist named on an album card ({name, id}): its page, found within the library of the
    // first of the albums that credits it.
    void openCreditAmong(const QList<ks::Album>& albums, const QVariantMap& ref) const;

Q_SIGNALS:
    void pagesChanged();
    void navigatorChanged();
    // The actions and menus were made again (for another combined library or dialog window).
    void contextChanged();
    void showLibraryChanged();

protected:
    // The pages' context is there: the page makes its query (with setQuery) and follows what it shows.
    virtual void begin() = 0;
    // Takes the page's query (which the page keeps as its child).
    void setQuery(FilteredQuery* query);

private:
    void noteLibraries();

    QPointer<LibraryPages> pages_;
    bool used_ = false;
    QPointer<ShellNavigator> navigator_;
    FilteredQuery* query_ = nullptr;
    bool showLibrary_ = false;
};

} // namespace app
