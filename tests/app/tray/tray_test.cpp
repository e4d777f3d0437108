/*
 * Checks the tray without a real window or icon: the tooltip text, the host's answer turned into
 * logical coordinates, and what the tray does as settings change and icon events arrive. A test
 * host sits at the other end of the same messenger, recording calls and sending events, and a
 * recording popover takes the real one's place; the window is a flag and some counters. A typical
 * test starts the tray, writes a setting, waits until the icon is up and then sends events. Events
 * go through the event loop, so a test settles before claiming that nothing happened.
 */
#include "app/books/book.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/tray/tray.h"

#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/method_channel.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QVariantList>
#include <QVariantMap>

namespace {

using app::Tray;
using app::TrayAction;
using app::WindowsTrayIcon;
using End = ks::ChannelMessenger::End;

ks::Track trackOf(const QString& title, const QString& artist) {
    ks::Track track;
    track.id = QStringLiteral("local~1");
    track.title = title;
    track.artistName = artist;
    return track;
}

TEST(TrayTooltip, namesWhatPlaysInAtMost127Characters) {
    const QString note = QString::fromUtf8("\xf0\x9f\x8e\xb5"); // two UTF-16 units
    app::Book book;
    book.title = QStringLiteral("The Long Book");
    book.author = QStringLiteral("  Ann Author \t");
    app::Book anonymous;
    anonymous.title = QStringLiteral("Nobody's");

    struct Case {
        const char* what;
        std::optional<ks::Track> track;
        // Borrowed from the locals above; null means that no book plays. With a book its title and
        // author are used and the track is left out, as "Part 1" and "Reader" show.
        const app::Book* book;
        QString expected;
    };
    const QString title123 = QString(123, u't');
    // The artist or author is trimmed and, if nothing is left, dropped with its separator; the
    // title keeps its spaces. For the pairs, 125 + 2 + 4 units is too long, and a cut at 126 would
    // split the pair, so all of it goes and 126 units remain with the ellipsis. With 124 before it
    // the pair ends exactly at 126 and stays, which makes 127.
    const Case cases[] = {
        {"nothing playing", std::nullopt, nullptr, QStringLiteral("Kestrand")},
        {"title and artist", trackOf(QStringLiteral("Song"), QStringLiteral(" Band ")), nullptr, QStringLiteral("Song · Band")},
        {"a blank artist", trackOf(QStringLiteral(" Song "), QStringLiteral("  ")), nullptr, QStringLiteral(" Song ")},
        {"a book", trackOf(QStringLiteral("Part 1"), QStringLiteral("Reader")), &book, QStringLiteral("The Long Book · Ann Author")},
        {"a book without an author", trackOf(QStringLiteral("Part 1"), QStringLiteral("Reader")), &anonymous, QStringLiteral("Nobody's")},
        // 123 + " · " + "a" is 127 whole; one more character cuts to 126 and the ellipsis.
        {"127 whole", trackOf(title123, QStringLiteral("a")), nullptr, title123 + QStringLiteral(" · a")},
        {"128 cut", trackOf(title123, QStringLiteral("ab")), nullptr, title123 + QStringLiteral(" · …")},
        {"a surrogate pair at the cut", trackOf(QString(125, u'x') + note + QStringLiteral("tail"), QString()), nullptr,
         QString(125, u'x') + QStringLiteral("…")},
        {"a pair just before the cut", trackOf(QString(124, u'x') + note + QStringLiteral("tail"), QString()), nullptr,
         QString(124, u'x') + note + QStringLiteral("…")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString tooltip = Tray::tooltipFor(c.track, c.book);
        EXPECT_EQ(tooltip, c.expected);
        EXPECT_LE(tooltip.size(), Tray::tooltipLimit);
    }
}

TEST(TrayIconBounds, readsTheHostsAnswerIntoLogicalCoordinates) {
    const auto reply = [](QVariantList icon, QVariantList monitors) {
        return QVariant(QVariantMap{{QStringLiteral("icon"), icon}, {QStringLiteral("monitors"), monitors}});
    };
    // A monitor is its four edges in physical pixels, then its scale, then a sixth number; a row
    // without all six is not used.
    const QVariantList one{QVariantList{0.0, 0.0, 1920.0, 1080.0, 1.0, 1.0}};
    // Two monitors side by side: the second at twice the scale.
    const QVariantList two{QVariantList{0.0, 0.0, 1920.0, 1080.0, 1.0, 1.0},
                           QVariantList{1920.0, 0.0, 5760.0, 2160.0, 2.0, 0.0}};
    struct Case {
        const char* what;
        QVariant reply;
        std::optional<QRectF> expected;
    };
    // On the scaled monitor the icon begins 5600 - 1920 = 3680 physical pixels in, which is 1840
    // at scale 2, and the monitor's own left edge of 1920 is added undivided; the 48 pixel side
    // becomes 24. An empty monitor list leaves the icon as it is, but a reply with no list at all
    // gives no bounds, as does an icon with three numbers, no width or a negative height.
    const Case cases[] = {
        {"one monitor", reply({1800, 1040, 1824, 1064}, one), QRectF(1800, 1040, 24, 24)},
        {"on the scaled monitor", reply({5600.0, 2100.0, 5648.0, 2148.0}, two), QRectF(1920 + 1840, 1050, 24, 24)},
        {"a monitor of five numbers is skipped", reply({1800, 1040, 1824, 1064}, {QVariantList{0, 0, 10, 10, 1}, one.first()}),
         QRectF(1800, 1040, 24, 24)},
        {"no monitors: as it stands", reply({10, 20, 30, 40}, {}), QRectF(10, 20, 20, 20)},
        {"a text counts as 0", reply({QStringLiteral("x"), 0, 24, 24}, one), QRectF(0, 0, 24, 24)},
        {"three icon numbers", reply({1, 2, 3}, one), std::nullopt},
        {"right not beyond left", reply({30, 0, 30, 24}, one), std::nullopt},
        {"bottom above top", reply({0, 40, 24, 10}, one), std::nullopt},
        {"monitors not a list", QVariant(QVariantMap{{QStringLiteral("icon"), QVariantList{0, 0, 1, 1}}}), std::nullopt},
        {"no map", QVariant(QVariantList{0, 0, 1, 1}), std::nullopt},
        {"nothing", QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WindowsTrayIcon::logicalBounds(c.reply), c.expected);
    }
}

// The host's end of "kestrand/tray": records the app's calls, answers "show" as told, and can
// report the user's actions.
struct TrayHost {
    // Stands before the channel, which is built on its address: members are made in this order and
    // destroyed in the reverse.
    ks::ChannelMessenger messenger;
    ks::MethodChannel channel{&messenger, QStringLiteral("kestrand/tray"), End::host};
    QStringList calls;
    QVariantMap lastShow;
    QString lastTooltip;
    // Read at the moment "show" arrives, so a test has to clear it before the icon is wanted.
    bool acceptShow = true;

    TrayHost() {
        channel.setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) {
            calls << call.method;
            if (call.method == QLatin1String("show")) {
                lastShow = call.arguments.toMap();
                lastTooltip = lastShow.value(QStringLiteral("tooltip")).toString();
                result.success(acceptShow);
            } else if (call.method == QLatin1String("update")) {
                lastTooltip = call.arguments.toMap().value(QStringLiteral("tooltip")).toString();
                result.success();
            } else if (call.method == QLatin1String("bounds")) {
                result.success(QVariantMap{{QStringLiteral("icon"), QVariantList{100, 770, 124, 794}},
                                           {QStringLiteral("monitors"), QVariantList{QVariantList{0, 0, 1280, 800, 1, 1}}}});
            } else {
                result.success();
            }
        });
    }
    void userDoes(const QString& method) { channel.invokeMethod(method); }
};

