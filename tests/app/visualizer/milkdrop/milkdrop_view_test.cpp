// The Milkdrop view's rules over a real presets library and a recording end of the channel: the
// texture size, the held-back resizes, the creation and its failures, the samples of each frame,
// the preset loads, failed presets, auto-next and the fade-in.
#include "app/visualizer/milkdrop/milkdrop_view_model.h"
#include "app/scopeview/scopeview.h"

#include "tests/app/visualizer/milkdrop/preset_archives.h"
#include "tests/app/visualizer/milkdrop/recording_plugin.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <chrono>

using namespace app;
using namespace std::chrono_literals;
using std::chrono::microseconds;

namespace {

// Joins a view to the recording plug-in over `count` presets on disk. The view is held by pointer
// so that a test can destroy it early while the plug-in's end lives on. The library belongs to the
// base class and so outlives both members, which matters because the view is given only a raw
// pointer to it.
struct ViewWorld : kstest::PresetWorld {
    kstest::RecordingPlugin plugin;
    std::unique_ptr<MilkdropViewModel> view = std::make_unique<MilkdropViewModel>();

    explicit ViewWorld(int count = 4) {
        // Each file gets a different zoom, so comparing bytes tells which preset was sent.
        for (int i = 0; i < count; ++i)
            kstest::writeFile(file(QStringLiteral("p%1.milk").arg(i)), QByteArray("[preset00]\nzoom=") + QByteArray::number(i));
        // The files must be on disk before this scan, or the library would come up without them.
        load();
        view->setPresets(presets.get());
        view->setMessenger(&plugin.messenger);
    }
    // The answers to the last calls (a dispose among them) come back before the plug-in's end goes.
    ~ViewWorld() {
        // Destroying the view first lets its last calls go out while the messenger still exists.
        // In a test that has already reset the view this does nothing.
        view.reset();
        kstest::runUntil([] { return false; }, 50ms);
    }
    // Starts the view and lays it out; waits for the plug-in view and its first load.
    void run(QSizeF size = QSizeF(640, 360)) {
        // Makes the plug-in view and the first load happen together; tests that need to act
        // between the two steps call `start` and `layout` themselves.
        view->start();
        view->layout(size.width(), size.height(), 1);
        // The recorder numbers its tickets from 1, so 0 is free to mean that no load is waiting. A
        // failed ASSERT returns from this helper only; the test that called it goes on.
        ASSERT_TRUE(kstest::runUntil([&] { return view->scopeview() && view->pendingTicket() != 0; }));
    }
    // `at` is an absolute time on the view's clock, not a step since the last frame. Tests can
    // therefore jump from 29 s to 200 s while only a few real milliseconds pass.
    void frame(microseconds at) {
        // The condition below is never true, so the event loop simply runs for the whole 5 ms.
        view->tick(at);
        kstest::runUntil([] { return false; }, 5ms); // lets the answer of the frame's call come back
    }
};

} // namespace

// The limit is on the number of pixels, not on a side: 5000 x 10 is only 50,000 pixels and stays
// as it is, while 1920 x 1080 shrinks to 1280 x 720. The ratio is applied first, so 960 x 540 at 2
// gives the same result as 1920 x 1080 at 1. Odd sides go down to even ones (301 to 300), and an
// empty size still gives 2 x 2.
TEST(MilkdropView, theTextureIsAtMostAFullHdThirdWithEvenSides) {
    struct Case {
        QSizeF size;
        double ratio;
        QSize texture;
    };
    for (const Case& c : {Case{{1920, 1080}, 1, {1280, 720}}, Case{{301, 201}, 1, {300, 200}}, Case{{0, 0}, 1, {2, 2}},
                          Case{{960, 540}, 2, {1280, 720}}, Case{{640, 360}, 1, {640, 360}}, Case{{5000, 10}, 1, {5000, 10}}}) {
        SCOPED_TRACE(c.size.width());
        EXPECT_EQ(MilkdropViewModel::pixels(c.size, c.ratio), c.texture);
    }
}

