// The mini player's controller over real second windows on an offscreen desktop of two displays
// ("Left" at 0,0 and "Right" at 1920,0, each 1920 x 1080), driven by a clock the test moves.
#include "app/mini/hot_corner_watch.h"
#include "app/mini/mini_player.h"
#include "tests/app/mini/mini_world.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include "tests/support/app_qml_plugin.h"

using app::MiniPlayer;
using app::MiniPlayerMode;
using Phase = app::MiniPlayer::Phase;
using kstest::FakeClock;
using kstest::MiniWorld;

namespace {

// The window's outer top-left for its content (360 x 68) at that top-left: the frame's shadow
// lies around the content.
QPointF outerAt(const MiniWorld& world, QPointF content) { return content - world.mini->contentInset(); }

// The content 16 px inside the bottom-right corner of the right display.
QPointF cornerOf(const MiniWorld& world) { return outerAt(world, QPointF(1920 + 1920 - 16 - 360, 1080 - 16 - 68)); }

// The times (on the test's clock) at which the controller entered each phase.
struct PhaseLog {
    explicit PhaseLog(MiniWorld& world) : world_(world) {
        connection_ = QObject::connect(world.mini.get(), &MiniPlayer::phaseChanged, world.mini.get(),
                                       [this] { entries.append({world_.mini->phase(), world_.clock.monotonicMs()}); });
    }
    ~PhaseLog() { QObject::disconnect(connection_); }
    std::optional<qint64> at(Phase phase, int nth = 0) const {
        int seen = 0;
        for (const auto& [p, ms] : entries)
            if (p == phase && seen++ == nth) return ms;
        return std::nullopt;
    }
    QList<std::pair<Phase, qint64>> entries;

private:
    MiniWorld& world_;
    QMetaObject::Connection connection_;
};

} // namespace

TEST(HotCornerWatch, firesAfterADwellAndReportsLeavingOnlyOnceEngaged) {
    FakeClock clock;
    app::HotCornerWatch watch(clock);
    // A pointer that leaves before the dwell fires nothing, and the next entry times anew.
    EXPECT_EQ(watch.tick(true), std::nullopt);
    clock.advance(150);
    EXPECT_EQ(watch.tick(true), std::nullopt);
    EXPECT_EQ(watch.tick(false), std::nullopt);
    EXPECT_EQ(watch.tick(true), std::nullopt);
    clock.advance(199);
    EXPECT_EQ(watch.tick(true), std::nullopt);
    clock.advance(1);
    EXPECT_EQ(watch.tick(true), std::optional<bool>(true));
    EXPECT_TRUE(watch.engaged());
    // Engaged, it does not fire again; leaving reports false once.
    clock.advance(500);
    EXPECT_EQ(watch.tick(true), std::nullopt);
    EXPECT_EQ(watch.tick(false), std::optional<bool>(false));
    EXPECT_EQ(watch.tick(false), std::nullopt);

    // Disarmed, resting in the corner fires only after the pointer has left it once.
    watch.tick(true);
    clock.advance(300);
    watch.disarm();
    watch.tick(true);
    clock.advance(1000);
    EXPECT_EQ(watch.tick(true), std::nullopt);
    watch.tick(false);
    watch.tick(true);
    clock.advance(200);
    EXPECT_EQ(watch.tick(true), std::optional<bool>(true));
}

