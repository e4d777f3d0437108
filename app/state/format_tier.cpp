/*
 * Grades an audio file by its numbers first and its codec last.
 */
#include "app/state/format_tier.h"

#include <QStringList>

namespace app {

FormatTier formatTierOf(std::optional<qint64> bitDepth, const std::optional<QString>& codec,
                        std::optional<qint64> sampleRate) {
    // Both limits are exclusive: 16 bits at 48000 Hz falls through to the codec, so "FLAC" gives
    // lossless, while 24 bits gives hiRes even for "mp3".
    if (bitDepth.value_or(0) > 16) return FormatTier::hiRes;
    if (sampleRate.value_or(0) > 48000) return FormatTier::hiRes;
    static const QStringList lossless{
        QStringLiteral("flac"), QStringLiteral("alac"), QStringLiteral("wav"), QStringLiteral("aiff"),
        QStringLiteral("aif"),  QStringLiteral("ape"),  QStringLiteral("dsf"), QStringLiteral("dff"),
        QStringLiteral("dsd"),  QStringLiteral("pcm"),  QStringLiteral("wv"),  QStringLiteral("tta")};
    return lossless.contains(codec.value_or(QString()).toLower()) ? FormatTier::lossless : FormatTier::lossy;
}

} // namespace app
