/*
 * A fake backend counts the reads that reach it, which shows when LibraryListings answers from its
 * cache. Callers get the cache through LibraryListings::of with the backend and the current
 * library version, then ask for a list with a choice of libraries, where nullopt stands for all of
 * them. Holding the fake's answers back lets several readers overlap, so sharing and superseding
 * of running reads can be seen. The cache lives no longer than its backend.
 */
#include "app/state/library_listings.h"

#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/fake_backend.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QPointer>

#include <optional>

using app::LibraryListings;
using kstest::albumIn;
using kstest::idsOf;
using kstest::lib;
using kstest::runTask;
using kstest::runUntil;

namespace {

// Starts a read and keeps its outcome for the test to look at.
template <typename T>
struct Reader {
    // Once done is true, list is set if the read succeeded and failure if it threw a
    // std::exception.
    std::optional<QList<T>> list;
    std::optional<QString> failure;
    bool done = false;
    void start(QCoro::Task<QList<T>> task) {
        // The lambda captures nothing and takes the task and the reader as parameters. Parameters
        // are kept in the coroutine's frame, whereas captures would be gone as soon as start
        // returns.
        auto run = [](QCoro::Task<QList<T>> inner, Reader* self) -> QCoro::Task<void> {
            try {
                self->list = co_await std::move(inner);
            } catch (const std::exception& error) {
                self->failure = QString::fromUtf8(error.what());
            }
            // Set last, so whoever sees done can already look at the outcome.
            self->done = true;
        };
        // A QCoro task starts at once and goes on after its Task object is dropped. The Reader
        // must therefore outlive the read.
        run(std::move(task), this);
    }
};

class LibraryListingsTest : public ::testing::Test {
protected:
    LibraryListingsTest() {
        // Album x is in a and y in b, so the albums in an answer tell which libraries were asked
        // for. Nothing is put into books.
        backend.libraryList = {lib(QStringLiteral("a")), lib(QStringLiteral("b")), lib(QStringLiteral("books"))};
        backend.allAlbums = {albumIn(QStringLiteral("x"), QStringLiteral("X"), lib(QStringLiteral("a"))),
                             albumIn(QStringLiteral("y"), QStringLiteral("Y"), lib(QStringLiteral("b")))};
        backend.allTracks = {kstest::trackIn(QStringLiteral("t"), QStringLiteral("T"), lib(QStringLiteral("a")))};
        backend.allComposers = {kstest::artist(QStringLiteral("c"), QStringLiteral("C"), lib(QStringLiteral("a")))};
    }
    static QSet<QString> ids(std::initializer_list<const char*> names) {
        QSet<QString> set;
        for (const char* name : names) set.insert(QString::fromLatin1(name));
        return set;
    }

