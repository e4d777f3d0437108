/*
 * Keeps the shelved audiobooks in memory and in five stored JSON entries: the shelf itself, the
 * places, the bookmarks, the heard chapters and the place in each part. The constructor reads them
 * once; later changes alter the memory, flag an entry with touch and call scheduleSave, whose
 * timer runs save. A playing position enters through keep or keepPlaying, is put on the shelf by
 * keepHere, then travels to the music source through toSource, drain and sendOne, one send at a
 * time for each book. save and drain check that the shelf still exists after waiting, before they
 * use its members.
 */
#include "app/books/bookshelf.h"

#include "app/books/shelf_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/playback/queue_persistence.h"
#include "app/state/preferences.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <algorithm>

namespace app {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The Entry values index this array and the flags and versions alike, so the order here has to
// follow theirs.
const std::array<QString, 5> entryKeys{QStringLiteral("books.shelf"), QStringLiteral("books.places"),
                                       QStringLiteral("books.marks"), QStringLiteral("books.heard"),
                                       QStringLiteral("books.parts")};

QString messageOf(const std::exception& error) { return QString::fromUtf8(error.what()); }

// A stored entry as JSON; a missing entry reads as the empty object.
json storedJson(const Preferences& preferences, const QString& key) {
    const std::optional<QString> text = preferences.getString(key);
    if (!text) return json::object();
    // Text that is not JSON throws; each reader catches that for its own entry.
    return json::parse(text->toStdString());
}

void requireObject(const json& value, const char* what) {
    if (!value.is_object()) throw ks::Error(QStringLiteral("%1 is not a JSON object.").arg(QLatin1String(what)));
}

class SendTimedOut : public ks::Error {
public:
    // The wait itself is set by sendTimeoutMs, so this text has to change along with it.
    SendTimedOut() : ks::Error(QStringLiteral("The source did not answer within 10 seconds.")) {}
};

class PlaceTimedOut : public ks::Error {
public:
    PlaceTimedOut() : ks::Error(QStringLiteral("The source did not answer within 2 seconds.")) {}
};

} // namespace

Bookshelf::Bookshelf(Preferences* preferences, ks::Clock& clock, QObject* parent)
    : QObject(parent), preferences_(preferences), clock_(clock), saveTimer_(clock.makeTimer()) {
    // The callback holds a bare pointer to the shelf, which is why dispose stops the timer before
    // the shelf goes away.
    saveTimer_->onTimeout = [this] { app::detach(save()); };
    read();
}

Bookshelf::~Bookshelf() { dispose(); }

// Changes still waiting for the timer are not written by this; saveNow does that.
void Bookshelf::dispose() { saveTimer_->stop(); }

ks::TimePoint Bookshelf::now() const { return ks::TimePoint{std::chrono::milliseconds(clock_.nowMs())}; }

// ---- reading

void Bookshelf::read() {
    // Each reader deals with its own failures, so one damaged entry does not keep the others from
    // loading.
    readHeard();
    readParts();
    readMarks();
    readShelf();
}

void Bookshelf::readHeard() {
    try {
        const json stored = storedJson(*preferences_, entryKeys[heardEntry]);
        requireObject(stored, "The heard chapters");
        for (const auto& [id, keys] : stored.items()) {
            if (!keys.is_array()) throw ks::Error(QStringLiteral("The heard chapters of a book are not a list."));
            // The member is filled while reading: when a later book turns out damaged, the books
            // read before it stay.
            QStringList& set = heard_[QString::fromStdString(id)];
            for (const json& key : keys) {
                if (!key.is_string()) throw ks::Error(QStringLiteral("A heard chapter is not a text."));
                const QString text = QString::fromStdString(key.get<std::string>());
                if (!set.contains(text)) set.append(text);
            }
        }
    } catch (const std::exception& error) {
        ks::debugLog(QStringLiteral("chapters heard read failed: ") + messageOf(error));
    }
}

