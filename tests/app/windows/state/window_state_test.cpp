/*
 * Checks how the app's main window is placed, shown, switched between full and compact, saved and
 * closed, against a fake window manager and a preferences file in a temporary folder. The
 * placement functions are tried first, with tables of rectangles. Most later tests build a
 * Desktop, store preferences, call start() and then act as the user or through the window state.
 * Channel calls and saves run detached, so the tests settle before they look at the results. A
 * Desktop's time is moved by the test, which lets delays be checked to the millisecond.
 */
#include "app/windows/window_state.h"

#include "app/state/preferences.h"
#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/signal_wait.h"
#include "tests/app/windows/state/fake_window_management.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <optional>

using app::WindowState;
using kstest::runTask;
using kstest::runUntil;

namespace {

// One window of the app on a fake desktop: the preferences file in a temporary folder, the
// host's end of "kestrand/links" recording what the app tells it, and a clock the test moves.
struct Desktop {
    // The order of the members matters, since they are destroyed in reverse: the state goes first,
    // while the messenger, clock, window and preferences it works with still exist, and the folder
    // goes last.
    QTemporaryDir dir;
    std::optional<app::Preferences> preferences;
    ks::ChannelMessenger messenger;
    QStringList hostHeard;
    kstest::FakeClock clock;
    kstest::FakeWindowManagement window;
    WindowState state{&messenger, clock};

    Desktop() {
        preferences.emplace(dir.filePath(QStringLiteral("preferences.json")));
        messenger.setHandler(QStringLiteral("kestrand/links"), ks::ChannelMessenger::End::host,
                             [this](const ks::MethodCall& call, ks::MethodResult result) {
                                 QString heard = call.method;
                                 // A call without arguments is noted by its name alone, as
                                 // "keepHidden"; one with an argument is noted as "inTray false".
                                 if (call.arguments.isValid()) heard += QLatin1Char(' ') + call.arguments.toString();
                                 hostHeard << heard;
                                 // Each call is answered, so the app's side is not left waiting
                                 // for a reply.
                                 result.success();
                             });
    }

    void store(const QString& key, const QRectF& bounds) {
        // To be called before start(), because the stored place is read while the window state
        // initializes. The texts come from the same function the tests check for saving.
        runTask(preferences->setStringList(key, WindowState::boundsTexts(bounds)));
    }
    void start(bool collapsed = false, bool showOnFirstFrame = true) {
        // The window is placed but not yet shown when this returns. A false showOnFirstFrame
        // leaves it hidden with no show pending.
        runTask(state.initialize(*preferences, window, collapsed, showOnFirstFrame));
        settle();
    }
    // Lets the queued channel calls and the detached saves run.
    void settle() {
        // One pass would not do: a handled event can start a save, and what follows the write
        // needs another turn. The number of passes is fixed, so this does not wait for slower
        // work; tests use runUntil for that.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            preferences->flush();
        }
        QCoreApplication::processEvents();
    }
    // Settles first, so a save that is due has reached the preferences. The collapsed flag picks
    // the size limits: a compact place 360 wide would be refused as a full one, which needs 400.
    std::optional<QRectF> saved(const QString& key, bool collapsed = false) {
        settle();
        return WindowState::readBounds(*preferences, key, collapsed);
    }
};

} // namespace

