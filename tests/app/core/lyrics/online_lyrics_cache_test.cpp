/*
 * Checks a cache of online lyrics answers that is held in memory and in lyrics/online.json below a
 * temporary support folder. The fixture gives the cache that folder and a fake clock, so a test
 * sets the age of an answer through the "at" time it puts in the file or by moving the clock.
 * Tests either plant a file before the cache first reads, or write through the cache and wait for
 * saved() before they look at the file. Between them they pin down expiry, the limit of 2000
 * entries, the exact text of the file, and the behaviour with a broken or unwritable one.
 */
#include "app/core/lyrics/online_lyrics_cache.h"

#include "tests/app/core/lyrics/lyrics_test_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace {

using app::LrclibKey;
using app::OnlineLyrics;
using app::OnlineLyricsCache;

// One day is 86,400,000 ms. The 64-bit type matters for the products made from it: 90 * dayMs is
// 7,776,000,000, more than a 32-bit int holds.
constexpr qint64 dayMs = 24LL * 3600 * 1000;

// Keys differ in the artist alone, so each n stands for another answer: keyNumber(1) has the id
// ["artist 1","title","",200].
LrclibKey keyNumber(int n) {
    return {QStringLiteral("artist %1").arg(n), QStringLiteral("title"), QString(), 200};
}

// Fills the timed text and leaves the plain text and the instrumental mark unset. A default
// OnlineLyrics{} stands in these tests for the answer that there are no lyrics.
OnlineLyrics synced(const QString& text) { return {text, std::nullopt, false}; }

class OnlineLyricsCacheTest : public ::testing::Test {
protected:
    QString path() const { return support.filePath(QStringLiteral("lyrics/online.json")); }

    // The lambda holds the fixture and the clock is the fixture's own, so a cache must not outlive
    // the test that made it.
    std::unique_ptr<OnlineLyricsCache> newCache() {
        return std::make_unique<OnlineLyricsCache>([this] { return support.supportDir(); }, clock);
    }

    // putFile() makes no folders and throws when it cannot open the file, so the folder has to
    // exist first. The ordered JSON type keeps the entries in the order in which the test added
    // them.
    void writeFile(const nlohmann::ordered_json& json) {
        QDir().mkpath(QFileInfo(path()).path());
        kstest::putFile(path(), QByteArray::fromStdString(json.dump()));
    }

    // With exceptions turned off, a missing or broken file gives a discarded value, for which
    // is_object() is false. The order of the file is kept, so begin() is its first entry.
    nlohmann::ordered_json fileJson() const {
        return nlohmann::ordered_json::parse(kstest::fileBytes(path()).toStdString(), nullptr, false);
    }

    std::optional<OnlineLyrics> read(OnlineLyricsCache& cache, const LrclibKey& key) {
        return kstest::runTask(cache.read(key));
    }

    kstest::TempAppSupport support;
    kstest::FakeClock clock;
};

// The id is a JSON array without spaces: quotes inside a part are escaped, so neighbouring parts
// cannot run together, and a null string becomes "" and keeps its place.
TEST(OnlineLyricsCacheIds, areTheCompactJsonOfTheKey) {
    EXPECT_EQ(OnlineLyricsCache::idOf({QStringLiteral("a \"b\""), QStringLiteral("t"), QString(), 215}),
              QStringLiteral(R"(["a \"b\"","t","",215])"));
}

// The age limit depends on the content: 7 days without lyrics, 90 days with them, and an
// instrumental is not held to the short limit. An age equal to the limit is already too old, so 7
// days less 1 ms is kept and 7 days is not. A time in the future gives a negative age and the
// entry stays.
TEST_F(OnlineLyricsCacheTest, answersLastSevenDaysAndLyricsNinetyDays) {
    struct Case {
        const char* name;
        qint64 ageMs;
        bool empty;
        bool kept;
    };
    const Case cases[] = {
        {"no lyrics, 6 days", 6 * dayMs, true, true},
        {"no lyrics, 7 days less 1 ms", 7 * dayMs - 1, true, true},
        {"no lyrics, 7 days", 7 * dayMs, true, false},
        {"lyrics, 89 days", 89 * dayMs, false, true},
        {"lyrics, 90 days", 90 * dayMs, false, false},
        {"lyrics, stored in the future", -dayMs, false, true},
        {"instrumental, 89 days", 89 * dayMs, false, true},
    };
    nlohmann::ordered_json entries = nlohmann::ordered_json::object();
    int n = 0;
    for (const auto& c : cases) {
        nlohmann::ordered_json entry{{"at", clock.nowMs() - c.ageMs}};
        if (!c.empty) {
            // The instrumental case is recognised by the start of its name, so renaming it would
            // turn it into a case with synced lyrics.
            if (QString::fromLatin1(c.name).startsWith(QLatin1String("instrumental"))) entry["instrumental"] = true;
            else entry["syncedLyrics"] = "[00:01.00]la";
        }
        entries[OnlineLyricsCache::idOf(keyNumber(n++)).toStdString()] = entry;
    }
    writeFile({{"version", 2}, {"entries", entries}});
    const auto cache = newCache();
    // Counting starts again at 0 so that each case meets the key it was stored under; both loops
    // must walk the cases in the same order.
    n = 0;
    for (const auto& c : cases) {
        const auto answer = read(*cache, keyNumber(n++));
        EXPECT_EQ(answer.has_value(), c.kept) << c.name;
        if (answer) {
            EXPECT_EQ(answer->isEmpty(), c.empty) << c.name;
        }
    }

    // An answer read while fresh expires as time goes on.
    const auto fresh = newCache();
    ASSERT_TRUE(read(*fresh, keyNumber(0)).has_value());
    // Entry 0 was 6 days old, so one more day brings it to exactly 7. The same cache object is
    // asked again, which shows that age is checked at the read and not just at loading.
    clock.advance(dayMs);
    EXPECT_FALSE(read(*fresh, keyNumber(0)).has_value());
}

