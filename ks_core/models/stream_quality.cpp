/*
 * Keeps each streaming quality's stored name, bit rate and label in one table, so that the
 * functions are plain lookups by quality or by name. A quality added to the enum needs a row here
 * to be read back from its name.
 */
#include "ks_core/models/stream_quality.h"

#include <array>

namespace ks {
namespace {

struct QualityFacts {
    StreamQuality quality;
    const char* name;
    std::optional<int> bitrate;
    const char* label;
};

constexpr std::array<QualityFacts, 4> qualities{{
    {StreamQuality::original, "original", std::nullopt, "Original"},
    {StreamQuality::high, "high", 320, "320 kbps"},
    {StreamQuality::medium, "medium", 192, "192 kbps"},
    {StreamQuality::low, "low", 128, "128 kbps"},
}};

// A value without a row gets the facts of the first one, so original must stay in front for such a
// value to mean no transcoding.
const QualityFacts& factsOf(StreamQuality quality) {
    for (const QualityFacts& facts : qualities)
        if (facts.quality == quality) return facts;
    return qualities.front();
}

} // namespace

QString toString(StreamQuality quality) { return QLatin1String(factsOf(quality).name); }

std::optional<StreamQuality> streamQualityFromString(const QString& name) {
    for (const QualityFacts& facts : qualities)
        if (name == QLatin1String(facts.name)) return facts.quality;
    return std::nullopt;
}

std::optional<int> musicBitrate(StreamQuality quality) { return factsOf(quality).bitrate; }

QString label(StreamQuality quality) { return QLatin1String(factsOf(quality).label); }

} // namespace ks
