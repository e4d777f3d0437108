/*
 * Checks the helpers that work through long lists in slices, giving way to the event loop between
 * them, and the one that starts asynchronous actions in batches. Each sliced result is compared
 * with what a plain loop or std::stable_sort gives, so pausing must never change it. Where pauses
 * matter, a counter of event loop passes is read inside the callbacks: a higher count than at the
 * previous call means that the helper gave way in between. The clocks decide when a pause is due,
 * and PendingActions keeps actions open until a test finishes or fails them.
 */
#include "ks_core/slices.h"

#include "ks_core/base/error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pending_actions.h"
#include "tests/support/stepping_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <numeric>

using kstest::PendingActions;
using kstest::failureOf;
using kstest::runTask;

namespace {

// Counts the passes of the event loop: a zero-delay repeating timer fires in every pass.
class EventLoopPasses {
public:
    // The lambda keeps a pointer to this object, but the connection ends with timer_, a member, so
    // it cannot outlive the object. The count moves only while an event loop runs; code that runs
    // straight through sees the same number throughout.
    EventLoopPasses() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++count_; });
        timer_.start();
    }
    int count() const { return count_; }

private:
    QTimer timer_;
    int count_ = 0;
};

// The position is where the entry stood before sorting. As it takes part in ==, a sort that swaps
// two entries with equal keys is caught although the keys alone would look right.
struct Entry {
    QString key;
    int position = 0;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Entry;
// it makes a failed comparison print as key@position.
void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.key.toStdString() << "@" << entry.position; }

// Spreads the keys in a fixed, shuffled order: with 13 distinct keys they run 0, 2, 4 and so on to
// 12, then 1, 3. Keys are text, so "10" sorts before "2". distinctKeys must not be zero, and the
// product stays within int up to about 271,000 items.
QList<Entry> entriesWithKeys(int size, int distinctKeys) {
    QList<Entry> entries;
    for (int i = 0; i < size; ++i) entries.append({QString::number((i * 7919) % distinctKeys), i});
    return entries;
}

QList<int> numbers(int size) {
    QList<int> items(size);
    std::iota(items.begin(), items.end(), 0);
    return items;
}

} // namespace

TEST(SlicedMapAndFilter, giveWayWheneverTwoMillisecondsPassedFromTwoHundredItems) {
    for (const int size : {199, 200}) {
        for (const bool filtering : {false, true}) {
            SCOPED_TRACE(testing::Message() << size << (filtering ? " filtered" : " mapped"));
            kstest::FakeClock clock;
            EventLoopPasses passes;
            std::vector<int> passesSeen; // by each call of the transform or test, in order
            const auto visit = [&] {
                // Noted before the clock moves on, so each entry tells how many passes had gone by
                // when that item was reached.
                passesSeen.push_back(passes.count());
                clock.advance(1);
            };
            auto task = filtering ? ks::whereInSlices(numbers(size), [&](int item) { visit(); return item % 3 == 0; }, clock)
                                  : ks::mapInSlices(numbers(size), [&](int item) { visit(); return item * 3; }, clock);
            // With 199 items the work is done before the call returns; with 200 it has already
            // paused once and needs the event loop to go on.
            EXPECT_EQ(task.isReady(), size < 200);
            const QList<int> result = runTask(std::move(task));

            ASSERT_EQ(int(passesSeen.size()), size);
            for (int k = 1; k < size; ++k) {
                // 1 ms per item: due after every second item, and only from 200 items.
                const bool gaveWay = passesSeen[k] > passesSeen[k - 1];
                EXPECT_EQ(gaveWay, size >= 200 && k % 2 == 0) << "before item " << k;
            }
            // Rounds up, as 0 is a multiple of 3 as well: 200 items give 202 / 3 = 67, the
            // multiples from 0 to 198.
            const int expectedSize = filtering ? (size + 2) / 3 : size;
            ASSERT_EQ(result.size(), expectedSize);
            // Serves both cases, since the item k mapped to three times itself and the k-th
            // multiple of 3 are the same number.
            for (int k = 0; k < expectedSize; ++k) EXPECT_EQ(result[k], 3 * k);
        }
    }
}