// A popover that records what the tray asks of it.
struct PopoverRecord {
    // Kept apart from the popover, so that the last requests can still be read after the tray has
    // let go of it.
    QStringList asked;
    int made = 0;
};

// Its coroutines note the request and finish without waiting, so the list holds the requests in
// the order the tray made them.
class RecordingPopover final : public app::TrayPopoverPort {
public:
    explicit RecordingPopover(PopoverRecord& record) : record_(record) { ++record_.made; }
    QCoro::Task<void> prepare() override {
        record_.asked << QStringLiteral("prepare");
        co_return;
    }
    QCoro::Task<void> openOnHover() override {
        record_.asked << QStringLiteral("hover");
        co_return;
    }
    QCoro::Task<void> openOnClick() override {
        record_.asked << QStringLiteral("click");
        co_return;
    }
    void hide() override { record_.asked << QStringLiteral("hide"); }
    QCoro::Task<void> close() override {
        record_.asked << QStringLiteral("close");
        co_return;
    }

private:
    PopoverRecord& record_;
};

struct TrayWorld : ::testing::Test {
    TrayHost host;
    app::PlayerService player;
    app::AppSettings settings;
    kstest::FakeClock clock;
    PopoverRecord popover;
    // The tray reads this flag and the next through functions in its parts, so a test can change
    // them after the tray is made; the tests with a popover set this one before start().
    bool secondWindows = false;
    bool windowVisible = true;
    int broughtForward = 0;
    int putAway = 0;
    int quits = 0;
    // Declared last so that it is destroyed first: it works on the player, the settings and the
    // clock above, and its parts point into this fixture.
    std::unique_ptr<Tray> tray;

