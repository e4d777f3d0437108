/*
 * Plays short generated books through a BookPlayer and checks where they start, which chapters
 * count as heard, what the shelf keeps and how the music queue waits and returns. Audio runs in
 * real time, while pauses, place ages, sleep ticks and keeper rounds follow a fake clock, so the
 * tests move that clock and then wait on the event loop for the outcome. The fixture makes the
 * book player on first use and attaches the shelf's keeper to it in the same step; teardown
 * detaches the keeper before the player goes.
 */
#include "tests/playback/fake_cast_session.h"
#include "tests/playback/player_fixture.h"

#include "app/books/bookshelf.h"
#include "app/books/bookshelf_player.h"
#include "app/playback/book_player.h"
#include "app/state/preferences.h"
#include "tests/support/log_capture.h"

#include <QCoreApplication>

namespace kstest {
namespace {

using namespace std::chrono_literals;
using app::Book;
using app::BookPlace;
using app::Chapter;

// A book of three parts in M4A: the first of 62 s with chapters at 0, 3.2 s and 60 s, then
// parts of 8 s and 2 s without chapters. Music tracks of the fixture play as the queue.
class BookTest : public PlayerTest {
protected:
    // The base comes first because its temporary folder holds the preferences file. The clock is
    // replaced before a test body can ask for the service, so player, shelf and keeper share one
    // time. The shelf uses the preferences, and the keeper uses the shelf.
    void SetUp() override {
        PlayerTest::SetUp();
        clock_ = &fake_;
        preferences_ = std::make_unique<app::Preferences>(QDir(dir_.path()).filePath("preferences.json"));
        shelf_ = std::make_unique<app::Bookshelf>(preferences_.get(), fake_);
        shelfPlayer_ = std::make_unique<app::BookshelfPlayer>(*shelf_, fake_);
    }
    // Ends things in the reverse order of their use: the keeper lets go of the book player, the
    // book player goes before the service it was built on, and the base comes last. A test may
    // have detached the keeper already.
    void TearDown() override {
        if (shelfPlayer_) shelfPlayer_->detach();
        books_.reset();
        PlayerTest::TearDown();
    }

    // Made on the first call, so a test can first set up the queue or the shelf. Creating and
    // attaching belong together: without the keeper attached, nothing played would reach the
    // shelf.
    app::BookPlayer& books() {
        if (!books_) {
            books_ = std::make_unique<app::BookPlayer>(service());
            shelfPlayer_->attach(*books_);
        }
        return *books_;
    }

    // Ids and files count from 0, titles and track numbers from 1: index 0 gives "p0" and
    // "part0.m4a", but "Part 1". The media file is really written, so the engine reads its
    // chapters from it.
    ks::Track part(int index, int ms, const std::vector<FixtureChapter>& chapters) {
        ks::Track t;
        t.id = app::CombinedBackend::tag(app::folderTag, QStringLiteral("p%1").arg(index));
        t.title = QStringLiteral("Part %1").arg(index + 1);
        t.sortTitle = t.title;
        t.index = index + 1;
        t.duration = std::chrono::milliseconds(ms);
        t.library = ks::Library{QStringLiteral("f~L1"), QStringLiteral("Music")};
        t.albumId = QStringLiteral("f~book");
        t.mediaKey = makeChapteredM4a(QDir(dir_.path()).filePath(QStringLiteral("part%1.m4a").arg(index)), ms, chapters);
        return t;
    }

