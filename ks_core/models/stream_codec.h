#pragma once

#include <QString>

#include <optional>

namespace ks {

// A codec a source can transcode to. The name is the stored form of the user's choice and what
// servers are given.
enum class StreamCodec { opus, mp3 };

QString toString(StreamCodec codec);
std::optional<StreamCodec> streamCodecFromString(const QString& name);
// As shown: "Opus", "MP3".
QString label(StreamCodec codec);

} // namespace ks
