#pragma once

#include "app/books/bookshelf.h"
#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/fx/models/library_services.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

namespace app {

class AppState;
class LibraryView;
class PlayerService;
class StoreTree;

// What the bookshelf face of the queue card (`BookshelfList`) shows: the book now playing with
// its chapters and bookmarks, the other unfinished books of the connected sources in shelf
// order, and the finished ones; and what its rows do: play a chapter, a bookmark or a book,
// their menus, and moving a book on the shelf. Made again whenever the shelf, the player or the
// app state changes. UI thread only.
class BookshelfListModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    // The library actions of the window, for the playing book's menu.
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY storesChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool hasPlaying READ hasPlaying NOTIFY changed)
    // The player plays (the now-playing bars move).
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    // The book now playing: {title, credit, address}.
    Q_PROPERTY(QVariantMap playingBook READ playingBook NOTIFY changed)
    // The playing book's chapters when it has two or more: {key, title, lengthText, heard, current,
    // placeText, placeFraction}.
    Q_PROPERTY(QVariantList chapters READ chapters NOTIFY changed)
    // Its bookmarks: {key, label, timeText}.
    Q_PROPERTY(QVariantList marks READ marks NOTIFY changed)
    // "Also on the shelf" while a book plays, else "On the shelf".
    Q_PROPERTY(QString othersHeading READ othersHeading NOTIFY changed)
    // The book rows: {key, id, title, credit, status, fraction, bar, finished, address}.
    Q_PROPERTY(QVariantList others READ others NOTIFY changed)
    Q_PROPERTY(QVariantList finished READ finished NOTIFY changed)

public:
    static QString emptyTitle() { return QStringLiteral("Your bookshelf is empty"); }
    static QString emptyHint() { return QStringLiteral("Play an audiobook, or add one to the shelf from its menu."); }
    static constexpr int playingCover = 80;
    static constexpr int rowCover = 72;

    explicit BookshelfListModel(QObject* parent = nullptr);
    ~BookshelfListModel() override;

    QObject* stores() const;
    void setStores(QObject* stores);
    // The stores one by one (tests without a store tree).
    void use(Bookshelf* shelf, PlayerService* player, AppState* state);
    QObject* library() const;
    void setLibrary(QObject* library);

    bool empty() const { return empty_; }
    bool hasPlaying() const { return playingBook_.has_value(); }
    bool playing() const;
    QVariantMap playingBook() const { return playing_; }
    QVariantList chapters() const { return chapters_; }
    QVariantList marks() const { return marks_; }
    QString othersHeading() const;
    QVariantList others() const { return rowsOf(others_); }
    QVariantList finished() const { return rowsOf(finished_); }
    const QList<ShelfBook>& otherBooks() const { return others_; }
    const QList<ShelfBook>& finishedBooks() const { return finished_; }

    // The fraction heard and the time left of a shelf entry.
    static std::pair<double, ks::Duration> progressOf(const ShelfBook& entry);
    // The status of a book row: "Finished", "Not started" or the time left.
    static QString statusOf(const ShelfBook& entry);
    // What a bookmark row says: its note, else "Bookmark" in a book of fewer than two chapters,
    // else the title of the chapter it lies in.
    static QString markLabel(const BookMark& mark, const QList<Chapter>& chapters, int chapterIndex);

    // The playing book at `positionMs` into its playing part: {fraction, text ("42% · 3h left")}.
    Q_INVOKABLE QVariantMap playingAt(double positionMs) const;
    // The current chapter at that position: {fraction, text ("1:05 / 12:40")}.
    Q_INVOKABLE QVariantMap chapterAt(double positionMs) const;

    Q_INVOKABLE void playChapter(int index);
    Q_INVOKABLE void playMark(int index);
    Q_INVOKABLE void playBook(const QString& bookId);
    // Moves the book at `from` of the others list to `to`, on the whole shelf.
    Q_INVOKABLE void moveBook(int from, int to);
    // While a dragged book is within 40 px of the list's top or bottom edge the list scrolls that
    // way: the pixels of one 16 ms step for the pointer at `pointerY` in a list `height` high,
    // faster the nearer the edge (12 at it), 0 away from the edges.
    Q_INVOKABLE double edgeScroll(double pointerY, double height) const;

    // The menu of a book row; "Go to book" only with a navigator (a page opener, or a function
    // that gives one).
    Q_INVOKABLE QJSValue bookMenu(const QString& bookId, const QJSValue& navigator);
    QList<FxMenuEntry> bookEntries(const QString& bookId, const std::optional<PageNavigator>& navigator);
    Q_INVOKABLE QJSValue markMenu(int index);
    QList<FxMenuEntry> markEntries(int index);
    // The book menu of the player controls, for the playing book's card.
    Q_INVOKABLE QJSValue playingMenu(const QJSValue& navigator);

Q_SIGNALS:
    void storesChanged();
    void changed();

private Q_SLOTS:
    void refresh();

private:
    void listen(QObject* object);
    std::optional<ShelfBook> entryOf(const QString& bookId) const;
    QVariantList rowsOf(const QList<ShelfBook>& entries) const;
    QString pictureOf(const std::optional<QString>& thumb, int size) const;
    void play(const ShelfBook& entry, const BookPlace& place, bool resume);
    static std::optional<PageNavigator> navigatorOf(const QJSValue& navigator);

    QPointer<StoreTree> tree_;
    QPointer<Bookshelf> shelf_;
    QPointer<PlayerService> player_;
    QPointer<AppState> state_;
    QPointer<LibraryView> library_;
    bool empty_ = true;
    std::optional<Book> playingBook_;
    QVariantMap playing_;
    QList<Chapter> chapterList_;
    QVariantList chapters_;
    QList<BookMark> markList_;
    QVariantList marks_;
    QList<ShelfBook> others_;
    QList<ShelfBook> finished_;
};

} // namespace app
