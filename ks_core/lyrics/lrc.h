#pragma once

#include "ks_core/models/lyrics.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace ks {

// Reads lyrics in the LRC family (line stamps such as "[01:02.50]", word stamps, the "offset"
// header) or plain lines. Timed lines give synced lyrics, sorted by time, and untimed lines are
// then dropped; otherwise the plain lines are kept as read, without leading and trailing blank
// lines. Nothing when no words are left. Never fails.
std::optional<Lyrics> parseLyrics(const QString& text, LyricsSource source);

// The text of a lyrics file: UTF-8 or UTF-16 by their byte-order marks, else UTF-8 when the bytes
// are valid UTF-8, else Windows-1252. Never fails.
QString decodeLyricsBytes(const QByteArray& bytes);

} // namespace ks
