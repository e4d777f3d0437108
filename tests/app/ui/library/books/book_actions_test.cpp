// The audiobook actions over a real player with its book side, a real bookshelf and settings:
// where playing an album as a book starts, the shelf entry, and the album record of a book.
#include "app/ui/library/books/book_actions.h"

#include "app/books/book.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"

#include "tests/app/ui/library/library_fixture.h"
#include "tests/app/ui/library/menu_labels.h"

using namespace app;
using namespace std::chrono_literals;

namespace {

// Each test gets five tracks, p1 to p5, of one album, plus a book player built on the fixture's
// own player service. The album passed to the actions carries ids with the "f~" prefix, while the
// source holds the same album under the bare ids.
class BookActionsTest : public kstest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        books_ = std::make_unique<BookPlayer>(service());
        // The context gets its book player before the LibraryActions is built from it.
        context_.books = books_.get();
        actions_ = std::make_unique<LibraryActions>(context_);
        for (int i = 1; i <= 5; ++i) parts_ << folderTrack(QStringLiteral("p%1").arg(i), QStringLiteral("b1"));
        album_.id = QStringLiteral("f~b1");
        album_.title = QStringLiteral("The Long Book");
        album_.artistName = QStringLiteral("An Author");
        album_.library = ks::Library{QStringLiteral("f~L1"), QStringLiteral("Music")};
        // The source's copy differs from album_ only in its ids: b1 and L1 in place of f~b1 and
        // f~L1.
        ks::Album kept = album_;
        kept.id = QStringLiteral("b1");
        kept.library.id = QStringLiteral("L1");
        source_.allAlbums.append(kept);
    }
    void TearDown() override {
        // A book still in the player is handed back to the queue while the book player exists.
        // Only then is that player destroyed, and the base fixture, whose service it was built on,
        // is torn down last.
        if (books_ && books_->book()) run(books_->backToQueue(false));
        books_.reset();
        LibraryTest::TearDown();
    }
    void play(std::optional<QString> from = std::nullopt) {
        run(BookActions::play(context(), album_, parts_, std::move(from)));
    }
    // Waits until the book plays that part from about that place.
    bool playsPart(int part, ks::Duration from = 0ms) {
        // The part loads, then its position is taken.
        const bool there = kstest::runUntil([&] {
            // An empty bookFile() never equals a part number, so this also waits for a book to be
            // there. With from at 8 s, positions from 7.5 s count; with 0 the lower bound is
            // negative and only the part and the playing state decide.
            return books_->bookFile() == part && service().playing() && service().positionNow() >= from - 500ms;
        });
        if (!there) {
            ADD_FAILURE() << "in part " << books_->bookFile().value_or(-1) << " at "
                          << ks::wholeMilliseconds(service().positionNow()) << " ms, wanted " << part;
            return false;
        }
        // The upper bound catches a start too far in: a part wanted at 0 but resumed at 8 s passes
        // the wait and fails here.
        EXPECT_LT(service().positionNow(), from + 3000ms);
        return true;
    }

    std::unique_ptr<BookPlayer> books_;
    QList<ks::Track> parts_;
    ks::Album album_;
};

TEST_F(BookActionsTest, anUnshelvedBookStartsAtItsFirstPartAtNormalSpeed) {
    play();
    ASSERT_TRUE(playsPart(0));
    EXPECT_DOUBLE_EQ(books_->speed(), 1.0);
    // Stops the test before the optional is dereferenced below.
    ASSERT_TRUE(books_->book());
    EXPECT_EQ(books_->book()->id, album_.id);
}

TEST_F(BookActionsTest, aShelvedBookFromItsFourthTrackStartsWhereThatPartWasLeftAtItsSpeed) {
    const Book book = Book::ofAlbum(album_, parts_);
    shelf_.add(combined_.get(), book);
    // The book's own place is in part 1, while part 3 has its own time of 8 s. The start track
    // must win over the place's part, yet the speed of 1.5 still comes from that place.
    BookPlace place;
    place.file = 1;
    place.speed = 1.5;
    shelf_.keep(combined_.get(), book, place);
    shelf_.keepPart(book, 3, 8s);
    play(parts_[3].id);
    ASSERT_TRUE(playsPart(3, 8s));
    EXPECT_DOUBLE_EQ(books_->speed(), 1.5);
}