    TrayWorld() {
        app::TrayParts parts;
        parts.makeIcon = [this] { return app::TrayIconBackend::forPlatform(&host.messenger); };
        parts.makePopover = [this](Tray&) -> std::unique_ptr<app::TrayPopoverPort> {
            return std::make_unique<RecordingPopover>(popover);
        };
        parts.secondWindowsOn = [this] { return secondWindows; };
        parts.windowVisible = [this] { return windowVisible; };
        parts.bringForward = [this]() -> QCoro::Task<void> {
            ++broughtForward;
            windowVisible = true;
            co_return;
        };
        parts.putAway = [this]() -> QCoro::Task<void> {
            ++putAway;
            windowVisible = false;
            co_return;
        };
        parts.quit = [this]() -> QCoro::Task<void> {
            ++quits;
            co_return;
        };
        tray = std::make_unique<Tray>(player, settings, std::move(parts), clock);
    }
    ~TrayWorld() override {
        // Runs after the closed-tray test as well, so close() must bear a second call.
        if (tray) kstest::runTask(tray->close());
    }

    void set(QCoro::Task<void> write) {
        kstest::runTask(std::move(write));
        settle();
    }
    // The condition never holds, so the loop simply runs for 20 ms of real time; the fake clock
    // does not move.
    void settle() { kstest::runUntil([] { return false; }, std::chrono::milliseconds(20)); }
    bool upWithin() {
        return kstest::runUntil([&] { return tray->up(); });
    }
};

TEST_F(TrayWorld, withBothSettingsOffNoIconIsShownAndTheWindowClosesAndMinimisesAsUsual) {
    tray->start();
    EXPECT_TRUE(Tray::available());
    settle();
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_FALSE(kstest::runTask(tray->closeToTray()));
    tray->onWindowMinimize();
    settle();
    EXPECT_EQ(putAway, 0);
    // Other settings change nothing for the tray.
    set(settings.setWindowCollapsed(true));
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(TrayWorld, closingRightAfterSwitchingCloseToTrayOnWaitsForTheIconAndHidesTheWindowUnderIt) {
    tray->start();
    kstest::runTask(settings.setCloseToTray(true)); // and the close comes before the loop runs again
    // The icon is not up yet when this is called; the task waits for the "show" already due
    // instead of answering false, and only then is the window hidden.
    EXPECT_TRUE(kstest::runTask(tray->closeToTray()));
    EXPECT_TRUE(tray->up());
    EXPECT_EQ(putAway, 1);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("show")});
    // Without second windows there is no popover, and the host shows its own tooltip.
    EXPECT_EQ(host.lastShow.value(QStringLiteral("hover")), QVariant(false));
    EXPECT_EQ(host.lastShow.value(QStringLiteral("tooltip")), QVariant(QStringLiteral("Kestrand")));
    EXPECT_EQ(popover.made, 0);

    // Minimising is not "Close to tray": the window stays on the taskbar.
    windowVisible = true;
    tray->onWindowMinimize();
    settle();
    EXPECT_EQ(putAway, 1);
    set(settings.setMinimiseToTray(true));
    tray->onWindowMinimize();
    ASSERT_TRUE(kstest::runUntil([&] { return putAway == 2; }));
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("show")}); // still wanted: shown once
}

