/*
 * Fills the radio, random, recent and favorite lists by asking music sources and joining what they
 * return. A list drawn from several sources starts with a request handed to each(), which gives
 * back pairs of source tag and result; the records then pass through trackOf or albumOf, which
 * turn a source's own ids into tagged ones. The lists differ in how they are joined: one source
 * after another, interleaved by rank, shuffled, or sorted by date. A radio seed that belongs to
 * one source goes to that source alone, with its ids made raw first.
 */
#include "app/core/combined/combined_backend.h"

#include "ks_core/slices.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// The first item of each list in list order, then the second of each, and so on, leaving out ids
// already taken, until `limit` items are taken or the lists are used up.
template <typename T>
QList<T> interleaved(const QList<QList<T>>& lists, qsizetype limit, bool distinct) {
    QList<T> taken;
    QSet<QString> seen;
    qsizetype longest = 0;
    for (const QList<T>& list : lists) longest = std::max(longest, list.size());
    // With the lists [a, b, c], [d] and [a, e], a limit of 4 and distinct set, the first round
    // takes a and d and skips the second a, the second round takes b and e, and the result is a,
    // d, b, e. A limit of 0 or less gives an empty list.
    for (qsizetype rank = 0; rank < longest && taken.size() < limit; ++rank) {
        for (const QList<T>& list : lists) {
            if (taken.size() >= limit) break;
            if (rank >= list.size()) continue;
            const T& item = list[rank];
            if (distinct && seen.contains(item.id)) continue;
            seen.insert(item.id);
            taken.append(item);
        }
    }
    return taken;
}

// A share of the random tracks for one source.
struct RandomShare {
    ks::MusicBackend* source = nullptr;
    ks::LibraryFilter filter;
    qint64 total = 0;
};

} // namespace

// The library is tested in the source's own form, before trackOf rewrites it, so a track from a
// library that is off is dropped even when the source included it in its answer.
QList<ks::Track> CombinedBackend::tracksInOnLibraries(const QString& tag, const QList<ks::Track>& tracks) const {
    QList<ks::Track> shown;
    for (const ks::Track& track : tracks)
        if (!isOff(tag, track.library)) shown.append(trackOf(track, tag));
    return shown;
}

// Three kinds of seed take three paths: a genre is asked of several sources, a made-up artist is
// replaced by radios of its tracks, and any other seed goes to the source named by its tag.
// Sources are asked for radioAsk tracks whatever count the caller passes.
QCoro::Task<QList<ks::Track>> CombinedBackend::radioTracks(ks::RadioSeed seed, ks::LibraryFilter libraryIds, int) {
    if (seed.kind == ks::RadioKind::genre) {
        const auto ask = [seed](ks::MusicBackend& source, ks::LibraryFilter filter) {
            return source.radioTracks(seed, std::move(filter), radioAsk);
        };
        const Answers<QList<ks::Track>> answers = co_await each(std::move(libraryIds), ask);
        QList<ks::Track> all;
        for (const auto& [tag, tracks] : answers) all.append(tracksInOnLibraries(tag, tracks));
        co_return all;
    }
    // This has to come before the lookup by tag: a made-up id does carry a library's tag, but no
    // source knows the artist behind it.
    if (isMadeUpArtist(seed.id)) {
        if (seed.kind != ks::RadioKind::artist) co_return QList<ks::Track>{};
        co_return co_await radioOfTracks(std::move(seed), std::move(libraryIds));
    }
    const std::optional<QString> tag = tagOf(seed.id);
    if (!tag || *tag == openedTag) co_return QList<ks::Track>{};
    ks::MusicBackend* source = byTag(*tag);
    if (!source) co_return QList<ks::Track>{};
    ks::LibraryFilter filter = filterFor(*tag, *source, libraryIds);
    // A filter that is set but empty leaves nothing of this source selected, so the source is not
    // asked. A filter that is not set goes on to the source.
    if (filter && filter->isEmpty()) co_return QList<ks::Track>{};
    const IdMapper rawId = [](const QString& id) { return raw(id); };
    const QList<ks::Track> found = co_await source->radioTracks(withMappedIds(seed, rawId), std::move(filter), radioAsk);
    co_return tracksInOnLibraries(*tag, found);
}

