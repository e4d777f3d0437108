/*
 * Feeds the bookshelf view: the playing book with its chapters and bookmarks, the other books, the
 * finished ones, and the menus for them. The shelf, the player and the app state each trigger
 * refresh(), which rebuilds the cached lists as a whole and emits changed(). Row indexes coming
 * back from the view refer to those cached lists, so the actions check them against the lists
 * before use. Progress of the playing book is computed on demand from a position the caller passes
 * in, without a refresh. Playback and the note prompt run as detached coroutines.
 */
#include "app/ui/books/bookshelf_list_model.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/ui/books/book_ordering.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/text/credit_lines.h"
#include "app/ui/library/books/book_actions.h"
#include "app/ui/library/books/book_labels.h"
#include "app/ui/library/books/book_menus.h"
#include "app/ui/library/books/chapter_progress.h"
#include "app/ui/library/common/library_navigation.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "ks_core/base/detached_task.h"

#include <QJSEngine>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Cuts off the part below a millisecond, so a shorter duration counts as 0.
qint64 wholeMs(ks::Duration duration) { return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count(); }

// A whole under one millisecond gives 0 instead of a division by zero, and a part beyond the whole
// is held at 1.
double fractionOf(ks::Duration part, ks::Duration whole) {
    const qint64 total = wholeMs(whole);
    if (total <= 0) return 0;
    return std::clamp(double(wholeMs(part)) / double(total), 0.0, 1.0);
}

// The arguments are taken by value because the coroutine lives on after the menu tap that started
// it. The shelf may be gone once the prompt returns, so it is checked after the wait. No answer
// leaves the bookmark alone; an answer of spaces is trimmed to an empty note.
QCoro::Task<void> editNote(LibraryContext context, QPointer<Bookshelf> shelf, QString bookId, BookMark mark) {
    const std::optional<QString> note =
        co_await PlayActions::promptForName(context, QStringLiteral("Bookmark note"), mark.note, QStringLiteral("Note"));
    if (!note || !shelf) co_return;
    shelf->editMark(bookId, mark, note->trimmed());
}

// The guarded pointers are tested when the coroutine starts, and it owns its copy of the book, so
// a refresh that replaces the lists meanwhile does not affect it.
QCoro::Task<void> playShelfBook(QPointer<BookPlayer> player, QPointer<CombinedBackend> library, Book book, BookPlace place,
                                bool resume) {
    if (player && library) co_await player->playBook(library.data(), std::move(book), place, resume);
}

} // namespace

BookshelfListModel::BookshelfListModel(QObject* parent) : QObject(parent) {}

BookshelfListModel::~BookshelfListModel() = default;

QObject* BookshelfListModel::stores() const { return tree_.data(); }

void BookshelfListModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    // Null or an object of another type is ignored and the present stores stay in use.
    if (!tree || tree == tree_) return;
    tree_ = tree;
    use(tree->reachAs<Bookshelf>("Bookshelf"), tree->reachAs<PlayerService>("PlayerService"), tree->reachAs<AppState>("AppState"));
    Q_EMIT storesChanged();
}

// Each of the three may be null; refresh() then shows what can be had without it.
void BookshelfListModel::use(Bookshelf* shelf, PlayerService* player, AppState* state) {
    shelf_ = shelf;
    player_ = player;
    state_ = state;
    for (QObject* object : std::initializer_list<QObject*>{shelf, player, state}) listen(object);
    refresh();
}

void BookshelfListModel::listen(QObject* object) {
    // The three types are handled as plain QObject here, so the signal is connected by name: a
    // store needs a changed() signal without arguments. The unique connection keeps a store passed
    // in twice from causing two refreshes per change.
    if (object) connect(object, SIGNAL(changed()), this, SLOT(refresh()), Qt::UniqueConnection);
}

QObject* BookshelfListModel::library() const { return library_.data(); }

