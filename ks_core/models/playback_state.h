#pragma once

#include <QString>

namespace ks {

// What a source is told about the player in a progress report.
enum class PlaybackState { playing, paused, stopped };

QString toString(PlaybackState state);

} // namespace ks
