/*
 * Collects tracks related to a seed in a growing pool and gives out those not served yet. fresh()
 * grows the pool from the mix's own seed first; if that leaves too few, it grows from the track
 * passed in, and then adds random tracks. grow() keeps a seed from being grown twice, and
 * growFrom() runs the lookups and passes their results to add(). pool_ keeps the order of arrival,
 * poolIds_ keeps duplicates out of it, and servedIds_, fed by served() and by fresh()'s argument,
 * decides what freshIn() leaves out.
 */
#include "app/playback/radio_mix.h"

#include "app/artwork/fold_name.h"
#include "ks_core/base/log.h"
#include "ks_core/models/album.h"
#include "ks_core/base/list_edits.h"
#include "ks_core/slices.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace app {

namespace {

// Runs one lookup; a failure leaves a debug line and gives nothing (an empty list or none).
// (Callers name the wrapped task before awaiting it: GCC 12 mishandles temporaries inside co_await.)
template <typename T>
QCoro::Task<T> quietly(QCoro::Task<T> lookup) {
    // The await has to stand inside the try, since a failed task throws when it is awaited.
    try {
        co_return co_await lookup;
    } catch (const std::exception& error) {
        ks::debugLog(QStringLiteral("radio: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        ks::debugLog(QStringLiteral("radio: an unknown failure"));
    }
    co_return T{};
}

QSet<QString> idsOf(const QList<ks::Track>& tracks) {
    QSet<QString> ids;
    ids.reserve(tracks.size());
    for (const ks::Track& track : tracks) ids.insert(track.id);
    return ids;
}

} // namespace

RadioMix::RadioMix(ks::RadioSeed seed, std::optional<QString> label, std::shared_ptr<ShuffleRandom> random,
                   SimilarArtists similarArtists)
    : seed_(std::move(seed)), random_(std::move(random)), similarArtists_(std::move(similarArtists)) {
    // Only a missing label is replaced: the title "Blue" gives "Blue radio", while a given empty
    // label stays empty.
    label_ = label ? *label : seed_.title + QStringLiteral(" radio");
    if (!random_) random_ = std::make_shared<ShuffleRandom>(std::random_device{}());
}

// The kind is part of the key, so that an album and an artist with the same id count as different
// seeds.
QString RadioMix::keyOf(const ks::RadioSeed& seed) { return ks::toString(seed.kind) + u':' + seed.id; }

// No filter keeps everything, whereas an empty filter removes everything.
QList<ks::Track> RadioMix::kept(QList<ks::Track> tracks, const ks::LibraryFilter& libraries) {
    if (!libraries) return tracks;
    tracks.removeIf([&](const ks::Track& track) { return !libraries->contains(track.library.id); });
    return tracks;
}

// Takes the lists in turns, so that none crowds out the others at the front: [a1, a2, a3] and [b1]
// give a1, b1, a2, a3. Duplicates stay in; add() drops them.
QList<ks::Track> RadioMix::interleave(const QList<QList<ks::Track>>& lists) {
    qsizetype longest = 0;
    qsizetype total = 0;
    for (const QList<ks::Track>& list : lists) {
        longest = std::max(longest, list.size());
        total += list.size();
    }
    QList<ks::Track> out;
    out.reserve(total);
    for (qsizetype i = 0; i < longest; ++i)
        for (const QList<ks::Track>& list : lists)
            if (i < list.size()) out.append(list[i]);
    return out;
}

template <typename T>
QList<T> RadioMix::sample(QList<T> items, qsizetype n) {
    if (n < 1) return {};
    // The first n places of a Fisher-Yates shuffle: the same draw as shuffling all and taking
    // n, without moving every item of a long list.
    const qsizetype taken = std::min(n, items.size());
    for (qsizetype i = 0; i < taken; ++i) {
        std::uniform_int_distribution<qsizetype> pick(i, items.size() - 1);
        items.swapItemsAt(i, pick(*random_));
    }
    items.resize(taken);
    return items;
}

// Shuffles within blocks of ten, so that the order varies but tracks near the front stay near it.
// With 23 tracks the blocks hold 10, 10 and 3, and the track at place 12 ends up somewhere in
// 10..19.
QList<ks::Track> RadioMix::loosely(QList<ks::Track> tracks) {
    constexpr qsizetype block = 10;
    for (qsizetype start = 0; start < tracks.size(); start += block) {
        QList<ks::Track> part = tracks.mid(start, block);
        shuffle::permute(part, *random_);
        for (qsizetype k = 0; k < part.size(); ++k) tracks[start + k] = std::move(part[k]);
    }
    return tracks;
}

// The filter is applied again here because the pool may hold tracks from calls with another
// filter. Nothing is marked as served, so the same tracks come back until their ids reach
// servedIds_.
QList<ks::Track> RadioMix::freshIn(const ks::LibraryFilter& libraries) const {
    QList<ks::Track> out;
    for (const ks::Track& track : pool_) {
        if (servedIds_.contains(track.id)) continue;
        if (libraries && !libraries->contains(track.library.id)) continue;
        out.append(track);
    }
    return out;
}

void RadioMix::add(const QList<ks::Track>& tracks, const ks::LibraryFilter& libraries) {
    for (const ks::Track& track : tracks) {
        // Skipped before its id is noted, so that the track can still enter the pool under another
        // filter.
        if (libraries && !libraries->contains(track.library.id)) continue;
        if (poolIds_.contains(track.id)) continue;
        poolIds_.insert(track.id);
        pool_.append(track);
    }
}

void RadioMix::served(const QList<ks::Track>& tracks) {
    for (const ks::Track& track : tracks) servedIds_.insert(track.id);
}

// The result holds all fresh tracks, not just the wanted number, and may hold fewer when the
// sources give too little. A wanted of 20 with 12 fresh ones triggers the next step; with 25 all
// 25 are returned.
QCoro::Task<QList<ks::Track>> RadioMix::fresh(ks::MusicBackend& backend, std::optional<ks::Track> track,
                                              ks::LibraryFilter libraries, QSet<QString> served, int wanted) {
    servedIds_.unite(served);
    // Empty on the first call, and again after a growth that added nothing, so the mix's own seed
    // is then tried anew.
    if (grownSeeds_.isEmpty()) co_await grow(backend, seed_, libraries, true);
    QList<ks::Track> out = freshIn(libraries);
    // grownLimit bounds how many seeds are grown over the life of the mix; beyond it only random
    // tracks are added.
    if (out.size() < wanted && track && grownSeeds_.size() < grownLimit) {
        ks::RadioSeed playing = ks::RadioSeed::track(*track);
        co_await grow(backend, std::move(playing), libraries, false);
        out = freshIn(libraries);
    }
    if (out.size() < wanted) {
        QCoro::Task<QList<ks::Track>> ask = quietly(backend.randomTracks(libraries, 100));
        const QList<ks::Track> random = co_await std::move(ask);
        add(random, libraries);
        out = freshIn(libraries);
    }
    co_return out;
}

QCoro::Task<void> RadioMix::grow(ks::MusicBackend& backend, ks::RadioSeed seed, ks::LibraryFilter libraries,
                                 bool first) {
    const QString key = keyOf(seed);
    if (grownSeeds_.contains(key)) co_return;
    // Marked before the first wait, so that an overlapping growth of the same seed returns.
    grownSeeds_.insert(key);
    const qsizetype before = pool_.size();
    try {
        co_await growFrom(backend, std::move(seed), std::move(libraries), first);
    } catch (...) {
        // Otherwise a seed that failed would count as grown and be skipped by later calls.
        grownSeeds_.remove(key);
        throw;
    }
    // A seed that added nothing (a source was away, say) is tried again by a later call.
    if (pool_.size() == before) grownSeeds_.remove(key);
}

QCoro::Task<void> RadioMix::growFrom(ks::MusicBackend& backend, ks::RadioSeed seed, ks::LibraryFilter libraries,
                                     bool first) {
    QCoro::Task<QList<ks::Track>> ask = quietly(backend.radioTracks(seed, libraries, 100));
    QList<ks::Track> found = co_await std::move(ask);
    // Filtered before counting, so that tracks outside the libraries do not make the answer look
    // rich.
    const QList<ks::Track> radio = loosely(kept(std::move(found), libraries));
    add(radio, libraries);
    // A rich answer saves lookups: on the first growth just the seed's own tracks are added to it,
    // later nothing. A poor one brings in all three lookups.
    const bool rich = radio.size() >= richRadio;
    // The three lookups run at once.
    std::optional<QCoro::Task<QList<ks::Track>>> own;
    std::optional<QCoro::Task<QList<ks::Track>>> similar;
    std::optional<QCoro::Task<QList<ks::Track>>> genre;
    if (first || !rich) own.emplace(quietly(ownTracks(backend, seed, libraries, first)));
    if (!rich) {
        similar.emplace(quietly(similarTracks(backend, seed, libraries)));
        genre.emplace(quietly(genreTracks(backend, seed, libraries)));
    }
    QList<QList<ks::Track>> lists;
    // Awaited in a fixed order, so the interleaving does not depend on which lookup answers first.
    if (own) lists.append(co_await std::move(*own));
    if (similar) lists.append(co_await std::move(*similar));
    if (genre) lists.append(co_await std::move(*genre));
    add(interleave(lists), libraries);
}

// A failed lookup gives an empty list, so one artist or album that cannot be read does not spoil
// the others.
QCoro::Task<QList<ks::Track>> RadioMix::sampledTracks(QCoro::Task<QList<ks::Track>> lookup,
                                                      ks::LibraryFilter libraries, qsizetype n) {
    QCoro::Task<QList<ks::Track>> quiet = quietly(std::move(lookup));
    QList<ks::Track> found = co_await std::move(quiet);
    co_return sample(kept(std::move(found), libraries), n);
}

// Gives at most ten tracks: up to 3 from a seed album and the artist's for the rest, so 3 + 7, or
// 10 when there is no album part. The lookups are not wrapped here; growFrom() wraps the whole
// call, so a failure in either one loses both parts.
QCoro::Task<QList<ks::Track>> RadioMix::ownTracks(ks::MusicBackend& backend, ks::RadioSeed seed,
                                                  ks::LibraryFilter libraries, bool first) {
    QList<ks::Track> album;
    if (seed.kind == ks::RadioKind::album) {
        QList<ks::Track> all = co_await backend.tracksForAlbum(seed.id);
        album = sample(kept(std::move(all), libraries), 3);
    }
    QList<ks::Track> artist;
    if (seed.artistId && seed.kind != ks::RadioKind::genre) {
        QList<ks::Track> all = co_await backend.tracksForArtist(*seed.artistId);
        all = kept(std::move(all), libraries);
        const QSet<QString> inAlbum = idsOf(album);
        // Leaves out the seed itself, which matters when it is a track, and what the album part
        // already drew.
        all.removeIf([&](const ks::Track& track) { return track.id == seed.id || inAlbum.contains(track.id); });
        artist = sample(std::move(all), 10 - album.size());
    }
    // Later growths start from the playing track and must not replace the opener chosen for the
    // mix's own seed.
    if (first && (seed.kind == ks::RadioKind::album || seed.kind == ks::RadioKind::artist)) {
        if (!album.isEmpty()) opener_ = album.first();
        else if (!artist.isEmpty()) opener_ = artist.first();
        else opener_.reset();
    }
    co_return album + artist;
}

QCoro::Task<QList<ks::Track>> RadioMix::similarTracks(ks::MusicBackend& backend, ks::RadioSeed seed,
                                                      ks::LibraryFilter libraries) {
    if (!similarArtists_ || !seed.artistName || seed.kind == ks::RadioKind::genre) co_return QList<ks::Track>{};
    QList<ks::Artist> artists = co_await similarArtists_(*seed.artistName, libraries);
    // Removed before the cut to eight, so that the seed's own artist does not use up a place.
    // Eight artists with 4 tracks each give at most 32.
    artists.removeIf([&](const ks::Artist& artist) { return seed.artistId && artist.id == *seed.artistId; });
    if (artists.size() > 8) artists.resize(8);
    // All lookups are started before the first is awaited, so they overlap instead of running one
    // after the other.
    std::vector<QCoro::Task<QList<ks::Track>>> lookups;
    lookups.reserve(static_cast<size_t>(artists.size()));
    for (const ks::Artist& artist : std::as_const(artists))
        lookups.push_back(sampledTracks(backend.tracksForArtist(artist.id), libraries, 4));
    QList<QList<ks::Track>> lists;
    for (QCoro::Task<QList<ks::Track>>& lookup : lookups) lists.append(co_await std::move(lookup));
    co_return interleave(lists);
}

QCoro::Task<QList<ks::Track>> RadioMix::genreTracks(ks::MusicBackend& backend, ks::RadioSeed seed,
                                                    ks::LibraryFilter libraries) {
    const QStringList genres = co_await genresOf(backend, seed);
    if (genres.isEmpty()) co_return QList<ks::Track>{};
    std::vector<QCoro::Task<QList<ks::Album>>> asks;
    for (const QString& genre : genres) asks.push_back(quietly(backend.albumsForGenre(genre, libraries)));
    // Owns the albums that the pointers below lead to, so it must stay unchanged while those are
    // in use.
    std::vector<QList<ks::Album>> answers;
    for (QCoro::Task<QList<ks::Album>>& ask : asks) answers.push_back(co_await std::move(ask));
    // A genre of a large library has thousands of albums: they are gathered by reference, in
    // slices of the UI thread's time.
    QList<const ks::Album*> albums;
    QHash<QString, qsizetype> at;
    ks::Slicer slicer;
    for (const QList<ks::Album>& answer : answers) {
        for (const ks::Album& album : answer) {
            if (slicer.isDue()) co_await slicer.pause();
            if (seed.albumId && album.id == *seed.albumId) continue;
            // Other albums by the seed's artist are left out, as ownTracks() covers that artist; a
            // genre seed keeps them.
            if (seed.kind != ks::RadioKind::genre && seed.artistId && album.artistId == seed.artistId) continue;
            // An album found under two genres keeps one place, now pointing to the later copy.
            // Listed twice, it would have double the chance of being drawn and could be picked
            // twice.
            auto found = at.constFind(album.id);
            if (found != at.constEnd()) {
                albums[*found] = &album;
                continue;
            }
            at.insert(album.id, albums.size());
            albums.append(&album);
        }
    }
    // Ten albums with up to 3 tracks each give at most 30.
    const QList<const ks::Album*> picked = sample(std::move(albums), 10);
    std::vector<QCoro::Task<QList<ks::Track>>> lookups;
    for (const ks::Album* album : picked) {
        // A source may answer an album's tracks at once, on this thread: the event loop turns
        // between such reads once they have taken the slice's time.
        if (slicer.isDue()) co_await slicer.pause();
        lookups.push_back(sampledTracks(backend.tracksForAlbum(album->id), libraries, 3));
    }
    // The genres' albums are not needed any more; freeing thousands at once would hold the thread.
    at = {};
    albums = {};
    // From here on the pointers in picked must not be followed, as their albums are freed on
    // another thread.
    ks::letGoOnNewThread(std::move(answers));
    QList<QList<ks::Track>> lists;
    for (QCoro::Task<QList<ks::Track>>& lookup : lookups) lists.append(co_await std::move(lookup));
    co_return interleave(lists);
}

// Gives up to three genres from the first source that applies: the seed's own, then its album's,
// then those of the artist's albums. A seed with an album id stops there, even if the album has no
// genres or cannot be read.
QCoro::Task<QStringList> RadioMix::genresOf(ks::MusicBackend& backend, ks::RadioSeed seed) {
    if (!seed.genres.isEmpty()) co_return seed.genres.mid(0, 3);
    if (seed.albumId) {
        QCoro::Task<std::optional<ks::Album>> ask = quietly(backend.album(*seed.albumId));
        const std::optional<ks::Album> album = co_await std::move(ask);
        if (album && !album->genres.isEmpty()) co_return album->genres.mid(0, 3);
        co_return QStringList{};
    }
    if (!seed.artistId) co_return QStringList{};
    QCoro::Task<QList<ks::Album>> ask = quietly(backend.albumsForArtist(*seed.artistId));
    const QList<ks::Album> albums = co_await std::move(ask);
    QStringList order;
    QHash<QString, int> counts;
    for (const ks::Album& album : albums) {
        for (const QString& genre : album.genres) {
            if (!counts.contains(genre)) order.append(genre);
            ++counts[genre];
        }
    }
    // The stable sort keeps genres with equal counts in the order they were first seen: rock 2,
    // jazz 3, folk 2 gives jazz, rock, folk.
    std::stable_sort(order.begin(), order.end(),
                     [&](const QString& a, const QString& b) { return counts.value(a) > counts.value(b); });
    co_return order.mid(0, 3);
}

// The result follows the order of the names, not of the artists. Names are compared in folded
// form, unknown ones are skipped, and two names that lead to the same artist give it once.
QList<ks::Artist> artistsNamed(const QStringList& names, const QList<ks::Artist>& artists) {
    QHash<QString, const ks::Artist*> byName;
    for (const ks::Artist& artist : artists) {
        const QString key = foldName(artist.name);
        // The first artist with a folded name wins; later ones with the same key are ignored.
        if (!byName.contains(key)) byName.insert(key, &artist);
    }
    QList<ks::Artist> out;
    QSet<QString> added;
    for (const QString& name : names) {
        const ks::Artist* found = byName.value(foldName(name));
        if (!found || added.contains(found->id)) continue;
        added.insert(found->id);
        out.append(*found);
    }
    return out;
}

} // namespace app