void BookshelfListModel::setLibrary(QObject* library) {
    // Unlike setStores, an object of another type gives null here and clears the library, which
    // takes the note line out of the bookmark menu.
    auto* view = qobject_cast<LibraryView*>(library);
    if (view == library_) return;
    library_ = view;
    Q_EMIT storesChanged();
}

bool BookshelfListModel::playing() const { return player_ && player_->playing(); }

QString BookshelfListModel::othersHeading() const {
    return playingBook_ ? QStringLiteral("Also on the shelf") : QStringLiteral("On the shelf");
}

// The fraction heard, and the time left at the book's own speed. A 10 h book heard for 4 h at
// speed 2 gives 0.4 and 3 h. A finished book gives 1 and no time left, wherever its place is; a
// book without a length gives 0 and 0.
std::pair<double, ks::Duration> BookshelfListModel::progressOf(const ShelfBook& entry) {
    if (entry.place.finished) return {1.0, ks::Duration{0}};
    const ks::Duration total = entry.book.length();
    if (total <= ks::Duration{0}) return {0.0, ks::Duration{0}};
    const ks::Duration elapsed = entry.book.elapsed(entry.place);
    // A place past the end must not turn into negative time left.
    const ks::Duration rest = std::max(ks::Duration{0}, total - elapsed);
    const double speed = entry.place.speed > 0 ? entry.place.speed : 1.0;
    return {fractionOf(elapsed, total), ks::Duration(qint64(double(rest.count()) * (1.0 / speed)))};
}

QString BookshelfListModel::statusOf(const ShelfBook& entry) {
    if (entry.place.finished) return QStringLiteral("Finished");
    if (!entry.place.at) return QStringLiteral("Not started");
    return BookLabels::bookLeftLabel(progressOf(entry).second);
}

// The user's note wins, then the title of the chapter the mark lies in. With fewer than two
// chapters, where refresh() lists no chapter rows either, or with an index outside the list, the
// plain word is used.
QString BookshelfListModel::markLabel(const BookMark& mark, const QList<Chapter>& chapters, int chapterIndex) {
    if (!mark.note.isEmpty()) return mark.note;
    if (chapters.size() < 2 || chapterIndex < 0 || chapterIndex >= chapters.size()) return QStringLiteral("Bookmark");
    return chapters[chapterIndex].title;
}

// Empty when there is no library, no thumb or no address for it.
QString BookshelfListModel::pictureOf(const std::optional<QString>& thumb, int size) const {
    CombinedBackend* library = state_ ? state_->library() : nullptr;
    if (!library || !thumb) return {};
    const std::optional<QUrl> uri = library->imageUri(*thumb, size);
    return uri ? uri->toString() : QString();
}

