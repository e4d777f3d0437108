#pragma once

#include <QColor>

#include <array>
#include <utility>
#include <vector>

namespace app {

// The three bars that mark the playing track: heights from the 900 ms controller value while
// playing, standing at 100 %, 57 % and 78 % of the glyph while not.
struct NowPlayingBarsMotion {
    static constexpr int periodMs = 900;

    // The triangle wave: 0 at whole numbers, 1 halfway.
    static double wave(double x);
    static std::array<double, 3> heights(double value, double glyphHeight, bool playing);
    // The fill of a bar without a solid colour, from the bottom (0) to the top (1) of the glyph.
    static std::vector<std::pair<double, QColor>> gradientStops();
};

// The pin that tips upright with a hop: angle, scale and vertical offset from the controller
// value (0 unpinned, tilted 45°; 1 pinned, upright).
struct PinMotion {
    static constexpr int pinMs = 350;
    static constexpr int unpinMs = 260;

    static double angle(double value); // radians
    static double scale(double value);
    static double offset(double value); // pixels, negative is up
    static double easeOutBack(double t);
};

} // namespace app
