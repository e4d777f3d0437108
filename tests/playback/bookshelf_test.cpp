/*
 * Exercises the shelf that keeps books, places, bookmarks and heard chapters in the preferences
 * and passes listening places on to a book's source. Changes are held in memory and marked; after
 * a quiet time, or at once through saveNow, the marked entries are written. A fake clock drives
 * every delay, and a fake source records its calls and can hold its answers back, so time limits
 * are tested without waiting for them. The fixture builds preferences and shelf on first use, so a
 * test can store entries before the shelf reads them.
 */
#include "app/books/bookshelf.h"
#include "app/books/shelf_rules.h"
#include "app/core/combined/combined_backend.h"
#include "app/state/preferences.h"

#include "tests/support/fake_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using app::Book;
using app::BookMark;
using app::BookPlace;
using app::Bookshelf;
using app::Chapter;
using app::Preferences;
using kstest::runTask;
using nlohmann::json;

namespace {

using namespace std::chrono_literals;

ks::TimePoint at(qint64 ms) { return ks::TimePoint{std::chrono::milliseconds(ms)}; }

// Part ids are built from the book id, as in "b1-t0". The recorded source calls and the table of
// remote places are matched against these ids.
Book book(const QString& id, int parts = 3, ks::Duration length = 60s) {
    Book b;
    b.id = id;
    b.title = QStringLiteral("Book ") + id;
    for (int i = 0; i < parts; ++i) {
        ks::Track t;
        t.id = QStringLiteral("%1-t%2").arg(id).arg(i);
        t.title = QStringLiteral("Part %1").arg(i);
        t.sortTitle = t.title;
        t.duration = length;
        b.files.append(t);
    }
    return b;
}

// Members are destroyed in reverse order, so the shelf goes before the preferences and the clock
// it was built on, and the folder goes last. Keep shelf_ below both of them.
class BookshelfTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = QDir(dir_.path()).filePath(QStringLiteral("preferences.json"));
    }

    Preferences& preferences() {
        if (!preferences_) preferences_ = std::make_unique<Preferences>(path_);
        return *preferences_;
    }
    // The entries are read when the shelf is first built, so anything stored for it to read has to
    // be written before the first call.
    Bookshelf& shelf() {
        if (!shelf_) shelf_ = std::make_unique<Bookshelf>(&preferences(), clock_);
        return *shelf_;
    }
    // The preferences hold each entry as a string of JSON text, so the value is dumped first. The
    // task is run to its end before returning.
    void store(const QString& key, const json& value) { runTask(preferences().setString(key, QString::fromStdString(value.dump()))); }
    // What a fresh start would read from the file.
    std::optional<nlohmann::ordered_json> onDisk(const QString& key) const {
        // Changes may still be waiting in memory; without the flush the second Preferences object
        // could read an older file.
        if (preferences_) preferences_->flush();
        Preferences fresh(path_);
        const std::optional<QString> text = fresh.getString(key);
        if (!text) return std::nullopt;
        return nlohmann::ordered_json::parse(text->toStdString());
    }
    // Writes fail while a folder stands where the file's ".tmp" sibling goes.
    void blockWrites(bool blocked) {
        const QString tmp = path_ + QStringLiteral(".tmp");
        if (blocked) ASSERT_TRUE(QDir().mkpath(tmp));
        else ASSERT_TRUE(QDir(tmp).removeRecursively());
    }

    QTemporaryDir dir_;
    QString path_;
    kstest::FakeClock clock_;
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<Bookshelf> shelf_;
    kstest::FakeBackend source_{QStringLiteral("folders")};
};

} // namespace

