// The tunnel over the real analysis of a track that ffmpeg makes (near silence, then a kick on
// every beat at 120 bpm over a bass line), analysed by the visualizer feed for a real player.

#include "app/visualizer/tunnel/tunnel_scene.h"
#include "app/visualizer/analysis/visualizer_feed.h"

#include "tests/app/visualizer/tunnel/tunnel_fixture.h"
#include "tests/playback/player_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double dropAt = 22; // seconds of near silence before the kick comes in

class TunnelFlightTest : public kstest::PlayerTest {
protected:
    void TearDown() override {
        if (feed_) feed_->dispose();
        kstest::runUntil([] { return app::TrackAnalysis::liveWorkers() == 0; });
        feed_.reset();
        PlayerTest::TearDown();
    }

    ks::Track dropTrack() {
        kstest::FixtureSound sound;
        sound.format = kstest::AudioFormat::Flac;
        sound.durationMs = 62'000;
        const QString expression =
            QStringLiteral("if(lt(t\\,%1)\\,0.002*sin(2*PI*2000*t)\\,"
                           "0.7*exp(-25*mod(t\\,0.5))*sin(2*PI*55*t)+0.25*sin(2*PI*80*t))")
                .arg(dropAt);
        sound.signal = QStringLiteral("aevalsrc=exprs=%1|%1:sample_rate=44100:channel_layout=stereo").arg(expression);
        ks::Track t = track(QStringLiteral("drop"));
        t.duration = std::chrono::seconds(62);
        t.mediaKey = kstest::AudioFixtures::make(dir_.path(), QStringLiteral("drop.flac"), sound);
        return t;
    }

    std::unique_ptr<app::VisualizerFeed> feed_;
};

TEST_F(TunnelFlightTest, TheRealAnalysisDrivesTheFlight) {
    const ks::Track drop = dropTrack();
    run(service().playContext(combined_.get(), {drop}, "Album", {}));
    ASSERT_TRUE(settlesAt(0));
    QTemporaryDir cache;
    feed_ = std::make_unique<app::VisualizerFeed>(service());
    feed_->folder = [&cache] { return cache.path(); };
    feed_->attach();
    ASSERT_TRUE(kstest::runUntil([&] {
        const auto features = feed_->featuresFor(drop);
        return features && features->complete() && features->tempo;
    }, std::chrono::seconds(60)));
    const std::shared_ptr<app::TrackFeatures> features = feed_->featuresFor(drop);
    const app::TempoGrid& grid = *features->tempo;
    EXPECT_NEAR(grid.bpm, 120, 1);
    ASSERT_TRUE(grid.locked());

    // The view's steps, with the player's position scripted frame by frame.
    app::TunnelScene scene(2024, 5000);
    scene.timeline = kstest::timelineOf(features);
    kstest::ScriptedPlayer player(scene, 0.005);
    double quietWidth = 0;
    std::vector<double> leadArrivals;
    double far = scene.distance + app::tunnel::viewDepth;
    player.play(0, dropAt + 12, [&] {
        const double t = scene.clock - scene.clockOffset;
        if (std::abs(t - (dropAt - 6)) < 0.003) quietWidth = scene.widthAt(t);
        for (const auto& pulse : scene.ringPulses)
            if (pulse.head && pulse.position >= far - 1e-9) leadArrivals.push_back(t + app::tunnel::viewDepth / (scene.speed + 85));
        far = scene.distance + app::tunnel::viewDepth;
    });

    // The speed follows the tempo; the empty low end opens the tunnel and the kick narrows it.
    EXPECT_NEAR(scene.speed, app::TunnelScene::syncSpeed(3, grid.bpm), 0.05);
    EXPECT_GE(quietWidth, 1.3);
    EXPECT_LT(scene.widthAt(dropAt + 10), 1.0);
    // The drop starts a rainbow passage on its first beat.
    EXPECT_NEAR(scene.rainbowFrom, dropAt, 0.6);
    EXPECT_GT(scene.rainbowUntil, scene.rainbowFrom + 9);
    // Lead rings reach the camera on the kicks, and none is sent for the silence.
    ASSERT_GT(leadArrivals.size(), 10u);
    for (const double arrival : leadArrivals) {
        SCOPED_TRACE(arrival);
        EXPECT_GT(arrival, dropAt - 0.1);
        EXPECT_NEAR(arrival / 0.5, std::round(arrival / 0.5), 0.06 / 0.5);
    }
}

} // namespace
