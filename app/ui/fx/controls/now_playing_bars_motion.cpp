/*
 * Computes the playing bars and the pin's motion as pure functions of an animation value, with no
 * timer or state here. The bars share one triangle wave at three phases; the pin's functions clamp
 * their input to 0..1 first.
 */
#include "app/ui/fx/controls/now_playing_bars_motion.h"

#include "app/theme/fx_page_transition.h"

#include <algorithm>
#include <cmath>

namespace app {

double NowPlayingBarsMotion::wave(double x) {
    double m = std::fmod(x, 1.0);
    // fmod keeps the sign, so -0.25 is moved to 0.75 and gives 0.5.
    if (m < 0) m += 1;
    return m < 0.5 ? 2 * m : 2 * (1 - m);
}

std::array<double, 3> NowPlayingBarsMotion::heights(double v, double h, bool playing) {
    if (!playing) return {h, 0.57 * h, 0.78 * h};
    // The bars range over 55 to 100 %, 35 to 85 % and 50 to 95 % of the glyph, a third of a period
    // apart.
    return {h * (0.55 + 0.45 * wave(v)), h * (0.35 + 0.5 * wave(v + 0.33)), h * (0.5 + 0.45 * wave(v + 0.66))};
}

std::vector<std::pair<double, QColor>> NowPlayingBarsMotion::gradientStops() {
    return {{0.0, QColor::fromRgba(0xFF8B5CFF)},
            {0.32, QColor::fromRgba(0xFFB44BFF)},
            {0.65, QColor::fromRgba(0xFFFF4F9A)},
            {1.0, QColor::fromRgba(0xFFFFB199)}};
}

double PinMotion::easeOutBack(double t) {
    constexpr double s = 1.70158;
    const double u = t - 1;
    // Gives 0 at 0 and 1 at 1 but rises to about 1.1 between, so the pin's angle swings past
    // upright before it settles.
    return u * u * ((s + 1) * u + s) + 1;
}

double PinMotion::angle(double v) {
    return 0.7853975 * (1 - easeOutBack(std::clamp(v, 0.0, 1.0)));
}

double PinMotion::scale(double v) {
    // An ease-out curve of v walks 1.0 → 1.2 over the first 60 % and back to 1.0 over the rest.
    const double e = FxPageTransition::easeOut(std::clamp(v, 0.0, 1.0));
    if (e <= 0.6) return 1.0 + 0.2 * (e / 0.6);
    return 1.2 - 0.2 * ((e - 0.6) / 0.4);
}

double PinMotion::offset(double v) {
    v = std::clamp(v, 0.0, 1.0);
    if (v <= 0.3) return -5 * (v / 0.3);
    // Both pieces meet at -5 when v is 0.3, and the hop is back at 0 from 0.6 on.
    if (v <= 0.6) return -5 + 5 * ((v - 0.3) / 0.3);
    return 0;
}

} // namespace app
