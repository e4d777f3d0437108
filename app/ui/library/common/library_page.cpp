/*
 * Forwards a page's reads to the shared LibraryPages and starts the page at most once. setPages
 * stores the pointer and queues use(), which connects the signals, checks the number of libraries,
 * lets the subclass begin() and then announces the result. The pages are held through a QPointer,
 * so before they are set, or after they are destroyed, getters such as context() and library()
 * answer with empty values. Opening an album or artist prefers the page's own navigator and falls
 * back to the shared context.
 */
#include "app/ui/library/common/library_page.h"

#include "app/core/combined/combined_backend.h"
#include "app/sources/app_state.h"
#include "app/state/library_listings.h"
#include "app/ui/fx/menus/fx_item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/shell/frame/shell_navigator.h"

#include <algorithm>

namespace app {

LibraryPage::LibraryPage(QObject* parent) : QObject(parent) {}

LibraryPage::~LibraryPage() = default;

void LibraryPage::setPages(LibraryPages* pages) {
    if (!pages || pages_ || used_) return;
    pages_ = pages;
    Q_EMIT pagesChanged();
    // pages_ is readable at once, but use() waits in the event queue. The lambda checks again
    // because use() may have been called directly in the meantime or the pages destroyed; then it
    // does nothing.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (pages_ && !used_) use(pages_);
        },
        Qt::QueuedConnection);
}

void LibraryPage::use(LibraryPages* pages) {
    if (used_ || !pages) return;
    // Set before begin() runs, so a nested call from there returns at once.
    used_ = true;
    pages_ = pages;
    connect(pages, &LibraryPages::contextChanged, this, &LibraryPage::contextChanged);
    // Called once by hand because the signal reports later changes only; showLibrary is therefore
    // settled before begin() reads it.
    noteLibraries();
    if (AppState* app = stores().app) connect(app, &AppState::changed, this, &LibraryPage::noteLibraries);
    begin();
    // Sent again after begin(), since the query property also notifies through pagesChanged and
    // the subclass makes its query there.
    Q_EMIT pagesChanged();
    Q_EMIT contextChanged();
}

const LibraryPage::Stores& LibraryPage::stores() const {
    static const Stores none;
    return pages_ ? pages_->stores() : none;
}

ShellNavigator* LibraryPage::navigator() const { return navigator_; }

void LibraryPage::setNavigator(ShellNavigator* navigator) {
    if (navigator_ == navigator) return;
    navigator_ = navigator;
    Q_EMIT navigatorChanged();
}

FxItemMenus* LibraryPage::menus() const { return pages_ ? pages_->menus() : nullptr; }

QObject* LibraryPage::menusObject() const { return menus(); }

LibraryView* LibraryPage::view() const { return pages_ ? pages_->view() : nullptr; }

void LibraryPage::noteLibraries() {
    CombinedBackend* combined = library();
    // Going from 1 library to 2 flips the flag and signals; going from 2 to 3 changes nothing and
    // stays silent.
    const bool shows = combined && combined->libraries().size() >= 2;
    if (shows == showLibrary_) return;
    showLibrary_ = shows;
    Q_EMIT showLibraryChanged();
}

const LibraryContext& LibraryPage::context() const {
    static const LibraryContext none;
    return pages_ ? pages_->context() : none;
}

CombinedBackend* LibraryPage::library() const { return pages_ ? pages_->library() : nullptr; }

qint64 LibraryPage::libraryVersion() const { return pages_ ? pages_->libraryVersion() : 0; }

LibraryListings* LibraryPage::listings() const { return libraryListings(stores().app); }

ks::LibraryFilter LibraryPage::selection() const { return pages_ ? pages_->selection() : std::nullopt; }

QSet<QString> LibraryPage::bookLibraries() const { return pages_ ? pages_->bookLibraries() : QSet<QString>(); }

QString LibraryPage::picture(const std::optional<QString>& thumb, int size) const {
    return pages_ && thumb ? pages_->picture(*thumb, size) : QString();
}

// On the page's own stack when it has one (so an open album page is reused), else through the
// pages' context.
void LibraryPage::openAlbum(const ks::Album& album) const {
    if (navigator_) app::openAlbum(navigator_, album);
    else if (context().openAlbum) context().openAlbum(album, {});
}

void LibraryPage::openArtist(const ks::Artist& artist) const {
    if (navigator_) app::openArtist(navigator_, artist);
    else if (context().openArtist) context().openArtist(artist, {});
}

void LibraryPage::openAlbum(const QVariantMap& album) const {
    if (const std::optional<ks::Album> record = albumFrom(album)) openAlbum(*record);
}

// The id decides when the ref has one; only without an id is the name compared, ignoring case. The
// search stops at the first crediting album even when there are no menus to open it with.
void LibraryPage::openCreditAmong(const QList<ks::Album>& albums, const QVariantMap& ref) const {
    const QString name = ref.value(QStringLiteral("name")).toString();
    const QString id = ref.value(QStringLiteral("id")).toString();
    for (const ks::Album& album : albums) {
        const QList<ks::ArtistRef> credits = album.credits();
        const bool credited = std::any_of(credits.begin(), credits.end(), [&](const ks::ArtistRef& credit) {
            return id.isEmpty() ? credit.name.compare(name, Qt::CaseInsensitive) == 0 : credit.id == id;
        });
        if (!credited) continue;
        if (FxItemMenus* shown = menus()) shown->openAlbumArtist(albumMap(album), ref);
        return;
    }
}

// The query must not be null, as it is reparented right away. No signal is sent here; use() does
// that after begin().
void LibraryPage::setQuery(FilteredQuery* query) {
    query_ = query;
    query_->setParent(this);
}

} // namespace app
