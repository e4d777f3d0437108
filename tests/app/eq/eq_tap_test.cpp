// The equalized windows the analyzers read, and the followers of dynamic bands.
#include "app/eq/eq_dynamics.h"
#include "app/eq/eq_tap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using app::EqBand;
using app::EqChainRequest;
using app::EqDsp;
using app::EqDynamics;
using app::EqPlace;
using app::EqShape;
using app::EqTap;

namespace {

constexpr int toneRate = 44100;

// Ten seconds of a stereo tone; every read is recorded.
struct ToneTrack {
    std::vector<float> samples;
    std::vector<std::pair<qint64, qint64>> reads; // frames
    ToneTrack() : samples(2 * 10 * toneRate) {
        for (size_t i = 0; i < samples.size() / 2; ++i) {
            samples[2 * i] = float(0.4 * std::sin(2 * std::numbers::pi * 300 * double(i) / toneRate));
            samples[2 * i + 1] = float(0.2 * std::sin(2 * std::numbers::pi * 5000 * double(i) / toneRate));
        }
    }
    app::SampleReader reader() {
        return [this](double from, double to) {
            const qint64 a = std::llround(from * toneRate);
            const qint64 b = std::llround(to * toneRate);
            reads.emplace_back(a, b);
            std::vector<float> out(size_t(2 * (b - a)), 0.0f);
            for (qint64 f = std::max<qint64>(a, 0); f < std::min<qint64>(b, qint64(samples.size() / 2)); ++f) {
                out[size_t(2 * (f - a))] = samples[size_t(2 * f)];
                out[size_t(2 * (f - a) + 1)] = samples[size_t(2 * f + 1)];
            }
            return out;
        };
    }
    // The frames [a, b) through a fresh DSP that started at `start` (zeros before the track).
    std::vector<float> reference(const EqChainRequest& request, qint64 start, qint64 a, qint64 b) {
        EqDsp dsp(request, toneRate);
        std::vector<float> all = reader()(double(start) / toneRate, double(b) / toneRate);
        reads.pop_back();
        dsp.process(all);
        return {all.begin() + 2 * (a - start), all.end()};
    }
};

EqChainRequest boost() {
    EqChainRequest request;
    EqBand bell;
    bell.freq = 300;
    bell.gain = 6;
    bell.q = 2;
    request.bands = {bell};
    request.preampDb = -3;
    return request;
}

TEST(EqTapTest, FollowingWindowsAreFilteredOnceFromARunIn) {
    ToneTrack track;
    EqTap tap(track.reader(), EqDsp(boost(), toneRate));
    std::vector<float> read;
    // Fifty windows of 20 ms from 1 s on.
    for (int i = 0; i < 50; ++i) {
        const std::vector<float> window = tap.read(1.0 + i * 0.02, 1.02 + i * 0.02);
        ASSERT_EQ(window.size(), 2u * 882);
        read.insert(read.end(), window.begin(), window.end());
    }
    // Read once each: the first window with 0.2 s before it, then each only its own frames.
    ASSERT_EQ(track.reads.size(), 50u);
    EXPECT_EQ(track.reads.front(), (std::pair<qint64, qint64>{44100 - 8820, 44100 + 882}));
    for (size_t i = 1; i < track.reads.size(); ++i) EXPECT_EQ(track.reads[i].first, track.reads[i - 1].second);
    EXPECT_EQ(read, track.reference(boost(), 44100 - 8820, 44100, 44100 + 50 * 882));
    // About the last second is kept.
    EXPECT_LE(tap.cachedFrames(), 44100);
    EXPECT_EQ(tap.cachedFrom() + tap.cachedFrames(), 44100 + 50 * 882);

    // A window within what is kept is not read again, and one 0.3 s ahead goes on from the end.
    const size_t reads = track.reads.size();
    EXPECT_EQ(tap.read(1.5, 1.6), track.reference(boost(), 44100 - 8820, 66150, 70560));
    EXPECT_EQ(track.reads.size(), reads);
    tap.read(2.3, 2.32);
    EXPECT_EQ(track.reads.back(), (std::pair<qint64, qint64>{44100 + 50 * 882, 102312}));
}

TEST(EqTapTest, AJumpBackOrFarAheadStartsAgainWithARunIn) {
    struct Case {
        const char* what;
        double second;
        bool restarts;
    };
    const Case cases[] = {{"back", 0.5, true}, {"0.6 s ahead", 2.62, true}, {"0.4 s ahead", 2.42, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToneTrack track;
        EqTap tap(track.reader(), EqDsp(boost(), toneRate));
        tap.read(1.0, 2.0);
        tap.read(2.0, 2.02);
        const qint64 start = std::llround(c.second * toneRate);
        const std::vector<float> window = tap.read(c.second, c.second + 0.02);
        if (c.restarts) {
            EXPECT_EQ(track.reads.back().first, start - 8820);
            EXPECT_EQ(window, track.reference(boost(), start - 8820, start, start + 882));
        } else {
            EXPECT_EQ(track.reads.back().first, 88200 + 882);
            EXPECT_EQ(window, track.reference(boost(), 44100 - 8820, start, start + 882));
        }
    }
    // Before the start of the track the run-in is silence; an empty window is empty.
    ToneTrack track;
    EqTap tap(track.reader(), EqDsp(boost(), toneRate));
    EXPECT_EQ(tap.read(0.0, 0.01), track.reference(boost(), -8820, 0, 441));
    EXPECT_EQ(track.reads.back().first, 0);
    EXPECT_TRUE(tap.read(0.5, 0.5).empty());
}

EqBand dynamicBand(EqShape shape, EqPlace place = EqPlace::both) {
    EqBand band;
    band.shape = shape;
    band.freq = 1000;
    band.gain = 3;
    band.place = place;
    band.dyn = true;
    band.threshold = -30;
    band.range = -6;
    return band;
}

std::vector<float> sine(double frequency, double amplitude, double seconds) {
    std::vector<float> out(size_t(2 * seconds * toneRate));
    for (size_t i = 0; i < out.size() / 2; ++i)
        out[2 * i] = out[2 * i + 1] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / toneRate));
    return out;
}

