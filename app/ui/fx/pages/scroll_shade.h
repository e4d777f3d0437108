#pragma once

#include <array>
#include <utility>

namespace app {

// The soft shade under the top edge of a scrolled list or a pinned header: 14 px of black whose
// opacity falls from 0.36 × strength at the top to 0 at the bottom.
struct ScrollShade {
    static constexpr double height = 14;

    // 0 at the top, 1 once 24 px have been scrolled (or have passed under a pinned header).
    static double strength(double scrolledPast);
    // (position in the band, opacity) from the top of the band to its bottom.
    static std::array<std::pair<double, double>, 4> stops(double strength);
};

} // namespace app
