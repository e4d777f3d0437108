// The user's volume, mute and saved volume; the levelling of the entry that plays, its delay at a
// natural change of track and its glide.

#include "app/playback/saved_volume.h"
#include "app/state/preferences.h"

#include "tests/playback/player_fixture.h"

#include <cmath>

namespace {

using kstest::PlayerTest;
using kstest::runUntil;

// Values outside 0 to 1 are clamped, and anything under 0.005 becomes 0: 0.004 is silence, while
// 0.005 is kept as it is.
TEST_F(PlayerTest, VolumeIsClampedAndTinyValuesAreSilence) {
    for (const auto& [asked, stored] : std::vector<std::pair<double, double>>{
             {0.004, 0.0}, {1.3, 1.0}, {0.005, 0.005}, {-1.0, 0.0}, {0.6, 0.6}}) {
        run(service().setVolume(asked));
        EXPECT_DOUBLE_EQ(service().volume(), stored) << asked;
        EXPECT_DOUBLE_EQ(service().player().volume(), stored) << "no level without a queue";
    }
}

TEST_F(PlayerTest, MuteRemembersTheVolume) {
    run(service().setVolume(0.6));
    run(service().toggleMute());
    EXPECT_DOUBLE_EQ(service().volume(), 0.0);
    // Muting sets the volume to 0 but keeps 0.6 aside, and the second toggle restores it.
    EXPECT_DOUBLE_EQ(service().unmutedLevel(), 0.6);
    run(service().toggleMute());
    EXPECT_DOUBLE_EQ(service().volume(), 0.6);
}

TEST(SavedVolume, ReadsOnlyFractions) {
    QTemporaryDir dir;
    app::Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    // Created once and read again after each change below, so it must look the values up on every
    // call instead of keeping those from its construction.
    const app::SavedVolume saved(&preferences);
    EXPECT_DOUBLE_EQ(saved.level(), 1.0);
    EXPECT_DOUBLE_EQ(saved.unmuted(), 1.0);
    kstest::runTask(preferences.setDouble(QStringLiteral("playback.volume"), 0.25));
    kstest::runTask(preferences.setDouble(QStringLiteral("playback.volumeUnmuted"), 0.0));
    // A volume of 0 is a fair value, but an unmute level of 0 would make unmuting do nothing.
    EXPECT_DOUBLE_EQ(saved.level(), 0.25);
    EXPECT_DOUBLE_EQ(saved.unmuted(), 1.0) << "an unmute level of 0 reads as 1";
    // A number above 1 and a text in place of a number both read as full volume.
    kstest::runTask(preferences.setDouble(QStringLiteral("playback.volume"), 1.5));
    kstest::runTask(preferences.setString(QStringLiteral("playback.volumeUnmuted"), QStringLiteral("loud")));
    EXPECT_DOUBLE_EQ(saved.level(), 1.0);
    EXPECT_DOUBLE_EQ(saved.unmuted(), 1.0);
    EXPECT_DOUBLE_EQ(app::SavedVolume().level(), 1.0) << "without preferences";
}

TEST(SavedVolume, BothValuesAreInMemoryAtOnceAndASaveOutlivesItsObject) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    app::Preferences preferences(path);
    auto saved = std::make_unique<app::SavedVolume>(&preferences);
    // The task is not awaited yet: both values must be readable in memory as soon as the call
    // returns.
    QCoro::Task<void> save = saved->save(0.3, 0.7);
    EXPECT_EQ(preferences.getDouble(QStringLiteral("playback.volume")), 0.3);
    EXPECT_EQ(preferences.getDouble(QStringLiteral("playback.volumeUnmuted")), 0.7)
        << "the unmute level must not wait for the volume's write";
    // Destroys the object while its save may still be pending, so the coroutine must not depend on
    // it after it has suspended.
    saved.reset();
    kstest::runTask(std::move(save));
    ASSERT_TRUE(preferences.flush());
    // A second Preferences object on the same path reads the file, which shows that the value was
    // written and not just held in memory.
    EXPECT_EQ(app::Preferences(path).getDouble(QStringLiteral("playback.volumeUnmuted")), 0.7);
}

