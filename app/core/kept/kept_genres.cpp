/*
 * Corrects the merged genre list and the albums of one genre by what is kept for albums and
 * tracks. Both methods await the kept albums and then the kept tracks from KeptFollowing, and give
 * their input back unchanged when nothing is kept. Items count only when their genres field itself
 * is kept and their library is in scope.
 */
#include "app/core/kept/kept_genres.h"

#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_following.h"
#include "app/core/kept/kept_track_albums.h"
#include "ks_core/base/case_folding.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace app {
namespace {

using Field = ks::MetadataField;

// Trimmed and case-folded, so " Rock" and "rock" are one genre.
bool same(const QString& a, const QString& b) { return ks::caseFolded(a.trimmed()) == ks::caseFolded(b.trimmed()); }

bool holds(const QStringList& genres, const QString& genre) {
    return std::any_of(genres.cbegin(), genres.cend(), [&genre](const QString& each) { return same(each, genre); });
}

} // namespace

KeptGenreLists::KeptGenreLists(CombinedBackend& combined, KeptFollowing* following)
    : combined_(combined), following_(following) {}

QCoro::Task<QList<ks::Genre>> KeptGenreLists::withKeptGenres(QList<ks::Genre> merged, ks::LibraryFilter scope) {
    if (!combined_.keeping() || !following_) co_return merged;
    QHash<QString, qsizetype> byName; // case-folded name to its place in merged, as the merged list keys it
    for (qsizetype i = 0; i < merged.size(); ++i) byName.insert(ks::caseFolded(merged[i].name), i);
    const auto add = [&](const QStringList& genres, const ks::Library& library) {
        if (!CombinedBackend::inScope(library, scope)) return;
        for (const QString& name : genres) {
            const QString key = ks::caseFolded(name);
            // A genre not listed yet is appended under its first spelling. Places already noted in
            // byName stay right because nothing is removed or moved.
            auto found = byName.constFind(key);
            if (found == byName.cend()) {
                found = byName.insert(key, merged.size());
                merged.append(ks::Genre{name, {}});
            }
            // The reference is taken after the append above, which may move the list's elements.
            QList<ks::Library>& libraries = merged[*found].libraries;
            const bool listed = std::any_of(libraries.cbegin(), libraries.cend(),
                                            [&library](const ks::Library& each) { return each.id == library.id; });
            if (!listed) libraries.append(library);
        }
    };
    const QList<KeptAlbum> albums = co_await following_->keptAlbums();
    for (const KeptAlbum& kept : albums)
        if (kept.kept.has(Field::genres)) add(kept.album.genres, kept.album.library);
    const QList<KeptTrack> tracks = co_await following_->keptTracks();
    for (const KeptTrack& kept : tracks)
        if (kept.kept.has(Field::genres)) add(kept.track.genres, kept.track.library);
    co_return merged;
}

QCoro::Task<QList<ks::Album>> KeptGenreLists::withKeptGenre(QString genre, QList<ks::Album> albums,
                                                            ks::LibraryFilter scope) {
    if (!combined_.keeping() || !following_) co_return albums;
    const QList<KeptAlbum> keptAlbums = co_await following_->keptAlbums();
    QSet<QString> keptGenreIds;
    for (const KeptAlbum& kept : keptAlbums)
        if (kept.kept.has(Field::genres)) keptGenreIds.insert(kept.album.id);

    // The albums given stay unless their genres are kept and no longer hold the genre.
    QList<ks::Album> shown;
    // Carried through all three steps and handed on to albumsOfKeptTracks, so an album found in
    // several ways is shown once.
    QSet<QString> listed;
    for (const ks::Album& album : std::as_const(albums)) {
        // An album its source calls Rock but kept as Jazz drops out here when Rock is asked for.
        // When Jazz is asked for, the loop below adds it, as the source's own list would not have
        // it.
        if (keptGenreIds.contains(album.id) && !holds(album.genres, genre)) continue;
        shown.append(album);
        listed.insert(album.id);
    }
    for (const KeptAlbum& kept : keptAlbums) {
        if (!kept.kept.has(Field::genres) || !holds(kept.album.genres, genre)) continue;
        if (!CombinedBackend::inScope(kept.album.library, scope) || listed.contains(kept.album.id)) continue;
        shown.append(kept.album);
        listed.insert(kept.album.id);
    }

    // The albums of tracks whose kept genres hold the genre, each once.
    const QList<KeptTrack> keptTracks = co_await following_->keptTracks();
    const auto holdsGenre = [&genre, &scope](const KeptTrack& kept) {
        return kept.kept.has(Field::genres) && holds(kept.track.genres, genre) &&
               CombinedBackend::inScope(kept.track.library, scope);
    };
    // Named, so that it lives in this coroutine's frame for the whole wait, like the genre and
    // scope it refers to.
    const std::function<bool(const KeptTrack&)> test = holdsGenre;
    shown += co_await albumsOfKeptTracks(combined_, keptTracks, test, &listed);
    co_return shown;
}

} // namespace app
