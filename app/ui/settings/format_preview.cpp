/*
 * Ranks a track by what its codec, rates and format tier give a format tag to show.
 */
#include "app/ui/settings/format_preview.h"

#include "app/state/format_tier.h"

namespace app {

int formatPreviewRank(const ks::Track& track) {
    if (!track.codec || track.codec->isEmpty()) return 0;
    const qint64 bitrate = track.bitrate.value_or(0);
    const qint64 sampleRate = track.sampleRate.value_or(0);
    if (bitrate > 0 && sampleRate > 0) {
        switch (formatTierOf(track.bitDepth, track.codec, track.sampleRate)) {
        case FormatTier::hiRes: return 3;
        case FormatTier::lossless: return 2;
        case FormatTier::lossy: return 1;
        }
    }
    // A tier without a case above also ends here and gets 1, as both rates are then positive.
    return bitrate >= 1 || sampleRate >= 1 ? 1 : 0;
}

} // namespace app