// Runs the service on a fake clock, so the wait before a save passes only when a test advances it.
class SavedVolumeTest : public PlayerTest {
protected:
    void SetUp() override {
        clock_ = &fake_;
        PlayerTest::SetUp();
    }
    std::optional<double> stored(const char* key) {
        // Opens the file afresh on each call, so it returns what is on disk, whatever the test's
        // own Preferences object holds in memory.
        app::Preferences again(path_);
        return again.getDouble(QString::fromLatin1(key));
    }
    kstest::FakeClock fake_;
    // Built from the fixture's directory, which exists by then because base class members are
    // constructed first.
    QString path_ = dir_.filePath(QStringLiteral("preferences.json"));
};

TEST_F(SavedVolumeTest, ManyChangesAreSavedOnceAfterAPause) {
    app::Preferences preferences(path_);
    kstest::runTask(preferences.setDouble(QStringLiteral("playback.volume"), 0.4));
    kstest::runTask(preferences.setDouble(QStringLiteral("playback.volumeUnmuted"), 0.4));
    app::SavedVolume saved(&preferences);
    // Handing over the saved volume also applies it: the service takes on 0.4 without a call to
    // setVolume().
    service().keepVolumeIn(&saved);
    EXPECT_DOUBLE_EQ(service().volume(), 0.4);
    // The changes run from 0.05 to 0.5, 50 ms apart. Each one has to put the save off again, or a
    // value in between would reach the disk.
    for (int i = 1; i <= 10; ++i) {
        run(service().setVolume(0.05 * i));
        fake_.advance(50);
    }
    EXPECT_EQ(stored("playback.volume"), 0.4) << "nothing written while the changes go on";
    // No further change follows, so the pending save falls due within this stretch and writes the
    // last value, 0.5.
    fake_.advance(600);
    EXPECT_TRUE(runUntil([&] { return stored("playback.volumeUnmuted") == 0.5; }));
    EXPECT_EQ(stored("playback.volume"), 0.5);

    // A volume under 0.05 is saved, but the unmute level keeps its value.
    run(service().setVolume(0.03));
    // Saves at once, without the clock moving.
    run(service().flushVolume());
    EXPECT_EQ(stored("playback.volume"), 0.03);
    EXPECT_EQ(stored("playback.volumeUnmuted"), 0.5);
    // The flush must also cancel the pending timer, or the same save would run a second time.
    EXPECT_EQ(fake_.activeTimerCount(), 0);
}