// A gap of 0.25 s (10.0 to 10.25) is still read through from 10.0, so no samples are skipped. At
// 0.3 s, or when the time goes back, the old end is dropped and only one frame's length before `t`
// is read: 10.3 - 1/60, about 10.283. The first read has no old end and does the same.
TEST(MilkdropView, samplesFollowOnFromTheLastReadUnlessTheGapIsLongOrBackwards) {
    const double frame = 1.0 / 60;
    struct Case {
        const char* name;
        std::optional<double> readUpTo;
        double t;
        double from;
    };
    for (const Case& c : {Case{"first read", std::nullopt, 10.08, 10.08 - frame}, Case{"next frame", 10.0, 10.02, 10.0},
                          Case{"a short stall", 10.0, 10.25, 10.0}, Case{"a seek forward", 10.0, 10.3, 10.3 - frame},
                          Case{"a seek back", 10.0, 9.0, 9.0 - frame}}) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(MilkdropViewModel::readFrom(c.readUpTo, c.t), c.from);
    }
}

TEST(MilkdropView, createsItsPluginViewOnTheFirstLayoutAndHoldsResizesBack) {
    ViewWorld world;
    // At ratio 1 this size is over the pixel limit, so the creation has to carry the reduced 1280
    // x 720 and not the layout's own size.
    world.run(QSizeF(1920, 1080));
    const auto created = world.plugin.named("create");
    ASSERT_EQ(created.size(), 1u);
    const QVariantMap sent = created[0].arguments.toMap();
    EXPECT_EQ(sent.value("width"), 1280);
    EXPECT_EQ(sent.value("height"), 720);
    EXPECT_EQ(sent.value("texturePath"), world.folder + QStringLiteral("/textures"));
    // 7 is the id the recorder answers to "create".
    EXPECT_EQ(world.view->textureId(), 7);
    // The first load cuts.
    const auto loads = world.plugin.named("loadPreset");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].arguments.toMap().value("smooth"), false);
    EXPECT_EQ(loads[0].arguments.toMap().value("data").toByteArray(), kstest::readFile(world.presets->current()->path));

    // Three layouts in a row without the event loop running between them: only the last may reach
    // the plug-in, as 300 x 200 after rounding to even sides, and not before 140 ms have passed.
    QElapsedTimer clock;
    clock.start();
    world.view->layout(800, 600, 1);
    world.view->layout(700, 500, 1);
    world.view->layout(301, 201, 1);
    ASSERT_TRUE(kstest::runUntil([&] { return world.view->resizesSent() > 0; }));
    EXPECT_GE(clock.elapsed(), 140);
    // Waits on after the first resize, so that a late one for 800 x 600 or 700 x 500 would be
    // counted too.
    kstest::runUntil([] { return false; }, 300ms);
    EXPECT_EQ(world.view->resizesSent(), 1);
    const auto resized = world.plugin.named("resize");
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].arguments.toMap().value("width"), 300);
    EXPECT_EQ(resized[0].arguments.toMap().value("height"), 200);
}

TEST(MilkdropView, aSizeChangedDuringTheCreationIsSentAtOnceAfterIt) {
    ViewWorld world;
    // Keeps "create" unanswered, so the second layout arrives while the plug-in view has no id
    // yet.
    world.plugin.holdCreate = true;
    world.view->start();
    world.view->layout(640, 360, 1);
    ASSERT_TRUE(kstest::runUntil([&] { return world.plugin.heldCreate.has_value(); }));
    world.view->layout(1000, 500, 1);
    world.plugin.heldCreate->success(qint64(9));
    // The 100 ms limit is shorter than the 140 ms that an ordinary resize is held back for, so a
    // resize that went through the usual delay would come too late here.
    ASSERT_TRUE(kstest::runUntil([&] { return !world.plugin.named("resize").empty(); }, 100ms));
    EXPECT_EQ(world.plugin.named("resize")[0].arguments.toMap().value("width"), 1000);
}

TEST(MilkdropView, aViewRemovedWhileItsPluginViewIsMadeDisposesItWhenItArrives) {
    ViewWorld world;
    world.plugin.holdCreate = true;
    world.view->start();
    world.view->layout(640, 360, 1);
    ASSERT_TRUE(kstest::runUntil([&] { return world.plugin.heldCreate.has_value(); }));
    // The view is gone before the answer with its id arrives. The id must still be disposed of
    // then, since nobody else knows it and the plug-in's view would stay alive.
    world.view.reset();
    world.plugin.heldCreate->success(qint64(9));
    ASSERT_TRUE(kstest::runUntil([&] { return !world.plugin.named("dispose").empty(); }));
    EXPECT_EQ(world.plugin.named("dispose")[0].arguments.toMap().value("id"), 9);
    // A load here would mean that the late answer had carried on the normal start for a view that
    // no longer exists.
    EXPECT_TRUE(world.plugin.named("loadPreset").empty());
}

