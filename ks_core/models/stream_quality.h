#pragma once

#include <QString>

#include <optional>

namespace ks {

// How a track is streamed: unchanged (original) or transcoded to a target bit rate.
enum class StreamQuality { original, high, medium, low };

QString toString(StreamQuality quality);
std::optional<StreamQuality> streamQualityFromString(const QString& name);
// The target bit rate in kbit/s for transcoded music; nothing for original.
std::optional<int> musicBitrate(StreamQuality quality);
// The quality's choice in the settings: "Original", "320 kbps", ...
QString label(StreamQuality quality);

} // namespace ks
