/*
 * Checks the rules behind a book, with no player involved: how an album's tracks become sorted
 * parts with a series and a narrator, how a time in the whole book maps to a part and an offset,
 * which JSON keys are written or needed, and what counts as a book rather than music. Small
 * builders supply fixed tracks, albums and books, so a test states just the fields its rule
 * depends on. Most tests run a table of cases through one call, with a trace naming the case that
 * failed.
 */
#include "app/books/book.h"
#include "app/books/book_rules.h"
#include "app/core/combined/combined_backend.h"
#include "ks_core/models/json_format_error.h"

#include "tests/support/fake_backend.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

using app::Book;
using app::BookMark;
using app::BookPlace;
using app::Chapter;
using nlohmann::json;

namespace {

using namespace std::chrono_literals;

// Each tag is optional so that a case can name just the ones it is about; an unnamed tag stays
// empty and counts as missing, not as zero. Designated initialisers must follow the order of these
// fields.
struct PartTags {
    std::optional<qint64> disc;
    std::optional<qint64> number;
    std::optional<QString> series;
    std::optional<double> seriesPart;
    std::optional<QString> grouping;
    std::optional<QString> composer;
};

// The title comes from the id, so part "t0" is called "Part t0"; the chapter test relies on that
// name.
ks::Track part(const QString& id, const PartTags& tags = {}, ks::Duration length = 60s) {
    ks::Track t;
    t.id = id;
    t.title = QStringLiteral("Part ") + id;
    t.sortTitle = t.title;
    t.discNumber = tags.disc;
    t.index = tags.number;
    t.series = tags.series;
    t.seriesPart = tags.seriesPart;
    t.grouping = tags.grouping;
    // The composer travels as a credit among the contributors, which is where the narrator rule
    // has to find it.
    if (tags.composer) t.contributors.append(ks::Credit{ks::CreditRole::composer, *tags.composer});
    t.duration = length;
    return t;
}

// The series, its part 4 and the narrator differ from the tags used on the tracks, so an expected
// value shows whether it came from the album or from the parts.
ks::Album album(const QString& title = QStringLiteral("The Book")) {
    ks::Album a;
    a.id = QStringLiteral("f~b1");
    a.title = title;
    a.artistName = QStringLiteral("An Author");
    a.series = QStringLiteral("Album Series");
    a.seriesPart = 4;
    a.narrator = QStringLiteral("Album Narrator");
    a.thumb = QStringLiteral("thumb-1");
    return a;
}

// Gives one part per length with the ids t0, t1 and so on. An empty list makes a book without
// parts, which the time and selection rules must also accept.
Book bookOfLengths(const QList<ks::Duration>& lengths) {
    Book book;
    book.id = QStringLiteral("f~b");
    book.title = QStringLiteral("B");
    for (int i = 0; i < lengths.size(); ++i) book.files.append(part(QStringLiteral("t%1").arg(i), {}, lengths[i]));
    return book;
}

QStringList idsOf(const Book& book) {
    QStringList ids;
    for (const ks::Track& t : book.files) ids.append(t.id);
    return ids;
}

} // namespace