// Rebuilds the cached state from the stores. The rows and the lists behind them are cleared and
// filled in the same pass, so that an index from the view matches its entry.
void BookshelfListModel::refresh() {
    CombinedBackend* library = state_ ? state_->library() : nullptr;
    BookPlayer* books = player_ ? player_->books() : nullptr;
    // Without a library no book counts as playing, whatever the player holds.
    playingBook_ = library && books ? books->book() : std::nullopt;
    const QList<ShelfBook> shelved = library && shelf_ ? shelf_->booksFor(*library) : QList<ShelfBook>{};

    others_.clear();
    finished_.clear();
    for (const ShelfBook& entry : shelved) {
        // The playing book has its own section and would otherwise appear twice. As a result
        // entryOf() does not find it either.
        if (playingBook_ && entry.book.id == playingBook_->id) continue;
        (entry.place.finished ? finished_ : others_).append(entry);
    }

    playing_.clear();
    chapterList_.clear();
    chapters_.clear();
    markList_.clear();
    marks_.clear();
    // The player's books object is not null in this block, since playingBook_ gets a value just
    // from it.
    if (playingBook_) {
        const Book& book = *playingBook_;
        playing_ = {{QStringLiteral("title"), book.title},
                    {QStringLiteral("credit"), book.credit()},
                    {QStringLiteral("address"), pictureOf(book.thumb, playingCover)}};
        chapterList_ = books->chapters();
        const std::optional<int> current = books->chapterIndex();
        const QStringList heard = shelf_ ? shelf_->heardOf(book.id) : QStringList{};
        // A single chapter would repeat the book itself, so rows are made from two chapters up.
        // chapterList_ is filled in both cases.
        if (chapterList_.size() >= 2) {
            for (int i = 0; i < chapterList_.size(); ++i) {
                const Chapter& chapter = chapterList_[i];
                // The span is unpacked with the end first, and the length below relies on that
                // order.
                const auto [end, start] = books->chapterSpan(i);
                const ks::Duration length = end - start;
                QVariantMap row{{QStringLiteral("key"), QStringLiteral("chapter.%1").arg(i)},
                                {QStringLiteral("index"), i},
                                {QStringLiteral("title"), chapter.title},
                                {QStringLiteral("lengthText"), formatDuration(length)},
                                {QStringLiteral("heard"), heard.contains(Bookshelf::chapterKey(chapter))},
                                {QStringLiteral("current"), current && *current == i},
                                {QStringLiteral("placeText"), QString()},
                                {QStringLiteral("placeFraction"), 0.0}};
                // A chapter that starts its part shows how far that part was heard.
                if (chapter.start == ks::Duration{0} && shelf_ && length > ks::Duration{0}) {
                    // The place belongs to the whole part while the length is that of its first
                    // chapter. With 10 min heard of a 40 min chapter the fraction is 0.25; with 50
                    // min heard the text says 50 min and fractionOf holds the bar at 1.
                    if (const std::optional<ks::Duration> place = shelf_->partPlace(book.id, chapter.file)) {
                        row.insert(QStringLiteral("placeText"), formatDuration(*place));
                        row.insert(QStringLiteral("placeFraction"), fractionOf(*place, length));
                    }
                }
                chapters_.append(row);
            }
        }
        markList_ = shelf_ ? shelf_->marksOf(book.id) : QList<BookMark>{};
        // Rows are added in the order of markList_, because playMark and markMenu use a row's
        // index to look up the bookmark there.
        for (const BookMark& mark : std::as_const(markList_)) {
            // A bookmark is stored as a file and an offset in it. The time shown is counted from
            // the start of the book: 5 min into a file that has 2 h before it reads as 2 h 5 min.
            const int at = books->chapterAt(mark.file, mark.offset);
            marks_.append(QVariantMap{
                {QStringLiteral("key"), QStringLiteral("mark.%1").arg(mark.made.time_since_epoch().count())},
                {QStringLiteral("label"), markLabel(mark, chapterList_, at)},
                {QStringLiteral("timeText"), formatDuration(book.before(mark.file) + mark.offset)}});
        }
    }
    // Finished books count as content too, and so does a playing book that is not on the shelf.
    empty_ = !library || (!playingBook_ && shelved.isEmpty());
    Q_EMIT changed();
}

QVariantList BookshelfListModel::rowsOf(const QList<ShelfBook>& entries) const {
    QVariantList rows;
    rows.reserve(entries.size());
    for (const ShelfBook& entry : entries) {
        // A book with a place gets a bar unless it is finished; a book not yet started shows its
        // status text alone.
        const bool started = entry.place.at.has_value();
        rows.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("book.") + entry.book.id},
                                {QStringLiteral("id"), entry.book.id},
                                {QStringLiteral("title"), entry.book.title},
                                {QStringLiteral("credit"), entry.book.credit()},
                                {QStringLiteral("status"), statusOf(entry)},
                                {QStringLiteral("fraction"), progressOf(entry).first},
                                {QStringLiteral("bar"), !entry.place.finished && started},
                                {QStringLiteral("finished"), entry.place.finished},
                                {QStringLiteral("address"), pictureOf(entry.book.thumb, rowCover)}});
    }
    return rows;
}

