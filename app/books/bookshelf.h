#pragma once

#include "app/books/book.h"
#include "app/books/book_place.h"
#include "app/books/chapter.h"
#include "app/core/lyrics/shared_task.h"
#include "app/state/insertion_map.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/remote_place.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace ks {
class MusicBackend;
}

namespace app {

class CombinedBackend;
class Preferences;

// One book on the shelf: the book, where it was left, and the sources it was shelved through
// ({"source": source id} and, through the combined library, "sources": tag to source id).
struct ShelfBook {
    Book book;
    BookPlace place;
    nlohmann::ordered_json source = nlohmann::ordered_json::object();
};

// The audiobooks the user listens to: the books in the order last played, where each was left,
// their bookmarks, the chapters heard and where each part was left. All of it lives in five
// preference entries ("books.shelf", "books.places", "books.marks", "books.heard",
// "books.parts"), read at construction and written 800 ms after a change; places also go to the
// book's source, one send per book at a time. UI thread only; every change emits `changed`.
// BookshelfPlayer ties the shelf to a player.
class Bookshelf : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 saveDelayMs = 800;
    static constexpr qint64 sendTimeoutMs = 10'000;
    static constexpr qint64 placeTimeoutMs = 2'000;

    // The preferences must outlive the shelf.
    explicit Bookshelf(Preferences* preferences, ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~Bookshelf() override;

    QList<ShelfBook> books() const { return entries_; }
    // The entries whose sources the combined library still has under the same tags.
    QList<ShelfBook> booksFor(const CombinedBackend& combined) const;
    std::optional<ShelfBook> find(const QString& bookId) const;
    std::optional<QString> slot() const { return slot_; }

    // Puts the book at the end of the shelf at its start, unless it is there.
    void add(ks::MusicBackend* backend, const Book& book);
    // Records the place here, moving the book to the front, and hands it to the book's source.
    void keep(ks::MusicBackend* backend, const Book& book, const BookPlace& place);
    // Records where listening stopped in one part; a place under 1 s or less than 3 s before the
    // part's end forgets it.
    void keepPart(const Book& book, int file, ks::Duration position);
    std::optional<ks::Duration> partPlace(const QString& bookId, int file) const;

    // The key of a heard chapter: its part, ":" and its start in whole milliseconds ("2:754").
    static QString chapterKey(const Chapter& chapter);
    void markHeard(const QString& bookId, const Chapter& chapter);
    QStringList heardOf(const QString& bookId) const { return heard_.contains(bookId) ? heard_.at(bookId) : QStringList{}; }

    QList<BookMark> marksOf(const QString& bookId) const;
    void addMark(const QString& bookId, BookMark mark);
    void removeMark(const QString& bookId, const BookMark& mark);
    void editMark(const QString& bookId, const BookMark& mark, const QString& note);

    // Puts the book's place at its start with the finished mark; resetting (false) also forgets
    // its heard chapters and part places.
    void setFinished(const QString& bookId, bool finished);
    // Moves the book just before another one, or to the end when that one is none or not shelved.
    void placeBefore(const QString& bookId, const std::optional<QString>& beforeId);
    // Takes the book off the shelf; its bookmarks, heard chapters and part places stay.
    void remove(const QString& bookId);

    // The place to start the book from: the source's place when it is clearly newer.
    QCoro::Task<BookPlace> placeToStart(ks::MusicBackend* library, Book book, BookPlace local);

    // Keeps a removed book that the player holds off the shelf: its next places do not bring it
    // back until the player holds another book (the answer to `takenOff`).
    void keepOff(const QString& bookId);
    // Told which book the player holds once it is loaded: a removed book stays off the shelf
    // only while it is held.
    void holding(const std::optional<QString>& bookId);
    // The book the player held last, put back at the next start.
    void setSlot(const std::optional<QString>& bookId);
    // Records the playing book's place and hands it to its source, unless it went there less
    // than 30 s ago and not `now`; ends when the source has it.
    QCoro::Task<void> keepPlaying(ks::MusicBackend* backend, Book book, BookPlace place, bool now);
    // Writes again the entries whose write failed, unless a write is due anyway.
    void saveAgain();
    void dispose();

    // Writes what changed at once.
    QCoro::Task<void> saveNow();
    // Whether a preference entry waits to be written.
    bool unsaved() const;

Q_SIGNALS:
    void changed();
    // A book was taken off the shelf: whoever ties a player to the shelf calls `keepOff` while
    // the player holds it.
    void takenOff(const QString& bookId);

private:
    enum Entry { shelfEntry, placesEntry, marksEntry, heardEntry, partsEntry, entryCount };
    struct Waiting {
        QPointer<ks::MusicBackend> backend;
        Book book;
        BookPlace place;
    };
    struct Flight {
        Latch done;
    };

    void read();
    void readHeard();
    void readParts();
    void readMarks();
    void readShelf();

    int indexOf(const QString& bookId) const;
    void touch(Entry entry);
    void scheduleSave();
    QCoro::Task<void> save();
    std::string textOf(Entry entry) const;

    ks::TimePoint now() const;
    nlohmann::ordered_json sourceOf(ks::MusicBackend* backend) const;
    bool keepHere(ks::MusicBackend* backend, const Book& book, const BookPlace& place);
    std::shared_ptr<Flight> toSource(ks::MusicBackend* backend, const Book& book, const BookPlace& place);
    QCoro::Task<void> drain(QString bookId, std::shared_ptr<Flight> flight, Waiting first);
    QCoro::Task<void> sendOne(Waiting send);
    static BookMark unique(BookMark mark, const QList<BookMark>& list);

    Preferences* preferences_;
    ks::Clock& clock_;
    QList<ShelfBook> entries_;
    std::optional<QString> slot_;
    InsertionMap<QString, QStringList> heard_;
    InsertionMap<QString, QMap<int, ks::Duration>> parts_;
    InsertionMap<QString, QList<BookMark>> marks_;
    QHash<QString, ks::TimePoint> sentAt_;
    QHash<QString, std::shared_ptr<Flight>> inFlight_;
    QHash<QString, Waiting> waiting_;
    std::optional<QString> removedBook_;
    std::array<bool, entryCount> dirty_{};
    std::array<quint64, entryCount> versions_{};
    std::unique_ptr<ks::ClockTimer> saveTimer_;
};

} // namespace app
