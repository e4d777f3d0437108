#pragma once

#include "app/books/book.h"
#include "app/books/bookshelf.h"
#include "app/ui/library/common/filtered_future.h"
#include "app/ui/books/continue_books.h"
#include "app/ui/library/common/library_page.h"

#include <QJSValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace app {

// The books section's root page (BooksScreen): the audiobook albums of the libraries shown, led
// by the "Continue listening" row of the books in progress, either as one grid sorted by author,
// title or date added, or in groups by series or narrator. The order starts at author each time
// the page is made and is not saved; changing it reads nothing again.
class BooksPage : public LibraryPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString orderLabel READ orderLabel NOTIFY shownChanged)
    // The number of book albums, for the header.
    Q_PROPERTY(int count READ count NOTIFY shownChanged)
    // The continue row's books.
    Q_PROPERTY(ContinueBooks* going READ goingBooks CONSTANT)
    // The one grid of the author, title and added orders: {album, progress} each; empty otherwise.
    Q_PROPERTY(QVariantList gridCards READ gridCards NOTIFY shownChanged)
    // "All books (12)" beside the continue row, "All books" without it; "" without the grid.
    Q_PROPERTY(QString gridHeading READ gridHeading NOTIFY shownChanged)
    // The groups of the series and narrator orders: {heading, albums}.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY shownChanged)
    // The empty state's title ("" while there is something to show) and its hint.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY shownChanged)
    Q_PROPERTY(QString emptyHint READ emptyHint NOTIFY shownChanged)

public:
    explicit BooksPage(QObject* parent = nullptr);
    ~BooksPage() override;

    BookOrder order() const { return order_; }
    void setOrder(BookOrder order);
    QString orderLabel() const { return labelOf(order_); }
    int count() const { return int(books_.size()); }
    ContinueBooks* goingBooks() const { return going_; }
    QVariantList gridCards() const { return gridCards_; }
    QString gridHeading() const { return gridHeading_; }
    QVariantList groups() const { return groups_; }
    QString emptyTitle() const { return emptyTitle_; }
    QString emptyHint() const { return emptyHint_; }
    // The book albums, sorted for the order.
    const QList<ks::Album>& books() const { return books_; }
    // How many times the album list was read.
    int loads() const;

    // The order menu: the five orders, the current one checked.
    Q_INVOKABLE QJSValue orderMenu();
    QList<FxMenuEntry> orderEntries();

Q_SIGNALS:
    void shownChanged();

protected:
    void begin() override;

private:
    void rebuild();

    FilteredFuture<QList<ks::Album>>* loader_ = nullptr;
    BookOrder order_ = BookOrder::author;
    QSet<QString> bookIds_;
    QList<ks::Album> books_;
    ContinueBooks* going_;
    QVariantList gridCards_;
    QString gridHeading_;
    QVariantList groups_;
    QString emptyTitle_;
    QString emptyHint_;
};

} // namespace app