TEST(MilkdropView, failuresShowTheirSentence) {
    {
        SCOPED_TRACE("no plug-in");
        kstest::PresetWorld world;
        world.load();
        MilkdropViewModel view;
        view.setPresets(world.presets.get());
        // A messenger without a handler at its other end, as on a system that has no plug-in.
        ks::ChannelMessenger nobody;
        view.setMessenger(&nobody);
        view.start();
        view.layout(100, 100, 1);
        ASSERT_TRUE(kstest::runUntil([&] { return !view.message().isEmpty(); }));
        EXPECT_EQ(view.message(), QStringLiteral("MilkDrop is not available on this system yet."));
        kstest::runUntil([] { return false; }, 20ms);
    }
    {
        SCOPED_TRACE("creation refused");
        ViewWorld world;
        // The plug-in's own reason has to follow the fixed opening words in the message, so both
        // parts are checked.
        world.plugin.createError = QStringLiteral("no OpenGL 3.3 context");
        world.view->start();
        world.view->layout(100, 100, 1);
        ASSERT_TRUE(kstest::runUntil([&] { return !world.view->message().isEmpty(); }));
        EXPECT_TRUE(world.view->message().startsWith(QStringLiteral("MilkDrop could not start: ")));
        EXPECT_TRUE(world.view->message().contains(QStringLiteral("no OpenGL 3.3 context")));
    }
    {
        SCOPED_TRACE("the render thread stopped");
        ViewWorld world;
        world.run();
        // The error travels in the answer to "addPcm", so the view learns of it only through a
        // frame. `insert` keeps the other status keys as they were.
        world.plugin.status.insert(QStringLiteral("error"), QStringLiteral("projectM could not start"));
        world.frame(16ms);
        // A second, different error on the next frame must not replace the sentence of the first.
        world.plugin.status.insert(QStringLiteral("error"), QStringLiteral("another"));
        world.frame(32ms);
        EXPECT_EQ(world.view->message(), QStringLiteral("MilkDrop stopped: projectM could not start"));
        EXPECT_FALSE(world.view->pictureShown());
    }
}