    // The empty and the padded chapter titles are there to test naming and trimming. The parts
    // begin at 0, 62 and 70 s of the whole book, which lasts 72 s. Each call writes the files
    // again, so tests keep the result and reuse it.
    Book book() {
        ks::Album album;
        album.id = QStringLiteral("f~book");
        album.title = QStringLiteral("The Long Book");
        album.artistName = QStringLiteral("An Author");
        return Book::ofAlbum(album, {part(0, 62'000, {{0, "Opening"}, {3'200, ""}, {60'000, "  Last  "}}),
                                     part(1, 8'000, {}), part(2, 2'000, {})});
    }

    // Waits until the engine's chapters of the first part are in.
    bool chaptersRead() {
        // Five is the three chapters inside the first part plus one for each of the two parts that
        // have none.
        return runUntil([&] { return books().chapters().size() == 5; });
    }
    ks::Duration position() { return service().positionNow(); }
    // Waits until the player is in that part (the service's index is the parked queue's).
    bool inPart(int part) {
        // Both are asked because they can differ for a moment while parts change; the failure text
        // tells where the player stayed.
        const bool there = runUntil([&] { return service().player().currentIndex() == part && books().bookFile() == part; });
        if (!there) ADD_FAILURE() << "in part " << service().player().currentIndex().value_or(-1) << ", wanted " << part;
        return there;
    }
    // Moves the fake clock in sleep ticks while the player plays in real time.
    bool tickUntil(const std::function<bool()>& done, int ticks = 400) {
        // Each round moves the fake clock by a whole tick but lets only about 20 ms of real time
        // pass, in which the never-true condition keeps the event loop running. The default of 400
        // rounds gives the audio about 8 s.
        for (int i = 0; i < ticks && !done(); ++i) {
            fake_.advance(app::BookPlayer::sleepTickMs);
            runUntil([] { return false; }, 20ms);
        }
        return done();
    }

    // Members are destroyed in reverse order, so each one goes before those declared above it that
    // it refers to, and the clock goes last.
    FakeClock fake_;
    std::unique_ptr<app::Preferences> preferences_;
    std::unique_ptr<app::Bookshelf> shelf_;
    std::unique_ptr<app::BookshelfPlayer> shelfPlayer_;
    std::unique_ptr<app::BookPlayer> books_;
};

TEST(BookChapterList, theEngineListBecomesChaptersFromTheStartOfThePart) {
    // A missing list also gives an empty result here, which is why the first use asserts
    // has_value() beforehand.
    const auto starts = [](const std::optional<QList<Chapter>>& chapters) {
        QList<qint64> out;
        for (const Chapter& c : chapters.value_or(QList<Chapter>{})) out.append(c.start.count());
        return out;
    };
    // The list is out of order on purpose. The entry at 3.2 s sorts to the front and its start is
    // moved to 0, so no stretch of the part is without a chapter; 60.0000004 s is 60,000,000.4 µs
    // and becomes 60,000,000.
    const auto read = app::BookPlayer::chaptersFromList(
        2, R"([{"title":"","time":60.0000004},{"title":" Late ","time":3.2},{"time":61.5,"title":7}])");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(starts(read), (QList<qint64>{0, 60'000'000, 61'500'000})) << "sorted, the first at 0, microseconds rounded";
    EXPECT_EQ((*read)[0].title, QStringLiteral("Late"));
    // The untitled entry is first in the input and second after sorting, so "Chapter 1" shows that
    // the number is given before the sort.
    EXPECT_EQ((*read)[1].title, QStringLiteral("Chapter 1")) << "named by its place in the engine's list";
    EXPECT_EQ((*read)[2].title, QStringLiteral("7"));
    EXPECT_EQ((*read)[0].file, 2);

    EXPECT_EQ(starts(app::BookPlayer::chaptersFromList(0, R"([{"time":3.2},{"time":60}])")),
              (QList<qint64>{0, 60'000'000}));
    // An empty list is a valid answer and differs from nullopt, which means the text could not be
    // used. One entry without a time is enough to reject the whole list.
    EXPECT_EQ(app::BookPlayer::chaptersFromList(0, "[]"), QList<Chapter>{});
    EXPECT_EQ(app::BookPlayer::chaptersFromList(0, R"([{"time":1},{"time":2},{"title":"no time"}])"), std::nullopt);
    EXPECT_EQ(app::BookPlayer::chaptersFromList(0, "not json"), std::nullopt);
    EXPECT_EQ(app::BookPlayer::chaptersFromList(0, R"({"time":1})"), std::nullopt);
}

TEST_F(BookTest, chaptersComeFromTheEngineAndPlayChapterCrossesParts) {
    const Book b = book();
    ASSERT_TRUE(run(books().playBook(combined_.get(), b, BookPlace{})));
    ASSERT_TRUE(chaptersRead());
    const QList<Chapter> chapters = books().chapters();
    EXPECT_EQ(chapters[0], (Chapter{0, 0s, "Opening"}));
    EXPECT_EQ(chapters[1].file, 0);
    // The start has been through the file and the engine's seconds, so it is compared to within 1
    // ms.
    EXPECT_NEAR(chapters[1].start.count(), 3'200'000, 1'000);
    // The empty title is replaced by the chapter's place in the list, counted from 1.
    EXPECT_EQ(chapters[1].title, QStringLiteral("Chapter 2"));
    EXPECT_EQ(chapters[2], (Chapter{0, 60s, "Last"}));
    EXPECT_EQ(chapters[3], (Chapter{1, 0s, "Part 2"})) << "a part without chapters is one chapter";
    EXPECT_EQ(chapters[4], (Chapter{2, 0s, "Part 3"}));
    // The start is the second value: 62 s + 8 s = 70 s into the whole book, and 2 s later, at 72
    // s, the chapter ends. An index outside the list gives two zeros.
    EXPECT_EQ(books().chapterSpan(4), std::make_pair(ks::Duration{72s}, ks::Duration{70s}));
    EXPECT_EQ(books().chapterSpan(-1), std::make_pair(ks::Duration{0}, ks::Duration{0}));

    run(books().playChapter(4));
    ASSERT_TRUE(inPart(2));
    EXPECT_LT(position(), 1s);
    EXPECT_EQ(books().chapterIndex(), 4);

    // A chapter that starts its part resumes where that part was left.
    shelf_->keepPart(b, 1, 1'500ms);
    run(books().playChapter(3));
    ASSERT_TRUE(inPart(1));
    EXPECT_TRUE(runUntil([&] { return position() >= 1'450ms; }, 3s)) << position().count();
    EXPECT_EQ(shelf_->partPlace(b.id, 2), std::nullopt) << "part 3 was left under 1 s in";

    run(books().playChapter(1));
    ASSERT_TRUE(inPart(0));
    // This chapter begins inside its part, so playing it goes to its own start at 3.2 s. The upper
    // bound leaves time for the audio to move on before the check sees it.
    EXPECT_TRUE(runUntil([&] { return position() >= 3'150ms && position() < 4'500ms; }, 3s)) << position().count();
}

// Whatever the listeners read when last told names the chapter the resumed place is in, also
// when the chapters came in before the engine was at that place.
TEST_F(BookTest, theListenersAreToldTheChapterTheResumedPlaceIsIn) {
    const Book b = book();
    std::optional<int> told;
    // The connection ends with this object. It is declared after the variable the handler writes
    // to and so is destroyed before it.
    QObject listening;
    QObject::connect(&service(), &app::PlayerService::changed, &listening, [&] { told = books().chapterIndex(); });
    ASSERT_TRUE(run(books().playBook(combined_.get(), b, BookPlace{.file = 0, .offset = 30s})));
    ASSERT_TRUE(chaptersRead());
    // 30 s lies between the starts at 3.2 s and 60 s, so the chapter index is 1.
    ASSERT_TRUE(runUntil([&] { return position() >= 30s && books().chapterIndex() == 1; }));
    // Waits on the value noted in the last signal, not on a fresh question to the player: a right
    // index that no signal announced would fail here.
    EXPECT_TRUE(runUntil([&] { return told == 1; }, 2s)) << "told of chapter " << told.value_or(-1);
}

TEST_F(BookTest, resumingRewindsByTheLengthOfThePause) {
    const Book b = book();
    ASSERT_TRUE(run(books().playBook(combined_.get(), b, BookPlace{.file = 0, .offset = 30s}, false, false)));
    // Length of the pause in milliseconds and the rewind expected for it: none after 2 s, 5 s
    // after a minute, 15 s after ten minutes.
    const std::pair<qint64, ks::Duration> cases[] = {{2'000, 0s}, {60'000, 5s}, {600'000, 15s}};
    for (const auto& [pauseMs, rewind] : cases) {
        SCOPED_TRACE(pauseMs);
        run(service().play());
        ASSERT_TRUE(runUntil([&] { return service().playing(); }));
        // Each case starts from 30 s again, so the longest rewind still ends well above 0 and the
        // result of one case does not shift the next.
        run(service().seek(30s));
        ASSERT_TRUE(runUntil([&] { return position() >= 30s && position() < 31s; }));
        run(service().pause());
        ASSERT_TRUE(runUntil([&] { return !service().player().playing(); }));
        const ks::Duration before = position();
        // Only the fake clock moves, so the ten minutes take no real time and the paused position
        // stays.
        fake_.advance(pauseMs);
        run(service().play());
        EXPECT_TRUE(runUntil([&] {
            const ks::Duration after = position();
            // Playback moves on while the check waits, hence more room above than below. Paused at
            // 30.2 s for a minute, the place must be between 25.1 and 25.8 s; the ranges of the
            // three cases do not overlap.
            return after >= before - rewind - 100ms && after <= before - rewind + 600ms;
        }, 3s)) << "from " << before.count() << " to " << position().count();
    }
}

TEST_F(BookTest, aChapterPlayedIntoTheNextIsHeardAndOneChosenByHandIsNot) {
    const Book b = book();
    // Gives the first part a kept place, so its absence after the part was played to its end
    // proves that it was cleared.
    shelf_->keepPart(b, 0, 20s);
    // The second chapter ends at 60 s, 1.5 s after this start, and the part ends 2 s after that,
    // so both changes happen by plain playing.
    ASSERT_TRUE(run(books().playBook(combined_.get(), b, BookPlace{.file = 0, .offset = 58'500ms}, false)));
    ASSERT_TRUE(chaptersRead());
    const QList<Chapter> all = books().chapters();
    const QString second = app::Bookshelf::chapterKey(all[1]);
    const QString last = app::Bookshelf::chapterKey(all[2]);
    ASSERT_TRUE(runUntil([&] { return shelf_->heardOf(b.id).contains(second); }, 5s));
    EXPECT_EQ(shelf_->heardOf(b.id), QStringList{second}) << "reading the chapters is no move to the next one";

    // Into the next part: the last chapter of the first is heard, and that part starts afresh.
    ASSERT_TRUE(inPart(1));
    EXPECT_TRUE(runUntil([&] { return shelf_->heardOf(b.id).contains(last); }, 3s));
    EXPECT_EQ(shelf_->partPlace(b.id, 0), std::nullopt);

    // The next chapter chosen by hand: the one left was not heard to its end.
    run(books().playChapter(4));
    ASSERT_TRUE(inPart(2));
    // Waits until the new chapter has played for a moment, so a wrongly recorded chapter would
    // have had time to reach the shelf before its absence is checked.
    EXPECT_TRUE(runUntil([&] { return books().chapterIndex() == 4 && position() > 300ms; }, 3s));
    EXPECT_FALSE(shelf_->heardOf(b.id).contains(app::Bookshelf::chapterKey(all[3])));
}

// The engine tells the part it opens at 0 until it has reached the start place. Told right after
// the chapters were read (as happens on a busy machine), that is no chapter heard to its end.
TEST_F(BookTest, theOpeningReportOfAPartBeforeItsStartPlaceIsNoChapterHeard) {
    const Book b = book();
    QObject listening;
    bool told = false;
    QObject::connect(&service(), &app::PlayerService::changed, &listening, [&] {
        // Acts once, at the first signal after all five chapters are in. It looks at books_ first
        // because books() would create a player from inside the handler.
        if (told || !books_ || books().chapters().size() != 5) return;
        // Set before the event is sent, since that event can raise the same signal again and would
        // otherwise send another one from within itself.
        told = true;
        // No position is set, so the report has the default one although the book was asked to
        // start at 58.5 s.
        ks::PlaybackEvent opening;
        opening.state = ks::ProcessingState::Ready;
        opening.durationUs = 62'000'000;
        opening.currentIndex = 0;
        Q_EMIT service().player().mediaPlayer()->playbackEvent(opening);
    });
    ASSERT_TRUE(run(books().playBook(combined_.get(), b, BookPlace{.file = 0, .offset = 58'500ms}, false)));
    ASSERT_TRUE(chaptersRead());
    // Without this the test would also pass when the early report was never sent.
    ASSERT_TRUE(told);
    const QString second = app::Bookshelf::chapterKey(books().chapters()[1]);
    ASSERT_TRUE(runUntil([&] { return shelf_->heardOf(b.id).contains(second); }, 5s));
    EXPECT_EQ(shelf_->heardOf(b.id), QStringList{second}) << "the first chapter was never played";
}

TEST_F(BookTest, aBookStopsTheCastAndPlaysHereWhileTheQueueWaitsAtTheSpeakersPlace) {
    run(service().playContext(combined_.get(), tracks({"a", "b"}), "Album", {}));
    ASSERT_TRUE(runUntil([&] { return service().player().playing() && position() >= 200ms; }));
    run(service().pause());
    QList<std::shared_ptr<FakeCastSession>> sessions;
    // The list keeps a share of each session, so its counters can still be read after the service
    // has dropped the cast.
    const app::CastConnect connect = [&](app::CastHooks hooks) {
        auto made = std::make_shared<FakeCastSession>(std::move(hooks), fake_);
        sessions.append(made);
        return made;
    };
    run(service().castTo(connect));
    ASSERT_TRUE(service().casting());
    // The fake session counts as ready only after this much time on the fake clock, so it has to
    // pass before play.
    fake_.advance(sessions[0]->readyAfterMs);
    run(service().play());
    // Three seconds on the speaker take its place away from where the queue was paused here, so
    // the check on the parked queue can tell the two apart.
    fake_.advance(3'000);
    // Read before the book starts, because starting it ends the session.
    const ks::Duration there = sessions[0]->position();
    int told = 0;
    books().castHook = [&] { ++told; };

    ASSERT_TRUE(run(books().playBook(combined_.get(), book(), BookPlace{})));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(service().casting());
    EXPECT_EQ(sessions[0]->ends, 1);
    EXPECT_EQ(sessions[0]->loads.size(), 1) << "the book is not sent to the speaker";
    ASSERT_TRUE(service().parked());
    EXPECT_LE(std::chrono::abs(service().parked()->position - there), 100ms) << "the queue waits where the speaker was";
    EXPECT_TRUE(runUntil([&] { return service().player().playing() && books().bookFile() == 0 && position() > 200ms; }))
        << "the book plays here";
}

TEST_F(BookTest, theEndLeavesTheBookPausedAtItsStartAndFinished) {
    const Book b = book();
    // The last part lasts 2 s, so the book reaches its end after 0.8 s of playing.
    ASSERT_TRUE(run(books().playBook(combined_.get(), b, BookPlace{.file = 2, .offset = 1'200ms})));
    ASSERT_TRUE(runUntil([&] { return books().finished() && !service().player().playing(); }, 10s));
    EXPECT_EQ(service().player().currentIndex(), 0);
    EXPECT_TRUE(runUntil([&] { return position() < 100ms; }, 3s));
    ASSERT_TRUE(shelf_->find(b.id).has_value());
    EXPECT_TRUE(shelf_->find(b.id)->place.finished);
    // The key joins the part's index and the chapter's start in it.
    EXPECT_EQ(shelf_->heardOf(b.id), QStringList{"2:0"}) << "the last chapter is heard";
    EXPECT_TRUE(runUntil([&] {
        const QStringList sent = source_.callsTo("keepBookPlace");
        // Part index 2 at 2,000 ms, the full length of that part, although the player itself is
        // already back at the start of the first one.
        return !sent.isEmpty() && sent.last().endsWith(", 2, 2000");
    })) << "sent as the end of the last part";

    // Play starts it again from the very beginning, without a rewind.
    run(service().play());
    EXPECT_FALSE(books().finished());
    EXPECT_EQ(service().player().currentIndex(), 0);
    EXPECT_LT(position(), 1s);
}

TEST_F(BookTest, aChapterEndSleepAtTwiceTheSpeedStopsAtTheChaptersEnd) {
    const Book b = book();
    ASSERT_TRUE(run(books().playBook(combined_.get(), b, BookPlace{.file = 0, .offset = 1s, .speed = 2.0})));
    ASSERT_TRUE(chaptersRead());
    EXPECT_DOUBLE_EQ(books().speed(), 2.0);
    books().sleepAtChapterEnd();
    EXPECT_TRUE(books().sleepsAtChapterEnd());
    // From 1 s to the chapter's end at 3.2 s are 2.2 s of audio, about 1.1 s of real time at twice
    // the speed, well within the default number of ticks.
    ASSERT_TRUE(tickUntil([&] { return !books().sleepsAtChapterEnd(); }));
    ASSERT_TRUE(runUntil([&] { return !service().player().playing(); }));
    EXPECT_EQ(service().player().currentIndex(), 0);
    const ks::Duration next = books().chapters()[1].start;
    // The engine reports a paused position near the seek target, to within a few audio frames.
    EXPECT_TRUE(runUntil([&] { return std::abs((position() - next).count()) < 400'000; }))
        << "put back at the next chapter's start, not at " << position().count();
    EXPECT_TRUE(books().stoppedAtChapter());
    EXPECT_TRUE(runUntil([&] { return std::abs(service().player().volume() - 1.0) < 1e-9; }, 2s))
        << "the fade is undone, not " << service().player().volume();

    // Ten minutes would mean a rewind of 15 s after an ordinary pause, which from 3.2 s would land
    // at 0.
    fake_.advance(600'000);
    run(service().play());
    // The wait is short on purpose: a player wrongly put back to 0 would need about 1.4 s at this
    // speed to play up to the limit, and a longer wait would let it pass.
    EXPECT_TRUE(runUntil([&] { return position() >= next - 400ms; }, 500ms))
        << "no rewind after the sleep timer: " << position().count();
}

TEST_F(BookTest, startPlacesFollowTheShelfTheSourceAndTheSetting) {
    const Book b = book();
    // Taken from the fake clock, which stands still during the loop, so the ages of the places are
    // exact.
    const ks::TimePoint now{std::chrono::milliseconds(fake_.nowMs())};
    struct Case {
        const char* name;
        BookPlace place;
        app::PlayFrom from;
        int part;
        ks::Duration offset;
    };
    // The rewind goes by the age of the place: 12 s less 15 s is held at 0, and 12 s less 5 s
    // gives 7 s. Places without a time are not rewound.
    const Case cases[] = {
        {"a finished place starts at the beginning", BookPlace{.file = 1, .offset = 2s, .finished = true},
         app::PlayFrom::lastPlace, 0, 0s},
        {"a part past the book starts at the beginning", BookPlace{.file = 5, .offset = 2s}, app::PlayFrom::lastPlace, 0, 0s},
        {"10 minutes old: back 15 s, not below 0", BookPlace{.file = 0, .offset = 12s, .at = now - 10min},
         app::PlayFrom::lastPlace, 0, 0s},
        {"1 minute old: back 5 s", BookPlace{.file = 0, .offset = 12s, .at = now - 1min}, app::PlayFrom::lastPlace, 0, 7s},
        {"never played, from the start setting: the shelf place", BookPlace{.file = 1, .offset = 2s}, app::PlayFrom::start,
         1, 2s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value is copied into the function, which the service keeps beyond this round of the
        // loop.
        service().booksFrom = [from = c.from] { return from; };
        ASSERT_TRUE(run(books().playBook(combined_.get(), b, c.place, true, false)));
        EXPECT_TRUE(runUntil([&] {
            return service().player().currentIndex() == c.part && std::abs((position() - c.offset).count()) < 300'000;
        }, 3s)) << "at " << service().player().currentIndex().value_or(-1) << ", " << position().count();
        // Takes the book out again, so each case loads it anew and does not meet the one before.
        run(books().backToQueue(false));
    }
    // Five cases ran and one of them was finished, which leaves four questions to the source. The
    // place with a part past the end is asked about like the others.
    EXPECT_EQ(source_.callsTo("bookPlace").size(), 4) << "finished places are not asked about";

    // With the start setting a book played before starts from the beginning at its speed.
    service().booksFrom = [] { return app::PlayFrom::start; };
    // Unlike the last case above, this place has a time and so counts as played: the setting now
    // wins over part and offset, while the speed of 1.5 is kept.
    ASSERT_TRUE(run(books().playBook(combined_.get(), b, BookPlace{.file = 2, .offset = 1s, .speed = 1.5, .at = now})));
    EXPECT_EQ(service().player().currentIndex(), 0);
    EXPECT_DOUBLE_EQ(books().speed(), 1.5);
}

TEST_F(BookTest, aSecondBookKeepsTheFirstParkedQueue) {
    run(service().playContext(combined_.get(), tracks({"a", "b"}), "Album", {}, std::nullopt, 1));
    ASSERT_TRUE(settlesAt(1));
    run(service().pause());
    const Book first = book();
    // Same parts under another id, so only the id tells the two books apart.
    Book second = first;
    second.id = QStringLiteral("f~other");
    ASSERT_TRUE(run(books().playBook(combined_.get(), first, BookPlace{}, false)));
    EXPECT_EQ(queueIds(), (QStringList{"a", "b"})) << "the queue shows the parked entries";
    // When this book starts, the player holds the first book and not the music. The parked queue
    // must stay the music, or going back would bring up the first book.
    ASSERT_TRUE(run(books().playBook(combined_.get(), second, BookPlace{}, false)));
    EXPECT_TRUE(shelf_->find(first.id).has_value()) << "the first book's place is kept";
    EXPECT_EQ(shelf_->slot(), second.id);

    // Any other play brings the queue back as it was before the first book.
    ASSERT_TRUE(run(books().backToQueue()));
    EXPECT_FALSE(books().loaded());
    ASSERT_TRUE(settlesAt(1));
    EXPECT_EQ(rawIds(service().loaded()), (QStringList{"a", "b"}));
    EXPECT_DOUBLE_EQ(service().player().speed(), 1.0);
    EXPECT_EQ(shelf_->slot(), std::nullopt);
}

TEST_F(BookTest, theKeeperRecordsThePlayingBookAndRetriesAFailedWrite) {
    const Book b = book();
    ASSERT_TRUE(run(books().playBook(combined_.get(), b, BookPlace{.file = 0, .offset = 10s})));
    ASSERT_TRUE(runUntil([&] { return service().playing() && position() >= 10s; }));
    // Moves the keeper's clock on, so that it records the playing book without a pause or a change
    // of part.
    fake_.advance(5'000);
    ASSERT_TRUE(runUntil([&] { return shelf_->find(b.id).has_value(); }));
    EXPECT_GE(shelf_->find(b.id)->place.offset, 10s);

    // Bookmarks whose write failed are written by the next keeper round.
    run(service().pause());
    fake_.advance(800);
    // A write still under way holds the ".tmp" name that the folder below takes.
    ASSERT_TRUE(preferences_->flush());
    const QString tmp = preferences_->filePath() + ".tmp";
    // A folder under the temporary file's name cannot be opened for writing, so the save fails
    // until it is removed.
    ASSERT_TRUE(QDir().mkpath(tmp));
    LogCapture log;
    shelf_->addMark(b.id, app::BookMark{.file = 0, .offset = 12s, .made = ks::TimePoint{1s}});
    fake_.advance(800);
    ASSERT_TRUE(runUntil([&] { return log.contains("bookshelf save failed: "); }));
    ASSERT_TRUE(QDir(tmp).removeRecursively());
    fake_.advance(5'000);
    ASSERT_TRUE(runUntil([&] { return !shelf_->unsaved(); }));
    // A second object on the same path reads what is on disk, not what the first one has in
    // memory.
    app::Preferences fresh(preferences_->filePath());
    ASSERT_TRUE(fresh.getString("books.marks").has_value());
    EXPECT_TRUE(fresh.getString("books.marks")->contains("\"offsetMs\":12000"));

    // At the next start the book held last is loaded again, paused.
    run(books().backToQueue());
    ASSERT_TRUE(run(books().playBook(combined_.get(), b, BookPlace{}, false, false)));
    EXPECT_EQ(shelf_->slot(), b.id);
    run(shelfPlayer_->saveNow());
    // Detached before the book is put away: with the keeper attached, going back to the queue
    // empties the shelf's slot, and the restart below would find no book to load.
    shelfPlayer_->detach();
    run(books().backToQueue());
    // A new shelf over the same preferences stands for the next start and must find the slot
    // there.
    app::Bookshelf restarted(preferences_.get(), fake_);
    EXPECT_EQ(restarted.slot(), b.id);
    app::BookshelfPlayer restartedPlayer(restarted, fake_);
    EXPECT_TRUE(run(restartedPlayer.restoreFor(books(), combined_.get())));
    ASSERT_TRUE(books().book().has_value());
    EXPECT_EQ(books().book()->id, b.id);
    EXPECT_FALSE(service().player().playing());
}

// A book taken off the shelf while the player holds it stays off through the keeper's rounds;
// once the player has held another book, playing it again puts it back.
TEST_F(BookTest, aBookTakenOffTheShelfWhileHeldStaysOffUntilAnotherIsHeld) {
    const Book b = book();
    Book other = b;
    other.id = QStringLiteral("f~other");
    const auto keeperRound = [&] {
        fake_.advance(app::BookshelfPlayer::keepIntervalMs);
        // The condition is never true, so this lets the event loop run for 100 ms and the work of
        // the round finish.
        runUntil([] { return false; }, 100ms);
    };
    ASSERT_TRUE(run(books().playBook(combined_.get(), b, BookPlace{.file = 0, .offset = 10s})));
    ASSERT_TRUE(runUntil([&] { return service().playing() && position() >= 10s; }));
    keeperRound();
    ASSERT_TRUE(runUntil([&] { return shelf_->find(b.id).has_value(); }));

    shelf_->remove(b.id);
    keeperRound();
    keeperRound();
    // The book has to be playing still, otherwise the keeper had nothing to record and its absence
    // from the shelf would prove little.
    EXPECT_TRUE(service().playing());
    EXPECT_FALSE(shelf_->find(b.id).has_value()) << "the playing book's places do not bring it back";

    // Holding another book ends the first one's removed state; from then on it is recorded like
    // any other.
    ASSERT_TRUE(run(books().playBook(combined_.get(), other, BookPlace{}, false)));
    ASSERT_TRUE(run(books().playBook(combined_.get(), b, BookPlace{.file = 0, .offset = 10s})));
    ASSERT_TRUE(runUntil([&] { return service().playing() && position() >= 10s; }));
    keeperRound();
    EXPECT_TRUE(runUntil([&] { return shelf_->find(b.id).has_value(); })) << "held again after another, it is shelved";
}

} // namespace
} // namespace kstest
