#pragma once

#include "app/backends/plex/plex_mapping.h"
#include "ks_core/models/lyrics.h"

#include <QString>

#include <optional>

namespace app {

// The lyrics stream to fetch among the streams of a media part: lyrics streams with a key, a
// sidecar LRC file first, then LRC from an agent, then a sidecar file of another kind, the first
// of equals; nothing when there is none.
std::optional<plex::Json> plexLyricsStream(const plex::Json& streams);

// The lyrics in a lyrics stream's answer: the server's XML or JSON form, or the sidecar file's
// own text (LRC or plain). Nothing for an HTML page or lyrics that clean up to no line. Never fails.
std::optional<ks::Lyrics> plexLyrics(const QString& text, const plex::Json& stream);

} // namespace app
