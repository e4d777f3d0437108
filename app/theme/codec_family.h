#pragma once

#include <QString>

#include <optional>

namespace app {

// The family of a codec, which picks the colours of its format badge.
enum class CodecFamily { flac, alac, pcm, dsd, mp3, aac, ogg, other };

// The family of a codec or file-extension name, in any case; an absent name counts as empty.
CodecFamily codecFamilyOf(const std::optional<QString>& codec);

QString toString(CodecFamily family);
std::optional<CodecFamily> codecFamilyFromString(const QString& name);

} // namespace app
