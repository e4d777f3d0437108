/*
 * Reads the tracks of several albums side by side and joins them in the order of the ids. Each
 * read is a QCoro task that starts when it is pushed into the queue, and tracksOfAlbums() awaits
 * the queue from the front. Errors travel inside Read, so the loop can let the other reads end
 * before it throws.
 */
#include "app/ui/library/album_tracks.h"

#include "ks_core/music_backend.h"

#include <algorithm>
#include <deque>
#include <exception>

namespace app {

namespace {

// One album's read, holding its failure instead of throwing it.
struct Read {
    QList<ks::Track> tracks;
    std::exception_ptr failure;
};

QCoro::Task<Read> readAlbum(ks::MusicBackend& library, QString albumId) {
    Read read;
    try {
        read.tracks = co_await library.tracksForAlbum(albumId);
    } catch (...) {
        read.failure = std::current_exception();
    }
    co_return read;
}

} // namespace

QCoro::Task<QList<ks::Track>> tracksOfAlbums(ks::MusicBackend& library, QStringList albumIds, int atOnce) {
    // A limit of 0 or less still reads one album at a time.
    const qsizetype window = std::max(1, atOnce);
    std::deque<QCoro::Task<Read>> running;
    qsizetype next = 0;
    const auto fill = [&] {
        while (next < albumIds.size() && qsizetype(running.size()) < window) running.push_back(readAlbum(library, albumIds.at(next++)));
    };
    fill();
    QList<ks::Track> tracks;
    std::exception_ptr failure;
    while (!running.empty()) {
        QCoro::Task<Read> first = std::move(running.front());
        running.pop_front();
        // A slow album at the front holds back new reads, since fill() runs only after its result
        // is taken.
        Read read = co_await std::move(first);
        // Later failures are dropped; the caller gets the error of the earliest failed album in
        // the list.
        if (read.failure && !failure) failure = read.failure;
        if (failure) continue; // no new reads; the ones under way end first
        tracks.append(std::move(read.tracks));
        fill();
    }
    if (failure) std::rethrow_exception(failure);
    co_return tracks;
}

QStringList firstAlbumIds(const QList<ks::Album>& albums, qsizetype count) {
    QStringList ids;
    for (qsizetype i = 0; i < albums.size() && i < count; ++i) ids.append(albums.at(i).id);
    return ids;
}

} // namespace app
