/*
 * Names the sources of lyrics, formats a line for logs and hashes whole lyrics. The hash covers
 * the same fields that the defaulted equality compares, so equal lyrics hash alike.
 */
#include "ks_core/models/lyrics.h"

#include "ks_core/models/enum_names.h"

namespace ks {
namespace {

constexpr EnumNameTable<LyricsSource, 5> sourceNames{{
    {LyricsSource::embedded, "embedded"},
    {LyricsSource::sidecar, "sidecar"},
    {LyricsSource::server, "server"},
    {LyricsSource::online, "online"},
    {LyricsSource::user, "user"},
}};

} // namespace

QString toString(LyricsSource source) { return nameIn(sourceNames, source); }

std::optional<LyricsSource> lyricsSourceFromString(const QString& name) { return valueIn(sourceNames, name); }

QString LyricLine::toString() const {
    if (!start) return QStringLiteral("LyricLine(") + text + QLatin1Char(')');
    return QStringLiteral("LyricLine(") + text + QStringLiteral(" @ ") + QString::number(wholeMilliseconds(*start)) +
           QStringLiteral(" ms)");
}

size_t qHash(const Lyrics& lyrics, size_t seed) {
    // Presence is hashed beside the text because an absent language and an empty one compare
    // unequal, though value_or makes both texts empty.
    seed = qHashMulti(seed, lyrics.synced, static_cast<int>(lyrics.source), lyrics.language.value_or(QString()),
                      lyrics.language.has_value(), lyrics.instrumental, lyrics.origin.value_or(QString()),
                      lyrics.origin.has_value());
    // Each result seeds the next step, so the order of the lines counts as it does in the
    // comparison.
    seed = qHashRange(lyrics.lines.cbegin(), lyrics.lines.cend(), seed);
    return qHash(lyrics.creditLines, seed);
}

} // namespace ks
