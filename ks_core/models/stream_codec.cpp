/*
 * Maps each codec to its stored name and its display label and reads a stored name back; the match
 * is exact, so "Opus" gives nothing.
 */
#include "ks_core/models/stream_codec.h"

namespace ks {

QString toString(StreamCodec codec) {
    return codec == StreamCodec::opus ? QStringLiteral("opus") : QStringLiteral("mp3");
}

std::optional<StreamCodec> streamCodecFromString(const QString& name) {
    if (name == QLatin1String("opus")) return StreamCodec::opus;
    if (name == QLatin1String("mp3")) return StreamCodec::mp3;
    return std::nullopt;
}

QString label(StreamCodec codec) { return codec == StreamCodec::opus ? QStringLiteral("Opus") : QStringLiteral("MP3"); }

} // namespace ks