TEST_F(PlayerTest, TheLevelOfThePlayingTrackReachesThePlayer) {
    ks::Track loud = track("loud");
    loud.gain = -6.0;
    run(service().setVolume(0.8));
    run(service().playContext(combined_.get(), {loud}, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    // The factor is 10^(-6/60), about 0.794, the cube root of the amplitude ratio 10^(-6/20),
    // about 0.501. With the user's 0.8 the player gets about 0.635.
    EXPECT_TRUE(runUntil([&] { return std::abs(service().player().volume() - 0.8 * std::pow(10.0, -0.1)) < 1e-9; }));
    EXPECT_NEAR(*service().currentLevelDb(), -6.0, 1e-9);
    EXPECT_NEAR(*service().currentGainDb(), -6.0, 1e-9);

    // Equal settings change nothing; others apply and notify.
    const int before = notifications();
    service().setLoudness(service().loudness());
    EXPECT_EQ(notifications(), before);
    app::LoudnessSettings off = service().loudness();
    off.on = false;
    service().setLoudness(off);
    EXPECT_GT(notifications(), before);
    // With levelling off, the user's volume reaches the player unchanged and there is no current
    // level to report.
    EXPECT_TRUE(runUntil([&] { return std::abs(service().player().volume() - 0.8) < 1e-9; }));
    EXPECT_FALSE(service().currentLevelDb());
}

TEST_F(PlayerTest, WithoutAQueueThereIsNoLevel) {
    EXPECT_FALSE(service().currentLevelDb());
    EXPECT_FALSE(service().currentGainDb());
    // The level in force is 0 dB, no change, while the two optional values above are empty.
    EXPECT_EQ(service().levelDb(), 0.0);
}

TEST_F(PlayerTest, ARunIntoTheNextTrackLevelsItAMomentLater) {
    ks::Track first = track("first", "a1", "r1", 2);
    first.gain = -3.0;
    ks::Track second = track("second", "a1", "r1", 2);
    second.gain = -9.0;
    run(service().playContext(combined_.get(), {first, second}, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    run(service().play());
    // Waits for the first track's level, so that the checks after the change start from a known
    // value.
    ASSERT_TRUE(runUntil([&] { return service().levelDb() == -3.0; }));
    ASSERT_TRUE(settlesAt(1));
    // Entries are told apart by id, since what counts is which entry the level belongs to.
    const qint64 secondId = service().entries()[1]->id;
    // At the change of index the first track's level still applies.
    EXPECT_NE(service().levelled()->id, secondId);
    EXPECT_TRUE(runUntil([&] { return service().levelled()->id == secondId; }, std::chrono::seconds(2)));
    EXPECT_EQ(service().levelDb(), -9.0);
    EXPECT_FALSE(service().gliding()) << "the new level applies without a glide";
}

TEST_F(PlayerTest, ASkipLevelsBeforeTheMove) {
    ks::Track first = track("first");
    first.gain = -3.0;
    ks::Track second = track("second");
    second.gain = -9.0;
    run(service().playContext(combined_.get(), {first, second}, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    run(service().play());
    ASSERT_TRUE(runUntil([&] { return service().levelDb() == -3.0; }));
    run(service().next());
    // Checked without waiting: when next() has finished, the new level must already be in force,
    // unlike at a natural change of track.
    EXPECT_EQ(service().levelDb(), -9.0);
    EXPECT_FALSE(service().gliding());
    EXPECT_EQ(service().levelled()->id, service().entries()[1]->id);
}

// The glide on a clock of its own, ticking 30 ms at a time.
class GlideTest : public PlayerTest {
protected:
    void SetUp() override {
        clock_ = &fake_;
        PlayerTest::SetUp();
    }
    kstest::FakeClock fake_;
};

TEST_F(GlideTest, ALevelChangeWhilePlayingGlidesInFiftySteps) {
    ks::Track t = track("t");
    t.gain = -6.0;
    // A peak of 0.25 leaves about 12 dB up to full scale, well above the levels used here, which
    // end at 0 dB.
    t.peak = 0.25;
    run(service().playContext(combined_.get(), {t}, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    run(service().play());
    ASSERT_TRUE(runUntil([&] { return service().playing() && service().levelDb() == -6.0; }));

    app::LoudnessSettings louder = service().loudness();
    louder.preampDb = 6.0; // the level goes from -6 to 0 dB
    service().setLoudness(louder);
    EXPECT_TRUE(service().gliding());
    std::vector<double> levels;
    // Fifty ticks of 30 ms make a glide of 1.5 s; the level is noted after each.
    for (int step = 1; step <= 50; ++step) {
        fake_.advance(30);
        levels.push_back(service().levelDb());
    }
    // Cubic easing, slow at both ends. Step 10 gives 4 * 0.2^3 = 0.032 and so -5.808 dB, step 25
    // gives 0.5 and -3 dB.
    auto eased = [](double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(2 - 2 * t, 3) / 2; };
    for (int step : {1, 10, 25, 40, 49}) EXPECT_NEAR(levels[step - 1], -6.0 + 6.0 * eased(step / 50.0), 1e-9) << step;
    // Compared exactly: the last step has to land on the target itself, with no rounding left
    // over.
    EXPECT_EQ(levels.back(), 0.0);
    EXPECT_FALSE(service().gliding());
    EXPECT_TRUE(runUntil([&] { return std::abs(service().player().volume() - 1.0) < 1e-9; }));

    // A second change during a glide starts again from the level reached.
    louder.preampDb = 0.0;
    service().setLoudness(louder);
    // Ten steps back towards -6 dB reach 0 - 6 * 0.032 = -0.192 dB.
    for (int step = 0; step < 10; ++step) fake_.advance(30);
    const double reached = service().levelDb();
    louder.preampDb = 3.0;
    service().setLoudness(louder);
    fake_.advance(30);
    // The new target is -6 + 3 = -3 dB. The curve starts over at step 1 of 50 from the level
    // reached, so there is no jump.
    EXPECT_NEAR(service().levelDb(), reached + (-3.0 - reached) * eased(1 / 50.0), 1e-9);

    // While paused, or for a change under 0.01 dB, the level is set at once.
    run(service().pause());
    louder.preampDb = 1.0;
    service().setLoudness(louder);
    EXPECT_FALSE(service().gliding());
    // -6 + 1 = -5 dB, in force without a tick of the clock.
    EXPECT_EQ(service().levelDb(), -5.0);
}

} // namespace