void Bookshelf::readParts() {
    try {
        const json stored = storedJson(*preferences_, entryKeys[partsEntry]);
        requireObject(stored, "The part places");
        for (const auto& [id, places] : stored.items()) {
            requireObject(places, "The part places of a book");
            QMap<int, ks::Duration>& book = parts_[QString::fromStdString(id)];
            for (const auto& [index, ms] : places.items()) {
                bool ok = false;
                // JSON object keys are texts, so the part index is parsed back from one: "12"
                // becomes 12, while "x" ends the reading.
                const int part = QString::fromStdString(index).toInt(&ok, 10);
                if (!ok) throw ks::Error(QStringLiteral("A part index is not a number."));
                if (!ms.is_number_integer()) throw ks::Error(QStringLiteral("A part place is not whole milliseconds."));
                book.insert(part, std::chrono::milliseconds(ms.get<qint64>()));
            }
        }
    } catch (const std::exception& error) {
        ks::debugLog(QStringLiteral("book parts read failed: ") + messageOf(error));
    }
}

void Bookshelf::readMarks() {
    try {
        const json stored = storedJson(*preferences_, entryKeys[marksEntry]);
        requireObject(stored, "The bookmarks");
        for (const auto& [id, marks] : stored.items()) {
            if (!marks.is_array()) throw ks::Error(QStringLiteral("The bookmarks of a book are not a list."));
            QList<BookMark>& list = marks_[QString::fromStdString(id)];
            for (const json& mark : marks) {
                // BookMark::fromJson would turn a value that is not an object into a default
                // bookmark, so this has to be checked first.
                requireObject(mark, "A bookmark");
                // Bookmarks with equal times are set apart on reading. Three without a time all
                // read as the epoch and end up 0, 1 and 2 microseconds after it.
                list.append(unique(BookMark::fromJson(mark), list));
            }
            // Bookmarks at the same spot keep their stored order.
            std::stable_sort(list.begin(), list.end(),
                             [](const BookMark& a, const BookMark& b) { return BookMark::inBook(a, b) < 0; });
        }
    } catch (const std::exception& error) {
        ks::debugLog(QStringLiteral("bookmarks read failed: ") + messageOf(error));
    }
}

void Bookshelf::readShelf() {
    if (!preferences_->contains(entryKeys[shelfEntry])) return;
    // The places are read under their own catch: if they are damaged the books still load, each
    // with a default place.
    json places = json::object();
    try {
        places = storedJson(*preferences_, entryKeys[placesEntry]);
        requireObject(places, "The places");
    } catch (const std::exception& error) {
        places = json::object();
        ks::debugLog(QStringLiteral("bookshelf places read failed: ") + messageOf(error));
    }
    try {
        const json stored = storedJson(*preferences_, entryKeys[shelfEntry]);
        requireObject(stored, "The bookshelf");
        if (const auto slot = stored.find("slot"); slot != stored.end() && slot->is_string())
            slot_ = QString::fromStdString(slot->get<std::string>());
        const auto books = stored.find("books");
        if (books == stored.end() || !books->is_array()) throw ks::Error(QStringLiteral("The bookshelf has no list of books."));
        for (const json& entry : *books) {
            requireObject(entry, "A shelf entry");
            const auto bookJson = entry.find("book");
            if (bookJson == entry.end()) throw ks::Error(QStringLiteral("A shelf entry has no book."));
            ShelfBook shelved;
            shelved.book = Book::fromJson(*bookJson);
            const auto place = places.find(shelved.book.id.toStdString());
            if (place != places.end() && place->is_object()) shelved.place = BookPlace::fromJson(*place);
            const auto source = entry.find("source");
            // The "source" key is set in every case, as null when absent, which is the form
            // sourceOf gives for no backend.
            shelved.source["source"] = source == entry.end() ? ordered_json() : ordered_json(*source);
            if (const auto sources = entry.find("sources"); sources != entry.end() && !sources->is_null())
                shelved.source["sources"] = ordered_json(*sources);
            // An entry joins the shelf only when read completely. A damaged one ends the loop, and
            // those before it stay.
            entries_.append(std::move(shelved));
        }
    } catch (const std::exception& error) {
        ks::debugLog(QStringLiteral("bookshelf read failed: ") + messageOf(error));
    }
}

