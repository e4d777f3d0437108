// One frame of the equalizer panel's live spectrum: the levels of 4096 stereo frames on the curve
// grid (`EqSpectrum::measure`), the same window read through an EqTap over a chain of 24 bands,
// and the clip test of the equalized window (its over and the frequencies that carry it).
// Target: under 2 ms per frame.
#include "app/eq/eq_tap.h"
#include "app/eq/ui/panel/eq_panel.h"
// After the panel: the areas hold a pointer to it.
#include "app/eq/ui/panel/eq_frequency_areas.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr int rate = 44100;

std::vector<float> music(size_t frames) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.15f, 0.15f);
    std::vector<float> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        samples[2 * i] = noise(random) + float(0.5 * std::sin(2 * std::numbers::pi * 220 * t));
        samples[2 * i + 1] = noise(random) + float(0.5 * std::sin(2 * std::numbers::pi * 3100 * t));
    }
    return samples;
}

app::EqChainRequest twentyFourBands() {
    app::EqChainRequest request;
    for (int i = 0; i < 24; ++i) {
        app::EqBand band;
        band.freq = 25 * std::pow(2.0, i * 9.5 / 23);
        band.gain = (i % 2 == 0 ? 1 : -1) * (2 + i % 5);
        band.q = 1.2;
        if (i == 0) band.shape = app::EqShape::lowShelf;
        if (i == 23) band.shape = app::EqShape::highShelf;
        request.bands << band;
    }
    request.preampDb = -3;
    return request;
}

void eq_spectrum_frame(benchmark::State& state) {
    const std::vector<float> track = music(rate * 30);
    const app::SampleReader read = [&track](double from, double to) {
        const auto a = size_t(std::max(0.0, from) * rate);
        const auto b = std::min(size_t(std::max(0.0, to) * rate), track.size() / 2);
        return a < b ? std::vector<float>(track.begin() + 2 * a, track.begin() + 2 * b) : std::vector<float>();
    };
    app::EqTap tap(read, app::EqDsp(twentyFourBands(), rate));
    const double window = double(app::EqSpectrum::size) / rate;
    double at = 1;
    for (auto _ : state) {
        const std::vector<float> before = read(at, at + window);
        benchmark::DoNotOptimize(app::EqSpectrum::measure(before));
        const std::vector<float> after = tap.read(at, at + window);
        benchmark::DoNotOptimize(app::EqSpectrum::overDbOf(after, 1.2));
        benchmark::DoNotOptimize(app::EqSpectrum::clipBands(after, 1.2));
        // The next frame 30 ms on, as the ticker steps.
        at += 0.030;
        if (at + window > 29) at = 1;
    }
    state.counters["target_ms"] = 2;
}
BENCHMARK(eq_spectrum_frame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
