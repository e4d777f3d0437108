#pragma once

#include <QtGlobal>

#include <optional>

namespace app {

// One loudness measurement of a track, or the combined one of an album.
struct MeasuredLoudness {
    std::optional<double> lufs;   // integrated loudness; none when no gating block passed the gates
    double peak = 0.0;            // sample peak as a fraction of full scale, 0 to 1
    std::optional<qint64> blocks; // 400 ms gating blocks that passed both gates; none for albums

    friend bool operator==(const MeasuredLoudness&, const MeasuredLoudness&) = default;
};

} // namespace app