// Runs an album with differently tagged tracks through ofAlbum. Series and narrator are settled by
// what the tags have most in common, and the album's own values stand in where the tracks say
// nothing.
TEST(BookOfAlbum, partsAreSortedAndSeriesAndNarratorFollowTheRules) {
    struct Case {
        const char* name;
        QList<ks::Track> tracks;
        std::optional<QString> series;
        std::optional<double> seriesPart;
        std::optional<QString> narrator;
    };
    // In the first case both series come to three tracks once " Early " is trimmed. The "Late"
    // tracks are listed first but have disc 2, while the "Early" ones have no disc and sort ahead
    // of them, so the tie is settled after sorting and not by input order.
    const Case cases[] = {
        {"equally frequent series tags: the earlier track's in book order wins",
         {part("a", {.disc = 2, .number = 1, .series = "Late", .seriesPart = 1}),
          part("b", {.disc = 2, .number = 2, .series = "Late", .seriesPart = 1}),
          part("c", {.disc = 2, .number = 3, .series = "Late", .seriesPart = 1}),
          part("d", {.number = 1, .series = " Early ", .seriesPart = 3}),
          part("e", {.number = 2, .series = "Early", .seriesPart = 2.5}),
          part("f", {.number = 3, .series = "Early", .seriesPart = 1})},
         // " Early " counts as "Early", but the lowest part is taken only among exact tags.
         QStringLiteral("Early"), 1.0, QStringLiteral("Album Narrator")},
        {"a common grouping tag: that series and no part, even with the album's part",
         {part("a", {.number = 1, .grouping = "Grouped"}), part("b", {.number = 2, .grouping = "Grouped"})},
         QStringLiteral("Grouped"), std::nullopt, QStringLiteral("Album Narrator")},
        {"no series and no grouping: the album's series and part",
         {part("a", {.number = 1}), part("b", {.number = 2})}, QStringLiteral("Album Series"), 4.0,
         QStringLiteral("Album Narrator")},
        {"series tags without parts give no part",
         {part("a", {.number = 1, .series = "S"}), part("b", {.number = 2, .series = "S"})}, QStringLiteral("S"),
         std::nullopt, QStringLiteral("Album Narrator")},
        {"the narrator is the most common composer",
         {part("a", {.number = 1, .composer = "Reader One"}), part("b", {.number = 2, .composer = "Reader Two"}),
          part("c", {.number = 3, .composer = "Reader Two"})},
         QStringLiteral("Album Series"), 4.0, QStringLiteral("Reader Two")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Book book = Book::ofAlbum(album(), c.tracks);
        EXPECT_EQ(book.series, c.series);
        EXPECT_EQ(book.seriesPart, c.seriesPart);
        EXPECT_EQ(book.narrator, c.narrator);
        // Id, author and thumb come from the album whatever the tracks are tagged with, so they
        // are the same for every case.
        EXPECT_EQ(book.id, QStringLiteral("f~b1"));
        EXPECT_EQ(book.author, QStringLiteral("An Author"));
        EXPECT_EQ(book.thumb, QStringLiteral("thumb-1"));
    }
    const Book sorted = Book::ofAlbum(album(), cases[0].tracks);
    // Tracks d, e and f have no disc number and come before those of disc 2; within each group the
    // track number decides.
    EXPECT_EQ(idsOf(sorted), (QStringList{"d", "e", "f", "a", "b", "c"}));
    // A title of nothing but spaces is replaced, while one with text in it keeps its outer spaces.
    // Both calls also show that an empty track list is accepted.
    EXPECT_EQ(Book::ofAlbum(album(QStringLiteral("   ")), {}).title, QStringLiteral("Unknown album"));
    EXPECT_EQ(Book::ofAlbum(album(QStringLiteral(" Spaced ")), {}).title, QStringLiteral(" Spaced "));
}

// The parts start at 0 s, 10 s and 30 s and the book ends at 60 s. placeAt takes whole parts off
// the time until the rest fits, so 29 s is 29 - 10 = 19 s into part 1.
TEST(BookTimes, placeAtAndBeforeStayWithinTheBook) {
    const Book book = bookOfLengths({10s, 20s, 30s});
    struct Case {
        ks::Duration time;
        int part;
        ks::Duration offset;
    };
    // A time on a boundary belongs to the part that starts there: 10 s is part 1 at 0 s, not part
    // 0 at its end. Times below zero are held at the start of the book.
    const Case cases[] = {
        {-5s, 0, 0s}, {0s, 0, 0s}, {9s, 0, 9s}, {10s, 1, 0s}, {29s, 1, 19s}, {59s, 2, 29s},
        {60s, 2, 30s}, {500s, 2, 30s}, // past the end: the last part at its length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.count());
        EXPECT_EQ(book.placeAt(c.time), std::make_pair(c.part, c.offset));
    }
    // A part without a length stops the walk with all the time that is left.
    const Book unknown = bookOfLengths({10s, 0s, 30s});
    // Of the 100 s, part 0 takes 10 s and the other 90 s land in part 1; part 2 is not reached
    // although its length is known.
    EXPECT_EQ(unknown.placeAt(100s), std::make_pair(1, ks::Duration{90s}));
    EXPECT_EQ(bookOfLengths({}).placeAt(5s), std::make_pair(0, ks::Duration{0}));

    // before() adds up the parts ahead of an index and accepts indexes outside the book: -1 gives
    // nothing, 2 gives 10 + 20 = 30 s, and 7 gives the whole 60 s.
    EXPECT_EQ(book.before(-1), 0s);
    EXPECT_EQ(book.before(2), 30s);
    EXPECT_EQ(book.before(7), 60s);
    EXPECT_EQ(book.length(), 60s);
    // 10 s of part 0 plus the 5 s offset in part 1.
    EXPECT_EQ(book.elapsed(BookPlace{.file = 1, .offset = 5s}), 15s);
}

TEST(BookChapters, partsWithoutReadChaptersCountAsOneChapter) {
    const Book book = bookOfLengths({10s, 20s});
    // Part 0 has an entry with an empty list, which must act like a part whose chapters were not
    // read: it becomes one chapter at 0 s under the part's title.
    const QHash<int, QList<Chapter>> read{{1, {Chapter{1, 0s, "One"}, Chapter{1, 7s, "Two"}}}, {0, {}}};
    // Chapter starts count from their own part, so "Two" stays at 7 s and is not moved to 17 s of
    // the book.
    const QList<Chapter> expected{Chapter{0, 0s, "Part t0"}, Chapter{1, 0s, "One"}, Chapter{1, 7s, "Two"}};
    EXPECT_EQ(book.chapters(read), expected);
    // The start must take part in the hash, since two chapters of one part can share a title.
    EXPECT_NE(qHash(Chapter{1, 7s, "Two"}), qHash(Chapter{1, 8s, "Two"}));
}

TEST(BookJson, formsKeepTheirKeysAndReadLeniently) {
    Book book = bookOfLengths({10s});
    // An empty author is still written, whereas the narrator, which was never set, must leave no
    // key at all.
    book.author = QString();
    book.series = QStringLiteral("S");
    book.seriesPart = 2.5;
    // Going through text gives the reader what a stored file would give it.
    const json written = json::parse(book.toJson().dump());
    EXPECT_EQ(book.toJson().dump().find("\"narrator\""), std::string::npos);
    QStringList keys;
    // Key order can be checked on the ordered form only, because plain json sorts its keys. The
    // form is held in a variable since items() merely refers to it and must not outlive a
    // temporary.
    const nlohmann::ordered_json form = book.toJson();
    for (const auto& [key, value] : form.items()) keys.append(QString::fromStdString(key));
    EXPECT_EQ(keys, (QStringList{"id", "title", "author", "series", "seriesPart", "files"}));
    const Book read = Book::fromJson(written);
    EXPECT_EQ(read.toJson(), book.toJson());

    json noAuthor = written;
    noAuthor.erase("author");
    EXPECT_EQ(Book::fromJson(noAuthor).author, QString());
    // These three keys have no fallback: a book lacking one of them is refused with
    // JsonFormatError, while a missing author above simply reads as empty.
    for (const char* required : {"id", "title", "files"}) {
        SCOPED_TRACE(required);
        json broken = written;
        broken.erase(required);
        EXPECT_THROW(Book::fromJson(broken), ks::JsonFormatError);
    }

    const ks::TimePoint at{std::chrono::milliseconds(1'714'566'896'789) + std::chrono::microseconds(12)};
    const BookPlace place{.file = 2, .offset = 1999999us, .speed = 1.5, .finished = false, .at = at};
    // The offset is cut to whole milliseconds, so 1,999,999 µs becomes 1999 and not 2000. The time
    // keeps its microseconds, and finished is left out while it is false.
    EXPECT_EQ(place.toJson().dump(),
              R"({"file":2,"offsetMs":1999,"speed":1.5,"at":"2024-05-01T12:34:56.789012Z"})");
    // Just the time is compared, because the offset has lost its last 999 µs on the way.
    EXPECT_EQ(BookPlace::fromJson(json::parse(place.toJson().dump())).at, at);
    EXPECT_EQ(BookPlace{.finished = true}.toJson().dump(), R"({"file":0,"offsetMs":0,"speed":1.0,"finished":true})");
    EXPECT_EQ(BookPlace::fromJson(json::object()), BookPlace{});
    // A place is read more leniently than a book: an unreadable date or a null speed falls back to
    // the default instead of throwing.
    EXPECT_EQ(BookPlace::fromJson(json{{"at", "not a date"}, {"speed", nullptr}}), BookPlace{});
    // The zone is applied on reading: 14:34:56 at +02:00 is 12:34:56 UTC.
    EXPECT_EQ(BookPlace::fromJson(json{{"at", "2024-05-01T14:34:56+02:00"}}).at,
              ks::TimePoint{std::chrono::milliseconds(1'714'566'896'000)});

    const BookMark mark = BookMark::fromJson(json{{"file", 1}, {"offsetMs", 2500}});
    EXPECT_EQ(mark.made, ks::TimePoint{});
    EXPECT_EQ(mark.note, QString());
    EXPECT_EQ(mark.offset, 2500ms);
    // A time without microseconds is written with three decimals, against six for the place above,
    // and an empty note is dropped.
    EXPECT_EQ(mark.toJson().dump(), R"({"file":1,"offsetMs":2500,"made":"1970-01-01T00:00:00.000Z"})");
    EXPECT_EQ(mark.withNote("n").toJson()["note"], "n");
}

// A track is a book through its library, one of its genres, or an .m4b ending; any one of these is
// enough. Albums are filtered by library and genre.
TEST(BookRules, tracksAlbumsAndGenresAreRecognised) {
    const QSet<QString> bookLibraries{QStringLiteral("f~books")};
    struct Case {
        const char* name;
        ks::Track track;
        bool book;
    };
    ks::Track inLibrary = part("a");
    inLibrary.library = ks::Library{QStringLiteral("f~books"), {}};
    ks::Track spacedGenre = part("b");
    // One fitting genre among others is enough. Outer spaces and capitals are ignored, also for a
    // letter such as Ö, but the hyphen in the next track's genre is not.
    spacedGenre.genres = {QStringLiteral("Rock"), QStringLiteral("  HÖRBUCH ")};
    ks::Track hyphen = part("c");
    hyphen.genres = {QStringLiteral("audio-book")};
    ks::Track upperPath = part("d");
    upperPath.file = QStringLiteral("/books/Part1.M4B");
    // Here the file path is left unset, so the ending has to be found in the media key.
    ks::Track keyOnly = part("e");
    keyOnly.mediaKey = QStringLiteral("item/part.m4b");
    const Case cases[] = {
        {"in a book library", inLibrary, true}, {"a spaced, capitalised book genre", spacedGenre, true},
        {"a hyphenated genre", hyphen, false},  {"a capital .M4B path", upperPath, true},
        {"a media key ending in .m4b", keyOnly, true}, {"music", part("f"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::isBookTrack(c.track, bookLibraries), c.book);
    }

    ks::Album music = album();
    music.library = ks::Library{QStringLiteral("f~music"), {}};
    ks::Album shelved = music;
    shelved.id = QStringLiteral("f~b2");
    shelved.genres = {QStringLiteral("Livre Audio")};
    // Copied from the plain music album, so the book library is the one thing that can rule it
    // out.
    ks::Album inBooks = music;
    inBooks.id = QStringLiteral("f~b3");
    inBooks.library = ks::Library{QStringLiteral("f~books"), {}};
    const QList<ks::Album> albums = app::musicAlbums({music, shelved, inBooks}, bookLibraries);
    ASSERT_EQ(albums.size(), 1);
    EXPECT_EQ(albums.first().id, music.id);
}

// A missing selection means no limit and is not the same as an empty set, which means nothing is
// left to show.
TEST(BookRules, musicLibrariesLeaveTheBookLibrariesOut) {
    const QList<ks::Library> libraries{{QStringLiteral("m"), {}}, {QStringLiteral("b"), {}}};
    const QSet<QString> books{QStringLiteral("b")};
    EXPECT_EQ(app::musicLibraries(std::nullopt, libraries, {}), std::nullopt);
    // With a book library to leave out, "no limit" has to turn into an explicit set: m and b
    // without b gives m. With no book libraries, the case before, it can stay unset.
    EXPECT_EQ(app::musicLibraries(std::nullopt, libraries, books), (QSet<QString>{"m"}));
    EXPECT_EQ(app::musicLibraries(QSet<QString>{"b"}, libraries, books), QSet<QString>{});

    int loads = 0;
    // Counts its calls through a reference. The function is kept in a local so that it is still
    // there while the coroutine made from it runs.
    const app::AlbumLoad load = [&loads](ks::LibraryFilter) -> QCoro::Task<QList<ks::Album>> {
        ++loads;
        co_return QList<ks::Album>{};
    };
    const QSet<QString> onlyBooks{QStringLiteral("b")};
    // Selecting nothing but book libraries leaves an empty set, and then the answer is an empty
    // list without any load.
    EXPECT_TRUE(kstest::runTask(app::musicAlbumsOf(load, onlyBooks, libraries, books)).isEmpty());
    EXPECT_EQ(loads, 0);
    kstest::runTask(app::musicAlbumsOf(load, std::nullopt, libraries, books));
    EXPECT_EQ(loads, 1);
}

TEST(BookRules, booksOnShowFollowTheSelectionAndLibrariesOff) {
    kstest::FakeBackend local;
    kstest::FakeBackend opened(QStringLiteral("opened"));
    app::CombinedBackend combined(&opened);
    combined.setSources(&local, {});
    combined.setOffLibraries({QStringLiteral("f~off")});
    // Puts the book's single part into the given library; an empty id stands for a part that names
    // none.
    const auto bookIn = [](const QString& library) {
        Book book = bookOfLengths({10s});
        book.files[0].library = ks::Library{library, {}};
        return book;
    };
    // A book with no parts, or whose part names no library, cannot be judged by the selection and
    // stays visible.
    EXPECT_TRUE(app::bookOnShow(bookOfLengths({}), QSet<QString>{"f~x"}, combined));
    EXPECT_TRUE(app::bookOnShow(bookIn(QString()), QSet<QString>{"f~x"}, combined));
    EXPECT_TRUE(app::bookOnShow(bookIn("o~L"), QSet<QString>{"f~x"}, combined));
    // A library switched off hides its books even when no selection is made.
    EXPECT_FALSE(app::bookOnShow(bookIn("f~off"), std::nullopt, combined));
    EXPECT_TRUE(app::bookOnShow(bookIn("f~x"), QSet<QString>{"f~x"}, combined));
    EXPECT_FALSE(app::bookOnShow(bookIn("f~y"), QSet<QString>{"f~x"}, combined));
    EXPECT_TRUE(app::bookOnShow(bookIn("f~y"), std::nullopt, combined));
}

TEST(BookLabels, seriesNarratorAndCreditLines) {
    // The name is trimmed, and a whole part number is shown without decimals.
    EXPECT_EQ(app::seriesLabel(QStringLiteral(" Saga "), 3.0), QStringLiteral("Saga, book 3"));
    EXPECT_EQ(app::seriesLabel(QStringLiteral("Saga"), 2.5), QStringLiteral("Saga, book 2.5"));
    EXPECT_EQ(app::seriesLabel(QStringLiteral("Saga"), std::nullopt), QStringLiteral("Saga"));
    // A blank name gives no label at all, even with a part number.
    EXPECT_EQ(app::seriesLabel(QStringLiteral("   "), 1.0), std::nullopt);
    EXPECT_EQ(app::partLabel(3.0), QStringLiteral("3"));
    EXPECT_EQ(app::partLabel(1.25), QStringLiteral("1.25"));

    // The credit line is put together from whatever is present: each name is trimmed, a blank one
    // is skipped together with its "Narrated by", and the dot appears only between two names.
    Book book;
    book.narrator = QStringLiteral(" Reader ");
    EXPECT_EQ(book.credit(), QStringLiteral("Narrated by Reader"));
    book.author = QStringLiteral("Author");
    EXPECT_EQ(book.credit(), QStringLiteral("Author · Narrated by Reader"));
    book.narrator = QStringLiteral(" ");
    EXPECT_EQ(book.credit(), QStringLiteral("Author"));
    EXPECT_EQ(app::labelOf(app::BookOrder::added), QStringLiteral("Recently added"));
}
