/*
 * Turns a scrolled distance into a strength and that into gradient stops: 12 px gives 0.5, a top
 * opacity of 0.18.
 */
#include "app/ui/fx/pages/scroll_shade.h"

#include <algorithm>

namespace app {

double ScrollShade::strength(double scrolledPast) {
    return std::clamp(scrolledPast / 24.0, 0.0, 1.0);
}

std::array<std::pair<double, double>, 4> ScrollShade::stops(double strength) {
    const double top = 0.36 * std::clamp(strength, 0.0, 1.0);
    return {{{0.0, top}, {0.3, top * 0.45}, {0.65, top * 0.12}, {1.0, 0.0}}};
}

} // namespace app