TEST(MiniPlayerAlways, showsInsideTheCornerOfTheMainWindowsDisplayAndMovesWithADrag) {
    MiniWorld world;
    ASSERT_TRUE(world.startIn(MiniPlayerMode::always));
    ASSERT_TRUE(world.passUntil([&] { return world.mini->shown(); }));
    EXPECT_EQ(world.mini->window()->title(), QStringLiteral("Kestrand mini player"));
    ASSERT_TRUE(world.miniBounds());
    EXPECT_EQ(world.miniBounds()->topLeft(), cornerOf(world));
    // The outer size the system reports holds the content of 360 x 68 and the frame's shadow
    // around it, which the content's place in the corner leaves out.
    EXPECT_EQ(world.miniBounds()->size(), world.mini->outerSize());
    EXPECT_GT(world.mini->outerSize().width(), 360);
    EXPECT_GT(world.mini->outerSize().height(), 68);
    EXPECT_EQ(world.mini->contentInset(),
              QPointF((world.mini->outerSize().width() - 360) / 2, (world.mini->outerSize().height() - 68) / 2));
    EXPECT_TRUE(world.miniVisible());
    EXPECT_TRUE(world.mini->draggable());

    // A drag moves the window by the pointer's travel and saves its top-left.
    world.pointerAt = QPointF(3500, 1000);
    world.mini->dragStart();
    world.pointerAt = QPointF(3300, 700);
    world.mini->dragUpdate();
    world.pointerAt = QPointF(3200, 600);
    world.mini->dragUpdate();
    world.mini->dragEnd();
    const QPointF moved = cornerOf(world) + QPointF(-300, -400);
    EXPECT_EQ(world.miniBounds()->topLeft(), moved);
    ASSERT_TRUE(world.passUntil([&] { return world.scope->settings.miniPosition() == moved; }, 2000));
    // A drag end without a start changes nothing.
    world.mini->dragEnd();
    EXPECT_EQ(world.scope->settings.miniPosition(), moved);
}

TEST(MiniPlayerAlways, bringsASavedPlacePartlyOffTheDisplayBackInside) {
    MiniWorld world;
    // Mostly on the left display, hanging over its bottom edge.
    world.set(world.scope->settings.setMiniPosition(QPointF(1700, 1050)));
    ASSERT_TRUE(world.startIn(MiniPlayerMode::always));
    ASSERT_TRUE(world.passUntil([&] { return world.mini->shown(); }));
    const QSizeF outer = world.mini->outerSize();
    EXPECT_EQ(world.miniBounds()->topLeft(), QPointF(1920 - outer.width(), 1080 - outer.height()));
}

TEST(MiniPlayerAlways, theToggleGoesOffAlwaysOffAndTheCloseControlTurnsItOff) {
    MiniWorld world;
    world.mini->start();
    world.pass(50);
    EXPECT_FALSE(world.mini->window());

    world.set(world.scope->settings.toggleMini());
    EXPECT_EQ(world.scope->settings.miniMode(), MiniPlayerMode::always);
    ASSERT_TRUE(world.passUntil([&] { return world.mini->shown() && world.miniVisible(); }));

    world.set(world.scope->settings.toggleMini());
    EXPECT_EQ(world.scope->settings.miniMode(), MiniPlayerMode::off);
    EXPECT_FALSE(world.mini->window());
    EXPECT_FALSE(world.mini->shown());
    ASSERT_TRUE(world.passUntil([&] { return world.windows->open().isEmpty(); }));

    // Back on, then the close control: the setting goes off and the window closes.
    world.set(world.scope->settings.toggleMini());
    ASSERT_TRUE(world.passUntil([&] { return world.mini->shown(); }));
    world.mini->dismiss();
    ASSERT_TRUE(world.passUntil([&] { return world.scope->settings.miniMode() == MiniPlayerMode::off && !world.mini->window(); }));
    EXPECT_EQ(world.scope->settings.miniLastMode(), MiniPlayerMode::always);
}

TEST(MiniPlayerForced, closingItQuitsUntilTheMainWindowHasBeenShown) {
    MiniWorld world;
    world.mainShown = false;
    world.mini->presentForFiles();
    world.mini->start();
    ASSERT_TRUE(world.passUntil([&] { return world.mini->shown(); }));
    EXPECT_EQ(world.mini->appliedMode(), MiniPlayerMode::always);
    world.mini->dismiss();
    EXPECT_EQ(world.quits, 1);
    EXPECT_TRUE(world.mini->window());

    // Once the main window has shown, closing only ends the forced presentation.
    world.mainShown = true;
    world.mini->dismiss();
    EXPECT_EQ(world.quits, 1);
    EXPECT_FALSE(world.mini->forced());
    EXPECT_FALSE(world.mini->window());
    EXPECT_EQ(world.scope->settings.miniMode(), MiniPlayerMode::off);
}