// Stands in for an artist radio by taking up to three of the artist's tracks, spread over the
// list, and mixing their track radios. It calls back into radioTracks, but with seeds of kind
// track, which never lead here again, so the recursion ends after one step.
QCoro::Task<QList<ks::Track>> CombinedBackend::radioOfTracks(ks::RadioSeed seed, ks::LibraryFilter scope) {
    const QList<ks::Track> tracks = co_await tracksForArtist(seed.id);
    if (tracks.isEmpty()) co_return QList<ks::Track>{};
    // Ten tracks give a step of 3 and the seeds at 0, 3 and 6; the bound of 3 * step keeps 9 out.
    // Two tracks give a step of 1 and the seeds 0 and 1.
    const qsizetype step = std::max<qsizetype>(1, tracks.size() / 3);
    // Lives until every radio has answered: the radios run in it.
    const auto radioOf = [this](ks::RadioSeed seed, ks::LibraryFilter scope) -> QCoro::Task<QList<ks::Track>> {
        try {
            co_return co_await radioTracks(std::move(seed), std::move(scope), radioAsk);
        } catch (...) {
            ks::rethrowIfGone(std::current_exception());
            co_return QList<ks::Track>{}; // a failing seed only empties its share
        }
    };
    std::vector<QCoro::Task<QList<ks::Track>>> radios;
    for (qsizetype at = 0; at < 3 * step && at < tracks.size(); at += step) {
        const ks::Track& from = tracks[at];
        ks::RadioSeed trackSeed{.kind = ks::RadioKind::track,
                                .id = from.id,
                                .title = from.title,
                                .thumb = from.thumb,
                                .artistId = from.artistId,
                                .artistName = from.albumArtist.value_or(from.artistName),
                                .albumId = from.albumId,
                                .genres = from.genres};
        radios.push_back(radioOf(std::move(trackSeed), scope));
    }
    QList<QList<ks::Track>> answers;
    // QCoro tasks start when they are created, so the radios are already under way side by side
    // and this loop only gathers them, in the order of their seeds.
    for (auto& radio : radios) answers.append(co_await radio);
    // Radios of one artist's tracks may well name the same songs, so repeats are left out here.
    co_return interleaved(answers, radioAsk, true);
}

// Works in two rounds: the first asks the sources how many tracks they hold under the filter, the
// second draws from them in proportion, so that a large library is not outweighed by a small one.
QCoro::Task<QList<ks::Track>> CombinedBackend::randomTracks(ks::LibraryFilter libraryIds, int count) {
    const auto askTotal = [](ks::MusicBackend& source, ks::LibraryFilter filter) -> QCoro::Task<RandomShare> {
        // The filter is copied into this call because the share keeps it for the draw that
        // follows.
        const qint64 total = co_await source.trackTotal(filter);
        co_return RandomShare{&source, std::move(filter), total};
    };
    const Answers<RandomShare> totals = co_await each(std::move(libraryIds), askTotal);
    qint64 sum = 0;
    for (const auto& [tag, share] : totals) sum += std::max<qint64>(0, share.total);
    // A sum of 0 would be the divisor of the shares below, so it has to leave here.
    if (sum == 0 || count <= 0) co_return QList<ks::Track>{};

    const auto drawShare = [this](QString tag, RandomShare share, int wanted) -> QCoro::Task<QList<ks::Track>> {
        QList<ks::Track> drawn;
        try {
            drawn = co_await share.source->randomTracks(share.filter, wanted);
        } catch (...) {
            ks::rethrowIfGone(std::current_exception());
            co_return QList<ks::Track>{}; // a source that fails here gives no tracks
        }
        QList<ks::Track> shown;
        for (const ks::Track& track : drawn) shown.append(trackOf(track, tag));
        co_return shown;
    };
    std::vector<QCoro::Task<QList<ks::Track>>> draws;
    for (const auto& [tag, share] : totals) {
        if (share.total <= 0) continue;
        const double exact = double(count) * double(share.total) / double(sum);
        // For a count of 50, totals of 900 and 100 give 45 and 5. Totals of 9990 and 10 give 49.95
        // and 0.05, which round to 50 and 0; the lower bound raises the 0 to 1, so that a small
        // source still has a chance and 51 tracks are drawn.
        const int wanted = int(std::max<long long>(1, std::llround(exact)));
        draws.push_back(drawShare(tag, share, wanted));
    }
    QList<ks::Track> all;
    for (auto& draw : draws) all.append(co_await draw);
    std::shuffle(all.begin(), all.end(), shuffle_);
    // The cut comes after the shuffle, so a surplus from rounding is taken from random places and
    // not from the last source. Fewer than count tracks come back when the sources give fewer.
    co_return all.mid(0, count);
}

