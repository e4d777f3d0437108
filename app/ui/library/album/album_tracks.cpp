/*
 * Reads the tracks of many items side by side and joins them in item order. tracksOfEach() does
 * the work with a queue of running tasks; the two album functions wrap their ids in a read
 * callback for it. A QCoro task starts running when it is called, so filling the queue is what
 * starts the reads. readOne() turns a thrown error into a value, which lets the loop wait for the
 * remaining reads before it reports the failure.
 */
#include "app/ui/library/album/album_tracks.h"

#include "ks_core/music_backend.h"

#include <algorithm>
#include <deque>
#include <exception>

namespace app {

namespace {

// One item's read, holding its failure instead of throwing it.
struct Read {
    QList<ks::Track> tracks;
    std::exception_ptr failure;
};

// The callback is held by reference: tracksOfEach keeps it in its own frame and drains the queue
// before it returns.
QCoro::Task<Read> readOne(std::function<QCoro::Task<QList<ks::Track>>(qsizetype)>& read, qsizetype index) {
    Read outcome;
    try {
        outcome.tracks = co_await read(index);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

QCoro::Task<QList<ks::Track>> readAlbum(ks::MusicBackend& library, QString albumId) {
    co_return co_await library.tracksForAlbum(albumId);
}

QCoro::Task<QList<ks::Track>> readAlbumIfThere(QPointer<ks::MusicBackend> library, QString albumId) {
    // The pointer is tested as each read starts, so albums whose turn comes after the library is
    // gone give an empty list instead of an error.
    if (!library) co_return QList<ks::Track>{};
    co_return co_await library->tracksForAlbum(albumId);
}

} // namespace

QCoro::Task<QList<ks::Track>> tracksOfEach(qsizetype count, std::function<QCoro::Task<QList<ks::Track>>(qsizetype)> read,
                                           int atOnce) {
    // At least one read runs at a time; a window of 0 would start nothing and return an empty
    // list.
    const qsizetype window = std::max(1, atOnce);
    std::deque<QCoro::Task<Read>> running;
    qsizetype next = 0;
    const auto fill = [&] {
        while (next < count && qsizetype(running.size()) < window) running.push_back(readOne(read, next++));
    };
    fill();
    QList<ks::Track> tracks;
    std::exception_ptr failure;
    while (!running.empty()) {
        // The oldest read is awaited first, which keeps the item order. With a window of 2 and
        // three items, item 2 starts once item 0 has been taken, even if item 1 ended earlier.
        QCoro::Task<Read> first = std::move(running.front());
        running.pop_front();
        Read outcome = co_await std::move(first);
        // The error kept is that of the first failed item in item order, not the first in time.
        if (outcome.failure && !failure) failure = outcome.failure;
        if (failure) continue; // no new reads; the ones under way end first
        tracks.append(std::move(outcome.tracks));
        fill();
    }
    if (failure) std::rethrow_exception(failure);
    co_return tracks;
}

QCoro::Task<QList<ks::Track>> tracksOfAlbums(ks::MusicBackend& library, QStringList albumIds, int atOnce) {
    // Counted before the ids move into the callback.
    const qsizetype count = albumIds.size();
    // Named, not a temporary of the co_await expression, which GCC 12 destroys twice.
    std::function<QCoro::Task<QList<ks::Track>>(qsizetype)> read = [&library, ids = std::move(albumIds)](qsizetype index) {
        return readAlbum(library, ids.at(index));
    };
    QList<ks::Track> tracks = co_await tracksOfEach(count, std::move(read), atOnce);
    co_return tracks;
}

QCoro::Task<QList<ks::Track>> tracksOfFirstAlbums(QPointer<ks::MusicBackend> library, QList<ks::Album> albums, int limit) {
    QStringList ids = firstAlbumIds(albums, limit);
    const qsizetype count = ids.size();
    std::function<QCoro::Task<QList<ks::Track>>(qsizetype)> read = [library, ids = std::move(ids)](qsizetype index) {
        return readAlbumIfThere(library, ids.at(index));
    };
    QList<ks::Track> tracks = co_await tracksOfEach(count, std::move(read));
    co_return tracks;
}

QStringList firstAlbumIds(const QList<ks::Album>& albums, qsizetype count) {
    QStringList ids;
    for (qsizetype i = 0; i < albums.size() && i < count; ++i) ids.append(albums.at(i).id);
    return ids;
}

} // namespace app
