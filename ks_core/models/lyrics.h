#pragma once

#include "ks_core/models/time_values.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ks {

// Where lyrics came from: the file's tag, a file beside it, the track's server, the online
// lyrics service, the user.
enum class LyricsSource { embedded, sidecar, server, online, user };

QString toString(LyricsSource source);
std::optional<LyricsSource> lyricsSourceFromString(const QString& name);

// One line of lyrics; plain lyrics have no start times.
struct LyricLine {
    QString text;
    std::optional<Duration> start; // from the start of the track

    friend bool operator==(const LyricLine&, const LyricLine&) = default;

    // For logs: "LyricLine(text)" or "LyricLine(text @ 1500 ms)".
    QString toString() const;
};

inline size_t qHash(const LyricLine& line, size_t seed = 0) {
    return qHashMulti(seed, line.text, line.start.has_value(), line.start ? line.start->count() : 0);
}

// A track's lyrics.
struct Lyrics {
    QList<LyricLine> lines;
    bool synced = false; // lines carry start times
    LyricsSource source = LyricsSource::embedded;
    std::optional<QString> language; // as the source gave it
    bool instrumental = false;       // the track has no words
    std::optional<QString> origin;   // who provided them, for an attribution line
    QStringList creditLines;         // writer and provider lines shown under the lyrics

    friend bool operator==(const Lyrics&, const Lyrics&) = default;
};

size_t qHash(const Lyrics& lyrics, size_t seed = 0);

} // namespace ks