QCoro::Task<QList<ks::Album>> CombinedBackend::recentlyPlayed(ks::LibraryFilter libraryIds, int limit) {
    const auto ask = [limit](ks::MusicBackend& source, ks::LibraryFilter filter) {
        return source.recentlyPlayed(std::move(filter), limit);
    };
    const Answers<QList<ks::Album>> answers = co_await each(std::move(libraryIds), ask);
    QList<QList<ks::Album>> lists;
    for (const auto& [tag, albums] : answers) {
        QList<ks::Album> shown;
        for (const ks::Album& album : albums) shown.append(albumOf(album, tag));
        lists.append(shown);
    }
    // No play times are compared: rank within a source's own list decides, so the first album of
    // one source stands beside the first of the next. Ids that repeat are kept.
    co_return interleaved(lists, limit, false);
}

// Each request carries the full limit, since the newest albums may all lie in one source; the
// joined list is cut to the limit only after sorting.
QCoro::Task<QList<ks::Album>> CombinedBackend::recentlyAdded(int limit, ks::LibraryFilter libraryIds) {
    const auto ask = [limit](ks::MusicBackend& source, ks::LibraryFilter filter) {
        return source.recentlyAdded(limit, std::move(filter));
    };
    const Answers<QList<ks::Album>> answers = co_await each(std::move(libraryIds), ask);
    QList<ks::Album> all;
    for (const auto& [tag, albums] : answers) {
        const auto shown = [this, tag](const ks::Album& album) { return albumOf(album, tag); };
        all.append(co_await ks::mapInSlices(albums, shown, clock_));
    }
    // A single answer keeps the order its source gave it.
    if (answers.size() > 1) {
        const ks::TimePoint epoch{};
        const auto newestFirst = [epoch](const ks::Album& a, const ks::Album& b) {
            // An album without a date counts as added at the default time point, which puts it
            // behind albums dated later than that.
            const ks::TimePoint x = a.added.value_or(epoch), y = b.added.value_or(epoch);
            return x > y ? -1 : (x < y ? 1 : 0);
        };
        all = co_await ks::sortedByInSlices(std::move(all), newestFirst, clock_);
    }
    co_return all.mid(0, limit);
}

// The favorites stand source after source in the order of the answers, with no sorting across
// sources.
QCoro::Task<QList<ks::Track>> CombinedBackend::favoriteTracks(ks::LibraryFilter libraryIds) {
    const auto ask = [](ks::MusicBackend& source, ks::LibraryFilter filter) {
        return source.favoriteTracks(std::move(filter));
    };
    const Answers<QList<ks::Track>> answers = co_await each(std::move(libraryIds), ask);
    QList<ks::Track> all;
    for (const auto& [tag, tracks] : answers)
        for (const ks::Track& track : tracks) all.append(trackOf(track, tag));
    co_return all;
}

QCoro::Task<QList<ks::Album>> CombinedBackend::favoriteAlbums(ks::LibraryFilter libraryIds) {
    const auto ask = [](ks::MusicBackend& source, ks::LibraryFilter filter) {
        return source.favoriteAlbums(std::move(filter));
    };
    const Answers<QList<ks::Album>> answers = co_await each(std::move(libraryIds), ask);
    QList<ks::Album> all;
    for (const auto& [tag, albums] : answers)
        for (const ks::Album& album : albums) all.append(albumOf(album, tag));
    co_return all;
}

// Ids without a tag or with a tag no source answers to fall out in the grouping, so they are not
// reported as gone. An error from one source ends the whole call instead of passing for an answer.
QCoro::Task<QSet<QString>> CombinedBackend::tracksGone(QStringList ids) {
    const auto [tags, rawIds] = groupedBySource(ids);
    QSet<QString> gone;
    for (const QString& tag : tags) {
        ks::MusicBackend* source = byTag(tag);
        // Looked up again for each tag, because the sources may change while an earlier one is
        // awaited.
        if (!source) continue;
        const QSet<QString> own = co_await source->tracksGone(rawIds.value(tag));
        for (const QString& rawId : own) gone.insert(ids::tag(tag, rawId));
    }
    co_return gone;
}

} // namespace app
