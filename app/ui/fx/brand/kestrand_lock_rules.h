#pragma once

#include <QPolygonF>
#include <QtGlobal>

#include <limits>

namespace app {

// The arrangements of the brand lockup; only `horizontal` (the mark left of the wordmark) is drawn.
enum class KsLockLayout { horizontal, stacked };

// The lockup's timelines, chosen by position: the first (the splash's intro) ends on the
// complete lockup; the second draws the wave in briefly; the third plays long and lets the wave go.
enum class KsLockMode { intro, glimpse, farewell };

struct KsLockTimeline {
    double duration = 0;
    double waveLeaves = std::numeric_limits<double>::infinity();

    static KsLockTimeline of(KsLockMode mode);
};

// The lockup's drawing at a time t in seconds since its start.
struct KsLockRules {
    static constexpr double viewLeft = -8.1;
    static constexpr double viewTop = 2.7;
    static constexpr double viewWidth = 393.931;
    static constexpr double viewHeight = 54.6;
    static constexpr double letterUnit = 24;
    static constexpr int letterCount = 8;

    struct Wave {
        double opacity = 0;
        double amplitude = 0;
        double phase = 0;
    };
    struct Letter {
        double opacity = 0; // 0: not drawn
        double blur = 0;    // r in view-box units; blurred (sigma r / 2) when above 0.01
        double shift = 0;   // to the left, in view-box units
    };

    static Wave wave(const KsLockTimeline& timeline, double t);
    static Letter letter(int index, double t);
    static double widthFor(double height) { return height * viewWidth / viewHeight; }
};

// The wave's open polyline of 161 points for an amplitude and a phase.
QPolygonF ksWave(double amplitude, double phase);

} // namespace app