TEST(MiniPlayerAuto, slidesInOnATrackChangeHoldsAndSlidesOut) {
    MiniWorld world;
    ASSERT_TRUE(world.startIn(MiniPlayerMode::auto_));
    world.pass(20);
    EXPECT_FALSE(world.miniVisible());
    EXPECT_FALSE(world.mini->draggable());
    PhaseLog log(world);

    // The first track after nothing starts paused (a queue coming back shows nothing); the next
    // one is a change.
    world.play({world.track(QStringLiteral("t1"), QStringLiteral("Low Tide"), 30),
                world.track(QStringLiteral("t2"), QStringLiteral("High Water"), 30)});
    world.pass(20);
    EXPECT_EQ(world.mini->phase(), Phase::hidden);
    kstest::runTask(world.player->next());
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::entering; }, 500));
    const qint64 began = *log.at(Phase::entering);
    // Presented invisibly at the end point for one frame (at most 200 ms, then 40 ms), then the
    // slide from past the display's right edge.
    ASSERT_TRUE(world.passUntil([&] { return world.miniVisible(); }, 400));
    const qint64 slideBegan = world.clock.monotonicMs();
    EXPECT_NEAR(double(slideBegan - began), 240, 6);
    EXPECT_GE(world.miniBounds()->left(), cornerOf(world).x());
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::shown; }, 600));
    EXPECT_NEAR(double(*log.at(Phase::shown) - slideBegan), MiniPlayer::slideInMs, 18);
    EXPECT_EQ(world.miniBounds()->topLeft(), cornerOf(world));
    EXPECT_TRUE(world.mini->shown());

    // The hold counts from the slide's start; then 220 ms out, back past the edge, and hidden.
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::hidden; }, 6000));
    EXPECT_NEAR(double(*log.at(Phase::leaving) - began), MiniPlayer::holdMs, 6);
    EXPECT_NEAR(double(*log.at(Phase::hidden) - *log.at(Phase::leaving)), MiniPlayer::slideOutMs, 18);
    EXPECT_FALSE(world.miniVisible());
    EXPECT_FALSE(world.mini->shown());

    // With the pointer on it, it stays past the hold until 700 ms after the pointer leaves.
    world.mini->peek();
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::shown; }, 1000));
    world.mini->setHovered(true);
    world.pass(6000, 4);
    EXPECT_EQ(world.mini->phase(), Phase::shown);
    world.mini->setHovered(false);
    const qint64 left = world.clock.monotonicMs();
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::leaving; }, 1000));
    EXPECT_NEAR(double(world.clock.monotonicMs() - left), MiniPlayer::leaveMs, 4);

    // The pointer coming back while it leaves slides it in again from where it is.
    world.pass(100);
    world.mini->setHovered(true);
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::shown; }, 600));
    EXPECT_EQ(world.miniBounds()->topLeft(), cornerOf(world));

    // Dragging does nothing in this mode.
    world.pointerAt = QPointF(3500, 1000);
    world.mini->dragStart();
    world.pointerAt = QPointF(3000, 500);
    world.mini->dragUpdate();
    world.mini->dragEnd();
    EXPECT_EQ(world.miniBounds()->topLeft(), cornerOf(world));
    EXPECT_FALSE(world.scope->settings.miniPosition());
}

TEST(MiniPlayerAuto, showsNothingWhileTheMainWindowHasTheFocusOrARestoredQueueSitsPaused) {
    MiniWorld world;
    ASSERT_TRUE(world.startIn(MiniPlayerMode::auto_));
    world.mainFocused = true;
    world.play({world.track(QStringLiteral("t1"), QStringLiteral("Low Tide"), 30),
                world.track(QStringLiteral("t2"), QStringLiteral("High Water"), 30)});
    world.pass(400);
    EXPECT_EQ(world.mini->phase(), Phase::hidden);

    // Unfocused, the next track shows it.
    world.mainFocused = false;
    kstest::runTask(world.player->next());
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() != Phase::hidden; }, 2000));
}

