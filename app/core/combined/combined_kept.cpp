/*
 * While keeping() holds, takes a tagged track back to raw ids and runs it through trackOf again.
 */
#include "app/core/combined/combined_backend.h"

namespace app {

ks::Track CombinedBackend::keptOver(const ks::Track& track) const {
    const std::optional<QString> tag = tagOf(track.id);
    if (!keeping() || !tag || *tag == openedTag || !byTag(*tag)) return track;
    return trackOf(untagged(track), *tag);
}

} // namespace app
