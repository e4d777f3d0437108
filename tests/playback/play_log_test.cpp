/*
 * Checks a log that holds the last play time of each track id, oldest first, limited to sixty days
 * and three thousand tracks. A log reads the preferences when it is built, so tests put text there
 * with store() first and look at the outcome with stored(). Marks are gathered until three seconds
 * of the fake clock pass without a new one, or until flush() writes them at once.
 */
#include "app/playback/play_log.h"
#include "app/state/preferences.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace kstest {
namespace {

using app::PlayLog;
using nlohmann::ordered_json;

// The product is 86,400,000 and fits an int before it is widened. Multiples such as 61 days do not
// fit, and stay correct because the constant is a qint64.
constexpr qint64 dayMs = 24 * 3600 * 1000;

class PlayLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = QDir(dir_.path()).filePath(QStringLiteral("preferences.json"));
        prefs_ = std::make_unique<app::Preferences>(path_);
    }
    // Gives JSON null while nothing has been written, so a test can tell "no write yet" from a
    // written but empty object.
    ordered_json stored() const {
        const std::optional<QString> text = prefs_->getString(PlayLog::key);
        if (!text) return nullptr;
        return ordered_json::parse(text->toStdString());
    }
    void store(const QString& text) { runTask(prefs_->setString(PlayLog::key, text)); }

    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<app::Preferences> prefs_;
    FakeClock clock_;
};

TEST_F(PlayLogTest, OnlyMarksOfTheLastSixtyDaysAreRead) {
    ordered_json stored = ordered_json::object();
    stored["old"] = clock_.nowMs() - 61 * dayMs;
    stored["recent"] = clock_.nowMs() - 59 * dayMs;
    stored["newest"] = clock_.nowMs() - dayMs;
    // A mark must be a number. This one is skipped without making the whole log unreadable.
    stored["text"] = "yesterday";
    store(QString::fromStdString(stored.dump()));
    PlayLog log(prefs_.get(), clock_);
    EXPECT_FALSE(log.loggedAt(QStringLiteral("old")));
    EXPECT_FALSE(log.loggedAt(QStringLiteral("text")));
    ASSERT_TRUE(log.loggedAt(QStringLiteral("recent")));
    EXPECT_EQ(ks::epochMilliseconds(*log.loggedAt(QStringLiteral("recent"))), clock_.nowMs() - 59 * dayMs);
    EXPECT_EQ(log.times().size(), 2u);
}

TEST_F(PlayLogTest, TheMarkPastThreeThousandDropsTheTrackPlayedLongestAgo) {
    PlayLog log(prefs_.get(), clock_);
    // These are 3001 marks, one millisecond apart, so the last one pushes out t0.
    for (int i = 0; i <= 3000; ++i) {
        log.mark(QStringLiteral("t%1").arg(i));
        clock_.advance(1);
    }
    EXPECT_EQ(log.times().size(), 3000u);
    EXPECT_FALSE(log.loggedAt(QStringLiteral("t0")));
    EXPECT_TRUE(log.loggedAt(QStringLiteral("t1")));
    // Marking again makes a track the newest, so the next drop spares it.
    log.mark(QStringLiteral("t1"));
    // After t1 was marked again the order is t2 to t3000 and then t1. One more mark is over the
    // limit and drops t2, which leaves t3 in front.
    log.mark(QStringLiteral("t3001"));
    EXPECT_TRUE(log.loggedAt(QStringLiteral("t1")));
    EXPECT_FALSE(log.loggedAt(QStringLiteral("t2")));
    EXPECT_EQ(log.times().begin()->first, QStringLiteral("t3"));
}

TEST_F(PlayLogTest, MarksWithinThreeSecondsMakeOneWriteOldestFirst) {
    PlayLog log(prefs_.get(), clock_);
    for (int i = 0; i < 10; ++i) {
        log.mark(QStringLiteral("t%1").arg(i));
        // A step of 250 ms is shorter than the three quiet seconds, so the next mark starts the
        // wait again. After the last mark 250 ms have passed; with 2749 more it is 2999, one short
        // of the write.
        clock_.advance(250);
    }
    EXPECT_TRUE(stored().is_null()) << "nothing before 3 s of quiet";
    clock_.advance(2749); // the last mark was 250 ms ago
    EXPECT_TRUE(stored().is_null());
    clock_.advance(1);
    const ordered_json written = stored();
    ASSERT_TRUE(written.is_object());
    ASSERT_EQ(written.size(), 10u);
    EXPECT_EQ(written.begin().key(), "t0");
    // The stored time is that of the mark, three seconds before the write, not the time of the
    // write.
    EXPECT_EQ(written["t9"].get<qint64>(), clock_.nowMs() - 3000);

    PlayLog again(prefs_.get(), clock_);
    EXPECT_EQ(again.times(), log.times());
}

TEST_F(PlayLogTest, ALogWithoutPreferencesKeepsItsMarksInMemory) {
    PlayLog log(nullptr, clock_);
    log.mark(QStringLiteral("a"));
    // Without preferences there is nowhere to write, so no timer may be armed, and flush() has to
    // cope with that too.
    EXPECT_EQ(clock_.activeTimerCount(), 0);
    log.flush();
    EXPECT_TRUE(log.loggedAt(QStringLiteral("a")));
}

TEST_F(PlayLogTest, AnUnreadableLogStartsEmptyAndIsSetAside) {
    LogCapture lines;
    store(QStringLiteral("[1, 2"));
    PlayLog log(prefs_.get(), clock_);
    EXPECT_TRUE(log.times().empty());
    EXPECT_TRUE(lines.contains(QStringLiteral("play log unreadable: ")));
    // The unreadable text is kept unchanged under the ".bad" key, so the new log can write to the
    // normal key without losing it.
    EXPECT_EQ(prefs_->getString(PlayLog::key + QStringLiteral(".bad")), QStringLiteral("[1, 2"));
    log.mark(QStringLiteral("a"));
    // Writes without waiting for the quiet time; the clock has not moved in this test.
    log.flush();
    EXPECT_EQ(stored().size(), 1u);
}

} // namespace
} // namespace kstest
