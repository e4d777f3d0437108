/*
 * Gathers what can be listed or played for an artist the library has no tracks of its own for. Two
 * detached reads, one for guest albums and one for credited albums, each fill a shared outcome
 * that several callers can wait on. The album merge waits for both outcomes and removes
 * duplicates, and the track gathering falls back to that merge only when the direct track read
 * comes back empty. The library is held by plain pointer or reference across suspensions, so it
 * has to outlive these reads.
 */
#include "app/ui/library/artist/artist_tracks.h"

#include "app/core/artists/artists_index.h"
#include "app/core/combined/combined_backend.h"
#include "ks_core/base/detached_task.h"

#include <QHash>

#include <exception>
#include <vector>

namespace app {

namespace {

// Takes the id by value because the coroutine runs detached: a reference could dangle once
// startAppearsOn has returned.
QCoro::Task<void> finishAppears(PendingAppears outcome, CombinedBackend* library, QString artistId) {
    QList<ks::Album> albums;
    try {
        albums = co_await library->appearsOn(artistId);
    } catch (...) {
    }
    // Stands outside the try so that a failed read finishes the outcome too, with an empty list.
    // Without that, a caller waiting on the outcome would never be resumed.
    outcome->finish(std::move(albums));
}

QCoro::Task<void> finishCredited(PendingCredited outcome, CombinedBackend* library, QString artistId) {
    ks::CreditedAlbums credited;
    try {
        credited = co_await library->creditedOn(artistId);
    } catch (...) {
    }
    outcome->finish(std::move(credited));
}

} // namespace

PendingAppears startAppearsOn(CombinedBackend& library, const QString& artistId) {
    auto outcome = std::make_shared<SharedOutcome<QList<ks::Album>>>();
    // The coroutine and the caller share ownership of the outcome, so either may let go of it
    // first.
    ks::runDetached(finishAppears(outcome, &library, artistId), QStringLiteral("appears-on albums not read: "));
    return outcome;
}

PendingCredited startCreditedOn(CombinedBackend& library, const QString& artistId) {
    auto outcome = std::make_shared<SharedOutcome<ks::CreditedAlbums>>();
    ks::runDetached(finishCredited(outcome, &library, artistId), QStringLiteral("credited albums not read: "));
    return outcome;
}

QCoro::Task<QList<ks::Album>> albumsCreditedTo(CombinedBackend& library, ks::Artist artist, PendingAppears appears,
                                               PendingCredited credited) {
    // Starts only the reads the caller did not hand in, and both before the first wait, so that
    // they overlap instead of running one after the other.
    if (!appears) appears = startAppearsOn(library, artist.id);
    if (!credited) credited = startCreditedOn(library, artist.id);
    const QList<ks::Album> guest = co_await SharedOutcome<QList<ks::Album>>::wait(appears);
    const ks::CreditedAlbums byRole = co_await SharedOutcome<ks::CreditedAlbums>::wait(credited);

    QList<ks::Album> albums;
    // Maps an album id to its index in the result. With guest albums A, B and credited albums B,
    // C, the second B overwrites index 1 and C is appended at index 2, giving A, B, C.
    QHash<QString, qsizetype> placeOf;
    const auto take = [&](const ks::Album& album) {
        if (const auto found = placeOf.constFind(album.id); found != placeOf.cend()) {
            albums[*found] = album;
            return;
        }
        // The size is read before the append, so it is the index the new album is about to get.
        placeOf.insert(album.id, albums.size());
        albums.append(album);
    };
    for (const ks::Album& album : guest) take(album);
    for (const auto& [role, roleAlbums] : byRole)
        for (const ks::Album& album : roleAlbums) take(album);
    co_return albums;
}

QCoro::Task<QList<ks::Track>> tracksOfArtist(CombinedBackend& library, ks::Artist artist, PendingAppears appears,
                                             PendingCredited credited) {
    // A failure here goes straight to the caller; only a successful but empty answer leads to the
    // credited albums.
    QList<ks::Track> own = co_await library.tracksForArtist(artist.id);
    if (!own.isEmpty()) co_return own;

    const QList<ks::Album> albums = co_await albumsCreditedTo(library, artist, appears, credited);
    QList<ks::Track> tracks;
    // With 20 albums and a batch of 8 the ranges are 0 to 7, 8 to 15 and 16 to 19; the minimum
    // keeps the last one inside the list.
    for (qsizetype first = 0; first < albums.size(); first += artistAlbumBatch) {
        const qsizetype end = std::min<qsizetype>(first + artistAlbumBatch, albums.size());
        // The reads of one batch run together; the next batch starts once they all ended.
        std::vector<QCoro::Task<QList<ks::Track>>> reads;
        reads.reserve(size_t(end - first));
        for (qsizetype i = first; i < end; ++i) reads.push_back(library.tracksForAlbum(albums[i].id));
        // Every read of the batch ends before a failure goes on to the caller.
        std::exception_ptr failure;
        // Awaiting in list order keeps the tracks in album order, whichever read ends first.
        for (QCoro::Task<QList<ks::Track>>& read : reads) {
            try {
                const QList<ks::Track> albumTracks = co_await read;
                for (const ks::Track& track : albumTracks)
                    if (creditsArtist(track, artist.id, artist.name)) tracks.append(track);
            } catch (...) {
                // Keeps the first failure of the batch and drops later ones. The rethrow below
                // then discards the tracks gathered so far and starts no further batch.
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    }
    co_return tracks;
}

} // namespace app
