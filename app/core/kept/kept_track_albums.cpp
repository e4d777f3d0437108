/*
 * Walks the kept tracks in order and awaits one album read at a time, so a slow or failing album
 * delays or drops just itself. Both references the coroutine holds, the library and `present`,
 * must live until it finishes.
 */
#include "app/core/kept/kept_track_albums.h"

#include "app/core/combined/combined_backend.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <exception>
#include <optional>

namespace app {

QCoro::Task<QList<ks::Album>> albumsOfKeptTracks(CombinedBackend& combined, QList<KeptTrack> tracks,
                                                 std::function<bool(const KeptTrack&)> test, QSet<QString>* present) {
    QList<ks::Album> albums;
    for (const KeptTrack& kept : std::as_const(tracks)) {
        if (!kept.track.albumId || present->contains(*kept.track.albumId) || !test(kept)) continue;
        const QString albumId = *kept.track.albumId;
        // Entered before the read, so later tracks of the same album skip it even when the read
        // fails or is still suspended.
        present->insert(albumId);
        std::optional<ks::Album> album;
        std::exception_ptr failure;
        try {
            album = co_await combined.album(albumId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            ks::debugLog(QStringLiteral("the album ") + albumId +
                         QStringLiteral(" of a track with kept tags could not be read: ") + ks::messageOf(failure));
            continue;
        }
        if (album) albums.append(std::move(*album));
    }
    co_return albums;
}

} // namespace app