    kstest::FakeBackend backend;
};

TEST(LibraryListingsKeys, theChoiceKeyIsOrderFreeAndAllIsAStar) {
    // No choice and an empty choice need different keys: the first means all libraries, the second
    // none. The ids are sorted, because a QSet has no fixed order.
    EXPECT_EQ(LibraryListings::choiceKey(std::nullopt), QStringLiteral("*"));
    EXPECT_EQ(LibraryListings::choiceKey(QSet<QString>{QStringLiteral("b"), QStringLiteral("a")}), QStringLiteral("a\nb"));
    EXPECT_EQ(LibraryListings::choiceKey(QSet<QString>{}), QString());
}

TEST_F(LibraryListingsTest, readersOfTheSameListAndChoiceShareOneRead) {
    backend.holdAnswers();
    LibraryListings& listings = LibraryListings::of(backend, 1);
    Reader<ks::Album> first, second, reordered;
    first.start(listings.albums(std::nullopt));
    second.start(LibraryListings::of(backend, 1).albums(std::nullopt));
    // Counted while the answers are held: the second reader has joined the running read instead of
    // starting its own.
    EXPECT_EQ(backend.callsTo(QStringLiteral("albums")).size(), 1);
    backend.releaseAnswers();
    ASSERT_TRUE(runUntil([&] { return first.done && second.done; }));
    EXPECT_EQ(idsOf(*first.list), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(idsOf(*second.list), idsOf(*first.list));

    // A finished list is handed out again without a read; b,a and a,b are one choice.
    EXPECT_EQ(idsOf(runTask(listings.albums(std::nullopt))).size(), 2);
    runTask(listings.albums(ids({"b", "a"})));
    runTask(listings.albums(ids({"a", "b"})));
    // One read for all libraries and one for a and b together.
    EXPECT_EQ(backend.callsTo(QStringLiteral("albums")).size(), 2);
}

TEST_F(LibraryListingsTest, aFailedReadIsNotKeptAndTheNextReaderTriesAgain) {
    backend.failOn(QStringLiteral("tracks"), QStringLiteral("The server did not answer."), 1);
    LibraryListings& listings = LibraryListings::of(backend, 1);
    EXPECT_EQ(kstest::failureOf(listings.tracks(std::nullopt)), QStringLiteral("The server did not answer."));
    // After a failure the answer is nullopt, not an empty list, so it cannot be taken for a
    // library without tracks.
    EXPECT_EQ(listings.loadedTracks(), std::nullopt);
    EXPECT_EQ(idsOf(runTask(listings.tracks(std::nullopt))), QStringList{QStringLiteral("t")});
    ASSERT_TRUE(listings.loadedTracks().has_value());
    EXPECT_EQ(idsOf(*listings.loadedTracks()), QStringList{QStringLiteral("t")});
    // The failed read and the retry; loadedTracks itself reads nothing.
    EXPECT_EQ(backend.callsTo(QStringLiteral("tracks")).size(), 2);
}

TEST_F(LibraryListingsTest, aNewLibraryVersionEmptiesTheCache) {
    runTask(LibraryListings::of(backend, 1).tracks(std::nullopt));
    EXPECT_TRUE(LibraryListings::of(backend, 1).loadedTracks().has_value());
    // Asking with version 2 is enough to drop what was read under version 1.
    EXPECT_FALSE(LibraryListings::of(backend, 2).loadedTracks().has_value());
    runTask(LibraryListings::of(backend, 2).tracks(std::nullopt));
    EXPECT_EQ(backend.callsTo(QStringLiteral("tracks")).size(), 2);
}

TEST_F(LibraryListingsTest, aSupersededReadNeitherFillsTheCacheNorDropsTheNewerOne) {
    backend.holdAnswers();
    LibraryListings& listings = LibraryListings::of(backend, 1);
    // Two different choices run at once, so the second cannot join the first. If the older one
    // filled the cache on finishing, the last request for b would cost a third read.
    Reader<ks::Album> older, newer;
    older.start(listings.albums(ids({"a"})));
    newer.start(listings.albums(ids({"b"})));
    backend.releaseAnswers();
    ASSERT_TRUE(runUntil([&] { return older.done && newer.done; }));
    // Each reader gets the list it asked for.
    EXPECT_EQ(idsOf(*older.list), QStringList{QStringLiteral("x")});
    EXPECT_EQ(idsOf(*newer.list), QStringList{QStringLiteral("y")});
    // The newer choice is the one kept: asking again for it reads nothing.
    runTask(listings.albums(ids({"b"})));
    EXPECT_EQ(backend.callsTo(QStringLiteral("albums")).size(), 2);
}

TEST_F(LibraryListingsTest, musicComposersLeaveTheBookLibrariesOutAndReadNothingWhenOnlyBooksAreChosen) {
    LibraryListings& listings = LibraryListings::of(backend, 1);
    // Taking books out of the choice leaves no library, so the answer is empty without asking the
    // backend.
    EXPECT_TRUE(runTask(listings.musicComposers(ids({"books"}), ids({"books"}))).isEmpty());
    EXPECT_TRUE(backend.callsTo(QStringLiteral("composers")).isEmpty());

    EXPECT_EQ(runTask(listings.musicComposers(std::nullopt, ids({"books"}))).size(), 1);
    // nullopt is spelled out before the books are removed: a, b and books become a and b, which
    // the fake records as "a|b".
    EXPECT_EQ(backend.callsTo(QStringLiteral("composers")), QStringList{QStringLiteral("a|b")});
}

TEST_F(LibraryListingsTest, theCacheGoesWithItsLibrary) {
    // Made with new so that the test decides when the backend dies; the QPointer turns null when
    // the cache is destroyed with it.
    auto* own = new kstest::FakeBackend(QStringLiteral("fake:2"));
    QPointer<LibraryListings> cache(&LibraryListings::of(*own, 1));
    delete own;
    EXPECT_TRUE(cache.isNull());
}

} // namespace