TEST_F(BookshelfTest, readingTakesEachEntryOnItsOwn) {
    // Bookmarks without a shelf; two of them made at the same moment.
    store("books.marks", {{"b1",
                           {{{"file", 1}, {"offsetMs", 500}, {"made", "2024-05-01T12:00:00.000Z"}},
                            {{"file", 0}, {"offsetMs", 900}, {"made", "2024-05-01T12:00:00.000Z"}, {"note", "n"}}}}});
    // Text where an object is expected must cost no more than this one entry: the failure is
    // logged, and the bookmarks and part places around it are still read.
    store("books.heard", "not an object");
    store("books.parts", {{"b1", {{"2", 61000}}}});
    // Stored now but not used until a shelf list exists; the second half finds part 2 here for b1.
    store("books.places", {{"b1", {{"file", 2}, {"offsetMs", 1000}}}});
    kstest::LogCapture log;
    {
        Bookshelf& s = shelf();
        EXPECT_TRUE(s.books().isEmpty()) << "no shelf: the places are not read either";
        const QList<BookMark> marks = s.marksOf("b1");
        ASSERT_EQ(marks.size(), 2);
        EXPECT_EQ(marks[0].file, 0) << "sorted by part and offset";
        EXPECT_EQ(marks[0].made, at(1'714'564'800'000) + 1us) << "the second of two equal times moves on by 1 µs";
        EXPECT_EQ(marks[1].made, at(1'714'564'800'000));
        EXPECT_EQ(s.partPlace("b1", 2), 61s);
        EXPECT_TRUE(log.contains("chapters heard read failed: "));
    }
    // Drops the shelf so that the next call to shelf() builds another one that reads the entries
    // again.
    shelf_.reset();

    // A shelf entry without a place starts at the default place; one broken entry keeps those before it.
    store("books.shelf", {{"slot", "b2"},
                          {"books",
                           {{{"book", json::parse(book("b1").toJson().dump())}, {"source", "folders"}},
                            {{"book", json::parse(book("b2").toJson().dump())}, {"source", "folders"}, {"sources", {{"f", "folders"}}}},
                            {{"book", {{"title", "no id"}}}, {"source", "folders"}},
                            {{"book", json::parse(book("b3").toJson().dump())}, {"source", "folders"}}}}});
    Bookshelf& s = shelf();
    ASSERT_EQ(s.books().size(), 2);
    EXPECT_EQ(s.books()[0].place.file, 2);
    EXPECT_EQ(s.books()[1].place, BookPlace{});
    // The source description is kept as it was stored, with the map of sources where there is one.
    EXPECT_EQ(s.books()[1].source.dump(), R"({"source":"folders","sources":{"f":"folders"}})");
    EXPECT_EQ(s.slot(), QStringLiteral("b2"));
    EXPECT_TRUE(log.contains("bookshelf read failed: "));
}

// One send is under way at a time. While it waits for its answer, a newer place replaces the one
// lined up, so a quick series costs two calls and the 20 s place is never sent.
TEST_F(BookshelfTest, quickKeepsSendTheFirstAndTheNewestPlace) {
    const Book b = book("b1", 5);
    source_.holdAnswers();
    shelf().keep(&source_, b, BookPlace{.file = 0, .offset = 10s});
    shelf().keep(&source_, b, BookPlace{.file = 1, .offset = 20s});
    shelf().keep(&source_, b, BookPlace{.file = 7, .offset = 30s}); // past the parts: sent as the last part
    // Three places were kept but one call is waiting, which shows that the others are held back.
    ASSERT_TRUE(kstest::runUntil([&] { return source_.waitingAnswers() == 1; }));
    source_.releaseAnswers();
    ASSERT_TRUE(kstest::runUntil([&] { return source_.callsTo("keepBookPlace").size() == 2 && source_.waitingAnswers() == 0; }));
    const QString parts = QStringLiteral("b1-t0, b1-t1, b1-t2, b1-t3, b1-t4, ");
    // The call gets every part id, then the part index and the offset in milliseconds. Index 7 of
    // a five-part book is sent as 4.
    EXPECT_EQ(source_.callsTo("keepBookPlace"), (QStringList{parts + "0, 10000", parts + "4, 30000"}));

    // A finished place goes as the last part at its whole length.
    shelf().keep(&source_, b, BookPlace{.file = 0, .finished = true});
    ASSERT_TRUE(kstest::runUntil([&] { return source_.callsTo("keepBookPlace").size() == 3; }));
    EXPECT_EQ(source_.callsTo("keepBookPlace").last(), parts + "4, 60000");
}

