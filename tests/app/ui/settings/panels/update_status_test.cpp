// The Updates card's wording: the time of the last check across clock changes, and what each
// state of the updater shows.
#include "app/ui/settings/panels/update_status_card.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace app;

namespace {

// Berlin has daylight saving, and its 2026 changes fall on 29 March and 25 October, the days
// around which the spring and autumn cases sit. Naming the zone keeps the results the same on a
// machine set to another one.
QDateTime berlin(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone("Europe/Berlin"));
}

} // namespace

// Each case brings its own `now`, so nothing here depends on the clock. The day is judged by date,
// not by elapsed hours: 23:50 to 00:10 is only 20 minutes and already "Yesterday". Counting back
// 24 hours from 30 March 00:30 would land on 28 March 23:30, and from 25 October 23:30 on 00:30 of
// that same day.
TEST(UpdateStatus, checkedAtSaysTodayYesterdayByTheCalendarAndTheDateBeforeThat) {
    const struct {
        const char* what;
        std::optional<QDateTime> at;
        QDateTime now;
        const char* text;
    } cases[] = {
        {"never", std::nullopt, berlin(2026, 5, 4, 12, 0), "Not yet"},
        {"today", berlin(2026, 5, 4, 9, 5), berlin(2026, 5, 4, 12, 0), "Today, 09:05"},
        {"yesterday late", berlin(2026, 5, 3, 23, 50), berlin(2026, 5, 4, 0, 10), "Yesterday, 23:50"},
        // Just after the spring change 24 hours back is already the day before yesterday.
        {"spring", berlin(2026, 3, 29, 10, 0), berlin(2026, 3, 30, 0, 30), "Yesterday, 10:00"},
        // At the end of the autumn day of 25 hours, 24 hours back is still the same day.
        {"autumn", berlin(2026, 10, 24, 23, 50), berlin(2026, 10, 25, 23, 30), "Yesterday, 23:50"},
        {"two days", berlin(2026, 5, 2, 23, 59), berlin(2026, 5, 4, 0, 10), "2 May 2026, 23:59"},
        {"a month back", berlin(2026, 4, 4, 8, 7), berlin(2026, 5, 4, 12, 0), "4 Apr 2026, 08:07"},
        {"another year", berlin(2025, 12, 31, 18, 0), berlin(2026, 1, 2, 12, 0), "31 Dec 2025, 18:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(checkedAt(c.at, c.now), QString::fromLatin1(c.text)) << c.what;
}

TEST(UpdateStatus, eachStateHasItsBadgeLineAndButton) {
    const QDateTime now = berlin(2026, 5, 4, 12, 0);
    const std::optional<QDateTime> morning = berlin(2026, 5, 4, 9, 30);
    const struct {
        // Members a case leaves out keep their defaults. Only the case with `autoUpdate = false`
        // expects the sentence about automatic updates, so the default has to be on.
        UpdateCardFacts facts;
        const char* badge;
        const char* tone;
        bool dot;
        const char* line;
        // Empty while a download runs: there is nothing to press in that state.
        const char* button;
    } cases[] = {
        {{.state = UpdateState::dev}, "Development build", "neutral", false,
         "Only an installed copy of Kestrand updates itself.", "Check for updates"},
        {{.state = UpdateState::checking}, "Checking\u2026", "neutral", false, "Asking the update server", "Check for updates"},
        {{.state = UpdateState::idle}, "Up to date", "ok", true, "Last checked: never.", "Check for updates"},
        {{.state = UpdateState::none, .checkedAt = morning}, "Up to date", "ok", true, "Last checked: Today, 09:30.",
         "Check for updates"},
        {{.state = UpdateState::available, .latest = QStringLiteral("2.1.0"), .checkedAt = morning}, "v2.1.0 available", "accent", true,
         "Last checked: Today, 09:30.", "Update now"},
        {{.state = UpdateState::available, .latest = QStringLiteral("2.1.0"), .autoUpdate = false, .checkedAt = morning},
         "v2.1.0 available", "accent", true, "Automatic updates are off. Last checked: Today, 09:30.", "Update now"},
        {{.state = UpdateState::downloading, .latest = QStringLiteral("2.1.0"), .percent = 42}, "Downloading", "neutral", false,
         "Downloading v2.1.0\u2026 42%", ""},
        {{.state = UpdateState::downloaded, .latest = QStringLiteral("2.1.0")}, "v2.1.0 ready", "ok", true,
         "Restart to finish, or it installs next time you quit.", "Restart to update"},
        {{.state = UpdateState::error}, "Couldn\u2019t check", "warn", false,
         "Couldn\u2019t reach the update server. Last checked: never.", "Check for updates"},
    };
    for (const auto& c : cases) {
        // Two badges occur in two cases each, so for those the trace tells the state but not which
        // of the two failed.
        SCOPED_TRACE(c.badge);
        const UpdateCardLook look = updateCardLook(c.facts, now);
        // A missing check time reads "never" in the card's line, while `checkedAt` alone gives
        // "Not yet" for it.
        EXPECT_EQ(look.badge, QString::fromUtf8(c.badge));
        EXPECT_EQ(look.tone, QString::fromLatin1(c.tone));
        EXPECT_EQ(look.dot, c.dot);
        EXPECT_EQ(look.line, QString::fromUtf8(c.line));
        EXPECT_EQ(look.button, QString::fromLatin1(c.button));
    }
}