TEST_F(OnlineLyricsCacheTest, keepsTheNewest2000AndSavesThemInOrder) {
    const auto cache = newCache();
    // Writes 2001 answers, 0 to 2000, each 1 ms after the last, so that no two share a time. Even
    // numbers have no lyrics and odd ones do: both kinds count towards the limit.
    for (int n = 0; n <= 2000; ++n) {
        kstest::runTask(cache->write(keyNumber(n), n % 2 ? synced(QStringLiteral("[00:01.00]x")) : OnlineLyrics{}));
        clock.advance(1);
    }
    EXPECT_FALSE(read(*cache, keyNumber(0)).has_value()) << "the 2001st answer drops the first";
    EXPECT_TRUE(read(*cache, keyNumber(1)).has_value());
    EXPECT_TRUE(read(*cache, keyNumber(2000)).has_value());
    kstest::runTask(cache->saved());
    const auto json = fileJson();
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["version"], 2);
    ASSERT_EQ(json["entries"].size(), 2000u);
    EXPECT_EQ(json["entries"].begin().key(), OnlineLyricsCache::idOf(keyNumber(1)).toStdString());
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".tmp")));

    // Writing an id again moves it to the end with the new time.
    const qint64 rewrittenAt = clock.nowMs();
    // keyNumber(1) is the oldest entry at this point. Written again it goes to the end, which
    // leaves keyNumber(2) first.
    kstest::runTask(cache->write(keyNumber(1), OnlineLyrics{}));
    kstest::runTask(cache->saved());
    const auto again = fileJson();
    const auto last = std::prev(again["entries"].end());
    EXPECT_EQ(last.key(), OnlineLyricsCache::idOf(keyNumber(1)).toStdString());
    // Comparing the whole entry also shows that the synced text of the first write is gone, not
    // merged with the new answer.
    EXPECT_EQ(last.value().dump(), nlohmann::ordered_json({{"at", rewrittenAt}}).dump());
    EXPECT_EQ(again["entries"].begin().key(), OnlineLyricsCache::idOf(keyNumber(2)).toStdString());
}

// Compares the file as text, so the order of fields and the absence of spaces count. Unset fields
// are left out rather than written as null or false.
TEST_F(OnlineLyricsCacheTest, writesEntriesInTheirFixedForm) {
    const auto cache = newCache();
    kstest::runTask(cache->write(keyNumber(1), {QStringLiteral("[00:01.00]a"), QStringLiteral("a"), false}));
    kstest::runTask(cache->write(keyNumber(2), {std::nullopt, std::nullopt, true}));
    kstest::runTask(cache->saved());
    // The clock stands still in this test, so one time fits both entries; arg() replaces both
    // places marked %1.
    const QString at = QString::number(clock.nowMs());
    EXPECT_EQ(QString::fromUtf8(kstest::fileBytes(path())),
              QStringLiteral(R"({"version":2,"entries":{"[\"artist 1\",\"title\",\"\",200]":{"at":%1,)"
                             R"("syncedLyrics":"[00:01.00]a","plainLyrics":"a"},)"
                             R"("[\"artist 2\",\"title\",\"\",200]":{"at":%1,"instrumental":true}}})")
                  .arg(at));
}

