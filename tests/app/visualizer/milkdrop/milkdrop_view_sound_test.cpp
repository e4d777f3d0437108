// The Milkdrop view fed by the real player (libmpv, no sound output) and the track's own second
// decode: the samples of each frame while playing, silence while paused, and the windows after a
// pause and a seek.
#include "app/visualizer/milkdrop/milkdrop_view_model.h"

#include "tests/app/visualizer/milkdrop/preset_archives.h"
#include "tests/app/visualizer/milkdrop/recording_plugin.h"
#include "tests/playback/player_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace app;
using namespace std::chrono_literals;

namespace {

class MilkdropViewSound : public kstest::PlayerTest {};

bool audible(const QList<float>& samples) {
    return std::any_of(samples.begin(), samples.end(), [](float s) { return std::abs(s) > 0.01f; });
}

} // namespace

TEST_F(MilkdropViewSound, sendsTheTracksSamplesWhilePlayingAndSilenceWhilePaused) {
    kstest::PresetWorld presets;
    kstest::writeFile(presets.file(QStringLiteral("a.milk")), "[preset00]\n");
    presets.load();
    kstest::RecordingPlugin plugin;
    MilkdropViewModel view;
    view.setPresets(presets.presets.get());
    view.setMessenger(&plugin.messenger);
    view.setPlayer(&service());
    view.start();
    view.layout(320, 180, 1);
    ASSERT_TRUE(kstest::runUntil([&] { return view.scopeview() && view.pendingTicket() != 0; }));

    run(service().playContext(combined_.get(), {track(QStringLiteral("tone"))}, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    QElapsedTimer clock;
    clock.start();
    // The player's position when the view last read, taken at once: the turn of events after a
    // tick can take long on a busy machine, and the position moves on meanwhile.
    double positionAtTick = 0;
    const auto frame = [&] {
        view.tick(std::chrono::microseconds(clock.nsecsElapsed() / 1000));
        positionAtTick = double(service().castable().positionUs()) / 1e6;
        kstest::runUntil([] { return false; }, 16ms);
    };
    // The second decode catches up within a few frames.
    ASSERT_TRUE(kstest::runUntil([&] {
        frame();
        return service().playing() && audible(view.lastSamples());
    }, 15s));
    // While playing, each read follows on from the last (frames a few ms apart).
    frame();
    const std::optional<double> from = view.lastReadFrom();
    ASSERT_TRUE(from);
    EXPECT_NEAR(*from, positionAtTick + 0.08, 0.3);

    run(service().pause());
    ASSERT_TRUE(kstest::runUntil([&] { return !service().playing(); }));
    frame();
    frame();
    EXPECT_EQ(view.lastSamples(), QList<float>(1470, 0.0f));

    run(service().seek(std::chrono::seconds(8)));
    run(service().play());
    ASSERT_TRUE(kstest::runUntil([&] {
        frame();
        return service().playing() && view.lastReadFrom() && *view.lastReadFrom() > 7.5;
    }, 10s));
    // The first read after the pause and the seek is the last 1/60 s before the position + 80 ms.
    EXPECT_NEAR(*view.lastReadFrom(), positionAtTick + 0.08 - 1.0 / 60, 0.3);
    view.dispose();
    kstest::runUntil([] { return false; }, 50ms); // the answers come back before the plug-in's end goes
}
