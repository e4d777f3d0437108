// How the audiobook controls write speeds, the sleep timer and the time left, where a wheel turn
// takes the speed, how far the chapter's seek bar lets a drag go, and how the history list heads
// its days.
#include "app/playback/play_history.h"
#include "app/ui/library/books/book_labels.h"
#include "app/ui/library/books/chapter_progress.h"
#include "app/ui/library/home/history_list.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

using app::BookLabels;
using namespace std::chrono_literals;

namespace {

// The short form counts characters, not bytes: "1.5×" has four and keeps the sign, "1.25×" has
// five and becomes "1.25". A speed of 1.0005 reads as plain "1×" in both forms.
TEST(BookLabels, speedsReadWithoutTrailingZerosAndTheShortFormDropsTheSignFromFiveCharacters) {
    struct Case {
        double speed;
        const char* label;
        const char* shortLabel;
    };
    const QList<Case> cases{{1.0, "1×", "1×"},          {1.5, "1.5×", "1.5×"}, {1.25, "1.25×", "1.25"},
                            {0.75, "0.75×", "0.75"},    {2.0, "2×", "2×"},     {1.0005, "1×", "1×"},
                            {3.0, "3×", "3×"},          {1.15, "1.15×", "1.15"}};
    for (const Case& c : cases) {
        EXPECT_EQ(BookLabels::speedLabel(c.speed), QString::fromUtf8(c.label)) << c.speed;
        EXPECT_EQ(BookLabels::speedShort(c.speed), QString::fromUtf8(c.shortLabel)) << c.speed;
    }
    EXPECT_EQ(BookLabels::speedSteps().size(), 13);
}

// The speed is first rounded to the nearest twentieth and then moved by one. So 1.024 down goes to
// 1.0 and then 0.95, while 1.026 down goes to 1.05 and then 1.0.
TEST(BookLabels, aWheelTurnMovesTheSpeedOneTwentiethOnTheGrid) {
    struct Case {
        double from;
        bool up;
        double to;
    };
    // The player keeps 3.05 at 3 and 0.45 at 0.5; here is only what is asked of it.
    const QList<Case> cases{{1.25, true, 1.3}, {1.25, false, 1.2}, {1.1, true, 1.15}, {3.0, true, 3.05},
                            {0.5, false, 0.45}, {1.0005, true, 1.05}, {1.024, false, 0.95}, {1.026, false, 1.0}};
    // Twentieths such as 1.15 have no exact double, hence the small tolerance.
    for (const Case& c : cases) EXPECT_NEAR(BookLabels::wheelSpeed(c.from, c.up), c.to, 1e-9) << c.from << (c.up ? " up" : " down");
    // 1.15 is no step of the menu.
    const double between = BookLabels::wheelSpeed(1.1, true);
    // The wheel's speed must lie further than sameSpeed from each menu step, or it would count as
    // one of them.
    for (double step : BookLabels::speedSteps()) EXPECT_GT(std::abs(step - between), BookLabels::sameSpeed) << step;
}

TEST(BookLabels, theSleepTimerReadsInWholeMinutesRoundedUpAndTheChoicesInMinutesOrHours) {
    struct Case {
        bool chapter;
        std::optional<ks::Duration> left;
        std::optional<QString> label;
    };
    // A started minute counts as whole, so 61 s reads "2 min", but anything below 60 s gets its
    // own wording instead of "1 min". The end of the chapter wins over a time left, and with
    // neither there is no label at all.
    const QList<Case> cases{{false, std::nullopt, std::nullopt},
                            {false, 59500ms, QStringLiteral("Under a minute")},
                            {false, 60s, QStringLiteral("1 min")},
                            {false, 61s, QStringLiteral("2 min")},
                            {false, 30min, QStringLiteral("30 min")},
                            {true, std::nullopt, QStringLiteral("End of chapter")},
                            {true, 10s, QStringLiteral("End of chapter")}};
    for (const Case& c : cases)
        EXPECT_EQ(BookLabels::sleepLabel(c.chapter, c.left), c.label) << c.label.value_or(QStringLiteral("none")).toStdString();

    QStringList choices;
    for (int minutes : BookLabels::sleepMinutes()) choices.append(BookLabels::sleepChoice(minutes));
    // Comparing the whole list fixes the order and number of the choices too. From 60 minutes on
    // they read in hours, so 90 becomes "1.5 hours".
    EXPECT_EQ(choices, (QStringList{QStringLiteral("5 minutes"), QStringLiteral("10 minutes"), QStringLiteral("15 minutes"),
                                    QStringLiteral("30 minutes"), QStringLiteral("45 minutes"), QStringLiteral("1 hour"),
                                    QStringLiteral("1.5 hours")}));
    EXPECT_EQ(BookLabels::bookLeftLabel(59s), QStringLiteral("Under a minute left"));
    EXPECT_EQ(BookLabels::bookLeftLabel(60s), QStringLiteral("1min left"));
    EXPECT_EQ(BookLabels::bookLeftLabel(3h + 5min), QStringLiteral("3h 5min left"));
}

TEST(ChapterProgress, aDragStopsShortOfTheLastFiveSecondsOrTheLastTenthWhicheverIsShorter) {
    struct Case {
        ks::Duration length;
        double limit;
    };
    // At 600 s the last 5 s are shorter than a tenth (60 s), so the limit is 1 - 5/600. At 50 s
    // both are 5 s, and at 40 s the tenth, 4 s, is shorter; both give 0.9. A length of zero leaves
    // the limit at 1.0.
    const QList<Case> cases{{600s, 1.0 - 5.0 / 600.0}, {50s, 0.9}, {40s, 0.9}, {0ms, 1.0}};
    for (const Case& c : cases) {
        // The position is a quarter of the length, which is the 0.25 expected of the bar; the
        // chapter starts at 100 s in the book.
        const app::ChapterProgress progress{c.length / 4, 100s, c.length};
        const app::SeekBar::Inputs bar = progress.bar();
        EXPECT_NEAR(bar.dragLimit, c.limit, 1e-9) << c.length.count();
        // A chapter shorter than a millisecond disables the bar and puts its value at 0, so no
        // division by a zero length reaches it.
        EXPECT_EQ(bar.enabled, c.length >= 1ms);
        EXPECT_NEAR(bar.value, c.length >= 1ms ? 0.25 : 0.0, 1e-9);
    }
    // A seek lands in whole-book time, past the chapter's start; a click in the last tenth too.
    const app::ChapterProgress chapter{10s, 100s, 40s};
    // Half of 40 s past the start at 100 s is 120 s. The click at 0.95 gives 100 + 38 = 138 s,
    // beyond the 136 s where a drag would stop: the drag limit does not apply to timeAt.
    EXPECT_EQ(chapter.timeAt(0.5), 120s);
    EXPECT_EQ(chapter.timeAt(0.95), 138s);
}

// Only the time matters to these tests, so the track stays empty.
app::PlayPtr playAt(const QDateTime& at) {
    return std::make_shared<const app::Play>(
        app::Play{ks::Track{}, ks::TimePoint(std::chrono::milliseconds(at.toMSecsSinceEpoch())), QStringLiteral("s")});
}

TEST(HistoryList, daysReadTodayYesterdayOrTheDateWithTheYearWhenItIsAnother) {
    // A fixed locale keeps the day and month names the same on every machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate today(2026, 12, 17);
    struct Case {
        QDate day;
        const char* label;
    };
    // The year shows whenever it differs from today's, however near the day is: January 1, 2027 is
    // only 15 days after this today and still carries it.
    const QList<Case> cases{{today, "Today"},
                            {today.addDays(-1), "Yesterday"},
                            {QDate(2026, 1, 5), "Mon, Jan 5"},
                            {QDate(2025, 12, 30), "Tue, Dec 30, 2025"},
                            {QDate(2027, 1, 1), "Fri, Jan 1, 2027"}};
    for (const Case& c : cases) EXPECT_EQ(app::HistoryList::dayLabel(c.day, today, english), QString::fromUtf8(c.label));

    // 00:01 today and 23:59 yesterday fall under two headings, newest first.
    const QDate now = QDate::currentDate();
    // The two plays are two minutes apart but on different local days, so the calendar day must
    // split them, not the time between them.
    const app::PlayPtr late = playAt(QDateTime(now, QTime(0, 1)));
    const app::PlayPtr early = playAt(QDateTime(now.addDays(-1), QTime(23, 59)));
    const QList<app::HistoryList::Item> items = app::HistoryList::items({late, early});
    // Two headings and two plays make four items, each heading ahead of its play. The size is
    // asserted first because the lines below index into the list.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].day, now);
    // Shared pointers compare by address, so the list must hold the very play it was given.
    EXPECT_EQ(items[1].play, late);
    EXPECT_EQ(items[2].day, now.addDays(-1));
    EXPECT_EQ(items[3].play, early);
    EXPECT_EQ(app::HistoryList::timeOf(*late, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("00:01"));
}

} // namespace