// The sizes lie around the run length of 1024: one item more makes a second run of a single item,
// and 3000 gives two full runs and a shorter third. One distinct key makes every comparison a tie,
// while 5000 keys for 5000 items make none.
TEST(SlicedSort, ordersAsAStableSortWithinAndAcrossRuns) {
    struct Case {
        int size;
        int distinctKeys;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{1025, 1}, Case{1024, 13}, Case{1025, 13}, Case{3000, 13},
                          Case{5000, 5000}}) {
        SCOPED_TRACE(testing::Message() << c.size << " items, " << c.distinctKeys << " keys");
        const QList<Entry> entries = entriesWithKeys(c.size, c.distinctKeys);
        QList<Entry> expected = entries;
        std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });

        EXPECT_EQ(runTask(ks::sortedInSlices(entries, [](const Entry& e) { return e.key; })), expected);
        EXPECT_EQ(runTask(ks::sortedByInSlices(entries, [](const Entry& a, const Entry& b) { return a.key.compare(b.key); })),
                  expected);
        // In its own buffer when nobody shares the list; a shared list is sorted into a new one and
        // the other holder's list is left as it was.
        QList<Entry> own = entries;
        // The assignment above only shares the buffer; detaching gives own a copy that nobody else
        // holds, and the move below keeps it that way.
        own.detach();
        EXPECT_EQ(runTask(ks::sortedInPlaceInSlices(std::move(own), [](const Entry& e) { return e.key; })), expected);
        EXPECT_EQ(runTask(ks::sortedInPlaceInSlices(entries, [](const Entry& e) { return e.key; })), expected);
        // Compared with a freshly built list, so a sort that wrote into the shared buffer would
        // show.
        EXPECT_EQ(entries, entriesWithKeys(c.size, c.distinctKeys));
    }
}

// 2100 items make two full runs and one of 52, so the merges meet sides of unequal length while
// the sort keeps being interrupted.
TEST(SlicedSort, ordersRightWhenItGivesWayAfterEveryStep) {
    kstest::SteppingClock clock;
    EventLoopPasses passes;
    const QList<Entry> entries = entriesWithKeys(2100, 13);
    QList<Entry> expected = entries;
    std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });

    EXPECT_EQ(runTask(ks::sortedInSlices(entries, [](const Entry& e) { return e.key; }, clock)), expected);
    EXPECT_EQ(runTask(ks::sortedByInSlices(entries, [](const Entry& a, const Entry& b) { return a.key.compare(b.key); }, clock)),
              expected);
    QList<Entry> own = entries;
    own.detach();
    EXPECT_EQ(runTask(ks::sortedInPlaceInSlices(std::move(own), [](const Entry& e) { return e.key; }, clock)), expected);
    // The counter spans all three sorts, so this asks for more than one pass per item in each on
    // average; without it the test could succeed with hardly a pause.
    EXPECT_GT(passes.count(), 3 * 2100);
}

// U+10000 is stored as the surrogates D800 DC00 and therefore comes before U+FFFF, although its
// code point is higher. Capital B (0x42) precedes a (0x61), and a null string comes first.
TEST(SlicedSort, comparesKeysByUtf16CodeUnits) {
    const QList<QString> keys{QString(QChar(0xFFFF)), QString::fromUcs4(U"\U00010000"), QStringLiteral("ab"),
                              QStringLiteral("a"), QStringLiteral("B"), QString()};
    const QList<QString> expected{QString(), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("ab"),
                                  QString::fromUcs4(U"\U00010000"), QString(QChar(0xFFFF))};
    EXPECT_EQ(runTask(ks::sortedInSlices(keys, [](const QString& key) { return key; })), expected);
}

// Keys that agree on a long prefix and part at every position, with low, high and surrogate
// units, shorter keys that are prefixes of longer ones and keys that end in U+0000.
TEST(SlicedSort, ordersLongKeysByCodeUnitsWhereverTheyPart) {
    const QString base = QStringLiteral("abcdefghij");
    QList<QString> variants;
    for (qsizetype size = 0; size <= base.size(); ++size) {
        variants.append(base.left(size));
        // Differs from the key before it only by a trailing zero unit, so a comparison that pads
        // short keys with zeros must still put the shorter one first.
        variants.append(base.left(size) + QChar(0));
    }
    for (qsizetype at = 0; at < base.size(); ++at) {
        for (const char16_t unit : {u'\x0000', u'a', u'z', u'\x0100', u'\xD800', u'\xFFFF'}) {
            QString variant = base;
            variant[at] = QChar(unit);
            variants.append(variant);
        }
    }
    QList<Entry> entries;
    // There are 82 variants, 22 from the lengths and 60 from the replaced units. The step shares
    // no factor with 82, so any 82 entries in a row use each variant once, and the repeats test
    // stability.
    for (int i = 0; i < 3000; ++i) entries.append({variants[(i * 7919) % variants.size()], i});
    QList<Entry> expected = entries;
    std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });

    EXPECT_EQ(runTask(ks::sortedInSlices(entries, [](const Entry& e) { return e.key; })), expected);
}

