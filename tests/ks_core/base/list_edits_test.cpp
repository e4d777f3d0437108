#include "ks_core/base/list_edits.h"

#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

using kstest::runTask;

// Enough items for the large paths (a worker, or a release on a thread of its own).
constexpr int manyEditItems = int(ks::joinedHereBelowBytes / qsizetype(sizeof(QString))) + 1;

QList<QString> numbered(int from, int count) {
    QList<QString> list;
    for (int i = 0; i < count; ++i) list.append(QString::number(from + i));
    return list;
}

// Small or large, shared or not, a removal leaves the other items in order, and a list that
// shared the items keeps them all.
TEST(ListEdits, removingARangeKeepsTheRestAndLeavesSharersAlone) {
    struct Case {
        const char* name;
        int size;
        int start;
        int end;
    };
    const std::vector<Case> cases{
        {"nothing", 10, 4, 4},
        {"a few from the middle", 10, 3, 6},
        {"all but the first of many", manyEditItems + 5, 1, manyEditItems + 5},
        {"many from the middle", 2 * manyEditItems, 10, manyEditItems + 10},
        {"the first of many", manyEditItems, 0, 1},
    };
    for (const Case& c : cases) {
        for (const bool shared : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (shared ? ", shared" : ", alone"));
            QList<QString> list = numbered(0, c.size);
            const QList<QString> sharer = shared ? list : QList<QString>{};
            ks::removeRange(list, c.start, c.end);
            const QList<QString> expected = numbered(0, c.start) + numbered(c.end, c.size - c.end);
            EXPECT_EQ(list, expected);
            if (shared) EXPECT_EQ(sharer, numbered(0, c.size));
        }
    }
}

// Joined here or on a worker, the items come in before `at`, and the lists handed in are unchanged.
TEST(ListEdits, insertingPutsTheItemsInPlace) {
    struct Case {
        const char* name;
        int size;
        int at;
        int added;
    };
    const std::vector<Case> cases{
        {"into nothing", 0, 0, 5},
        {"nothing added", 5, 2, 0},
        {"a few in the middle", 6, 3, 2},
        {"many at the end", 1, 1, manyEditItems},
        {"many at the start", manyEditItems, 0, 3},
        {"many in the middle", manyEditItems, manyEditItems / 2, manyEditItems},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QString> list = numbered(0, c.size);
        const QList<QString> added = numbered(1'000'000, c.added);
        const QList<QString> joined = runTask(ks::withInserted(list, c.at, added));
        EXPECT_EQ(joined, list.first(c.at) + added + list.sliced(c.at));
        EXPECT_EQ(list, numbered(0, c.size));
        EXPECT_EQ(added, numbered(1'000'000, c.added));
    }
}

} // namespace
