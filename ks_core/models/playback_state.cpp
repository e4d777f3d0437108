/*
 * Gives a playback state its lower-case name.
 */
#include "ks_core/models/playback_state.h"

namespace ks {

QString toString(PlaybackState state) {
    switch (state) {
    case PlaybackState::playing: return QStringLiteral("playing");
    case PlaybackState::paused: return QStringLiteral("paused");
    case PlaybackState::stopped: return QStringLiteral("stopped");
    }
    // Reached only by a value outside the enumeration, which gets a null string.
    return {};
}

} // namespace ks
