// The scene's answer to the beat: the beat flash and count, ring and rail pulses timed to reach
// the camera on their beats, and the rainbow passages with their bars.

#include "app/visualizer/tunnel/tunnel_scene.h"

#include <cmath>

namespace app {

using namespace tunnel;

namespace {
// Rounds down where C++ division rounds towards zero: -1 by 8 gives -1, not 0, so blocks keep
// their length below zero.
std::int64_t tunnelFloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
// Stays within 0 to m - 1 for negative input too: -1 with m = 4 gives 3, which the downbeat test
// needs for beats before the first downbeat.
std::int64_t tunnelBeatsMod(std::int64_t a, std::int64_t m) { return ((a % m) + m) % m; }
} // namespace

// Reads the features without a null test, so a caller has to know that they are loaded.
double TunnelScene::lowBand(const FeaturesTimeline& timeline, double t) {
    double sum = 0;
    for (int b = 0; b < 4; ++b) sum += timeline.features->band(b, t);
    return sum / 4;
}

// Mixes a short peak, within 0.05 s of x, with the mean over half a second either side, so a
// single hit counts for more than steady bass. Outside the track it is 0, which keeps every pulse
// threshold closed there.
double TunnelScene::volumeAt(const FeaturesTimeline& timeline, double x) {
    if (!timeline.covers(x)) return 0;
    double peak = 0;
    for (int i = -5; i <= 5; ++i) peak = std::max(peak, lowBand(timeline, x + 0.01 * i));
    double sum = 0;
    int n = 0;
    for (int j = -10; j <= 10; ++j) {
        const double y = x + 0.05 * j;
        if (!timeline.covers(y)) continue;
        sum += lowBand(timeline, y);
        ++n;
    }
    const double mean = n > 0 ? sum / n : 0;
    return 0.6 * eased((peak - 0.3) / 0.4) + 0.4 * eased((mean - 0.3) / 0.4);
}

// Needs sorted times and returns their count when nothing follows. A time equal to x is skipped,
// which gives the callers windows open at the start and closed at the end.
size_t TunnelScene::beatAfter(const std::vector<double>& times, double x) {
    return size_t(std::upper_bound(times.begin(), times.end(), x) - times.begin());
}

std::vector<double> TunnelScene::ringPulseOffsets(std::int64_t a) {
    // One rhythm holds for a block of 8 beats and depends on the beat index alone, so replaying a
    // passage brings the same pulses. Offsets are fractions of the gap to the next beat.
    switch (hash(tunnelFloorDiv(a, 8) + 211) % 6) {
    case 0:
        return {0};
    case 1:
        return tunnelBeatsMod(a, 2) == 0 ? std::vector<double>{0} : std::vector<double>{};
    case 2:
        return {0, 0.5};
    case 3:
        return tunnelBeatsMod(a, 4) == 0 ? std::vector<double>{0, 0.25, 0.5} : std::vector<double>{};
    case 4:
        return hash(31 * a + 7) % 100 < 60 ? std::vector<double>{0} : std::vector<double>{};
    default:
        return tunnelBeatsMod(a, 2) == 1 ? std::vector<double>{0} : std::vector<double>{};
    }
}

std::vector<std::pair<double, int>> TunnelScene::railPulseOffsets(std::int64_t a) {
    using Entries = std::vector<std::pair<double, int>>;
    // Each pair is an offset and the number of pulses in its train. Two equal entries are still
    // two trains, as their slot numbers feed the rail choice separately.
    switch (hash(tunnelFloorDiv(a, 4) + 977) % 5) {
    case 0:
        return {{0, 1}};
    case 1:
        return tunnelBeatsMod(a, 2) == 0 ? Entries{{0, 1}, {0, 1}} : Entries{};
    case 2:
        return {{0.5, 1}};
    case 3:
        return hash(17 * a + 3) % 100 < 60 ? Entries{{0, 1}} : Entries{};
    default:
        return tunnelBeatsMod(a, 4) == 0 ? Entries{{0, 4}, {0.25, 4}, {0.5, 4}} : Entries{};
    }
}

double TunnelScene::pulseGlow(std::int64_t a, std::int64_t b) { return 0.75 + 0.65 * (hash(53 * a + 7 * b + 5) % 1000) / 1000; }

int TunnelScene::pickRail(std::int64_t a, std::int64_t b, double x) {
    const double q = x / 150;
    const double cf = std::floor(q);
    const auto c = std::int64_t(cf);
    // Rails cross over to the next stretch in the last 40% of each 150 units. At x = 285, q is 1.9
    // and the blend input 0.75, so the next stretch's rails already outweigh the current ones.
    const double s = smootherstep(std::clamp((q - cf - 0.6) / 0.4, 0.0, 1.0));
    const int start = hash(13 * a + 101 * b + 3) % 16;
    // Takes the first lit rail upwards from the hashed start, wrapping at 16, and falls back on
    // the start itself when none is lit.
    for (int i = 0; i < 16; ++i) {
        const int r = (start + i) % 16;
        const int here = railOn(c, r);
        if (here + s * (railOn(c + 1, r) - here) > 0.5) return r;
    }
    return start;
}

void TunnelScene::pulseStep(bool s, double dt, double t) {
    const double t0 = pulseTime;
    pulseTime = t;
    const FeaturesTimeline* features = timeline.get();
    // A backward jump or a step of half a second or more counts as a seek, so beats skipped over
    // do not flash.
    const bool valid = features && s && t > t0 && t - t0 < 0.5;
    bool hit = false;
    if (valid) {
        const TempoGrid* grid = features->grid();
        if (grid && grid->locked()) {
            const size_t i = beatAfter(grid->beats, t0);
            // The window runs from just after the last frame's time up to this one, so a beat on
            // the border is counted once.
            hit = i < grid->beats.size() && grid->beats[i] <= t;
        } else {
            hit = features->beat(t0, t) > 0.3;
        }
    }
    if (hit) ++beats;
    // A hit sets the flash to 1, and it decays to about 0.37 after 0.2 s.
    beatFlash = std::max(beatFlash * std::exp(-5 * dt), hit ? 1.0 : 0.0);
    const double target = features && s && features->covers(t) ? volumeAt(*features, t) : 0;
    volume = easeAt(volume, target, 3, dt);
    sendPulses(s, hit, dt, t, t0);
}

void TunnelScene::sendTrain(std::int64_t i, std::int64_t j, int count, double strength) {
    const int rail = pickRail(i, j, distance + viewDepth);
    for (int v = 0; v < count; ++v) {
        const double glow = 0.75 + 0.65 * (hash(53 * i + 7 * j + 77 * v + 5) % 1000) / 1000;
        // Later pulses start 3 units deeper on the next rail round, so a train forms a spiral
        // staircase: from rail 15, a count of 4 uses 15, 0, 1 and 2.
        railPulses.push_back({distance + viewDepth + 3.0 * v, (rail + v) % 16, strength, glow, false});
    }
}

void TunnelScene::sendPulses(bool s, bool beat, double dt, double t, double t0) {
    // Pulses move towards the camera while it flies at them, so the speeds add: at speed 22 a
    // plain ring closes at 122 a second, a lead ring at 107 and a rail pulse at 182. The launch
    // times below use the same sums; change both together.
    for (TravelPulse& pulse : ringPulses) pulse.position -= (pulse.head ? 85 : 100) * dt;
    for (TravelPulse& pulse : railPulses) pulse.position -= 160 * dt;
    const FeaturesTimeline* features = timeline.get();
    if (!(features && s && t > t0 && t - t0 < 0.5)) return;
    const double far = distance + viewDepth;

    const TempoGrid* grid = features->grid();
    if (grid && grid->locked()) {
        const std::vector<double>& times = grid->beats;
        // Looks ahead because pulses leave before their beat sounds, and back because a later slot
        // of a past beat may still be due.
        for (size_t i = beatAfter(times, t0 - 1.5); i < times.size() && times[i] <= t + 1.5; ++i) {
            const auto index = std::int64_t(i);
            // The last beat has no successor, so its gap comes from the tempo, 0.5 s at 120.
            const double gap = i + 1 < times.size() ? times[i + 1] - times[i] : 60 / grid->bpm;
            const double leadLaunch = times[i] - viewDepth / (speed + 85);
            if (t0 < leadLaunch && leadLaunch <= t) {
                // Loudness is read at the moment of arrival, not at launch, so the pulse matches
                // the beat it meets.
                const double v = volumeAt(*features, times[i]);
                if (v > 0.28) ringPulses.push_back({far, 0, v, pulseGlow(index, 99), true});
            }
            const std::vector<double> ringSlots = ringPulseOffsets(index);
            for (size_t j = 0; j < ringSlots.size(); ++j) {
                const double at = times[i] + ringSlots[j] * gap;
                const double launch = at - viewDepth / (100 + speed);
                if (!(t0 < launch && launch <= t)) continue;
                const double v = volumeAt(*features, at);
                if (v > 0.28) ringPulses.push_back({far, 0, v, pulseGlow(index, std::int64_t(j)), false});
            }
            const auto railSlots = railPulseOffsets(index);
            for (size_t j = 0; j < railSlots.size(); ++j) {
                const double at = times[i] + railSlots[j].first * gap;
                const double launch = at - viewDepth / (160 + speed);
                if (!(t0 < launch && launch <= t)) continue;
                const double v = volumeAt(*features, at);
                if (v > 0.28) sendTrain(index, std::int64_t(j), railSlots[j].second, v);
            }
        }
        return;
    }

    // Without a trusted grid the pulses answer the detected beat of this frame.
    if (!beat) return;
    const double v = volumeAt(*features, t);
    if (v <= 0.28) return;
    // The running beat count stands in for a grid index, so the same patterns apply. Slots with an
    // offset are left out, since no gap to a next beat is known here, and the pulses start on the
    // beat instead of arriving on it.
    const std::int64_t k = beats;
    ringPulses.push_back({far, 0, v, pulseGlow(k, 99), true});
    const std::vector<double> ringSlots = ringPulseOffsets(k);
    for (size_t j = 0; j < ringSlots.size(); ++j)
        if (ringSlots[j] == 0) ringPulses.push_back({far, 0, v, pulseGlow(k, std::int64_t(j)), false});
    const auto railSlots = railPulseOffsets(k);
    for (size_t j = 0; j < railSlots.size(); ++j)
        if (railSlots[j].first == 0) sendTrain(k, std::int64_t(j), railSlots[j].second, v);
}

// ---- Rainbow passages ----

double TunnelScene::rainbowSpeedFor(std::int64_t k) { return 30 + 25.0 * (hash(4111 * k + 19) % 1000) / 1000; }

bool TunnelScene::dropAt(const FeaturesTimeline& timeline, double x) {
    if (x < 20) return false;
    if (!timeline.covers(x + 0.1) || presence(timeline, x + 0.1) <= 0.6) return false;
    // Stretches the low band so that 0.4 gives 0, 0.575 gives 0.5 and 0.75 gives 1.
    const auto low = [&timeline](double y) { return std::clamp((lowBand(timeline, y) - 0.4) / 0.35, 0.0, 1.0); };
    double before = 0;
    // Compares ten samples from 5.5 to 1 s before x with six from 0.25 to 2.75 s after it. The
    // last second before x is not judged, so a fill leading into the drop does not spoil it.
    for (int i = 0; i < 10; ++i) {
        const double y = x - 5.5 + 0.5 * i;
        if (!timeline.covers(y)) return false;
        before += low(y);
    }
    if (!(before / 10 < 0.3)) return false;
    double after = 0;
    for (int i = 0; i < 6; ++i) {
        const double y = x + 0.25 + 0.5 * i;
        if (!timeline.covers(y)) return false;
        after += low(y);
    }
    return after / 6 > 0.65;
}

RainbowBar TunnelScene::bar(int a, int b, int c, double at, double angle, double speed) {
    RainbowBar out;
    out.head = out.launch = at;
    out.angle = angle;
    out.speed = speed;
    // Separate bit ranges of the three hashes feed the traits, so one hash serves several. The
    // lowest bit of c is kept for the direction of the twist.
    out.radial = 0.35 + 0.45 * ((a >> 10) % 1000) / 1000.0;
    out.length = 0.6 + 1.6 * ((b >> 10) % 1000) / 1000.0;
    out.hue = (a >> 20) % 360;
    out.width = 0.6 + ((b >> 20) % 1000) / 1000.0;
    const double twist = 0.004 + 0.007 * ((c >> 1) % 1000) / 1000.0;
    out.twist = (c & 1) != 0 ? -twist : twist;
    out.wobble = 0.08 + 0.1 * ((c >> 11) % 1000) / 1000.0;
    out.wobblePhase = 2 * pi * ((c >> 21) % 1000) / 1000.0;
    return out;
}

void TunnelScene::sendBar(std::int64_t k) {
    const int h1 = hash(7919 * k + 3);
    const int h2 = hash(std::int64_t(h1) + 17);
    const int h3 = hash(std::int64_t(h2) + 29);
    const int h4 = hash(std::int64_t(h3) + 41);
    const double angle = 2 * pi * (h1 % 1000) / 1000.0;
    // Must be the speed that rainbowStep used to time this launch for the same k, or the bar
    // misses its beat.
    const double barSpeed = rainbowSpeedFor(k);
    rainbowBars.push_back(bar(h1, h2, h3, distance + viewDepth, angle, barSpeed));
    // About 35 in 100 bars get a companion, 3 to 8 units deeper, 0.5 to 1.2 radians to one side
    // and at nearly the same speed.
    if (h4 % 100 >= 35) return;
    const int h5 = hash(std::int64_t(h4) + 7);
    const int h6 = hash(std::int64_t(h5) + 3);
    const int h7 = hash(std::int64_t(h6) + 5);
    const double at = distance + viewDepth + 3 + ((h4 >> 7) % 1000) * 5 / 1000.0;
    const double apart = 0.5 + 0.7 * ((h4 >> 17) % 1000) / 1000.0;
    const double companionAngle = (h4 & 1) != 0 ? angle - apart : angle + apart;
    const double companionSpeed = barSpeed * (0.96 + 0.1 * ((h5 >> 21) % 1000) / 1000.0);
    rainbowBars.push_back(bar(h5, h6, h7, at, companionAngle, companionSpeed));
}

void TunnelScene::rainbowStep(bool s, double dt, double t, double t0) {
    // 1. Bars fly; old ones and those behind the camera go.
    for (RainbowBar& b : rainbowBars) b.head -= b.speed * dt;
    std::erase_if(rainbowBars, [this](const RainbowBar& b) {
        // The launch point stays fixed, so the way flown divided by the bar's speed is its age in
        // seconds.
        return (b.launch - b.head) / b.speed > 10 || b.launch < distance - 1;
    });

    // 2. A new timeline forgets the passages.
    if (timeline != rainbowOf) {
        rainbowOf = timeline;
        // Minus infinity makes the time since the last passage endless, so the spacing rules do
        // not hold back a first one.
        lastRainbow = rainbowUntil = rainbowFrom = minusInfinity;
    }
    const FeaturesTimeline* features = timeline.get();
    const TempoGrid* grid = features ? features->grid() : nullptr;
    const bool active = features && s && speedSetting >= 3 && grid && grid->locked() && t > t0 && t - t0 < 0.5;
    if (!active) {
        // A pause, seek or lower speed setting cancels a running or announced passage, but
        // lastRainbow stays, so the spacing still counts from it.
        if (t < rainbowUntil) rainbowFrom = rainbowUntil = minusInfinity;
    } else {
        const std::vector<double>& times = grid->beats;
        // 5. Looks for a start lead seconds before each beat sounds.
        const double lead = viewDepth / (speed + 30);
        // Rainbow bars fly at 30 or more, so lead is the longest flight one can need. A passage
        // found this early can have its first bar under way before it starts.
        if (t >= rainbowUntil) {
            for (size_t i = beatAfter(times, t0 + lead); i < times.size() && times[i] <= t + lead; ++i) {
                const double b = times[i];
                if (b - lastRainbow < 75) continue;
                const auto index = std::int64_t(i);
                const double v = volumeAt(*features, b);
                const bool strong = v > 0.55 && std::clamp((lowBand(*features, b) - 0.4) / 0.35, 0.0, 1.0) > 0.6;
                // Besides drops, a strong downbeat may start a passage, but rarely: 4 in 100, and
                // 150 s after the last one instead of 75.
                const bool downbeat = b >= 20 && b - lastRainbow >= 150 && tunnelBeatsMod(index - grid->downbeat, 4) == 0 &&
                                      strong && hash(977 * index + 31) % 100 < 4;
                if (downbeat || dropAt(*features, b)) {
                    lastRainbow = rainbowFrom = b;
                    // Lasts 10 to just under 15 s; a remainder of 500 gives 12.5.
                    rainbowUntil = b + 10 + (hash(131 * index + 7) % 1000) * 5 / 1000.0;
                    break;
                }
            }
        }
        // 6. Bars timed to reach the camera on the beats and half beats of the passage.
        for (size_t i = beatAfter(times, t0 - 1); i < times.size() && times[i] <= t + lead + 0.5; ++i) {
            const double gap = i + 1 < times.size() ? times[i + 1] - times[i] : 60 / grid->bpm;
            for (int j = 0; j < 2; ++j) {
                const double at = times[i] + 0.5 * j * gap;
                if (at < rainbowFrom || at > rainbowUntil) continue;
                // Numbers beats and half beats in one sequence, so beat 7 owns 14 and 15 and each
                // has its own speed and look.
                const std::int64_t k = 2 * std::int64_t(i) + j;
                const double send = at - viewDepth / (speed + rainbowSpeedFor(k));
                if (!(t0 < send && send <= t)) continue;
                // A bar still ahead of the camera suppresses this launch, so bars come one after
                // another, apart from companions.
                const bool ahead = std::any_of(rainbowBars.begin(), rainbowBars.end(),
                                               [this](const RainbowBar& b) { return b.head > distance; });
                if (!ahead) sendBar(k);
            }
        }
        // 7. Quiet music ends a passage early, never within its first second.
        if (t >= rainbowFrom + 1 && t < rainbowUntil && volume < 0.3) rainbowUntil = t;
    }
    // 8.
    const double target = rainbowFrom <= t && t < rainbowUntil ? 1 : 0;
    rainbow = easeAt(rainbow, target, target > rainbow ? 14 : 1.2, dt);
}

} // namespace app