// The position is in milliseconds within the current file, so the length of the files before it is
// added. With 2 h before, a position of 1800000 ms is 2.5 h; in a 10 h book that is 25%, and at
// speed 1.25 the 7.5 h left become 6 h.
QVariantMap BookshelfListModel::playingAt(double positionMs) const {
    BookPlayer* books = player_ ? player_->books() : nullptr;
    if (!playingBook_ || !books) return {{QStringLiteral("fraction"), 0.0}, {QStringLiteral("text"), QString()}};
    const ks::Duration total = playingBook_->length();
    const ks::Duration elapsed =
        playingBook_->before(books->bookFile().value_or(0)) + ks::Duration(qint64(std::max(0.0, positionMs) * 1000));
    const double fraction = fractionOf(elapsed, total);
    const double speed = books->speed() > 0 ? books->speed() : 1.0;
    const ks::Duration left(qint64(double(std::max(ks::Duration{0}, total - elapsed).count()) / speed));
    // Rounded down, so a book at 99.9% does not read as 100% before its end.
    const int percent = int(std::floor(fraction * 100));
    return {{QStringLiteral("fraction"), fraction},
            {QStringLiteral("text"), QString::number(percent) + QStringLiteral("% · ") + BookLabels::bookLeftLabel(left)}};
}

// Same shape of result as playingAt, measured within the current chapter. Without chapter progress
// the fraction is 0 and the text empty.
QVariantMap BookshelfListModel::chapterAt(double positionMs) const {
    const std::optional<ChapterProgress> progress =
        player_ ? ChapterProgress::of(*player_, ks::Duration(qint64(std::max(0.0, positionMs) * 1000))) : std::nullopt;
    if (!progress) return {{QStringLiteral("fraction"), 0.0}, {QStringLiteral("text"), QString()}};
    const double fraction = wholeMs(progress->length) < 1 ? 0.0 : fractionOf(progress->into, progress->length);
    return {{QStringLiteral("fraction"), fraction},
            {QStringLiteral("text"), formatDuration(progress->into) + QStringLiteral(" / ") + formatDuration(progress->length)}};
}

void BookshelfListModel::playChapter(int index) {
    BookPlayer* books = player_ ? player_->books() : nullptr;
    // The index is one of the last refresh and can be stale by the time of the tap, so it is
    // checked against the list as it is now.
    if (!books || index < 0 || index >= chapterList_.size()) return;
    ks::runDetached(books->playChapter(index), QStringLiteral("chapter not played: "));
}

void BookshelfListModel::playMark(int index) {
    BookPlayer* books = player_ ? player_->books() : nullptr;
    if (!books || index < 0 || index >= markList_.size()) return;
    ks::runDetached(books->playPlace(markList_[index].file, markList_[index].offset), QStringLiteral("bookmark not played: "));
}

// Searches the two shelf lists and returns a copy, which stays valid when the next refresh clears
// them.
std::optional<ShelfBook> BookshelfListModel::entryOf(const QString& bookId) const {
    for (const QList<ShelfBook>* list : {&others_, &finished_})
        for (const ShelfBook& entry : *list)
            if (entry.book.id == bookId) return entry;
    return std::nullopt;
}

// Does nothing without a player or a library. The place is passed apart from the entry so that a
// menu can start the book somewhere other than where it was left.
void BookshelfListModel::play(const ShelfBook& entry, const BookPlace& place, bool resume) {
    BookPlayer* books = player_ ? player_->books() : nullptr;
    CombinedBackend* library = state_ ? state_->library() : nullptr;
    if (!books || !library) return;
    ks::runDetached(playShelfBook(books, library, entry.book, place, resume), QStringLiteral("book not played: "));
}

// An unknown id, or that of the playing book, finds no entry and is ignored.
void BookshelfListModel::playBook(const QString& bookId) {
    if (const std::optional<ShelfBook> entry = entryOf(bookId)) play(*entry, entry->place, true);
}

