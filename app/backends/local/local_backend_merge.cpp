// Album merges, ratings and play reports of the local source.

#include "app/backends/local/local_backend.h"

#include "ks_core/unsupported_error.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// The same text goes into the file tags and into the track rows of a merge, so the two agree.
const QString variousArtists = QStringLiteral("Various Artists");

// The formats whose files take the album tags of a merge.
bool takesMergeTags(const QString& path) {
    // Only the last suffix of the name counts and its case does not: "Live.2.FLAC" is taken as
    // flac. A name without a suffix gives an empty string, which is not in the set.
    static const QSet<QString> kinds{QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("m4a"),
                                     QStringLiteral("m4b"), QStringLiteral("mp4")};
    return kinds.contains(QFileInfo(path).suffix().toLower());
}

// Being noreturn lets the two matching methods end without a return value. Neither contains a
// co_await or co_return, so they are plain functions and the error is thrown at the call itself,
// not when the task is awaited.
[[noreturn]] void noMatching() {
    throw ks::UnsupportedError(QStringLiteral("Folders have no album matching: the album artist is a tag"));
}

} // namespace

// Gives every track of the listed albums the target's title and one shared album artist, first in
// the file where the format allows it, then in the track row. The rebuild then regroups the
// library, and the merged album is found again through one of its tracks. With three mp3 and two
// ogg tracks and no refusals, five rows change and the result reports two library-only tracks.
QCoro::Task<ks::AlbumMerge> LocalBackend::mergeAlbums(QString albumId, QStringList otherIds) {
    const ks::AlbumMerge nothing{albumId, 0, 0, nullptr};
    if (!co_await writable()) co_return nothing;

    // Copied before anything changes, so the last step does not depend on the target's row
    // outliving the rebuild.
    std::optional<QString> summary;
    std::optional<double> rating;
    QString title;
    {
        auto target = db_.db().prepare(QStringLiteral("SELECT title, summary, rating FROM albums WHERE id = ?"));
        target.bindAll(num(albumId));
        if (!target.step()) throw ks::Error(QStringLiteral("No album ") + albumId);
        title = target.text(0);
        summary = target.optionalText(1);
        rating = target.optionalReal(2);
    }
    // The rows are collected before the first write, so no read of the tracks table is still
    // running while the loop below updates it and waits on files. The target's tracks come first.
    std::vector<std::pair<qint64, QString>> rows;
    for (const QString& id : QStringList{albumId} + otherIds) {
        auto tracks = db_.db().prepare(QStringLiteral("SELECT id, path FROM tracks WHERE album_id = ?"));
        tracks.bindAll(num(id));
        while (tracks.step()) rows.emplace_back(tracks.int64(0), tracks.text(1));
    }

    ks::TagChanges changes;
    changes.album = title;
    changes.albumArtist = variousArtists;
    changes.albumArtists = QStringList{variousArtists};
    changes.compilation = true;

    // A refused tag write concerns one file and the loop goes on; any other exception lands in
    // failure and ends the loop.
    std::vector<std::exception_ptr> writeFailures;
    std::optional<qint64> firstMerged;
    qint64 libraryOnly = 0;
    // Exceptions are kept in variables because C++ forbids co_await inside a catch handler, and
    // the rebuild after a failure has to be awaited.
    std::exception_ptr failure;
    try {
        for (const auto& [trackId, path] : rows) {
            if (takesMergeTags(path)) {
                std::exception_ptr refused;
                bool open = true;
                try {
                    open = co_await writeTags(trackId, path, changes);
                } catch (...) {
                    refused = std::current_exception();
                }
                if (!open) co_return nothing;
                if (refused) {
                    writeFailures.push_back(refused);
                    // Skipping the row update keeps the row in step with the file: a track whose
                    // tags were refused stays in its former album.
                    continue;
                }
            } else {
                ++libraryOnly;
            }
            // Other formats are merged in the library only: their files cannot hold these tags.
            db_.db().run(QStringLiteral("UPDATE tracks SET album_artist = ?, album_artists = NULL, compilation = 1, "
                                        "album = ? WHERE id = ?"),
                         variousArtists, title, trackId);
            // Set only after a row was really updated, so this track leads to the merged album
            // once the rebuild is done.
            if (!firstMerged) firstMerged = trackId;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Rows changed before the failure are already stored, so the rebuild runs for them too. An
        // error of its own is dropped, so that the caller gets the first failure.
        try {
            co_await rebuildAll();
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }

    std::exception_ptr rebuildFailure;
    try {
        co_await rebuildAll();
    } catch (...) {
        rebuildFailure = std::current_exception();
    }
    if (rebuildFailure) {
        // If no track was merged, a refused file tells the caller more than the rebuild error that
        // followed.
        if (!firstMerged && !writeFailures.empty()) std::rethrow_exception(writeFailures.front());
        std::rethrow_exception(rebuildFailure);
    }
    // The backend can be closed while the rebuild is awaited, so this is checked before the
    // database is used again.
    if (closed_) co_return nothing;
    if (!firstMerged) {
        if (!writeFailures.empty()) std::rethrow_exception(writeFailures.front());
        co_return nothing;
    }

    auto merged = db_.db().prepare(QStringLiteral("SELECT album_id FROM tracks WHERE id = ?"));
    merged.bindAll(*firstMerged);
    merged.step();
    const qint64 mergedAlbum = merged.int64(0);
    // Replaces the statement with an empty one, which ends the read before the update below.
    merged = {};
    // What the merged album already has wins, and the target's values only fill gaps: with a
    // target rating of 8, an unrated album gets 8, while one rated 6 keeps 6.
    db_.db().run(QStringLiteral("UPDATE albums SET summary = COALESCE(summary, ?), rating = COALESCE(rating, ?) WHERE id = ?"),
                 summary, rating, mergedAlbum);
    const qint64 notWritten = qint64(writeFailures.size());
    co_return ks::AlbumMerge{QStringLiteral("b") + QString::number(mergedAlbum), libraryOnly, notWritten,
                             writeFailures.empty() ? nullptr : writeFailures.front()};
}

QCoro::Task<QList<ks::AlbumMatch>> LocalBackend::albumMatches(QString, std::optional<QString>, std::optional<QString>) {
    noMatching();
}

QCoro::Task<bool> LocalBackend::fixAlbumMatch(QString, ks::AlbumMatch) { noMatching(); }

// The first letter of the id selects the table and the rest is the row number. Ratings above zero
// become whole numbers from 1 to 10: 0.4 gives 1, 7.5 gives 8 and 12 gives 10. Zero and below
// clear the rating.
QCoro::Task<double> LocalBackend::setRating(QString id, double rating) {
    QString table;
    if (id.startsWith(QLatin1Char('t'))) {
        table = QStringLiteral("tracks");
    } else if (id.startsWith(QLatin1Char('b'))) {
        table = QStringLiteral("albums");
    } else if (id.startsWith(QLatin1Char('r'))) {
        table = QStringLiteral("artists");
    } else {
        throw ks::Error(QStringLiteral("Cannot rate ") + id);
    }
    const qint64 row = num(id);
    // std::round takes halves away from zero.
    const double value = rating > 0 ? std::round(std::clamp(rating, 1.0, 10.0)) : 0.0;
    if (!co_await writable()) co_return value;
    // A cleared rating is stored as NULL, not 0, so COALESCE in mergeAlbums sees it as missing.
    std::optional<double> stored;
    if (value > 0) stored = value;
    // SQL cannot bind a table name as a parameter, so it is joined in; it is one of the three
    // literals above.
    db_.db().run(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET rating = ? WHERE id = ?"), stored, row);
    co_return value;
}

// Counts a play once the position reaches nine tenths of the length: a track of 200000 ms counts
// from 180000 ms on. Later reports of the same track add nothing until it is stopped or another
// track is counted.
QCoro::Task<void> LocalBackend::reportPlayback(ks::Track track, ks::PlaybackState state, ks::Duration position) {
    if (state == ks::PlaybackState::stopped) {
        // A stop clears only the ids of its own track, so a late stop of the previous track leaves
        // the state of the current one alone.
        if (countedId_ == track.id) countedId_.reset();
        if (loadedId_ == track.id) loadedId_.reset();
        if (waitingCount_ > 0) retryWaiting(retrySoonMs);
        co_return;
    }
    loadedId_ = track.id;
    const qint64 length = ks::wholeMilliseconds(track.duration);
    const qint64 at = ks::wholeMilliseconds(position);
    // A track of unknown or zero length never counts, since every position would pass the test.
    if (countedId_ == track.id || length <= 0 || double(at) < 0.9 * double(length)) co_return;
    // Set before the wait below, so a second report arriving meanwhile does not count the same
    // play again.
    countedId_ = track.id;
    if (!co_await writable()) co_return;
    db_.db().run(QStringLiteral("UPDATE tracks SET play_count = play_count + 1, last_played = ? WHERE id = ?"),
                 clock_.nowMs(), num(track.id));
}

} // namespace app
