/*
 * Turns the album listing, the shelf and the audiobook settings into the values the books screen
 * binds to. begin() sets up the loader and the connections, and from then on a new load outcome, a
 * shelf change, a changed set of book libraries or another order leads to rebuild(). That method
 * derives the lists, headings and empty-state texts afresh from the last loaded result and then
 * emits one signal for them together. Just the loader reads the album list, so the other triggers
 * cost no new read.
 */
#include "app/ui/books/books_page.h"

#include "app/books/book_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/sources/app_state.h"
#include "app/state/app_settings.h"
#include "app/state/library_listings.h"
#include "app/ui/books/book_ordering.h"
#include "app/ui/fx/menus/fx_item_menus.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/books/book_actions.h"
#include "app/ui/library/common/library_navigation.h"
#include "ks_core/base/detached_task.h"

#include <QHash>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

#include <cmath>

namespace app {

namespace {

QVariantList albumMaps(const QList<ks::Album>& albums) {
    QVariantList maps;
    maps.reserve(albums.size());
    for (const ks::Album& album : albums) maps.append(albumMap(album));
    return maps;
}

} // namespace

// The row is a child of the page, so Qt deletes it with the page, and the callback's use of this
// ends with it.
BooksPage::BooksPage(QObject* parent)
    : LibraryPage(parent), going_(new ContinueBooks([this](const ks::Album& album) { LibraryPage::openAlbum(album); }, this)) {}

BooksPage::~BooksPage() = default;

void BooksPage::begin() {
    // The loader keeps this pointer for later runs, so it is a guarded one that turns null if the
    // state goes first.
    const QPointer<AppState> app = stores().app;
    loader_ = new FilteredFuture<QList<ks::Album>>(
        [app](CombinedBackend&, ks::LibraryFilter selection) -> QCoro::Task<QList<ks::Album>> {
            LibraryListings* listings = libraryListings(app);
            // Without listings the read ends in an empty list, which counts as a loaded result, so
            // the empty state can show.
            if (!listings) co_return QList<ks::Album>{};
            co_return co_await listings->albums(std::move(selection));
        },
        stores().app, stores().filter, false);
    setQuery(loader_);
    connect(loader_, &FilteredQuery::outcomeChanged, this, &BooksPage::rebuild);
    if (Bookshelf* shelf = stores().shelf) connect(shelf, &Bookshelf::changed, this, &BooksPage::rebuild);
    if (AppSettings* settings = stores().settings) {
        connect(settings, &AppSettings::changed, this, [this] {
            // The signal also comes for settings that have nothing to do with books. Comparing
            // with the set used by the last rebuild skips those.
            if (bookLibraries() != bookIds_) rebuild();
        });
    }
    // Fills the page from the shelf and settings at once, before the loader has reported an
    // outcome.
    rebuild();
}

int BooksPage::loads() const { return loader_ ? loader_->runs() : 0; }

void BooksPage::setOrder(BookOrder order) {
    // Picking the current order again neither rebuilds nor signals.
    if (order == order_) return;
    order_ = order;
    rebuild();
}

void BooksPage::rebuild() {
    // Has no value until a list was loaded. The books then count as none, but the empty-state
    // check further down still tells this apart from a list that loaded empty.
    const std::optional<QList<ks::Album>>& result = loader_ ? loader_->result() : std::nullopt;
    bookIds_ = bookLibraries();
    QList<ks::Album> bookAlbums;
    for (const ks::Album& album : result.value_or(QList<ks::Album>{}))
        if (isBookAlbum(album, bookIds_)) bookAlbums.append(album);
    // Sorted for the grouped orders too, since count() reads this list whichever layout is shown.
    books_ = BookOrdering::sorted(bookAlbums, order_);

    Bookshelf* shelf = stores().shelf;
    CombinedBackend* combined = library();
    // A local copy that must live to the end of the method, because the lookup built for the grid
    // points into it.
    const QList<ShelfBook> shelved = shelf && combined ? shelf->booksFor(*combined) : QList<ShelfBook>{};
    // Must come before the grid heading and the empty state, which both read the row's count.
    going_->refresh(pages());

    gridCards_.clear();
    groups_.clear();
    gridHeading_.clear();
    if (order_ == BookOrder::series || order_ == BookOrder::narrator) {
        for (const BookOrdering::Group& group : BookOrdering::grouped(bookAlbums, order_, shelved)) {
            const QString heading = group.heading ? *group.heading
                                    : order_ == BookOrder::series ? QStringLiteral("Not in a series")
                                                                  : QStringLiteral("No narrator listed");
            groups_.append(QVariantMap{{QStringLiteral("heading"), heading}, {QStringLiteral("albums"), albumMaps(group.albums)}});
        }
    } else if (!books_.isEmpty()) {
        QHash<QString, const ShelfBook*> byId;
        // The first entry wins for a repeated id, as in BookOrdering.
        for (const ShelfBook& entry : shelved)
            if (!byId.contains(entry.book.id)) byId.insert(entry.book.id, &entry);
        gridCards_.reserve(books_.size());
        for (const ks::Album& album : std::as_const(books_)) {
            const ShelfBook* entry = byId.value(album.id, nullptr);
            gridCards_.append(QVariantMap{
                {QStringLiteral("album"), albumMap(album)},
                {QStringLiteral("progress"), ContinueBooks::progressOf(entry)},
            });
        }
        gridHeading_ = going_->count() == 0 ? QStringLiteral("All books") : QStringLiteral("All books (%1)").arg(books_.size());
    }

    emptyTitle_.clear();
    emptyHint_.clear();
    // A book in the continue row is enough to keep the empty state away, even if no album
    // qualifies. The hint depends on whether a library selection is in force.
    if (result && books_.isEmpty() && going_->count() == 0) {
        if (!selection()) {
            emptyTitle_ = QStringLiteral("No audiobooks yet");
            emptyHint_ = QStringLiteral("Mark a library as audiobooks in Settings › Sources, or play any album as one from its menu.");
        } else {
            emptyTitle_ = QStringLiteral("No audiobooks in the libraries picked");
            emptyHint_ = QStringLiteral("Pick the libraries that hold them in the switcher at the top of the sidebar.");
        }
    }
    Q_EMIT shownChanged();
}

QList<FxMenuEntry> BooksPage::orderEntries() {
    // The menu can outlive the page, so a tap after the page is gone does nothing.
    const QPointer<BooksPage> self(this);
    QList<FxMenuEntry> entries;
    for (BookOrder order : {BookOrder::author, BookOrder::title, BookOrder::series, BookOrder::narrator, BookOrder::added}) {
        FxMenuEntry line;
        line.label = labelOf(order);
        line.checked = order == order_;
        line.onTap = [self, order] {
            if (self) self->setOrder(order);
        };
        entries.append(line);
    }
    return entries;
}

QJSValue BooksPage::orderMenu() {
    // An object that no QML engine knows has no script engine, and the result is then an undefined
    // value.
    QJSEngine* engine = qjsEngine(this);
    return engine ? FxMenuScript::toScript(*engine, orderEntries()) : QJSValue();
}

} // namespace app
