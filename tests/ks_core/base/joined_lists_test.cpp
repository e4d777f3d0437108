#include "ks_core/base/joined_lists.h"

#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QString>

#include <numeric>

namespace {

using kstest::runTask;

// Enough items for a join on a worker.
constexpr int manyItems = int(ks::joinedHereBelowBytes / qsizetype(sizeof(QString))) + 1;

std::vector<QList<QString>> numbered(const std::vector<int>& sizes, int& next) {
    std::vector<QList<QString>> lists;
    for (const int size : sizes) {
        QList<QString> list;
        for (int i = 0; i < size; ++i) list.append(QString::number(next++));
        lists.push_back(std::move(list));
    }
    return lists;
}

// Joined here or on a worker, with room made or not, the items come out in list order.
TEST(JoinedLists, keepTheOrderOfTheListsWhereverTheyAreJoined) {
    struct Case {
        const char* name;
        int before;             // items already in the target
        std::vector<int> sizes; // of the lists joined onto it
        qsizetype room;
    };
    const std::vector<Case> cases{
        {"nothing at all", 0, {}, 0},
        {"a few lists here", 3, {2, 0, 5}, 0},
        {"one list taken whole", 0, {manyItems + 10}, 0},
        {"pages on a worker into room made first", 1000, {1000, 1000, 1000, 1000}, 9500},
        {"a growing list moved on a worker", manyItems, {10}, 0},
        {"more items than the room", 10, {manyItems, 50}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int next = 0;
        QList<QString> into = numbered({c.before}, next).front();
        std::vector<QList<QString>> lists = numbered(c.sizes, next);
        const QList<QString> joined = runTask(ks::joinedLists(std::move(into), std::move(lists), c.room));
        ASSERT_EQ(joined.size(), next);
        for (int i = 0; i < next; ++i) ASSERT_EQ(joined[i], QString::number(i)) << "at " << i;
        EXPECT_GE(joined.capacity(), std::min<qsizetype>(c.room, next));
    }
}

} // namespace
