/*
 * Sorts codec and file-extension names into families and converts families to and from their fixed
 * names. codecFamilyOf ignores case and ends in `other` for what it does not know, while
 * codecFamilyFromString accepts only the exact names of the table that toString also reads.
 */
#include "app/theme/codec_family.h"

#include <array>
#include <utility>

namespace app {

namespace {

// Read in both directions. A new family needs a row here and a larger array size, or toString
// gives "other" for it.
constexpr std::array<std::pair<CodecFamily, const char*>, 8> names{{
    {CodecFamily::flac, "flac"},
    {CodecFamily::alac, "alac"},
    {CodecFamily::pcm, "pcm"},
    {CodecFamily::dsd, "dsd"},
    {CodecFamily::mp3, "mp3"},
    {CodecFamily::aac, "aac"},
    {CodecFamily::ogg, "ogg"},
    {CodecFamily::other, "other"},
}};

bool isOneOf(const QString& name, std::initializer_list<const char*> options) {
    for (const char* option : options) {
        if (name == QLatin1String(option)) return true;
    }
    return false;
}

} // namespace

CodecFamily codecFamilyOf(const std::optional<QString>& codec) {
    const QString name = codec.value_or(QString()).toLower();
    // The prefix catches variants: "PCM_S16LE" is lowered first and counts as pcm.
    if (name.startsWith(QLatin1String("pcm"))) return CodecFamily::pcm;
    if (name.startsWith(QLatin1String("dsd"))) return CodecFamily::dsd;
    if (name == QLatin1String("flac")) return CodecFamily::flac;
    if (name == QLatin1String("alac")) return CodecFamily::alac;
    if (isOneOf(name, {"wav", "aiff", "aif"})) return CodecFamily::pcm;
    if (isOneOf(name, {"dsf", "dff"})) return CodecFamily::dsd;
    if (name == QLatin1String("mp3")) return CodecFamily::mp3;
    // The container names count as AAC, so ALAC in an m4a file is recognised only when the codec
    // name itself is passed.
    if (isOneOf(name, {"aac", "m4a", "mp4"})) return CodecFamily::aac;
    if (isOneOf(name, {"ogg", "oga", "vorbis", "opus"})) return CodecFamily::ogg;
    return CodecFamily::other;
}

QString toString(CodecFamily family) {
    for (const auto& [value, name] : names) {
        if (value == family) return QString::fromLatin1(name);
    }
    return QStringLiteral("other");
}

std::optional<CodecFamily> codecFamilyFromString(const QString& name) {
    for (const auto& [value, text] : names) {
        // Case counts here: "FLAC" gives nothing.
        if (name == QLatin1String(text)) return value;
    }
    return std::nullopt;
}

} // namespace app