// ---- saving

void Bookshelf::touch(Entry entry) {
    // The flag says that the entry needs writing; the version lets save notice a change made while
    // a write was under way.
    dirty_[entry] = true;
    ++versions_[entry];
}

void Bookshelf::scheduleSave() {
    // Listeners hear of the change at once, while the write waits for the timer. The entry has to
    // be touched before this call, because save passes over entries without a flag.
    Q_EMIT changed();
    saveTimer_->start(saveDelayMs);
}

bool Bookshelf::unsaved() const { return std::any_of(dirty_.begin(), dirty_.end(), [](bool d) { return d; }); }

std::string Bookshelf::textOf(Entry entry) const {
    ordered_json out = ordered_json::object();
    switch (entry) {
    case shelfEntry: {
        if (slot_) out["slot"] = slot_->toStdString();
        ordered_json books = ordered_json::array();
        for (const ShelfBook& shelved : entries_) {
            ordered_json one = ordered_json::object();
            one["book"] = shelved.book.toJson();
            // The source's keys are written beside "book" in the same object, where readShelf
            // looks for "source" and "sources".
            for (const auto& [key, value] : shelved.source.items()) one[key] = value;
            books.push_back(std::move(one));
        }
        out["books"] = std::move(books);
        break;
    }
    case placesEntry:
        // Places have an entry of their own, so a new position in the book already at the front
        // does not rewrite the whole shelf.
        for (const ShelfBook& shelved : entries_) out[shelved.book.id.toStdString()] = shelved.place.toJson();
        break;
    case marksEntry:
        for (const auto& [id, marks] : marks_) {
            ordered_json list = ordered_json::array();
            for (const BookMark& mark : marks) list.push_back(mark.toJson());
            out[id.toStdString()] = std::move(list);
        }
        break;
    case heardEntry:
        for (const auto& [id, keys] : heard_) {
            ordered_json list = ordered_json::array();
            for (const QString& key : keys) list.push_back(key.toStdString());
            out[id.toStdString()] = std::move(list);
        }
        break;
    case partsEntry:
        for (const auto& [id, places] : parts_) {
            ordered_json book = ordered_json::object();
            for (auto it = places.cbegin(); it != places.cend(); ++it)
                book[std::to_string(it.key())] = ks::wholeMilliseconds(it.value());
            out[id.toStdString()] = std::move(book);
        }
        break;
    // This is the number of entries and not one of them; it is listed to complete the switch.
    case entryCount: break;
    }
    return out.dump();
}

// An entry's flag is cleared only once its write went through and nothing changed it meanwhile:
// a failed write stays flagged, so the keeper and the quit write it again.
QCoro::Task<void> Bookshelf::save() {
    // This run writes everything flagged so far, so a pending timer has nothing left to do. A
    // change made during the run starts it anew.
    saveTimer_->stop();
    QPointer<Bookshelf> self(this);
    for (int e = 0; e < entryCount; ++e) {
        if (!dirty_[e]) continue;
        // The version is taken before the wait. If 4 is being written and a touch makes it 5, the
        // two differ afterwards and the flag stays for another write.
        const quint64 version = versions_[e];
        // The text is complete before the wait, so changes made meanwhile cannot mix into it.
        const QString text = QString::fromStdString(textOf(static_cast<Entry>(e)));
        bool written = true;
        try {
            co_await preferences_->setString(entryKeys[e], text);
        } catch (const std::exception& error) {
            written = false;
            ks::debugLog(QStringLiteral("bookshelf save failed: ") + messageOf(error));
        }
        // The shelf may have been deleted during the write, so no member may be used before this
        // test.
        if (!self) co_return;
        if (written && versions_[e] == version) dirty_[e] = false;
    }
}