// Runs that are already in order: each merge takes the whole left run, then copies the right
// one, which from 16,384 items is longer than one copy between two tests of the budget.
TEST(SlicedSort, ordersRightWhenItGivesWayWhileCopyingWhatIsLeftOfARun) {
    kstest::SteppingClock clock;
    QList<Entry> entries;
    // Three neighbours share a key: 0 to 2 get "00000" and 3 to 5 get "00001". Padding to five
    // digits makes the order of the text that of the numbers, so the list is already sorted and
    // must come back unchanged.
    for (int i = 0; i < 16'400; ++i) entries.append({QStringLiteral("%1").arg(i / 3, 5, 10, QChar(u'0')), i});
    EXPECT_EQ(runTask(ks::sortedByInSlices(entries, [](const Entry& a, const Entry& b) { return a.key.compare(b.key); }, clock)),
              entries);
}

TEST(SlicedSort, givesWayWithinMergesButNotWithinARun) {
    kstest::FakeClock clock;
    EventLoopPasses passes;
    std::vector<int> passesInFirstRun, passesInMerge;
    const QList<Entry> entries = entriesWithKeys(2048, 1);
    const auto compare = [&](const Entry& a, const Entry& b) {
        // True when exactly one of the two entries comes from the first 1024, which happens only
        // while the two runs are merged. Comparisons inside the second run are not recorded.
        const bool acrossRuns = (a.position < 1024) != (b.position < 1024);
        if (acrossRuns) passesInMerge.push_back(passes.count());
        else if (a.position < 1024) passesInFirstRun.push_back(passes.count());
        // Each comparison costs a millisecond, so a pause is overdue almost from the start, and
        // only the sort's own choice of where to test the budget holds it back.
        clock.advance(1);
        return a.key.compare(b.key);
    };
    EXPECT_EQ(runTask(ks::sortedByInSlices(entries, compare, clock)), entries);

    ASSERT_FALSE(passesInFirstRun.empty());
    // Equal counts at both ends mean that the event loop never ran while the first run was sorted.
    EXPECT_EQ(passesInFirstRun.front(), passesInFirstRun.back());
    // All keys equal: the merge takes the left run's 1024 indices, one test each, and tests the
    // budget after every 16th, due each time.
    ASSERT_EQ(passesInMerge.size(), 1024u);
    // 1024 comparisons with a test after every 16th make 64 tests; the last falls after the last
    // recorded comparison, which leaves 63 pauses in between.
    EXPECT_GE(passesInMerge.back() - passesInMerge.front(), 1024 / 16 - 1);
}

TEST(SlicedSort, letsTheKeyOrCompareFunctionsFailureReachTheCaller) {
    // A type known only to this test, so catching it proves that the exception arrives unchanged
    // and not wrapped in another.
    struct KeyFailure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    const QList<Entry> entries = entriesWithKeys(300, 7);
    EXPECT_THROW(runTask(ks::sortedInSlices(entries,
                                            [](const Entry& e) {
                                                // Thrown partway through the list, after 250 keys
                                                // have been read.
                                                if (e.position == 250) throw KeyFailure("no key");
                                                return e.key;
                                            })),
                 KeyFailure);
    EXPECT_THROW(runTask(ks::sortedByInSlices(entries, [](const Entry&, const Entry&) -> int { throw KeyFailure("no order"); })),
                 KeyFailure);
    EXPECT_THROW(runTask(ks::mapInSlices(entries,
                                         [](const Entry& e) {
                                             // The last item fails, when all other values are
                                             // already made; the caller still gets the exception
                                             // and no partial list.
                                             if (e.position == 299) throw KeyFailure("no value");
                                             return e.position;
                                         })),
                 KeyFailure);
}

// A sorted list takes one comparison fewer than it has items, and equal neighbours count as in
// order. For 1, 2, 4, 3 the third comparison finds 4 before 3; for 3, 1, 2, 4 the first one
// already settles it and the rest is not looked at.
TEST(SlicedSortedTest, isFalseAtTheFirstNeighboursOutOfOrder) {
    struct Case {
        QList<int> list;
        bool sorted;
        int comparisons;
    };
    for (const Case& c : {Case{{}, true, 0}, Case{{5}, true, 0}, Case{{2, 2, 2}, true, 2}, Case{{1, 2, 4, 3}, false, 3},
                          Case{{3, 1, 2, 4}, false, 1}}) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.list.begin(), c.list.end())));
        int comparisons = 0;
        const auto compare = [&](int a, int b) {
            ++comparisons;
            return a - b;
        };
        EXPECT_EQ(runTask(ks::isSortedInSlices(c.list, compare)), c.sorted);
        EXPECT_EQ(comparisons, c.comparisons);
    }
}