// Both indexes count within the unfinished books that are not playing. A bad start index cancels
// the move, while the target is pulled into range. The cached list is left as it is here;
// refresh() picks up the new order from the shelf.
void BookshelfListModel::moveBook(int from, int to) {
    if (!shelf_ || from < 0 || from >= others_.size()) return;
    to = std::clamp(to, 0, int(others_.size()) - 1);
    if (from == to) return;
    QStringList ids;
    for (const ShelfBook& entry : std::as_const(others_)) ids << entry.book.id;
    // The target is the index after the removal. Moving 0 to 2 in A, B, C, D leaves B, C, D and
    // then gives B, C, A, D, so A is placed before D. A book that lands last has no follower and
    // passes no id.
    const QString moved = ids.takeAt(from);
    ids.insert(to, moved);
    const std::optional<QString> before = to + 1 < ids.size() ? std::optional<QString>(ids[to + 1]) : std::nullopt;
    shelf_->placeBefore(moved, before);
}

// The scroll step while a row is dragged near an edge: negative at the top, positive at the
// bottom, 0 between. It grows evenly over the 40 wide band: at height 400, a pointer at 10 gives
// -12 * 30 / 40 = -9 and one at 390 gives 9.
double BookshelfListModel::edgeScroll(double pointerY, double height) const {
    constexpr double edge = 40, fastest = 12;
    // At a height of 80 or less the two bands would meet or overlap, so there is no scrolling. A
    // pointer above the top gives 0 as well.
    if (height <= 2 * edge || pointerY < 0) return 0;
    if (pointerY < edge) return -fastest * (edge - pointerY) / edge;
    // A pointer below the bottom edge keeps scrolling, held at the fastest step.
    if (pointerY > height - edge) return fastest * std::min(edge, pointerY - (height - edge)) / edge;
    return 0;
}

// Takes either the navigator object or a function returning it. The result holds the object
// through a guarded pointer and so yields null once that object is destroyed.
std::optional<PageNavigator> BookshelfListModel::navigatorOf(const QJSValue& navigator) {
    QJSValue given = navigator;
    if (given.isCallable()) given = given.call();
    QObject* object = given.toQObject();
    if (!object) return std::nullopt;
    const QPointer<QObject> held = object;
    return PageNavigator([held] { return held.data(); });
}

QList<FxMenuEntry> BookshelfListModel::bookEntries(const QString& bookId, const std::optional<PageNavigator>& navigator) {
    const std::optional<ShelfBook> found = entryOf(bookId);
    if (!found) return {};
    // A copy, because the actions below run later, when a refresh may have replaced the lists.
    const ShelfBook entry = *found;
    const QPointer<BookshelfListModel> self(this);
    const auto line = [](const QString& label, const QString& icon, std::function<void()> tap, bool destructive = false) {
        FxMenuEntry made;
        made.label = label;
        made.icon = icon;
        made.onTap = std::move(tap);
        made.destructive = destructive;
        return made;
    };
    QList<FxMenuEntry> entries;
    const bool finished = entry.place.finished;
    entries.append(line(finished ? QStringLiteral("Play again") : QStringLiteral("Play"), QStringLiteral("play"), [self, entry] {
        if (self) self->play(entry, entry.place, true);
    }));
    if (!finished && entry.place.at) {
        entries.append(line(QStringLiteral("Play from the start"), QStringLiteral("undo"), [self, entry] {
            // A fresh place that carries over just the speed. With resume off, the book starts
            // from this place and not from the saved one.
            BookPlace start;
            start.speed = entry.place.speed;
            if (self) self->play(entry, start, false);
        }));
    }
    entries.append(FxMenuEntry::dividerLine());
    const QPointer<Bookshelf> shelf = shelf_;
    const QString id = entry.book.id;
    entries.append(line(finished ? QStringLiteral("Mark as not finished") : QStringLiteral("Mark as finished"), QStringLiteral("check"),
                        [shelf, id, finished] {
                            if (shelf) shelf->setFinished(id, !finished);
                        }));
    // Opening the book's page needs somewhere to open it, so without a navigator the line is left
    // out.
    if (navigator) {
        const PageNavigator pages = *navigator;
        const ks::Album album = BookActions::albumOf(entry.book);
        LibraryServices* services = library_ ? library_->context().menu.services : nullptr;
        entries.append(line(QStringLiteral("Go to book"), QStringLiteral("audiobook"), [services, pages, album] {
            // The window's library services take precedence; without them the page opens directly,
            // provided the navigator is the shell's. Otherwise the tap has no effect.
            if (services) services->goToAlbum(pages, album);
            else if (auto* shell = qobject_cast<ShellNavigator*>(pages())) openAlbum(shell, album);
        }));
    }
    entries.append(FxMenuEntry::dividerLine());
    entries.append(line(QStringLiteral("Remove from bookshelf"), QStringLiteral("x"), [shelf, id] {
        if (shelf) shelf->remove(id);
    }, true));
    return entries;
}