// Returning does not prove that everything was stored: a failed write is only logged, and unsaved
// still reports it.
QCoro::Task<void> Bookshelf::saveNow() {
    saveTimer_->stop();
    co_await save();
}

void Bookshelf::saveAgain() {
    // With the timer running a save is already due, so none is started here.
    if (unsaved() && !saveTimer_->isActive()) app::detach(save());
}

// ---- the shelf

int Bookshelf::indexOf(const QString& bookId) const {
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].book.id == bookId) return i;
    return -1;
}

std::optional<ShelfBook> Bookshelf::find(const QString& bookId) const {
    const int i = indexOf(bookId);
    if (i < 0) return std::nullopt;
    return entries_[i];
}

QList<ShelfBook> Bookshelf::booksFor(const CombinedBackend& combined) const {
    QList<ShelfBook> out;
    for (const ShelfBook& shelved : entries_)
        if (QueuePersistence::stillApplies(shelved.source, &combined, shelved.book.files)) out.append(shelved);
    return out;
}

ordered_json Bookshelf::sourceOf(ks::MusicBackend* backend) const {
    ordered_json out = ordered_json::object();
    // Without a backend the source is a JSON null. A combined backend also records the id behind
    // each of its tags, and booksFor hands all of this to stillApplies.
    out["source"] = backend ? ordered_json(backend->sourceId().toStdString()) : ordered_json();
    if (const auto* combined = qobject_cast<const CombinedBackend*>(backend)) {
        ordered_json sources = ordered_json::object();
        for (const auto& [tag, id] : combined->sourceIds()) sources[tag.toStdString()] = id.toStdString();
        out["sources"] = std::move(sources);
    }
    return out;
}

void Bookshelf::add(ks::MusicBackend* backend, const Book& book) {
    // A book already on the shelf keeps its position and its place.
    if (indexOf(book.id) >= 0) return;
    // Adding the book again lifts the block set by keepOff; otherwise keepHere would go on
    // refusing its places.
    if (removedBook_ == book.id) removedBook_.reset();
    entries_.append(ShelfBook{book, BookPlace{}, sourceOf(backend)});
    touch(shelfEntry);
    touch(placesEntry);
    scheduleSave();
}

void Bookshelf::keep(ks::MusicBackend* backend, const Book& book, const BookPlace& place) {
    // A finished place says nothing about where a part was left, so it is not kept for the part. A
    // blocked book gets neither a part place nor a shelf entry.
    if (removedBook_ != book.id && !place.finished) keepPart(book, place.file, place.offset);
    if (keepHere(backend, book, place)) toSource(backend, book, place);
}

bool Bookshelf::keepHere(ks::MusicBackend* backend, const Book& book, const BookPlace& place) {
    if (removedBook_ == book.id) return false;
    BookPlace stamped = place;
    // A place that brings its own time keeps it; only one without a time is stamped with the
    // present.
    if (!stamped.at) stamped.at = now();
    const int i = indexOf(book.id);
    // The entry is built before the list changes, because it reads the old source at index i. A
    // known book keeps that source whichever backend reports the place.
    ShelfBook entry{book, stamped, i >= 0 ? entries_[i].source : sourceOf(backend)};
    // At the front already, the book leaves the order unchanged and only the places are flagged.
    if (i == 0) {
        entries_[0] = std::move(entry);
    } else {
        // The book heard last moves to the front: keeping C in A, B, C gives C, A, B. With i at -1
        // the book is new and nothing is removed.
        if (i > 0) entries_.removeAt(i);
        entries_.prepend(std::move(entry));
        touch(shelfEntry);
    }
    touch(placesEntry);
    scheduleSave();
    return true;
}