TEST_F(TrayWorld, anIconTheHostRefusesLeavesCloseAndMinimiseAsUsualUntilTheHostReportsItUp) {
    host.acceptShow = false;
    tray->start();
    set(settings.setCloseToTray(true));
    // The tray does not send the refused "show" again; it waits for the host's "up".
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("show")});
    EXPECT_FALSE(tray->up());
    // A window hidden with no icon up would leave the user nothing to bring it back with.
    EXPECT_FALSE(kstest::runTask(tray->closeToTray()));
    EXPECT_EQ(putAway, 0);

    host.userDoes(QStringLiteral("up")); // the notification area started anew and took the icon
    ASSERT_TRUE(upWithin());
    EXPECT_TRUE(kstest::runTask(tray->closeToTray()));
    EXPECT_EQ(putAway, 1);
}

TEST_F(TrayWorld, withoutAPopoverAClickBringsTheWindowForwardAndARightClickDoesNothing) {
    tray->start();
    set(settings.setMinimiseToTray(true));
    ASSERT_TRUE(upWithin());
    host.userDoes(QStringLiteral("menu"));
    settle();
    EXPECT_EQ(broughtForward, 0);
    host.userDoes(QStringLiteral("click"));
    ASSERT_TRUE(kstest::runUntil([&] { return broughtForward == 1; }));

    // A double click brings the window forward; its own click and any within 500 ms do nothing.
    host.userDoes(QStringLiteral("doubleClick"));
    ASSERT_TRUE(kstest::runUntil([&] { return broughtForward == 2; }));
    // The double click starts a quiet time of 500 ms on the fake clock. The click at 499 is
    // swallowed and does not prolong it, so the one at 500 counts again.
    host.userDoes(QStringLiteral("click"));
    clock.advance(499);
    host.userDoes(QStringLiteral("click"));
    settle();
    EXPECT_EQ(broughtForward, 2);
    clock.advance(1);
    host.userDoes(QStringLiteral("click"));
    ASSERT_TRUE(kstest::runUntil([&] { return broughtForward == 3; }));
    // Host calls of other names are ignored.
    host.userDoes(QStringLiteral("blink"));
    settle();
    EXPECT_EQ(broughtForward, 3);
}

TEST_F(TrayWorld, withSecondWindowsThePopoverIsPreparedOnceTheIconIsUpAndTakesTheIconsEvents) {
    secondWindows = true;
    tray->start();
    set(settings.setCloseToTray(true));
    ASSERT_TRUE(upWithin());
    EXPECT_EQ(host.lastShow.value(QStringLiteral("hover")), QVariant(true));
    ASSERT_TRUE(kstest::runUntil([&] { return popover.asked == QStringList{QStringLiteral("prepare")}; }));
    EXPECT_EQ(popover.made, 1);

    for (const char* event : {"hover", "hoverEnd", "click", "menu"}) host.userDoes(QString::fromLatin1(event));
    // Four events but three requests: "hoverEnd" asks nothing of the popover and "menu" opens it
    // just like "click"; with "prepare" before them that makes four.
    ASSERT_TRUE(kstest::runUntil([&] { return popover.asked.size() == 4; }));
    EXPECT_EQ(popover.asked, (QStringList{"prepare", "hover", "click", "click"}));

    // A double click hides the popover and brings the window forward; the click with it opens nothing.
    popover.asked.clear();
    host.userDoes(QStringLiteral("doubleClick"));
    host.userDoes(QStringLiteral("click"));
    ASSERT_TRUE(kstest::runUntil([&] { return broughtForward == 1; }));
    settle();
    EXPECT_EQ(popover.asked, (QStringList{"hide", "hide"})); // its own and the one of showing the app

    // The popover goes with the tray's bounds question: it reaches the host's answer.
    const std::optional<QRectF> bounds = kstest::runTask(tray->iconBounds());
    EXPECT_EQ(bounds, QRectF(100, 770, 24, 24));

    // An "up" while the popover is there makes no second one.
    host.userDoes(QStringLiteral("up"));
    settle();
    EXPECT_EQ(popover.made, 1);
}

