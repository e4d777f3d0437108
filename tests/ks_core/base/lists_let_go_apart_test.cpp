/*
 * Follows lists through a keeper that shares a large one with its holder, so that the holder's
 * release does not have to free the items. Items note the thread they are destroyed on in a shared
 * Frees, and the tests poll with runUntil until the keeper has let go. A list shorter than
 * fewestKept is handed out without being kept.
 */
#include "ks_core/base/lists_let_go_apart.h"
#include "tests/support/task_runner.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>

namespace {

using namespace std::chrono_literals;

// The threads the items of a list were destroyed on.
struct Frees {
    // Items may be destroyed on another thread while a test reads the count, so both sides take
    // this lock.
    std::mutex lock;
    std::set<QThread*> threads;
    int count = 0;
};

// An item that notes where it is destroyed; a moved-from one notes nothing.
struct Item {
    std::shared_ptr<Frees> frees;
    int value = 0;
    Item(std::shared_ptr<Frees> f, int v) : frees(std::move(f)), value(v) {}
    Item(const Item&) = default;
    Item(Item&&) noexcept = default;
    Item& operator=(const Item&) = default;
    Item& operator=(Item&&) noexcept = default;
    ~Item() {
        // A moved-from shared_ptr is null, so the temporary that itemsOf moves into the list is
        // not counted, only the item in its final place.
        if (!frees) return;
        const std::lock_guard held(frees->lock);
        frees->threads.insert(QThread::currentThread());
        ++frees->count;
    }
};

QList<Item> itemsOf(const std::shared_ptr<Frees>& frees, qsizetype count) {
    QList<Item> items;
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i) items.append(Item(frees, int(i)));
    return items;
}

int freedCount(const std::shared_ptr<Frees>& frees) {
    const std::lock_guard held(frees->lock);
    return frees->count;
}

bool allFreed(const std::shared_ptr<Frees>& frees, qsizetype count) { return freedCount(frees) == count; }

constexpr qsizetype large = ks::ListsLetGoApart::fewestKept;

TEST(ListsLetGoApart, FreesALargeListOffTheHoldersThreadOnceTheHolderLetsGo) {
    auto frees = std::make_shared<Frees>();
    ks::ListsLetGoApart keeper(10ms);
    QList<Item> held = keeper.handOut(itemsOf(frees, large));
    ASSERT_EQ(held.size(), large);
    EXPECT_EQ(held.at(large - 1).value, int(large - 1)); // a read: at() shares, [] would copy
    // Kept for as long as the holder holds it, however often the keeper looks.
    EXPECT_FALSE(kstest::runUntil([&] { return keeper.keptCount() == 0; }, 100ms));
    EXPECT_EQ(keeper.keptCount(), 1);

    held = {};
    // Dropping the holder's reference destroys no item, as the keeper still has its own.
    EXPECT_EQ(freedCount(frees), 0);
    ASSERT_TRUE(kstest::runUntil([&] { return keeper.keptCount() == 0 && allFreed(frees, large); }, 10s));
    const std::lock_guard lock(frees->lock);
    EXPECT_EQ(frees->threads.count(QThread::currentThread()), 0u);
}

TEST(ListsLetGoApart, HandsOutShortListsAsTheyAre) {
    auto frees = std::make_shared<Frees>();
    ks::ListsLetGoApart keeper(10ms);
    // One item below the threshold, so the holder has the only reference and its release frees the
    // items at once, with no wait.
    QList<Item> held = keeper.handOut(itemsOf(frees, large - 1));
    EXPECT_EQ(keeper.keptCount(), 0);
    EXPECT_TRUE(held.isDetached());
    held = {};
    EXPECT_TRUE(allFreed(frees, large - 1));
}

TEST(ListsLetGoApart, AHolderThatWritesGetsItsOwnCopyAndTheKeptOneGoes) {
    auto frees = std::make_shared<Frees>();
    ks::ListsLetGoApart keeper(10ms);
    QList<Item> held = keeper.handOut(itemsOf(frees, large));
    held[0].value = -1;
    // The write gave held a copy of its own, so the items counted here are the originals; the
    // copies live on for the checks below.
    ASSERT_TRUE(kstest::runUntil([&] { return keeper.keptCount() == 0 && allFreed(frees, large); }, 10s));
    EXPECT_EQ(held.size(), large);
    EXPECT_EQ(held.at(0).value, -1);
    EXPECT_EQ(held.at(1).value, 1);
}

TEST(ListsLetGoApart, DestroyedWhileAListIsHeldLeavesTheHoldersCopyWhole) {
    auto frees = std::make_shared<Frees>();
    // Declared outside the block so that it outlives the keeper.
    QList<Item> held;
    {
        ks::ListsLetGoApart keeper(10ms);
        held = keeper.handOut(itemsOf(frees, large));
    }
    // The keeper's reference goes on a thread of its own; the holder's copy stays.
    ASSERT_TRUE(kstest::runUntil([&] { return held.isDetached(); }, 10s));
    EXPECT_EQ(freedCount(frees), 0);
    EXPECT_EQ(held.size(), large);
    EXPECT_EQ(held.at(large - 1).value, int(large - 1));
    // This is now the last reference, so the items go right here.
    held = {};
    EXPECT_TRUE(allFreed(frees, large));
}

} // namespace