std::shared_ptr<Bookshelf::Flight> Bookshelf::toSource(ks::MusicBackend* backend, const Book& book,
                                                       const BookPlace& place) {
    // The time of the request is noted, not that of its completion; keepPlaying measures its pause
    // from it.
    sentAt_.insert(book.id, now());
    Waiting send{QPointer<ks::MusicBackend>(backend), book, place};
    if (const auto running = inFlight_.constFind(book.id); running != inFlight_.cend()) {
        // Only the newest waiting place is held for each book. If places 2 and 3 arrive while 1 is
        // being sent, 3 replaces 2 and goes out next. The caller gets the running flight, which
        // covers the waiting send too.
        waiting_.insert(book.id, std::move(send));
        return *running;
    }
    auto flight = std::make_shared<Flight>();
    // The flight has to be entered before drain is called: a QCoro task runs at once up to its
    // first wait and may finish there, and drain removes this entry at its end.
    inFlight_.insert(book.id, flight);
    app::detach(drain(book.id, flight, std::move(send)));
    return flight;
}

// From here on keep and keepPlaying ignore the book, so a player still holding it cannot put it
// back on the shelf.
void Bookshelf::keepOff(const QString& bookId) { removedBook_ = bookId; }

void Bookshelf::holding(const std::optional<QString>& bookId) {
    // The block lasts as long as the blocked book is the one held; another book or none lifts it.
    if (bookId != removedBook_) removedBook_.reset();
}

void Bookshelf::setSlot(const std::optional<QString>& bookId) {
    if (bookId == slot_) return;
    slot_ = bookId;
    touch(shelfEntry);
    scheduleSave();
}

QCoro::Task<void> Bookshelf::keepPlaying(ks::MusicBackend* backend, Book book, BookPlace place, bool now) {
    // The shelf takes every accepted position; only the send to the source below is held back.
    if (!keepHere(backend, book, place)) co_return;
    if (!now) {
        const auto sent = sentAt_.constFind(book.id);
        // After a send at second 0, calls at 10 and 20 stay on the shelf and one at 30 is sent
        // again. Passing true for now skips this test. The parameter hides the method of the same
        // name, hence the this->.
        if (sent != sentAt_.cend() && this->now() - *sent < std::chrono::seconds(30)) co_return;
    }
    // The flight ends once nothing is left waiting for the book, so this wait also covers a place
    // that was queued behind another.
    const std::shared_ptr<Flight> flight = toSource(backend, book, place);
    auto done = flight->done.wait(); // named: GCC 12 destroys awaited temporaries twice
    co_await done;
}

QCoro::Task<void> Bookshelf::drain(QString bookId, std::shared_ptr<Flight> flight, Waiting first) {
    QPointer<Bookshelf> self(this);
    std::optional<Waiting> next = std::move(first);
    try {
        while (next) {
            const Waiting send = std::move(*next);
            // An optional that was moved from still holds a value; without the reset the loop
            // would never end.
            next.reset();
            co_await sendOne(send);
            // Leaving the loop instead of returning makes sure that the flight is opened below and
            // its waiters go on.
            if (!self) break;
            // The waiting place is taken out before it is sent, which leaves room for a newer one
            // to arrive meanwhile.
            if (const auto waiting = waiting_.find(bookId); waiting != waiting_.end()) {
                next = std::move(*waiting);
                waiting_.erase(waiting);
            }
        }
    } catch (const std::exception& error) {
        ks::debugLog(QStringLiteral("book place not kept by its source: ") + messageOf(error));
    }
    // There is no wait between finding nothing queued and this removal, so toSource cannot queue a
    // place behind a flight that is ending.
    if (self && inFlight_.value(bookId) == flight) inFlight_.remove(bookId);
    flight->done.open();
}