// The limit applies while loading too, by age and not by place in the file. Entry n is n seconds
// old, so 0 to 1999 are kept and 2000 to 2499 dropped; at under 42 minutes, none is near its
// expiry.
TEST_F(OnlineLyricsCacheTest, loadsTheNewest2000ValidEntriesOfALargerFile) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::object();
    // Stored newest first, so that the order of the file is not the order of age.
    for (int n = 0; n < 2500; ++n)
        entries[OnlineLyricsCache::idOf(keyNumber(n)).toStdString()] = {{"at", clock.nowMs() - n * 1000}};
    // A time that is text, a time with a fraction and a value that is no object are each skipped
    // without harm to the valid entries around them.
    entries["bad at"] = {{"at", "yesterday"}};
    entries["fraction"] = {{"at", 1.5}};
    entries["not an object"] = 7;
    writeFile({{"version", 2}, {"entries", entries}});
    const auto cache = newCache();
    EXPECT_TRUE(read(*cache, keyNumber(0)).has_value());
    EXPECT_TRUE(read(*cache, keyNumber(1999)).has_value());
    EXPECT_FALSE(read(*cache, keyNumber(2000)).has_value());
    EXPECT_FALSE(read(*cache, keyNumber(2499)).has_value());
    // The new answer would be the 2001st, so entry 1999, the oldest one kept, goes. The saved file
    // runs from old to new and therefore begins with 1998, although the loaded file ran the other
    // way.
    kstest::runTask(cache->write(keyNumber(9999), OnlineLyrics{}));
    kstest::runTask(cache->saved());
    const auto json = fileJson();
    EXPECT_EQ(json["entries"].size(), 2000u) << "the oldest kept entry made room";
    EXPECT_EQ(json["entries"].begin().key(), OnlineLyricsCache::idOf(keyNumber(1998)).toStdString());
    EXPECT_FALSE(json["entries"].contains("fraction"));
}

TEST_F(OnlineLyricsCacheTest, anOldOrBrokenFileStartsEmptyAndTheNextSaveReplacesIt) {
    struct Case {
        const char* name;
        QByteArray bytes;
        // Whether the old bytes are kept in a .bad file. That happens when the text cannot be
        // parsed; valid JSON with another version or shape is dropped without a copy.
        bool setAside;
    };
    const Case cases[] = {
        {"version 1", R"({"version":1,"entries":{"[\"artist 1\",\"title\",\"\",200]":{"at":1}}})", false},
        {"entries not an object", R"({"version":2,"entries":[]})", false},
        {"broken JSON", R"({"version":2,"entries":{)", true},
        {"not UTF-8", "{\"version\":2,\"entries\":{\"\xff\":{\"at\":1}}}", true},
    };
    for (const auto& c : cases) {
        // A .bad file left by the case before would make the check below see a copy that this case
        // did not make.
        QFile::remove(path() + QStringLiteral(".bad"));
        QDir().mkpath(QFileInfo(path()).path());
        kstest::putFile(path(), c.bytes);
        const auto cache = newCache();
        EXPECT_FALSE(read(*cache, keyNumber(1)).has_value()) << c.name;
        EXPECT_EQ(QFile::exists(path() + QStringLiteral(".bad")), c.setAside) << c.name;
        if (c.setAside) {
            EXPECT_EQ(kstest::fileBytes(path() + QStringLiteral(".bad")), c.bytes) << c.name;
        }
        kstest::runTask(cache->write(keyNumber(2), OnlineLyrics{}));
        kstest::runTask(cache->saved());
        const auto json = fileJson();
        EXPECT_EQ(json["version"], 2) << c.name;
        EXPECT_EQ(json["entries"].size(), 1u) << c.name;
    }
}

TEST_F(OnlineLyricsCacheTest, aFailedSaveIsQuietAndTheAnswersStayForTheRun) {
    // A file where the lyrics folder should be: neither reading nor saving can work.
    kstest::putFile(support.filePath(QStringLiteral("lyrics")), "not a folder");
    const auto cache = newCache();
    kstest::runTask(cache->write(keyNumber(1), synced(QStringLiteral("[00:01.00]kept"))));
    // The wait has to end even though nothing can be written, and the failed save must not take
    // the answer out of memory.
    kstest::runTask(cache->saved());
    const auto answer = read(*cache, keyNumber(1));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->syncedLyrics, QStringLiteral("[00:01.00]kept"));
    EXPECT_EQ(kstest::fileBytes(support.filePath(QStringLiteral("lyrics"))), QByteArray("not a folder"));

    // Without an application-support folder the cache still works in memory.
    OnlineLyricsCache nowhere([] { return QString(); }, clock);
    kstest::runTask(nowhere.write(keyNumber(1), OnlineLyrics{}));
    kstest::runTask(nowhere.saved());
    EXPECT_TRUE(kstest::runTask(nowhere.read(keyNumber(1))).has_value());
}

// No saved() comes between the twenty writes, so the one wait at the end has to cover them all. A
// save that kept to the state at the first write would leave fewer entries in the file.
TEST_F(OnlineLyricsCacheTest, writesThatComeWhileASaveWaitsAreCarriedByIt) {
    const auto cache = newCache();
    kstest::runTask(cache->write(keyNumber(1), OnlineLyrics{}));
    for (int n = 2; n <= 20; ++n) kstest::runTask(cache->write(keyNumber(n), OnlineLyrics{}));
    kstest::runTask(cache->saved());
    EXPECT_EQ(fileJson()["entries"].size(), 20u);
}

} // namespace
