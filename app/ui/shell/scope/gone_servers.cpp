/*
 * Finds the queue entries that came from servers no longer saved, and tells whether they are none,
 * some or all of the queue.
 */
#include "app/ui/shell/scope/gone_servers.h"

#include "app/core/combined/combined_backend.h"

namespace app {

GoneFromQueue goneFromQueue(const QList<ks::Track>& queue, const QSet<QString>& savedTags) {
    GoneFromQueue gone;
    int count = 0;
    for (const ks::Track& track : queue) {
        const std::optional<QString> tag = CombinedBackend::tagOf(track.id);
        if (!CombinedBackend::isServerTag(tag) || savedTags.contains(*tag)) continue;
        // Counted by entry, because a track queued twice is one key in the set but two in
        // `queue.size()`.
        ++count;
        gone.tracks.insert({ks::ItemKind::track, track.id});
    }
    if (count == 0) gone.tracks.clear();
    else if (count == queue.size()) {
        gone.step = GoneFromQueue::Step::clear;
        gone.tracks.clear();
    } else {
        gone.step = GoneFromQueue::Step::remove;
    }
    return gone;
}

} // namespace app
