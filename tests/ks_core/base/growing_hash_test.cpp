#include "ks_core/base/growing_hash.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>

#include <map>

namespace {

using Hash = ks::GrowingHash<QString, int>;

// Every key of the model is found with its value, and nothing else is.
void expectSame(const Hash& hash, const std::map<QString, int>& model, int keysTried) {
    ASSERT_EQ(hash.size(), qsizetype(model.size()));
    for (int k = 0; k < keysTried; ++k) {
        const QString key = QString::number(k);
        const auto at = model.find(key);
        if (at == model.end()) {
            EXPECT_FALSE(hash.contains(key)) << key.toStdString();
            EXPECT_EQ(hash.find(key), nullptr) << key.toStdString();
            EXPECT_EQ(hash.value(key, -1), -1) << key.toStdString();
        } else {
            ASSERT_TRUE(hash.contains(key)) << key.toStdString();
            EXPECT_EQ(hash.value(key), at->second) << key.toStdString();
        }
    }
}

// Across many moves to a larger table, with keys set again both after they moved and while they
// still wait to move, every key keeps its latest value and is counted once.
TEST(GrowingHash, keepsEveryKeyAndItsLatestValueAcrossItsMovesToLargerTables) {
    Hash hash;
    std::map<QString, int> model;
    QRandomGenerator random(11);
    constexpr int keys = 40'000;
    int step = 0;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < keys; ++i) {
            // Mostly new keys in the first round; in later rounds mostly keys already held.
            const int key = round == 0 ? i : int(random.bounded(keys + keys / 4));
            const int value = ++step;
            hash.insert(QString::number(key), value);
            model[QString::number(key)] = value;
            // Check in full just past each move to a larger table (64, 128, ... entries).
            if (round == 0 && (i & (i - 1)) == 0 && i >= 64) expectSame(hash, model, keys + keys / 4);
        }
        expectSame(hash, model, keys + keys / 4);
    }
}

TEST(GrowingHash, isMovedWithAllItHoldsAndCanBeCleared) {
    Hash hash;
    for (int i = 0; i < 600; ++i) hash.insert(QString::number(i), i);
    Hash moved(std::move(hash));
    EXPECT_TRUE(hash.isEmpty());
    EXPECT_EQ(moved.size(), 600);
    // The move happened while entries still waited to go to the larger table: they go on moving.
    for (int i = 600; i < 3'000; ++i) moved.insert(QString::number(i), i);
    std::map<QString, int> model;
    for (int i = 0; i < 3'000; ++i) model[QString::number(i)] = i;
    expectSame(moved, model, 3'100);
    moved.clear();
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_FALSE(moved.contains(QStringLiteral("1")));
}

} // namespace
