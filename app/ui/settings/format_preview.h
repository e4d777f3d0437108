#pragma once

#include "ks_core/models/track.h"

namespace app {

// How well a track shows off the format tag, from 0 to 3: no codec 0; with a bit rate and a sample
// rate, hi-res 3, lossless 2, lossy 1; otherwise 1 when it has either, else 0.
int formatPreviewRank(const ks::Track& track);

} // namespace app