TEST_F(BookActionsTest, withBooksFromTheStartAPartPlaysFromItsBeginning) {
    // The same 8 s are kept for part 3 as in the test before, so only this setting can explain a
    // start at 0.
    run(settings_.setBooksFrom(PlayFrom::start));
    const Book book = Book::ofAlbum(album_, parts_);
    shelf_.add(combined_.get(), book);
    shelf_.keepPart(book, 3, 8s);
    play(parts_[3].id);
    ASSERT_TRUE(playsPart(3, 0ms));
}

TEST_F(BookActionsTest, aBookInThePlayerJumpsToThePartOrOnlyResumes) {
    play();
    ASSERT_TRUE(playsPart(0));
    run(service().pause());
    // Without this wait playsPart(0) could succeed on the playback from before the pause, and the
    // resume would go untested.
    ASSERT_TRUE(kstest::runUntil([&] { return !service().playing(); }));
    // Without a start track: it resumes where it stood.
    play();
    ASSERT_TRUE(playsPart(0));
    play(parts_[2].id);
    ASSERT_TRUE(playsPart(2, 0ms));
}

TEST_F(BookActionsTest, theShelfEntryAddsWithAToastAndRemovesAtOnce) {
    std::optional<FxMenuEntry> entry = BookActions::shelfEntry(context(), album_);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->label, QStringLiteral("Add to bookshelf"));
    entry->onTap();
    // The tap returns before the book is on the shelf, so the test has to wait for it.
    ASSERT_TRUE(kstest::runUntil([&] { return shelf_.find(album_.id).has_value(); }));
    EXPECT_EQ(toasts_, (QStringList{"Added The Long Book to your bookshelf"}));

    // The entry is asked for again, since its label and action depend on whether the album is on
    // the shelf at that moment.
    entry = BookActions::shelfEntry(context(), album_);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->label, QStringLiteral("Remove from bookshelf"));
    entry->onTap();
    EXPECT_FALSE(shelf_.find(album_.id).has_value()); // at once, no waiting

    // An album without tracks is not shelved, and nothing is said.
    ks::Album empty = album_;
    empty.id = QStringLiteral("f~none");
    // The toast from the first add would otherwise make the last check fail.
    toasts_.clear();
    run(BookActions::addToShelf(context(), empty));
    EXPECT_FALSE(shelf_.find(empty.id).has_value());
    EXPECT_TRUE(toasts_.isEmpty());
}

TEST_F(BookActionsTest, anAlbumIsABookByItsLibraryOrGenreAndABookGivesBackItsAlbum) {
    // album_ has no genre and no library is marked yet, so the answer is no. Genre and library are
    // then tried one at a time, which shows that either alone is enough.
    EXPECT_FALSE(BookActions::isBook(context(), album_));
    ks::Album byGenre = album_;
    byGenre.genres = {QStringLiteral("Audiobook")};
    EXPECT_TRUE(BookActions::isBook(context(), byGenre));
    bookLibraries_ = {QStringLiteral("f~L1")};
    EXPECT_TRUE(BookActions::isBook(context(), album_));

    ks::Album made = BookActions::albumOf(Book::ofAlbum(album_, parts_));
    EXPECT_EQ(made.id, album_.id);
    EXPECT_EQ(made.title, album_.title);
    EXPECT_EQ(made.artistName, album_.artistName);
    EXPECT_EQ(made.library.id, QStringLiteral("f~L1"));
    // A book without parts has no library and no genres.
    made = BookActions::albumOf(Book::ofAlbum(byGenre, {}));
    EXPECT_TRUE(made.library.id.isEmpty());
    EXPECT_TRUE(made.genres.isEmpty());
}

TEST_F(BookActionsTest, playAsAudiobookPlaysTheAlbumAsABook) {
    const FxMenuEntry entry = BookActions::playAsBookEntry(context(), album_);
    EXPECT_EQ(entry.label, QStringLiteral("Play as audiobook"));
    ASSERT_TRUE(entry.onTap);
    // Unlike play() above, nothing here passes the tracks: the entry gets only the album and has
    // to find its parts itself.
    entry.onTap();
    ASSERT_TRUE(playsPart(0));
}

} // namespace