TEST(EqDynamicsTest, OnlyDynamicBellsAndShelvesOnBothChannelsAreFollowed) {
    EqChainRequest request;
    EqBand off = dynamicBand(EqShape::bell);
    off.on = false;
    EqBand still = dynamicBand(EqShape::bell);
    still.dyn = false;
    request.bands = {dynamicBand(EqShape::bell),          dynamicBand(EqShape::tilt),   dynamicBand(EqShape::bell, EqPlace::left),
                     dynamicBand(EqShape::lowShelf),      off,                           still,
                     dynamicBand(EqShape::highShelf),     dynamicBand(EqShape::notch)};
    EqDynamics dynamics;
    EXPECT_FALSE(dynamics.any());
    EXPECT_TRUE(dynamics.still());
    dynamics.retune(request);
    EXPECT_TRUE(dynamics.any());
    for (int i = 0; i < request.bands.size(); ++i)
        EXPECT_EQ(dynamics.reading(i).has_value(), i == 0 || i == 3 || i == 6) << i;
    // With silence the levels are at the floor and nothing moves.
    dynamics.add(std::vector<float>(2 * 4410, 0.0f));
    const EqDynamics::Reading quiet = *dynamics.reading(0);
    EXPECT_EQ(quiet.movementDb, 0);
    EXPECT_NEAR(quiet.leftDb, -120, 1e-9);
    EXPECT_NEAR(quiet.rightDb, -120, 1e-9);
    // No request: nothing is followed.
    dynamics.retune(std::nullopt);
    EXPECT_FALSE(dynamics.any());
    EXPECT_FALSE(dynamics.reading(0));
}

TEST(EqDynamicsTest, ALoudBandMovesByItsRangeAndFallsBackWhenNothingPlays) {
    EqChainRequest request;
    request.bands = {dynamicBand(EqShape::bell)};
    EqDynamics dynamics;
    dynamics.retune(request);
    dynamics.add(sine(1000, 0.5, 1));
    const EqDynamics::Reading loud = *dynamics.reading(0);
    // Far above the threshold: the whole range, with its sign.
    EXPECT_EQ(loud.movementDb, -6);
    EXPECT_GT(loud.leftDb, -12);
    EXPECT_NEAR(loud.leftDb, loud.rightDb, 1e-9);
    EXPECT_FALSE(dynamics.still());

    // A gain change keeps the levels; bypass and solo show no movement.
    request.bands[0].gain = 6;
    dynamics.retune(request);
    EXPECT_EQ(dynamics.reading(0)->leftDb, loud.leftDb);
    EqChainRequest bypassed = request;
    bypassed.bypass = true;
    dynamics.retune(bypassed);
    EXPECT_EQ(dynamics.reading(0)->movementDb, 0);
    EqChainRequest soloed = request;
    soloed.solo = 0;
    dynamics.retune(soloed);
    EXPECT_EQ(dynamics.reading(0)->movementDb, 0);

    // Just above the threshold the movement is how far above it the level is.
    dynamics.retune(request);
    dynamics.settle(0.2 * std::log(2)); // half the envelope, 6 dB down
    EXPECT_NEAR(dynamics.reading(0)->leftDb, loud.leftDb - 20 * std::log10(2.0), 1e-9);
    dynamics.settle(10);
    EXPECT_TRUE(dynamics.still());
    request.bands[0].range = 0;
    dynamics.retune(request);
    dynamics.add(sine(1000, 0.5, 1));
    EXPECT_EQ(dynamics.reading(0)->movementDb, 0);
    request.bands[0].range = 12;
    request.bands[0].threshold = dynamics.reading(0)->leftDb - 2;
    dynamics.retune(request);
    EXPECT_NEAR(dynamics.reading(0)->movementDb, 2, 1e-9);
}

} // namespace
