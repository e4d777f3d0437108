// One frame of the tunnel flight at the fastest speed setting, in a rainbow passage: 3,000 frames
// at 60 a second (50 s of flight, past the junctions that come into view meanwhile), each timed
// alone on one core. "p50_ms" and "p95_ms" are the frame times (target: p95 ≤ 2 ms);
// "junction_p95_ms" the frames with a junction arm in view. Memory must stay flat: "rss_growth_kib"
// is the growth of resident memory after the first 300 frames, and "path_samples",
// "presence_entries" and "streak_blocks" the scene's own stores at the end (their growth after
// frame 300 is in the "_growth" counters).
#include "app/visualizer/tunnel/tunnel_scene.h"
#include "bench/bench_watch.h"
#include "tests/app/visualizer/tunnel/tunnel_fixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

namespace {

double tunnelPercentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

void BM_TunnelAdvance(benchmark::State& state) {
    ksbench::OneCore core;
    constexpr double dt = 1.0 / 60;
    constexpr int frames = 3000;
    for (auto _ : state) {
        kstest::SyntheticTrack track;
        track.seconds = 110;
        track.quietUntil = 40;
        app::TunnelScene scene(20260, 7000);
        scene.speedSetting = 5;
        scene.timeline = kstest::dropTimeline(track);
        // Up to the drop, where the passage starts; it is then held open for the whole run.
        kstest::ScriptedPlayer player(scene, dt);
        player.play(0, 40.5);
        if (scene.rainbowFrom != 40) {
            state.SkipWithError("the drop started no rainbow passage");
            return;
        }
        scene.rainbowUntil = std::numeric_limits<double>::infinity();

        std::vector<double> times, junctionTimes;
        times.reserve(frames);
        qint64 rssAt300 = 0;
        size_t pathAt300 = 0, presenceAt300 = 0, streaksAt300 = 0;
        double position = player.position;
        for (int i = 0; i < frames; ++i) {
            const auto start = std::chrono::steady_clock::now();
            scene.advance(position, false, dt);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            times.push_back(ms);
            if (!scene.armRings.empty()) junctionTimes.push_back(ms);
            position += dt;
            if (i == 299) {
                rssAt300 = ksbench::statusKib("VmRSS:");
                pathAt300 = size_t(scene.path.count());
                presenceAt300 = scene.presenceCache.size();
                streaksAt300 = scene.streakCache.size();
            }
        }
        double total = 0;
        for (const double ms : times) total += ms;
        state.SetIterationTime(total / 1000);
        state.counters["p50_ms"] = tunnelPercentile(times, 0.5);
        state.counters["p95_ms"] = tunnelPercentile(times, 0.95);
        state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
        state.counters["junction_frames"] = double(junctionTimes.size());
        state.counters["junction_p95_ms"] = tunnelPercentile(junctionTimes, 0.95);
        state.counters["rainbow"] = scene.rainbow;
        state.counters["one_core"] = core.pinned() ? 1 : 0;
        state.counters["rss_growth_kib"] = double(ksbench::statusKib("VmRSS:") - rssAt300);
        state.counters["path_samples"] = scene.path.count();
        state.counters["path_samples_growth"] = double(scene.path.count()) - double(pathAt300);
        state.counters["presence_entries"] = double(scene.presenceCache.size());
        state.counters["presence_entries_growth"] = double(scene.presenceCache.size()) - double(presenceAt300);
        state.counters["streak_blocks"] = double(scene.streakCache.size());
        state.counters["streak_blocks_growth"] = double(scene.streakCache.size()) - double(streaksAt300);
    }
}

} // namespace

BENCHMARK(BM_TunnelAdvance)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
