/*
 * Turns the books in progress on a shelf into card records for a row, and carries out what a card
 * is asked to do. refresh() takes the books from BookOrdering and builds one record per book in
 * the same order, so the index of a card is also its index in going_. open(), play() and menu()
 * find the book again by that index through at(), and do nothing when it is out of range. The
 * pages are held by a QPointer, so the actions that need them fall away once the pages are gone.
 */
#include "app/ui/books/continue_books.h"

#include "app/core/combined/combined_backend.h"
#include "app/ui/books/book_ordering.h"
#include "app/ui/fx/menus/fx_item_menus.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/library/books/book_actions.h"
#include "app/ui/library/common/library_pages.h"
#include "ks_core/base/detached_task.h"

#include <cmath>

namespace app {

namespace {

constexpr int continueCover = 400;

} // namespace

ContinueBooks::ContinueBooks(OpenAlbum open, QObject* parent) : QObject(parent), open_(std::move(open)) {}

QVariantMap ContinueBooks::progressOf(const ShelfBook* entry) {
    if (!entry || !BookOrdering::showsProgress(*entry)) return {{QStringLiteral("shown"), false}};
    const double fraction = BookOrdering::fraction(*entry);
    // Rounded down, so a fraction of 0.996 reads 99%; a finished book reads 100% whatever its
    // fraction.
    const int percent = entry->place.finished ? 100 : int(std::floor(fraction * 100));
    return {{QStringLiteral("shown"), true},
            {QStringLiteral("percent"), QString::number(percent) + QLatin1Char('%')},
            {QStringLiteral("fraction"), fraction}};
}

void ContinueBooks::refresh(LibraryPages* pages) {
    pages_ = pages;
    CombinedBackend* library = pages ? pages->library() : nullptr;
    // Without pages or a library the list is emptied, and the cards with it.
    going_ = library ? BookOrdering::booksGoing(pages->stores().shelf, *library, pages->selection()) : QList<ShelfBook>{};
    cards_.clear();
    cards_.reserve(going_.size());
    for (const ShelfBook& entry : std::as_const(going_)) {
        const QString left = BookOrdering::leftText(entry);
        const QString author = entry.book.author.trimmed();
        cards_.append(QVariantMap{
            {QStringLiteral("id"), entry.book.id},
            {QStringLiteral("album"), albumMap(BookActions::albumOf(entry.book))},
            {QStringLiteral("title"), entry.book.title},
            {QStringLiteral("subtitle"), author.isEmpty() ? left : author + QStringLiteral(" · ") + left},
            {QStringLiteral("address"), entry.book.thumb ? pages->picture(*entry.book.thumb, continueCover) : QString()},
            {QStringLiteral("progress"), progressOf(&entry)},
        });
    }
    Q_EMIT changed();
}

const ShelfBook* ContinueBooks::at(int index) const {
    // Points into going_, so it holds only until the next refresh() replaces the list.
    return index >= 0 && index < going_.size() ? &going_[index] : nullptr;
}

void ContinueBooks::open(int index) const {
    const ShelfBook* entry = at(index);
    if (!entry) return;
    const ks::Album album = BookActions::albumOf(entry->book);
    if (open_) open_(album);
    else if (pages_) pages_->openAlbum(albumMap(album));
}

void ContinueBooks::play(int index) const {
    const ShelfBook* entry = at(index);
    if (!entry || !pages_) return;
    ks::runDetached(BookActions::play(pages_->context(), BookActions::albumOf(entry->book), entry->book.files),
                    QStringLiteral("book not played: "));
}

QJSValue ContinueBooks::menu(int index) const {
    const ShelfBook* entry = at(index);
    FxItemMenus* menus = pages_ ? pages_->menus() : nullptr;
    if (!entry || !menus) return QJSValue();
    return menus->albumMenu(albumMap(BookActions::albumOf(entry->book)));
}

} // namespace app