QCoro::Task<void> Bookshelf::sendOne(Waiting send) {
    const QList<ks::Track>& parts = send.book.files;
    // The backend is held weakly and may have been deleted while the place was waiting its turn.
    if (parts.isEmpty() || !send.backend) co_return;
    const int last = static_cast<int>(parts.size()) - 1;
    // A finished book is sent as the end of its last part: of three parts that is part 2 at its
    // full duration. Otherwise an index outside the book is held to the nearest part.
    const int part = send.place.finished ? last : std::clamp(send.place.file, 0, last);
    const ks::Duration offset = send.place.finished ? parts[last].duration : send.place.offset;
    const std::function<std::exception_ptr()> timedOut = [] { return std::make_exception_ptr(SendTimedOut()); };
    try {
        const SharedTask<void> sending(send.backend->keepBookPlace(parts, part, offset));
        // A failure or timeout is caught here, so drain carries on with a place that came in
        // meanwhile.
        co_await sending.waitAtMost(clock_, sendTimeoutMs, timedOut);
    } catch (const std::exception& error) {
        ks::debugLog(QStringLiteral("book place not kept by its source: ") + messageOf(error));
    }
}

void Bookshelf::keepPart(const Book& book, int file, ks::Duration position) {
    if (file < 0 || file >= book.files.size()) return;
    const ks::Duration length = book.files[file].duration;
    // A part barely begun or nearly over is not worth resuming. In a part of 60:00, 59:58 is
    // forgotten and 59:57 is kept. With no known length only the first test applies.
    const bool forget = position < std::chrono::seconds(1) ||
                        (length > ks::Duration{0} && length - position < std::chrono::seconds(3));
    if (forget) {
        auto places = parts_.find(book.id);
        if (places == parts_.end() || !places->second.contains(file)) return;
        places->second.remove(file);
        // A book whose last part place goes is dropped from the map, so no empty object is stored
        // for it.
        if (places->second.isEmpty()) parts_.erase(book.id);
    } else {
        QMap<int, ks::Duration>& places = parts_[book.id];
        // The default of -1 cannot equal a position here, since anything under one second was
        // handled above. An unchanged position causes no save.
        if (places.value(file, ks::Duration{-1}) == position) return;
        places.insert(file, position);
    }
    touch(partsEntry);
    scheduleSave();
}

std::optional<ks::Duration> Bookshelf::partPlace(const QString& bookId, int file) const {
    const auto places = parts_.find(bookId);
    if (places == parts_.end() || !places->second.contains(file)) return std::nullopt;
    return places->second.value(file);
}

QString Bookshelf::chapterKey(const Chapter& chapter) {
    // Part 2 from 90 seconds on gives "2:90000". These keys are stored and compared as text, so
    // another format would no longer match the chapters already marked.
    return QStringLiteral("%1:%2").arg(chapter.file).arg(ks::wholeMilliseconds(chapter.start));
}

void Bookshelf::markHeard(const QString& bookId, const Chapter& chapter) {
    // This creates the list for a new book, but such a list cannot hold the key yet, so it never
    // stays empty.
    QStringList& keys = heard_[bookId];
    const QString key = chapterKey(chapter);
    if (keys.contains(key)) return;
    keys.append(key);
    touch(heardEntry);
    scheduleSave();
}

// ---- bookmarks

BookMark Bookshelf::unique(BookMark mark, const QList<BookMark>& list) {
    // The creation time identifies a bookmark, so a taken one is moved on by a microsecond, the
    // smallest step the stored text holds, until it is free.
    const auto taken = [&list](ks::TimePoint made) {
        return std::any_of(list.begin(), list.end(), [made](const BookMark& m) { return m.made == made; });
    };
    while (taken(mark.made)) mark.made += std::chrono::microseconds(1);
    return mark;
}

QList<BookMark> Bookshelf::marksOf(const QString& bookId) const {
    return marks_.contains(bookId) ? marks_.at(bookId) : QList<BookMark>{};
}

void Bookshelf::addMark(const QString& bookId, BookMark mark) {
    QList<BookMark> list = marksOf(bookId);
    // The new bookmark is compared with the list before it joins it; the sort then restores the
    // order by place.
    list.append(unique(std::move(mark), list));
    std::stable_sort(list.begin(), list.end(), [](const BookMark& a, const BookMark& b) { return BookMark::inBook(a, b) < 0; });
    marks_[bookId] = std::move(list);
    touch(marksEntry);
    scheduleSave();
}