QJSValue BookshelfListModel::bookMenu(const QString& bookId, const QJSValue& navigator) {
    QJSEngine* engine = qjsEngine(this);
    return engine ? FxMenuScript::toScript(*engine, bookEntries(bookId, navigatorOf(navigator))) : QJSValue();
}

QList<FxMenuEntry> BookshelfListModel::markEntries(int index) {
    if (!playingBook_ || index < 0 || index >= markList_.size()) return {};
    // Copied so that editing and removing still refer to this bookmark after a refresh has rebuilt
    // the list.
    const BookMark mark = markList_[index];
    const QString bookId = playingBook_->id;
    const QPointer<BookshelfListModel> self(this);
    const QPointer<Bookshelf> shelf = shelf_;
    QList<FxMenuEntry> entries;
    FxMenuEntry play;
    play.label = QStringLiteral("Play from here");
    play.icon = QStringLiteral("play");
    play.onTap = [self, index] {
        if (self) self->playMark(index);
    };
    entries.append(play);
    // The note's prompt needs the window's library actions; without them the line is left out.
    if (library_) {
        FxMenuEntry edit;
        edit.label = QStringLiteral("Edit note…");
        edit.icon = QStringLiteral("bookmark");
        const QPointer<LibraryView> view = library_;
        edit.onTap = [view, shelf, bookId, mark] {
            // The context is asked for at the tap, not when the menu is built, and a view closed
            // by then makes the tap do nothing.
            if (view) ks::runDetached(editNote(view->context(), shelf, bookId, mark), QStringLiteral("bookmark note not kept: "));
        };
        entries.append(edit);
    }
    entries.append(FxMenuEntry::dividerLine());
    FxMenuEntry remove;
    remove.label = QStringLiteral("Remove bookmark");
    remove.icon = QStringLiteral("x");
    remove.destructive = true;
    remove.onTap = [shelf, bookId, mark] {
        if (shelf) shelf->removeMark(bookId, mark);
    };
    entries.append(remove);
    return entries;
}

QJSValue BookshelfListModel::markMenu(int index) {
    QJSEngine* engine = qjsEngine(this);
    return engine ? FxMenuScript::toScript(*engine, markEntries(index)) : QJSValue();
}

QJSValue BookshelfListModel::playingMenu(const QJSValue& navigator) {
    QJSEngine* engine = qjsEngine(this);
    if (!engine || !player_) return {};
    // The menu also works without a library view. An empty context then gets the player and its
    // books from here, while values the view's context already has are kept.
    LibraryContext context = library_ ? library_->context() : LibraryContext{};
    if (!context.player) context.player = player_;
    if (!context.books) context.books = player_->books();
    return FxMenuScript::toScript(*engine, BookMenus::bookMenu(context, *player_, navigatorOf(navigator)));
}

} // namespace app