// GoogleTest builds a new fixture for each test, so no started or pending action carries over to
// the next.
class EachAtOnce : public testing::Test {
protected:
    kstest::FakeClock clock; // never due: no pause between batches
    PendingActions actions;
};

TEST_F(EachAtOnce, completesAtOnceWithoutItems) {
    auto task = ks::eachAtOnce(QList<int>{}, [&](int item) { return actions.run(item); }, clock);
    EXPECT_TRUE(task.isReady());
    EXPECT_NO_THROW(runTask(std::move(task)));
}

// 151 items are one full batch of 150 and a second of a single item. Both have started by the time
// the call returns, though nothing has finished yet.
TEST_F(EachAtOnce, startsTheNextBatchWhileTheFirstIsRunning) {
    auto task = ks::eachAtOnce(numbers(151), [&](int item) { return actions.run(item); }, clock);
    std::vector<int> expected(151);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(actions.started, expected);

    // The end of the range is not included, so action 150 is still open and keeps the task
    // waiting.
    actions.finishAll(0, 150);
    EXPECT_FALSE(task.isReady());
    actions.finish(150);
    EXPECT_TRUE(task.isReady());
    EXPECT_NO_THROW(runTask(std::move(task)));
}

// With a pause due, only the first batch starts within the call; item 150 has to wait for the
// event loop, but not for the first batch to end.
TEST_F(EachAtOnce, givesWayBeforeTheNextBatchWhenDue) {
    kstest::SteppingClock dueClock;
    auto task = ks::eachAtOnce(numbers(151), [&](int item) { return actions.run(item); }, dueClock);
    EXPECT_EQ(actions.started.size(), 150u);
    EXPECT_TRUE(kstest::runUntil([&] { return actions.started.size() == 151u; }));
    actions.finishAll(0, 151);
    EXPECT_NO_THROW(runTask(std::move(task)));
}

TEST_F(EachAtOnce, failsWithTheFailedBatchsErrorOnceTheNextBatchEndedAndStartsNoMore) {
    auto task = ks::eachAtOnce(numbers(301), [&](int item) { return actions.run(item); }, clock);
    EXPECT_EQ(actions.started.size(), 300u); // two batches of 150 run, the third waits

    // One failure in each running batch. The error of the earlier batch is the one reported, but
    // only after the later batch has ended too.
    actions.fail(10);
    actions.fail(160);
    actions.finishAll(0, 150);
    EXPECT_FALSE(task.isReady());
    actions.finishAll(150, 300);
    EXPECT_EQ(failureOf(std::move(task)), QStringLiteral("Action 10 failed."));
    // Item 300, alone in the third batch, never starts once a batch before it has failed.
    EXPECT_EQ(actions.started.size(), 300u);
}

TEST_F(EachAtOnce, aBatchFailsWithItsFirstFailureInTime) {
    auto task = ks::eachAtOnce(numbers(10), [&](int item) { return actions.run(item); }, clock);
    // Action 7 fails before action 2, and the order in time decides, not the position in the list.
    actions.fail(7);
    actions.fail(2);
    actions.finishAll(0, 10);
    EXPECT_EQ(failureOf(std::move(task)), QStringLiteral("Action 7 failed."));
}

TEST_F(EachAtOnce, anActionThrowingBeforeItStartsStopsTheBatchAfterTheStartedOnesEnd) {
    auto task = ks::eachAtOnce(numbers(10), [&](int item) -> QCoro::Task<void> {
        // The lambda is no coroutine, so this throws out of the call itself, before there is a
        // task to wait for. Items 4 to 9 are then never started, while 0 to 2 are already running
        // and must end before the error is passed on.
        if (item == 3) throw ks::Error(QStringLiteral("Action 3 could not start."));
        return actions.run(item);
    }, clock);
    EXPECT_EQ(actions.started, (std::vector<int>{0, 1, 2}));
    actions.finish(0);
    actions.finish(1);
    EXPECT_FALSE(task.isReady());
    actions.finish(2);
    EXPECT_EQ(failureOf(std::move(task)), QStringLiteral("Action 3 could not start."));
}