TEST_F(TrayWorld, switchingBothSettingsOffTakesTheIconAndThePopoverAwayAndBringsAHiddenWindowBack) {
    secondWindows = true;
    tray->start();
    set(settings.setCloseToTray(true));
    set(settings.setMinimiseToTray(true));
    ASSERT_TRUE(upWithin());
    ASSERT_TRUE(kstest::runTask(tray->closeToTray()));
    EXPECT_FALSE(windowVisible);

    set(settings.setCloseToTray(false));
    EXPECT_TRUE(tray->wanted()); // "Minimise to tray" still holds it
    set(settings.setMinimiseToTray(false));
    // With no icon left a hidden window could not be reached, so the tray brings it forward itself
    // when the last of the two settings goes off.
    ASSERT_TRUE(kstest::runUntil([&] { return windowVisible; }));
    // The second setting sent no further "show", as the icon was already up, and the icon went
    // down only with the last one.
    EXPECT_EQ(host.calls, (QStringList{"show", "hide"}));
    EXPECT_TRUE(popover.asked.contains(QStringLiteral("close")));
    EXPECT_FALSE(tray->up());
    EXPECT_EQ(tray->popover(), nullptr);
    EXPECT_EQ(broughtForward, 1);
    EXPECT_FALSE(kstest::runTask(tray->closeToTray()));

    // Back on: a new icon step and a new popover.
    set(settings.setMinimiseToTray(true));
    ASSERT_TRUE(upWithin());
    ASSERT_TRUE(kstest::runUntil([&] { return popover.made == 2; }));
}

TEST_F(TrayWorld, aClosedTrayTakesItsIconDownAndIgnoresEverythingAfter) {
    secondWindows = true;
    tray->start();
    set(settings.setCloseToTray(true));
    ASSERT_TRUE(upWithin());
    kstest::runTask(tray->close());
    EXPECT_TRUE(tray->closed());
    EXPECT_EQ(host.calls, (QStringList{"show", "hide"}));
    EXPECT_TRUE(popover.asked.contains(QStringLiteral("close")));

    // Neither this click nor the settings written next may wake the closed tray: no host call is
    // added and the window is not brought forward.
    host.userDoes(QStringLiteral("click"));
    set(settings.setMinimiseToTray(true));
    set(settings.setCloseToTray(false));
    EXPECT_EQ(host.calls, (QStringList{"show", "hide"}));
    EXPECT_EQ(broughtForward, 0);
    EXPECT_FALSE(kstest::runTask(tray->closeToTray()));
}

TEST_F(TrayWorld, withoutTheHostTheIconIsNotUpAndTheWindowIsNeverHidden) {
    app::TrayParts parts;
    // A null messenger means that there is no host: the icon does not come up, so closeToTray()
    // answers false and the window stays where it is.
    parts.makeIcon = [] { return app::TrayIconBackend::forPlatform(nullptr); };
    parts.putAway = [this]() -> QCoro::Task<void> {
        ++putAway;
        co_return;
    };
    // A second tray on the same settings; the fixture's own is not started here, so putAway counts
    // only what this one does.
    Tray alone(player, settings, std::move(parts), clock);
    alone.start();
    set(settings.setCloseToTray(true));
    EXPECT_FALSE(alone.up());
    EXPECT_FALSE(kstest::runTask(alone.closeToTray()));
    EXPECT_EQ(putAway, 0);
    // Closed by hand, as the fixture's destructor sees only its own tray.
    kstest::runTask(alone.close());
}

} // namespace