void Bookshelf::removeMark(const QString& bookId, const BookMark& mark) {
    auto found = marks_.find(bookId);
    if (found == marks_.end()) return;
    // Only the creation time is compared, so a bookmark whose note has changed since is still
    // found.
    const qsizetype removed = found->second.removeIf([&mark](const BookMark& m) { return m.made == mark.made; });
    if (removed == 0) return;
    if (found->second.isEmpty()) marks_.erase(bookId);
    touch(marksEntry);
    scheduleSave();
}

void Bookshelf::editMark(const QString& bookId, const BookMark& mark, const QString& note) {
    auto found = marks_.find(bookId);
    if (found == marks_.end()) return;
    for (BookMark& m : found->second) {
        // Creation times are unique within a book, so the first match is the only one and the loop
        // ends there.
        if (m.made != mark.made) continue;
        m = m.withNote(note);
        touch(marksEntry);
        scheduleSave();
        return;
    }
}

// ---- finishing, order, removal

void Bookshelf::setFinished(const QString& bookId, bool finished) {
    const int i = indexOf(bookId);
    if (i < 0) return;
    // Taking the finished mark off starts the book afresh, without heard chapters or part places.
    // Setting it keeps both.
    if (!finished) {
        if (heard_.erase(bookId)) touch(heardEntry);
        if (parts_.erase(bookId)) touch(partsEntry);
    }
    BookPlace& place = entries_[i].place;
    // Either way the place returns to the start of the book, while its speed and time stay as they
    // were.
    place.file = 0;
    place.offset = ks::Duration{0};
    place.finished = finished;
    touch(placesEntry);
    scheduleSave();
}

void Bookshelf::placeBefore(const QString& bookId, const std::optional<QString>& beforeId) {
    if (beforeId == bookId) return;
    const int from = indexOf(bookId);
    if (from < 0) return;
    const ShelfBook moved = entries_.takeAt(from);
    // The target is looked up after the removal, which shifts the indexes. Moving A before C in A,
    // B, C leaves B, C with C at 1, and the result is B, A, C. No target, or one not on the shelf,
    // means the end.
    const int to = beforeId ? indexOf(*beforeId) : -1;
    if (to < 0) entries_.append(moved);
    else entries_.insert(to, moved);
    touch(shelfEntry);
    scheduleSave();
}

void Bookshelf::remove(const QString& bookId) {
    const qsizetype removed = entries_.removeIf([&bookId](const ShelfBook& s) { return s.book.id == bookId; });
    if (removed == 0) return;
    // The entry is already gone when listeners hear this, so find gives none for the book. Its
    // bookmarks, heard chapters and part places stay and are there again if it is added later.
    Q_EMIT takenOff(bookId);
    touch(shelfEntry);
    touch(placesEntry);
    scheduleSave();
}

// ---- places from the source

QCoro::Task<BookPlace> Bookshelf::placeToStart(ks::MusicBackend* library, Book book, BookPlace local) {
    if (!library) co_return local;
    const std::function<std::exception_ptr()> timedOut = [] { return std::make_exception_ptr(PlaceTimedOut()); };
    std::optional<ks::RemotePlace> remote;
    try {
        const SharedTask<std::optional<ks::RemotePlace>> asking(library->bookPlace(book.files));
        remote = co_await asking.waitAtMost(clock_, placeTimeoutMs, timedOut);
    } catch (const std::exception& error) {
        ks::debugLog(QStringLiteral("book place from the source failed: ") + messageOf(error));
        // A source that fails or takes too long does not hold up playback: the local place is
        // used.
        co_return local;
    }
    // The chosen place is only returned; the shelf takes it over when it is later passed to keep
    // or keepPlaying.
    co_return newerPlace(local, remote, book);
}

} // namespace app