TEST(MiniPlayerAuto, theHotCornerFiresAfterADwellAndHoldsWhileThePointerStaysNear) {
    MiniWorld world;
    world.set(world.scope->settings.setMiniHotCorner(true));
    ASSERT_TRUE(world.startIn(MiniPlayerMode::auto_));
    ASSERT_TRUE(world.passUntil([&] { return world.mini->hotSquare().has_value(); }, 500));
    EXPECT_EQ(*world.mini->hotSquare(), QRectF(3840 - 40, 1080 - 40, 40, 40));

    // Resting in the square: it fires at the first poll 200 ms after the first poll that found it.
    world.pointerAt = QPointF(3830, 1070);
    PhaseLog log(world);
    const qint64 placed = world.clock.monotonicMs();
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::entering; }, 1000, 1));
    const qint64 fired = *log.at(Phase::entering) - placed;
    EXPECT_GE(fired, 200);
    EXPECT_LE(fired, 200 + 125 + 33);
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::shown; }, 1000));

    // Onto the mini player: it stays engaged well past any hold.
    world.pointerAt = cornerOf(world) + QPointF(100, 30);
    world.pass(6000, 4);
    EXPECT_EQ(world.mini->phase(), Phase::shown);
    // Out of the region: the leave timer of 700 ms.
    world.pointerAt = QPointF(2500, 300);
    const qint64 away = world.clock.monotonicMs();
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::leaving; }, 2000, 1));
    EXPECT_GE(world.clock.monotonicMs() - away, MiniPlayer::leaveMs);
    EXPECT_LE(world.clock.monotonicMs() - away, MiniPlayer::leaveMs + 130);
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::hidden; }, 1000));

    // Leaving the square before the dwell fires nothing.
    world.pointerAt = QPointF(3830, 1070);
    world.pass(150, 1);
    world.pointerAt = QPointF(2500, 300);
    world.pass(300, 1);
    EXPECT_EQ(world.mini->phase(), Phase::hidden);

    // After the close control, resting there fires again only once the pointer left the square.
    world.pointerAt = QPointF(3830, 1070);
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::shown; }, 2000));
    world.mini->dismiss();
    EXPECT_EQ(world.mini->phase(), Phase::hidden);
    EXPECT_EQ(world.scope->settings.miniMode(), MiniPlayerMode::auto_);
    world.pass(1000, 4);
    EXPECT_EQ(world.mini->phase(), Phase::hidden);
    world.pointerAt = QPointF(2500, 300);
    world.pass(200, 4);
    world.pointerAt = QPointF(3830, 1070);
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() != Phase::hidden; }, 1000));
}

TEST(MiniPlayerAuto, aCornerOnASharedEdgeSlidesFromTheOtherAxisAndNoAnimationsShowInPlace) {
    MiniWorld world;
    // The right display's bottom-left corner: the left display blocks the sideways slide.
    world.set(world.scope->settings.setMiniCorner(app::ScreenCorner::bottomLeft));
    ASSERT_TRUE(world.startIn(MiniPlayerMode::auto_));
    const std::optional<MiniPlayer::AutoPlace> place = world.mini->autoPlace();
    ASSERT_TRUE(place);
    EXPECT_EQ(place->target.topLeft(), outerAt(world, QPointF(1920 + 16, 1080 - 16 - 68)));
    ASSERT_TRUE(place->start);
    EXPECT_EQ(*place->start, QPointF(place->target.left(), 1080));

    world.noAnimations = true;
    world.mini->peek();
    ASSERT_TRUE(world.passUntil([&] { return world.miniVisible(); }, 1000));
    EXPECT_EQ(world.miniBounds()->topLeft(), place->target.topLeft());
    EXPECT_EQ(world.mini->phase(), Phase::shown);
    ASSERT_TRUE(world.passUntil([&] { return !world.miniVisible(); }, 6000));
    EXPECT_EQ(world.mini->phase(), Phase::hidden);

    // Another corner in this mode shows it briefly there.
    world.noAnimations = false;
    world.set(world.scope->settings.setMiniCorner(app::ScreenCorner::topRight));
    ASSERT_TRUE(world.passUntil([&] { return world.mini->phase() == Phase::shown; }, 2000));
    EXPECT_EQ(world.miniBounds()->topLeft(), outerAt(world, QPointF(3840 - 16 - 360, 16)));
}
