#pragma once

#include <functional>
#include <vector>

namespace app {

// A reader of interleaved stereo samples at 44100 Hz for a window in seconds.
using SampleReader = std::function<std::vector<float>(double from, double to)>;

} // namespace app
