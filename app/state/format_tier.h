#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace app {

// The quality class of an audio file, best first.
enum class FormatTier { hiRes, lossless, lossy };

// More than 16 bits, or more than 48 kHz, is high resolution; otherwise the codec decides
// (compared in lower case). Absent numbers count as 0, an absent codec as empty.
FormatTier formatTierOf(std::optional<qint64> bitDepth, const std::optional<QString>& codec,
                        std::optional<qint64> sampleRate);

} // namespace app