TEST(MilkdropView, withoutPlaybackEachFrameSendsSilenceAndOneCallAtATime) {
    ViewWorld world;
    world.run();
    // `frame` lets each answer come back before the next tick, so all five ticks send their
    // samples.
    for (int i = 1; i <= 5; ++i) world.frame(microseconds(i * 16'667));
    EXPECT_EQ(world.view->samplesSent(), 5);
    EXPECT_EQ(world.view->lastSamples(), QList<float>(1470, 0.0f));
    const auto sent = world.plugin.named("addPcm");
    EXPECT_EQ(sent.back().arguments.toMap().value("samples").value<QList<float>>().size(), 1470);

    // Frames that find a call under way send nothing.
    world.view->tick(100ms);
    // The event loop does not run between these three ticks, so the answer to the first cannot
    // arrive. The other two find it under way, and the count goes from 5 to 6, not to 8.
    world.view->tick(101ms);
    world.view->tick(102ms);
    kstest::runUntil([] { return false; }, 10ms);
    EXPECT_EQ(world.view->samplesSent(), 6);
}

TEST(MilkdropView, aRefusedPresetIsMarkedFailedLoggedAndTheNextCutsIn) {
    ViewWorld world;
    kstest::LogCapture log;
    world.run();
    // Copied, because the shown preset changes once the refusal has been handled.
    const MilkdropPreset refused = *world.view->shownPreset();
    // The first load was given ticket 1. The same number with a minus sign reports that load as
    // refused, with the reason beside it.
    world.plugin.status = {{QStringLiteral("loaded"), -1}, {QStringLiteral("loadError"), QStringLiteral("bad shader")}};
    world.frame(16ms);
    ASSERT_TRUE(kstest::runUntil([&] { return world.plugin.named("loadPreset").size() == 2; }));
    EXPECT_TRUE(log.contains(QStringLiteral("milkdrop preset failed: bad shader")));
    EXPECT_TRUE(world.presets->broken().contains(refused.relative));
    EXPECT_NE(world.presets->current(), refused);
    // No preset has loaded successfully by now, so the replacement cuts like the very first load.
    EXPECT_EQ(world.plugin.named("loadPreset")[1].arguments.toMap().value("smooth"), false);

    // The one after a good load blends.
    world.plugin.status = {{QStringLiteral("loaded"), 2}};
    // The replacement has ticket 2, and this frame brings the view the news that it loaded.
    // Without the frame the next change would still follow on a failure.
    world.frame(32ms);
    world.presets->next();
    ASSERT_TRUE(kstest::runUntil([&] { return world.plugin.named("loadPreset").size() == 3; }));
    EXPECT_EQ(world.plugin.named("loadPreset")[2].arguments.toMap().value("smooth"), true);
}

TEST(MilkdropView, anUnreadablePresetFileIsMarkedFailedAndPassed) {
    ViewWorld world;
    kstest::LogCapture log;
    world.view->start();
    // The file has to go before the layout, because the layout is what leads to the creation and
    // the first load.
    ASSERT_TRUE(kstest::runUntil([&] { return world.presets->current().has_value(); }));
    ASSERT_TRUE(QFile::remove(world.presets->current()->path));
    // The library still names the deleted file as current, so the removal is noticed only when the
    // view reads it.
    const MilkdropPreset gone = *world.presets->current();
    world.view->layout(640, 360, 1);
    // One call in all: the unreadable preset never reaches the plug-in, and the first load sent is
    // already the one after it.
    ASSERT_TRUE(kstest::runUntil([&] { return world.plugin.named("loadPreset").size() == 1; }));
    EXPECT_TRUE(log.contains(QStringLiteral("could not be read: No such file or directory.")));
    EXPECT_TRUE(world.presets->broken().contains(gone.relative));
    EXPECT_NE(world.view->shownPreset(), gone);
}

TEST(MilkdropView, autoNextChangesThePresetEvery30SecondsAndOffNever) {
    ViewWorld world(6);
    world.run();
    world.plugin.status = {{QStringLiteral("loaded"), 1}};
    const auto loadsNow = [&] { return world.plugin.named("loadPreset").size(); };
    // At 29 s the first preset still has time left; the frame at 30.1 s is past the 30 s and
    // brings the second load.
    world.frame(29s);
    EXPECT_EQ(world.presets->position(), 0);
    world.frame(30s + 100ms);
    ASSERT_TRUE(kstest::runUntil([&] { return loadsNow() == 2; }));
    // The time of a load is the time of the tick that caused it, which is where the next 30 s
    // start.
    EXPECT_EQ(world.view->loadedAt(), 30s + 100ms);

    world.view->setAutoNext(false);
    // Nearly 170 s after the last load, so only the switch holds the change back.
    world.frame(200s);
    kstest::runUntil([] { return false; }, 20ms);
    EXPECT_EQ(loadsNow(), 2u);

    world.view->setAutoNext(true); // counts from now
    // Switched on again at 200 s, the count starts there: 229 s is 29 s later and changes nothing,
    // 230.001 s is just over 30 s. Counted from the load at 30.1 s, the preset would already have
    // changed here.
    world.frame(229s);
    EXPECT_EQ(loadsNow(), 2u);
    world.frame(230s + 1ms);
    ASSERT_TRUE(kstest::runUntil([&] { return loadsNow() == 3; }));
}

TEST(MilkdropView, thePictureFadesInAfterThreeSecondsOnceAPresetHasLoaded) {
    ViewWorld world;
    world.run();
    world.plugin.status = {{QStringLiteral("loaded"), 1}};
    world.frame(100ms); // loaded at once
    // The preset has loaded, but three seconds have not passed, so everything over the picture
    // stays fully opaque.
    world.frame(2900ms);
    EXPECT_FALSE(world.view->pictureShown());
    EXPECT_DOUBLE_EQ(world.view->coverOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(world.view->loadingOpacity(), 1.0);
    world.frame(3000ms);
    world.frame(3100ms);
    EXPECT_TRUE(world.view->pictureShown());
    // Early in the fade: the picture is shown but still strongly blurred, and the loading sign has
    // begun to go.
    EXPECT_GT(world.view->blur(), 20);
    EXPECT_LT(world.view->loadingOpacity(), 1.0);
    // The three values must end at exactly 0, not merely near it.
    world.frame(4600ms);
    EXPECT_DOUBLE_EQ(world.view->blur(), 0);
    EXPECT_DOUBLE_EQ(world.view->coverOpacity(), 0);
    EXPECT_DOUBLE_EQ(world.view->loadingOpacity(), 0);
}