TEST(WindowPlacement, fitIntoKeepsTheSizeWhereItFitsAndMovesTheWindowInside) {
    const QRectF area(0, 0, 1920, 1040);
    struct Case {
        const char* name;
        QRectF bounds;
        std::optional<QRectF> area;
        QRectF fitted;
    };
    const Case cases[] = {
        {"inside stays", QRectF(100, 50, 800, 600), area, QRectF(100, 50, 800, 600)},
        {"past the right edge moves left", QRectF(1500, 50, 800, 600), area, QRectF(1120, 50, 800, 600)},
        {"above the top moves down", QRectF(100, -300, 800, 600), area, QRectF(100, 0, 800, 600)},
        {"wider than the area takes its width at its left", QRectF(300, 0, 2500, 600), area, QRectF(0, 0, 1920, 600)},
        {"taller than the area takes its height", QRectF(0, 200, 800, 1500), area, QRectF(0, 0, 800, 1040)},
        {"an area off the origin", QRectF(0, 0, 400, 300), QRectF(1920, 0, 1280, 1024), QRectF(1920, 0, 400, 300)},
        {"no area leaves it as it is", QRectF(-5000, -5000, 400, 300), std::nullopt, QRectF(-5000, -5000, 400, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An example: at x 1500 a window 800 wide would end at 2300, so it moves to 1920 - 800 =
        // 1120. One 2500 wide is first cut to 1920 and then fits only at x 0.
        EXPECT_EQ(WindowState::fitInto(c.bounds, c.area), c.fitted);
    }
}

TEST(WindowPlacement, theAreaOfAWindowIsTheOneHoldingItsCentreElseOneItOverlapsElseThePrimary) {
    const QRectF primary(0, 0, 1920, 1040);
    const QRectF right(1920, 0, 1280, 1024);
    // The first entry counts as the primary. In the overlap case below, the window at (3000, 900)
    // has its centre at (3200, 1100), below the right screen, yet shares a strip of 200 x 124 with
    // it.
    const QList<QRectF> areas{primary, right};
    EXPECT_EQ(WindowState::areaFor(QRectF(1800, 100, 800, 600), areas), right); // centre at 2200
    // The centre is at x 1400, well inside the primary.
    EXPECT_EQ(WindowState::areaFor(QRectF(1000, 100, 800, 600), areas), primary);
    // The centre lies on no screen, but the window overlaps the right one.
    EXPECT_EQ(WindowState::areaFor(QRectF(3000, 900, 400, 400), areas), right);
    // Touching an edge is no overlap: a window saved on a display that is gone goes to the primary.
    EXPECT_EQ(WindowState::areaFor(QRectF(3200, 0, 800, 600), areas), primary);
    // Without screens there is no area, which fitInto() takes as a reason to leave the bounds
    // alone.
    EXPECT_EQ(WindowState::areaFor(QRectF(0, 0, 10, 10), {}), std::nullopt);
}

TEST(WindowPlacement, theCompactWindowGoesBesideTheFullWindowsTopRightCorner) {
    const QList<QRectF> one{QRectF(0, 0, 1920, 1040)};
    struct Case {
        const char* name;
        QRectF full;
        QList<QRectF> areas;
        QRectF compact;
    };
    const Case cases[] = {
        {"beside a window from (100, 50) to (1540, 950)", QRectF(100, 50, 1440, 900), one, QRectF(1180, 50, 360, 640)},
        {"a full window near the left is kept on screen", QRectF(-200, 20, 500, 700), one, QRectF(0, 20, 360, 640)},
        {"a full window near the bottom", QRectF(200, 800, 1000, 700), one, QRectF(840, 400, 360, 640)},
        {"on the second screen", QRectF(2000, 100, 1000, 800), {QRectF(0, 0, 1920, 1040), QRectF(1920, 0, 1280, 1024)},
         QRectF(2640, 100, 360, 640)},
        {"without screens", QRectF(100, 50, 1440, 900), {}, QRectF(1180, 50, 360, 640)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The compact window lines up with the full one's right edge and top: 100 + 1440 - 360 =
        // 1180. The result is then kept on screen: -200 + 500 - 360 = -60 becomes 0, and a top of
        // 800 becomes 1040 - 640 = 400. Without screens the second step is left out.
        EXPECT_EQ(WindowState::placeCollapsed(c.full, c.areas), c.compact);
    }
}

TEST(WindowPlacement, savedBoundsAreUsedOnlyWhenTheyAreFourNumbersOfAUsableSize) {
    QTemporaryDir dir;
    app::Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    struct Case {
        const char* name;
        QStringList stored;
        bool collapsed;
        std::optional<QRectF> read;
    };
    // The limits are 400 x 300 for the full window and 200 x 300 for the compact one, and the
    // limit itself is allowed. The text "nan" needs its own case because Qt converts it to a
    // double without an error.
    const Case cases[] = {
        {"four numbers", {"100.0", "50.0", "1440.0", "900.0"}, false, QRectF(100, 50, 1440, 900)},
        {"negative places are fine", {"-1800.5", "-20", "800", "600"}, false, QRectF(-1800.5, -20, 800, 600)},
        {"three entries", {"100", "50", "1440"}, false, std::nullopt},
        {"five entries", {"1", "2", "800", "600", "7"}, false, std::nullopt},
        {"a text that is no number", {"100", "fifty", "800", "600"}, false, std::nullopt},
        {"narrower than 400 for the full window", {"0", "0", "399", "600"}, false, std::nullopt},
        {"lower than 300", {"0", "0", "800", "299"}, false, std::nullopt},
        {"150 x 400 is too narrow for the compact window", {"0", "0", "150", "400"}, true, std::nullopt},
        {"200 x 300 is the smallest compact window", {"0", "0", "200", "300"}, true, QRectF(0, 0, 200, 300)},
        {"not a number at all", {"0", "0", "nan", "300"}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(preferences.setStringList(QStringLiteral("window.bounds"), c.stored));
        EXPECT_EQ(WindowState::readBounds(preferences, QStringLiteral("window.bounds"), c.collapsed), c.read);
    }
    // One text under the key, where a list is expected, has to read as nothing saved.
    runTask(preferences.setString(QStringLiteral("window.bounds"), QStringLiteral("100,50,800,600")));
    EXPECT_EQ(WindowState::readBounds(preferences, QStringLiteral("window.bounds")), std::nullopt);
    // Whole numbers are written with a decimal, and readBounds() accepts texts with and without
    // one.
    EXPECT_EQ(WindowState::boundsTexts(QRectF(100, 50.5, 1440, 900)),
              (QStringList{"100.0", "50.5", "1440.0", "900.0"}));
}

TEST(WindowStart, theFirstStartOpensCentredAt1440By900AndShowsOnlyOnceAFrameIsDrawn) {
    Desktop d;
    // Shared between the test and the hook, so the signal object lives as long as either needs it.
    auto drawn = std::make_shared<ks::OneShot>();
    d.state.firstDrawn = [drawn]() -> QCoro::Task<void> {
        // The state is checked before waiting, because a signal that has already fired would not
        // come again and the wait would not end.
        if (!drawn->signalled()) co_await ks::nextSignal(drawn.get(), &ks::OneShot::fired);
    };
    d.start();
    // Centred on the work area: (1920 - 1440) / 2 = 240 and (1040 - 900) / 2 = 70.
    EXPECT_EQ(d.window.normal, QRectF(240, 70, 1440, 900));
    EXPECT_EQ(d.window.minimum, QSizeF(640, 560));
    EXPECT_EQ(d.window.title, QStringLiteral("Kestrand"));
    EXPECT_TRUE(d.window.titleBarHidden);
    // With this set, a click on the close button arrives as a request, and the window state can
    // run its quit steps before the window goes.
    EXPECT_TRUE(d.window.preventClose);
    EXPECT_FALSE(d.window.visible);
    EXPECT_FALSE(d.state.miniOnly());
    EXPECT_TRUE(d.state.showPending());

    // Detached, because the task cannot end until the signal below is given. The window must still
    // be hidden after settling, which shows that the show depends on the frame.
    ks::runDetached(d.state.showWhenDrawn(), QStringLiteral("show: "));
    d.settle();
    EXPECT_FALSE(d.window.visible);
    drawn->signal();
    ASSERT_TRUE(runUntil([&] { return d.hostHeard.contains(QStringLiteral("keepHidden")); }));
    EXPECT_TRUE(d.window.visible);
    EXPECT_FALSE(d.window.maximisedNow);
    EXPECT_TRUE(d.window.calls.contains(QStringLiteral("focus")));
    EXPECT_FALSE(d.state.showPending());
    // The start saved where the window is.
    EXPECT_EQ(d.saved(QStringLiteral("window.bounds")), QRectF(240, 70, 1440, 900));
}

TEST(WindowStart, theSavedPlaceOfEachModeIsAppliedAndKeptOnAScreen) {
    const QRectF primary(0, 0, 1920, 1040);
    struct Case {
        const char* name;
        bool collapsed;
        std::optional<QRectF> full;
        std::optional<QRectF> compact;
        bool maximized;
        QRectF opens;
        bool opensMaximised;
    };
    // Expected places worked out: a full window at x 2400 comes back to 1920 - 1200 = 720; a
    // compact one at (-900, 700) goes to (0, 1040 - 640 = 400); with nothing saved the compact one
    // is centred at (780, 200). The stored maximised flag has no effect on a compact start.
    const Case cases[] = {
        {"full, where it was", false, QRectF(100, 50, 1200, 800), std::nullopt, false, QRectF(100, 50, 1200, 800), false},
        {"full, on a second display that is gone", false, QRectF(2400, 100, 1200, 800), std::nullopt, false,
         QRectF(720, 100, 1200, 800), false},
        {"full and maximised", false, QRectF(100, 50, 1200, 800), std::nullopt, true, QRectF(100, 50, 1200, 800), true},
        {"compact, where it was", true, QRectF(100, 50, 1200, 800), QRectF(1500, 300, 360, 640), true,
         QRectF(1500, 300, 360, 640), false},
        {"compact without its own place goes beside the full window", true, QRectF(100, 50, 1440, 900), std::nullopt,
         false, QRectF(1180, 50, 360, 640), false},
        {"compact on a display that is gone", true, std::nullopt, QRectF(-900, 700, 360, 640), false,
         QRectF(0, 400, 360, 640), false},
        {"compact with nothing saved", true, std::nullopt, std::nullopt, false, QRectF(780, 200, 360, 640), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop d;
        d.window.areas = {primary};
        if (c.full) d.store(QStringLiteral("window.bounds"), *c.full);
        if (c.compact) d.store(QStringLiteral("window.collapsedBounds"), *c.compact);
        runTask(d.preferences->setBool(QStringLiteral("window.maximized"), c.maximized));
        d.start(c.collapsed);
        // The plain rectangle is compared and not bounds(), which would give the work area for a
        // maximised window.
        EXPECT_EQ(d.window.normal, c.opens);
        EXPECT_EQ(d.window.maximizable, !c.collapsed);
        EXPECT_EQ(d.window.minimum, c.collapsed ? QSizeF(320, 480) : QSizeF(640, 560));
        EXPECT_EQ(d.state.collapsedShown(), c.collapsed);
        // No firstDrawn hook is set here, so the show does not wait for a frame.
        runTask(d.state.showWhenDrawn());
        EXPECT_TRUE(d.window.visible);
        EXPECT_EQ(d.window.maximisedNow, c.opensMaximised);
        EXPECT_EQ(d.state.fills(), c.opensMaximised);
    }
}

// 1440 x 900 is larger than many screens: the first window, a saved one and the full window after
// the compact one all fit the work area of the screen they land on, header and buttons included.
TEST(WindowStart, theFullWindowFitsTheWorkAreaOfItsScreenWhereverItsPlaceComesFrom) {
    const QRectF laptop(0, 0, 1280, 800);
    const QRectF belowAPanel(0, 32, 1024, 736); // 1024 x 768 with a 32 px panel at the top
    const QRectF second(1920, 0, 1280, 1024);
    struct Case {
        const char* name;
        QList<QRectF> areas;
        std::optional<QRectF> saved;
        bool fromCompact; // the full window comes back from a compact start with nothing saved
        QRectF opens;
    };
    // The window on the second screen has its centre at (2720, 700), inside that screen, so it is
    // fitted there and cut from 1440 x 1200 to 1280 x 1024. The default 1440 x 900 fills either
    // small work area and starts at its corner, below the panel where there is one.
    const Case cases[] = {
        {"first start at 1280 x 800", {laptop}, std::nullopt, false, QRectF(0, 0, 1280, 800)},
        {"first start at 1024 x 768 below a panel", {belowAPanel}, std::nullopt, false, QRectF(0, 32, 1024, 736)},
        {"saved on a larger screen", {laptop}, QRectF(-80, -50, 1440, 900), false, QRectF(0, 0, 1280, 800)},
        {"saved on a second screen, larger than it", {QRectF(0, 0, 1920, 1040), second}, QRectF(2000, 100, 1440, 1200),
         false, QRectF(1920, 0, 1280, 1024)},
        {"full after a compact first start", {belowAPanel}, std::nullopt, true, QRectF(0, 32, 1024, 736)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desktop d;
        d.window.areas = c.areas;
        if (c.saved) d.store(QStringLiteral("window.bounds"), *c.saved);
        d.start(c.fromCompact);
        if (c.fromCompact) runTask(d.state.setMode(false));
        EXPECT_EQ(d.window.normal, c.opens);
        // The fitted bounds are what is saved, replacing a stored place that did not fit.
        EXPECT_EQ(d.saved(QStringLiteral("window.bounds")), c.opens);
    }
}

TEST(WindowStart, aWindowKeptHiddenForTheMiniPlayerShowsOnlyWhenBroughtForward) {
    Desktop d;
    d.start(false, false);
    EXPECT_TRUE(d.state.miniOnly());
    EXPECT_FALSE(d.state.showPending());
    // No show is pending, so this has nothing to do and the window stays hidden.
    runTask(d.state.showWhenDrawn());
    EXPECT_FALSE(d.window.visible);

    runTask(d.state.bringForward());
    d.settle();
    EXPECT_TRUE(d.window.visible);
    EXPECT_FALSE(d.state.miniOnly());
    // No "keepHidden" here, unlike a bring forward that takes over a pending show.
    EXPECT_EQ(d.hostHeard, (QStringList{"inTray false"}));
    EXPECT_EQ(d.window.calls.last(), QStringLiteral("focus"));
}

TEST(WindowStart, bringingForwardShowsRestoresAndTakesOverAPendingShow) {
    {
        SCOPED_TRACE("a pending show, maximised");
        Desktop d;
        runTask(d.preferences->setBool(QStringLiteral("window.maximized"), true));
        d.start();
        runTask(d.state.bringForward());
        d.settle();
        EXPECT_TRUE(d.window.visible && d.window.maximisedNow);
        EXPECT_FALSE(d.state.showPending());
        EXPECT_EQ(d.hostHeard, (QStringList{"keepHidden", "inTray false"}));
        // The show that waited for the first frame has nothing left to do.
        runTask(d.state.showWhenDrawn());
        // Counted over the whole test: the one show came from bringForward().
        EXPECT_EQ(d.window.calls.count(QStringLiteral("show")), 1);
    }
    {
        SCOPED_TRACE("visible and minimised");
        Desktop d;
        d.start();
        runTask(d.state.showWhenDrawn());
        // Set on the field, so that no minimise call gets into the list checked at the end.
        d.window.minimised = true;
        d.settle();
        d.hostHeard.clear();
        runTask(d.state.bringForward());
        d.settle();
        EXPECT_FALSE(d.window.minimised);
        // The window was already visible, so the host has nothing new to hear about the tray.
        EXPECT_TRUE(d.hostHeard.isEmpty());
        EXPECT_EQ(d.window.calls.mid(d.window.calls.size() - 2), (QStringList{"restore", "focus"}));
    }
}

TEST(WindowStart, startingAwayPutsTheWindowInTheTrayOrMinimisesIt) {
    for (const bool toTray : {true, false}) {
        SCOPED_TRACE(toTray ? "to the tray" : "minimised");
        Desktop d;
        d.start(false, false);
        runTask(d.state.startAway(toTray));
        d.settle();
        EXPECT_FALSE(d.state.miniOnly());
        EXPECT_EQ(d.window.visible, !toTray);
        EXPECT_EQ(d.window.minimised, !toTray);
        // Only the tray is reported to the host; a minimised window sends nothing.
        EXPECT_EQ(d.hostHeard, toTray ? QStringList{"inTray true"} : QStringList{});
        // Neither outcome counts as on screen, although the fake calls a minimised window visible.
        EXPECT_EQ(d.state.onScreen(), false);
    }
}

TEST(WindowModes, theSwitchChainGoesToCompactAndBackToWhereTheFullWindowWas) {
    Desktop d;
    d.store(QStringLiteral("window.bounds"), QRectF(100, 50, 1440, 900));
    d.start();
    runTask(d.state.showWhenDrawn());
    // Notes the layout after each change signal, so a needless signal would show as an extra entry
    // at the end.
    QList<bool> shown;
    QObject::connect(&d.state, &WindowState::collapsedShownChanged, [&] { shown << d.state.collapsedShown(); });

    // Two quick switches to compact switch once; the second only confirms the layout.
    ks::runDetached(d.state.setMode(true), QStringLiteral("mode: "));
    // Called while the first switch may still be running. The bounds call counted below has to
    // appear once, and the layout signal must not come twice.
    runTask(d.state.setMode(true));
    EXPECT_TRUE(d.state.compact());
    // The full window's right edge is at 1540, and 1540 - 360 = 1180.
    EXPECT_EQ(d.window.normal, QRectF(1180, 50, 360, 640));
    EXPECT_FALSE(d.window.maximizable);
    EXPECT_EQ(d.window.minimum, QSizeF(320, 480));
    EXPECT_EQ(d.window.calls.count(QStringLiteral("bounds 1180 50 360 640")), 1);
    EXPECT_EQ(d.saved(QStringLiteral("window.collapsedBounds"), true), QRectF(1180, 50, 360, 640));

    // The user moves the compact window; back to full, the full window is where it was.
    d.window.userMoves(QPointF(1500, 300));
    // Lets the delay of the move's save run out while the window is still compact, before the
    // switch back.
    d.clock.advance(WindowState::saveDelayMs);
    runTask(d.state.setMode(false));
    EXPECT_EQ(d.window.normal, QRectF(100, 50, 1440, 900));
    EXPECT_TRUE(d.window.maximizable);
    EXPECT_EQ(d.window.minimum, QSizeF(640, 560));
    EXPECT_EQ(d.saved(QStringLiteral("window.collapsedBounds"), true), QRectF(1500, 300, 360, 640));

    // And compact again goes where the compact window was left.
    runTask(d.state.setMode(true));
    EXPECT_EQ(d.window.normal, QRectF(1500, 300, 360, 640));
    EXPECT_EQ(shown, (QList<bool>{true, false, true}));
}

TEST(WindowModes, aMaximisedFullWindowKeepsItsBoundsAndIsMaximisedAgainWhenItComesBack) {
    Desktop d;
    d.store(QStringLiteral("window.bounds"), QRectF(100, 50, 1200, 800));
    d.start();
    runTask(d.state.showWhenDrawn());
    // Called on the fake as the user would do it; the signal tells the window state, which saves
    // the flag after its delay.
    d.window.maximise();
    d.clock.advance(WindowState::saveDelayMs);
    d.settle();
    EXPECT_EQ(d.preferences->getBool(QStringLiteral("window.maximized")), true);

    runTask(d.state.setMode(true));
    EXPECT_FALSE(d.window.maximisedNow);
    // The place from before the maximise is kept, not the work area the window covered.
    EXPECT_EQ(d.saved(QStringLiteral("window.bounds")), QRectF(100, 50, 1200, 800));
    // The flag describes the full window, so it stays true while the compact one is shown and
    // brings the maximise back later.
    EXPECT_EQ(d.preferences->getBool(QStringLiteral("window.maximized")), true);
    // Placed beside the maximised window's bounds (the whole work area).
    EXPECT_EQ(d.window.normal, QRectF(1560, 0, 360, 640));

    // A maximise of the compact window is undone at once.
    d.window.maximise();
    // The undoing happens inside the signal, before maximise() returns, so no turn of the event
    // loop is needed.
    EXPECT_FALSE(d.window.maximisedNow);

    runTask(d.state.setMode(false));
    EXPECT_TRUE(d.window.maximisedNow);
    EXPECT_TRUE(d.state.fills());
    EXPECT_FALSE(d.state.collapsedShown());
}

TEST(WindowModes, aSwitchBeforeTheWindowExistsOnlyChangesTheLayout) {
    ks::ChannelMessenger messenger;
    // Neither initialize() nor a window follows, as when a switch comes very early.
    WindowState state(&messenger);
    runTask(state.setMode(true));
    EXPECT_TRUE(state.collapsedShown());
    // The two answers part here: the layout has changed, while compact() stays false with no
    // window to have been made small.
    EXPECT_FALSE(state.compact());
}

TEST(WindowSaves, theBoundsAreSaved400MsAfterTheLastMoveAndNeverWhileMinimised) {
    Desktop d;
    d.start();
    runTask(d.state.showWhenDrawn());
    d.window.userMoves(QPointF(300, 100));
    d.clock.advance(300);
    // The second move starts the 400 ms again. It comes at 300 ms, so the save is due at 700: at
    // 699 the file still holds the starting place, and one millisecond later the new one.
    d.window.userMoves(QPointF(320, 120));
    d.clock.advance(399);
    EXPECT_EQ(d.saved(QStringLiteral("window.bounds")), QRectF(240, 70, 1440, 900));
    d.clock.advance(1);
    EXPECT_EQ(d.saved(QStringLiteral("window.bounds")), QRectF(320, 120, 1440, 900));

    // A minimised window can report a place far off the screen. Saving that would lose the real
    // one, so the move below must leave the stored bounds as they are.
    d.window.minimised = true;
    d.window.userMoves(QPointF(-32000, -32000));
    d.clock.advance(WindowState::saveDelayMs);
    EXPECT_EQ(d.saved(QStringLiteral("window.bounds")), QRectF(320, 120, 1440, 900));
}

TEST(WindowSaves, aSaveStillWritingWhenTheWindowStateGoesFinishesWithoutIt) {
    Desktop d;
    // A window state of its own on the same desktop, held by pointer so that the test can destroy
    // it at a chosen moment. The Desktop's own state is not initialized in this test.
    auto state = std::make_unique<WindowState>(&d.messenger, d.clock);
    runTask(state->initialize(*d.preferences, d.window, false, true));
    d.settle();
    runTask(state->showWhenDrawn());
    d.window.userMoves(QPointF(300, 100));
    // The save starts and waits for the file; the window state goes before the write finishes.
    d.clock.advance(WindowState::saveDelayMs);
    state.reset();
    // The write has to carry what it needs with it, since the object that began it is gone by now.
    EXPECT_EQ(d.saved(QStringLiteral("window.bounds")), QRectF(300, 100, 1440, 900));
    EXPECT_EQ(d.preferences->getBool(QStringLiteral("window.maximized")), false);
}

TEST(WindowClose, aCloseWhileTheTrayTakesTheWindowOnlyMovesItThere) {
    Desktop d;
    d.start();
    runTask(d.state.showWhenDrawn());
    int quits = 0;
    d.state.quitHandler = [&quits]() -> QCoro::Task<void> {
        ++quits;
        co_return;
    };
    // Answering true says that the tray has taken the window, which ends the close there: no quit
    // steps and nothing told to the host.
    d.state.closeToTrayHook = [&d]() -> QCoro::Task<bool> {
        d.window.hide();
        co_return true;
    };
    d.settle();
    d.hostHeard.clear();
    d.window.userCloses();
    d.settle();
    EXPECT_FALSE(d.state.closing());
    EXPECT_FALSE(d.window.destroyed);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(d.hostHeard.isEmpty());

    // Quit in the tray's menu quits although the tray would take the window.
    runTask(d.state.quit());
    d.settle();
    // quit() goes past the tray hook, which would still answer true.
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(d.window.destroyed);
    EXPECT_TRUE(d.state.hasEnded());
    EXPECT_EQ(d.hostHeard.value(0), QStringLiteral("quitting"));
}

TEST(WindowClose, theCloseRunsTheQuitStepsOnceWithinThreeSecondsThenTheLastWritesAndTheExit) {
    struct Case {
        const char* name;
        bool stepsHang;
        bool stepsFail;
        bool trayHookFails;
    };
    // The third case also makes the tray hook throw. That has to count as the tray not taking the
    // window, so the close goes on.
    for (const Case c : {Case{"steps that end", false, false, false}, Case{"steps that never answer", true, false, false},
                         Case{"steps that fail", false, true, true}}) {
        SCOPED_TRACE(c.name);
        kstest::LogCapture log;
        Desktop d;
        d.start();
        runTask(d.state.showWhenDrawn());
        d.window.userMoves(QPointF(400, 200)); // not saved yet
        QStringList order;
        ks::OneShot never;
        d.state.quitHandler = [&]() -> QCoro::Task<void> {
            order << QStringLiteral("steps");
            if (c.stepsHang) co_await ks::nextSignal(&never, &ks::OneShot::fired);
            if (c.stepsFail) throw ks::Error(QStringLiteral("The queue could not be saved."));
            // Reached only by steps that neither hang nor fail, so this entry tells the outcomes
            // apart.
            order << QStringLiteral("steps ended");
        };
        d.state.closeToTrayHook = [&]() -> QCoro::Task<bool> {
            if (c.trayHookFails) throw ks::Error(QStringLiteral("The tray is gone."));
            co_return false;
        };
        d.state.lastWritesHook = [&] { order << QStringLiteral("last writes"); };
        d.state.atExitHook = [&]() -> QCoro::Task<void> {
            order << QStringLiteral("exit");
            co_return;
        };
        d.settle();
        d.hostHeard.clear();
        d.window.userCloses();
        d.window.userCloses(); // a second click while the steps run does nothing
        d.settle();
        EXPECT_TRUE(d.state.closing());
        EXPECT_FALSE(d.window.visible);
        // The host hears of the quitting first, before the steps are done.
        EXPECT_EQ(d.hostHeard.value(0), QStringLiteral("quitting"));
        // Hidden, then its place saved before the steps.
        EXPECT_EQ(d.saved(QStringLiteral("window.bounds")), QRectF(400, 200, 1440, 900));
        if (c.stepsHang) {
            // The clock is moved once the steps are known to hang, so that the limit is tried
            // against them.
            ASSERT_TRUE(runUntil([&] { return order.contains(QStringLiteral("steps")); }));
            // One millisecond short of the limit the window must still exist; the next one cuts
            // the steps off.
            d.clock.advance(WindowState::closeLimitMs - 1);
            d.settle();
            EXPECT_FALSE(d.window.destroyed);
            d.clock.advance(1);
        }
        ASSERT_TRUE(runUntil([&] { return d.window.destroyed; }));
        const QStringList expected = c.stepsHang ? QStringList{"steps", "last writes", "exit"}
                                     : c.stepsFail ? QStringList{"steps", "last writes", "exit"}
                                                   : QStringList{"steps", "steps ended", "last writes", "exit"};
        // Cut-off and failed steps give the same order: the last writes and the exit follow in
        // either case, and the trouble is only logged.
        EXPECT_EQ(order, expected);
        EXPECT_EQ(log.contains(QStringLiteral("quit steps cut off after 3000 ms")), c.stepsHang);
        EXPECT_EQ(log.contains(QStringLiteral("quit steps failed: The queue could not be saved.")), c.stepsFail);
        EXPECT_FALSE(d.window.preventClose);
        EXPECT_TRUE(d.state.hasEnded());
        // Closing is no longer prevented, so this click destroys the fake at once without a
        // request, and the steps are not run again.
        d.window.userCloses();
        EXPECT_EQ(order.count(QStringLiteral("steps")), 1);
        // The stuck step ends at last, by itself.
        never.signal();
        // The stuck coroutine refers to locals of this pass, so it has to finish before they go.
        // It adds its last entry only now, after the order was compared.
        d.settle();
    }
}

TEST(WindowClose, anInstallerLaunchThatHangsIsGivenTwoSeconds) {
    Desktop d;
    d.start();
    ks::OneShot never;
    d.state.atExitHook = [&never]() -> QCoro::Task<void> { co_await ks::nextSignal(&never, &ks::OneShot::fired); };
    ks::runDetached(d.state.quit(), QStringLiteral("quit: "));
    // An active timer shows that the limit is running. Moving the clock earlier would not count
    // toward it.
    ASSERT_TRUE(runUntil([&] { return d.clock.activeTimerCount() > 0; }));
    d.clock.advance(WindowState::atExitLimitMs - 1);
    d.settle();
    EXPECT_FALSE(d.window.destroyed);
    d.clock.advance(1);
    EXPECT_TRUE(runUntil([&] { return d.window.destroyed; }));
    // Lets the hanging hook finish while the signal it waits for still exists.
    never.signal();
    d.settle();
}

TEST(WindowClose, aQuitWithoutAWindowRunsTheStepsAndTheExitAndPassesOnTheirFailure) {
    ks::ChannelMessenger messenger;
    WindowState state(&messenger);
    QStringList order;
    state.quitHandler = [&order]() -> QCoro::Task<void> {
        order << QStringLiteral("steps");
        throw ks::Error(QStringLiteral("The bookshelf could not be saved."));
        // Not reached, but it makes the lambda a coroutine. Without it the error would be thrown
        // by the call itself and not carried by the task.
        co_return;
    };
    state.lastWritesHook = [&order] { order << QStringLiteral("last writes"); };
    // With no window to close, the failure goes to the caller of quit(), but only after the last
    // writes have been made.
    EXPECT_EQ(kstest::failureOf(state.quit()), QStringLiteral("The bookshelf could not be saved."));
    EXPECT_EQ(order, (QStringList{"steps", "last writes"}));
    EXPECT_TRUE(state.hasEnded());
    runTask(state.quit());
    // A second quit runs nothing and does not give the earlier failure again.
    EXPECT_EQ(order.size(), 2);
}

TEST(WindowClose, theEndOfTheEventLoopRunsTheQuitInALoopOfItsOwn) {
    Desktop d;
    d.start();
    int steps = 0;
    d.state.quitHandler = [&steps]() -> QCoro::Task<void> {
        ++steps;
        co_return;
    };
    // A plain call and not a task: it returns once the quit has ended, which is why the checks can
    // follow directly.
    EXPECT_TRUE(d.state.quitBeforeTheLoopEnds());
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(d.window.destroyed);
    // Asked again after the end, it still answers true and runs no steps.
    EXPECT_TRUE(d.state.quitBeforeTheLoopEnds());
    EXPECT_EQ(steps, 1);
}