// The second place can go out only when the first send ends. At 9,999 ms it is still waiting, and
// one millisecond later the first is given up and logged.
TEST_F(BookshelfTest, aSendThatHangsIsGivenUpAfterTenSeconds) {
    const Book b = book("b1");
    kstest::LogCapture log;
    source_.holdAnswers();
    shelf().keep(&source_, b, BookPlace{.file = 1, .offset = 5s});
    shelf().keep(&source_, b, BookPlace{.file = 2, .offset = 5s});
    clock_.advance(9'999);
    EXPECT_EQ(source_.callsTo("keepBookPlace").size(), 1);
    clock_.advance(1);
    ASSERT_TRUE(kstest::runUntil([&] { return source_.callsTo("keepBookPlace").size() == 2; }));
    EXPECT_TRUE(log.contains("book place not kept by its source: "));
    // Lets the held calls run out before the fixture and its source are torn down.
    source_.releaseAnswers();
    EXPECT_TRUE(kstest::runUntil([&] { return source_.waitingAnswers() == 0; }));
}

TEST_F(BookshelfTest, keepingMovesTheBookToTheFrontAndRecordsPartPlaces) {
    const Book a = book("a"), b = book("b");
    shelf().add(&source_, a);
    shelf().add(&source_, b);
    runTask(shelf().saveNow());
    // Overwrites the stored list with a marker; any write of the shelf list would replace it, so
    // the marker shows whether one took place.
    store("books.shelf", "untouched");
    // Book a was added first and already stands in front. Its place changes but the order does
    // not, so the list needs no writing.
    shelf().keep(&source_, a, BookPlace{.file = 1, .offset = 30s});
    runTask(shelf().saveNow());
    EXPECT_EQ(onDisk("books.shelf"), nlohmann::ordered_json("untouched")) << "the first book kept in place leaves the shelf list alone";
    EXPECT_EQ((*onDisk("books.places"))["a"]["offsetMs"], 30000);
    // The clock has not moved since the place was kept, so its current time is the one that must
    // have been filled in.
    EXPECT_EQ(shelf().books().first().place.at, at(clock_.nowMs())) << "a place without a time takes the present";

    // Book b stood second and moves to the front. This changes the order, so the list is written
    // and the marker is gone.
    shelf().keep(&source_, b, BookPlace{.file = 0, .offset = 5s});
    runTask(shelf().saveNow());
    EXPECT_EQ((*onDisk("books.shelf"))["books"][0]["book"]["id"], "b");
    EXPECT_EQ((*onDisk("books.parts")).dump(), R"({"a":{"1":30000},"b":{"0":5000}})");

    // Under 1 s, or less than 3 s before the part's end, the part's place is forgotten.
    shelf().keepPart(a, 1, 800ms);
    EXPECT_EQ(shelf().partPlace("a", 1), std::nullopt);
    // 58 s of 60 s leaves 2 s, which counts as the end of the part. The 56,999 ms below leave
    // 3,001 ms and are kept.
    shelf().keepPart(b, 0, 58s);
    EXPECT_EQ(shelf().partPlace("b", 0), std::nullopt);
    shelf().keepPart(b, 2, 56'999ms);
    EXPECT_EQ(shelf().partPlace("b", 2), 56'999ms);
    // The book has parts 0 to 2; a place for part 3 is ignored.
    shelf().keepPart(b, 3, 10s);
    EXPECT_EQ(shelf().partPlace("b", 3), std::nullopt);
}

// A change starts a quiet time of 800 ms, after which just the entries that changed are written:
// nothing at 799 ms, then the one key.
TEST_F(BookshelfTest, onlyFlaggedEntriesAreWrittenAfterTheQuietTime) {
    shelf().markHeard("b1", Chapter{2, 250'900us, "C"});
    clock_.advance(799);
    EXPECT_FALSE(preferences().contains("books.heard"));
    clock_.advance(1);
    ASSERT_TRUE(kstest::runUntil([&] { return preferences().contains("books.heard"); }));
    EXPECT_EQ(preferences().keys(), QStringList{"books.heard"});
    // A heard chapter is stored as its part and its start in whole milliseconds, so 250,900 µs is
    // cut to 250.
    EXPECT_EQ(onDisk("books.heard")->dump(), R"({"b1":["2:250"]})");
    EXPECT_TRUE(kstest::runUntil([&] { return !shelf().unsaved(); })) << "saved once the file is written";
    runTask(shelf().saveNow());
    EXPECT_EQ(preferences().keys(), QStringList{"books.heard"}) << "with no change nothing is written";
}

// With writing blocked, the save at 800 ms fails. The entry has to stay marked as unsaved,
// otherwise saveNow would find nothing to write and the bookmark would be lost.
TEST_F(BookshelfTest, aFailedMarksWriteIsRetriedAndNotLostAtQuit) {
    const BookMark mark{.file = 1, .offset = 12s, .made = at(1'714'564'800'000), .note = "here"};
    kstest::LogCapture log;
    blockWrites(true);
    shelf().addMark("b1", mark);
    clock_.advance(800);
    ASSERT_TRUE(kstest::runUntil([&] { return log.contains("bookshelf save failed: "); }));
    EXPECT_TRUE(shelf().unsaved()) << "the failed entry stays to be written";
    blockWrites(false);
    runTask(shelf().saveNow());
    ASSERT_TRUE(onDisk("books.marks").has_value());
    EXPECT_EQ(onDisk("books.marks")->dump(),
              R"({"b1":[{"file":1,"offsetMs":12000,"made":"2024-05-01T12:00:00.000Z","note":"here"}]})");
    EXPECT_FALSE(shelf().unsaved());
}

// A bookmark is recognised by the time it was made, so no two in a book may share one. Adding the
// same mark twice moves the second on by 1 µs.
TEST_F(BookshelfTest, bookmarksAreUniqueByTheirTime) {
    const BookMark mark{.file = 0, .offset = 5s, .made = at(1000)};
    shelf().addMark("b1", mark);
    shelf().addMark("b1", mark);
    QList<BookMark> marks = shelf().marksOf("b1");
    ASSERT_EQ(marks.size(), 2);
    // Both marks have the same part and offset, so their order is not relied on; the one with the
    // changed time is picked.
    const BookMark later = marks[0].made == mark.made ? marks[1] : marks[0];
    EXPECT_EQ(later.made, mark.made + 1us);
    shelf().editMark("b1", later, "second");
    shelf().removeMark("b1", mark);
    marks = shelf().marksOf("b1");
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].note, QStringLiteral("second"));
    // The copy in later still has its old, empty note while the stored mark says "second". The
    // time alone has to match for it to be removed.
    shelf().removeMark("b1", later);
    runTask(shelf().saveNow());
    EXPECT_EQ(onDisk("books.marks")->dump(), "{}") << "a book without bookmarks leaves the entry";
}

TEST_F(BookshelfTest, finishingOrderingAndRemoving) {
    const Book a = book("a"), b = book("b"), c = book("c");
    for (const Book& each : {a, b, c}) shelf().add(&source_, each);
    shelf().keep(&source_, a, BookPlace{.file = 2, .offset = 30s, .speed = 1.5});
    shelf().markHeard("a", Chapter{0, 0s, "x"});
    // Setting a book back to unfinished starts it over: part and offset return to zero, and heard
    // chapters and part places are cleared. The speed is the listener's choice and survives.
    shelf().setFinished("a", false);
    const BookPlace reset = shelf().find("a")->place;
    EXPECT_EQ(reset.file, 0);
    EXPECT_EQ(reset.offset, 0s);
    EXPECT_EQ(reset.speed, 1.5);
    EXPECT_TRUE(shelf().heardOf("a").isEmpty());
    EXPECT_EQ(shelf().partPlace("a", 2), std::nullopt);

    const auto order = [this] {
        QStringList ids;
        for (const app::ShelfBook& s : shelf().books()) ids.append(s.book.id);
        return ids;
    };
    EXPECT_EQ(order(), (QStringList{"a", "b", "c"}));
    // No target means the end of the list. Placing a book before itself, two lines on, must change
    // nothing.
    shelf().placeBefore("a", std::nullopt);
    EXPECT_EQ(order(), (QStringList{"b", "c", "a"}));
    shelf().placeBefore("a", "a");
    shelf().placeBefore("a", "b");
    EXPECT_EQ(order(), (QStringList{"a", "b", "c"}));
    shelf().addMark("b", BookMark{});
    // Removing a book takes it off the list but must not take the listener's bookmarks with it.
    shelf().remove("b");
    EXPECT_EQ(order(), (QStringList{"a", "c"}));
    EXPECT_EQ(shelf().marksOf("b").size(), 1) << "bookmarks stay";
}

// Decides between the local place and the one from the source. A lead of 10 s is not enough and
// one of 20 s is, so small differences in time do not move the listener.
TEST(BookshelfPlaces, theSourcesPlaceWinsOnlyWhenClearlyNewer) {
    const Book b = book("b", 3, 60s);
    const ks::TimePoint local = at(1'000'000'000);
    const BookPlace here{.file = 1, .offset = 12s, .speed = 1.25, .at = local};
    struct Case {
        const char* name;
        BookPlace local;
        std::optional<ks::RemotePlace> remote;
        BookPlace chosen;
    };
    // Wraps the three values in an optional, so that a case can also say that the source knows no
    // place.
    const auto remote = [](qint64 index, ks::Duration position, std::optional<ks::TimePoint> when) {
        return std::optional<ks::RemotePlace>(ks::RemotePlace{index, position, when});
    };
    // A remote place brings an index, a position and a time but no speed, so the winner takes over
    // the local speed. With three parts of 60 s, index 3 is outside the book, part 0 at 60 s
    // becomes part 1 at 0 s, and part 2 at 60 s has no next part and means finished.
    const Case cases[] = {
        {"none on the source", here, std::nullopt, here},
        {"an index outside the book", here, remote(3, 5s, local + 60s), here},
        {"10 s newer loses", here, remote(2, 5s, local + 10s), here},
        {"20 s newer wins", here, remote(2, 5s, local + 20s), BookPlace{.file = 2, .offset = 5s, .speed = 1.25, .at = local + 20s}},
        {"a local place without a time loses", BookPlace{.file = 1, .offset = 12s}, remote(0, 3s, std::nullopt),
         BookPlace{.file = 0, .offset = 3s}},
        {"the end of a part is the start of the next", here, remote(0, 60s, local + 20s),
         BookPlace{.file = 1, .offset = 0s, .speed = 1.25, .at = local + 20s}},
        {"the end of the last part is a finished book", here, remote(2, 60s, local + 20s),
         BookPlace{.file = 0, .offset = 0s, .speed = 1.25, .finished = true, .at = local + 20s}},
        {"offset 0 on the local part keeps the local offset", here, remote(1, 0s, local + 20s),
         BookPlace{.file = 1, .offset = 12s, .speed = 1.25, .at = local + 20s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::newerPlace(c.local, c.remote, b), c.chosen);
    }
}

TEST(BookshelfPlaces, resumeRewindStepsBackByThePause) {
    // Under 3 s nothing is stepped back, from 3 s it is 5 s, and from 300 s it is 15 s. The case
    // one microsecond short of 300 s makes sure that the pause is not rounded first.
    const std::pair<ks::Duration, ks::Duration> cases[] = {
        {0s, 0s}, {2'900ms, 0s}, {3s, 5s}, {60s, 5s}, {299s, 5s}, {299'999'999us, 5s}, {300s, 15s}, {10min, 15s}};
    for (const auto& [pause, rewind] : cases) {
        SCOPED_TRACE(pause.count());
        EXPECT_EQ(app::resumeRewind(pause), rewind);
    }
}

TEST_F(BookshelfTest, theSourcesPlaceIsAskedForAtMostTwoSeconds) {
    const Book b = book("b");
    const BookPlace local{.file = 1, .offset = 12s, .at = at(clock_.nowMs())};
    // The fake source looks a place up by the id of the book's first part. This one is 30 s newer
    // than the local place, so part 2 wins.
    source_.bookPlacesByFirstTrackId.insert("b-t0", ks::RemotePlace{2, 7s, at(clock_.nowMs()) + 30s});
    EXPECT_EQ(runTask(shelf().placeToStart(&source_, b, local)).file, 2);

    kstest::LogCapture log;
    source_.holdAnswers();
    bool done = false;
    BookPlace chosen;
    // The lambda refers to locals of the test and is kept in a variable, because its coroutine
    // goes on using those captures after the call has returned.
    auto asking = [&]() -> QCoro::Task<void> {
        chosen = co_await shelf().placeToStart(&source_, b, local);
        done = true;
    };
    auto running = asking();
    // One millisecond short of the limit the question is still open. At 2,000 ms the local place
    // is taken and the failure logged, so a silent source cannot keep playback from starting.
    clock_.advance(1'999);
    EXPECT_FALSE(done);
    clock_.advance(1);
    ASSERT_TRUE(kstest::runUntil([&] { return done; }));
    EXPECT_EQ(chosen, local);
    EXPECT_TRUE(log.contains("book place from the source failed: "));
    source_.releaseAnswers();
    EXPECT_TRUE(kstest::runUntil([&] { return source_.waitingAnswers() == 0; }));
}

// A shelved book remembers which sources it came through, and booksFor returns those whose sources
// match the given backend. An id prefix such as "s~" is not proof enough.
TEST_F(BookshelfTest, booksBelongToTheSourcesTheyWereShelvedThrough) {
    kstest::FakeBackend server(QStringLiteral("jellyfin:1")), other(QStringLiteral("jellyfin:2"));
    app::CombinedBackend combined(nullptr);
    combined.setSources(&source_, {{QStringLiteral("s"), &server}});
    shelf().add(&combined, book("s~b"));   // parts "s~b-t0" and so on
    // Its id also begins with "s~", but it was shelved through the plain source, so it must not
    // turn up for the combined one.
    shelf().add(&source_, book("s~plain")); // shelved through one source: no "sources"
    EXPECT_EQ(shelf().find("s~b")->source.dump(), R"({"source":"jellyfin:1+folders","sources":{"s":"jellyfin:1","f":"folders"}})");
    ASSERT_EQ(shelf().booksFor(combined).size(), 1);
    EXPECT_EQ(shelf().booksFor(combined).first().book.id, QStringLiteral("s~b"));
    // The tag "s" stays the same while the server behind it changes, so the book is no longer
    // matched.
    combined.setSources(&source_, {{QStringLiteral("s"), &other}});
    EXPECT_TRUE(shelf().booksFor(combined).isEmpty()) << "another server under the same tag";
}
