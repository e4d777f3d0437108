#include "ks_core/models/lyrics.h"

#include <array>
#include <utility>

namespace ks {
namespace {

constexpr std::array<std::pair<LyricsSource, const char*>, 5> sourceNames{{
    {LyricsSource::embedded, "embedded"},
    {LyricsSource::sidecar, "sidecar"},
    {LyricsSource::server, "server"},
    {LyricsSource::online, "online"},
    {LyricsSource::user, "user"},
}};

} // namespace

QString toString(LyricsSource source) {
    for (const auto& [value, name] : sourceNames)
        if (value == source) return QLatin1String(name);
    return {};
}

std::optional<LyricsSource> lyricsSourceFromString(const QString& name) {
    for (const auto& [value, known] : sourceNames)
        if (name == QLatin1String(known)) return value;
    return std::nullopt;
}

QString LyricLine::toString() const {
    if (!start) return QStringLiteral("LyricLine(") + text + QLatin1Char(')');
    return QStringLiteral("LyricLine(") + text + QStringLiteral(" @ ") + QString::number(wholeMilliseconds(*start)) +
           QStringLiteral(" ms)");
}

size_t qHash(const Lyrics& lyrics, size_t seed) {
    seed = qHashMulti(seed, lyrics.synced, static_cast<int>(lyrics.source), lyrics.language.value_or(QString()),
                      lyrics.language.has_value(), lyrics.instrumental, lyrics.origin.value_or(QString()),
                      lyrics.origin.has_value());
    seed = qHashRange(lyrics.lines.cbegin(), lyrics.lines.cend(), seed);
    return qHash(lyrics.creditLines, seed);
}

} // namespace ks
