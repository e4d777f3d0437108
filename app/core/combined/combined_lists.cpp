/*
 * Answers the browsing requests: whole track and album lists, lookups by id, albums, genres and
 * totals. Requests over libraries go to the sources through each(), while requests for given ids
 * are routed by tag. Either way the records pass through trackOf or albumOf, where a file-tag
 * layer is applied first and the ids are tagged afterwards. Long lists are handled in slices, with
 * pauses between them, so that the thread can do other work.
 */
#include "app/core/combined/combined_backend.h"

#include "ks_core/base/error.h"
#include "ks_core/slices.h"
#include "ks_core/names.h"

#include <algorithm>

namespace app {
namespace {

// Track numbers of tracks without one sort after every numbered track.
constexpr qint64 unnumbered = 0x40000000;

QString lowerSortTitle(const QString& sortTitle) { return sortTitle.toLower(); }

} // namespace

// A failure is thrown only when no source answered; with at least one answer the failure is passed
// over and the caller gets a partial result. With neither an answer nor a failure it returns
// quietly.
void CombinedBackend::failUnlessAnswered(const std::shared_ptr<FanOut>& fanOut, bool anyAnswered) const {
    if (!anyAnswered && fanOut->firstFailure) std::rethrow_exception(fanOut->firstFailure);
}

// Throws for the first library whose source is listed as offline. With "s2~1" and "s1~4" both
// offline, the error names s1, as it sorts first. A scope that is not set, and ids without a tag,
// raise nothing.
void CombinedBackend::failForOfflineScope(const ks::LibraryFilter& scope) const {
    if (!scope) return;
    // A set has no order of its own: the ids are gone through sorted, so the answer is the same
    // on every call.
    QStringList ids(scope->cbegin(), scope->cend());
    ids.sort();
    for (const QString& id : ids) {
        const std::optional<QString> tag = tagOf(id);
        if (!tag) continue;
        const auto offline = offlineNames_.find(*tag);
        if (offline == offlineNames_.end()) continue;
        throw SourceUnreachable(offline->second, signedOutTags_.contains(*tag));
    }
}

// The layer is applied while the track still has its source's raw ids; only then are they
// rewritten. When rewrite_ is set it takes the place of the plain id mapping, so it has to deliver
// tagged ids itself.
ks::Track CombinedBackend::trackOf(const ks::Track& track, const QString& tag) const {
    const std::shared_ptr<const FileTagOverlay> layer = layerOf(tag);
    // Without a layer the track is read where it stands, not copied once more.
    std::optional<ks::Track> overlaid;
    if (layer) overlaid = layer->track(track);
    const ks::Track& read = overlaid ? *overlaid : track;
    if (rewrite_) return rewrite_->track(*this, read, tag);
    const IdMapper& tagged = recentTagger(tag);
    return withMappedIds(read, tagged, [this, &tagged](const ks::Library& own) { return library(own, tagged); });
}

ks::Album CombinedBackend::albumOf(const ks::Album& album, const QString& tag) const {
    const std::shared_ptr<const FileTagOverlay> layer = layerOf(tag);
    std::optional<ks::Album> overlaid;
    if (layer) overlaid = layer->album(album);
    const ks::Album& read = overlaid ? *overlaid : album;
    if (rewrite_) return rewrite_->album(*this, read, tag);
    const IdMapper& tagged = recentTagger(tag);
    return withMappedIds(read, tagged, [this, &tagged](const ks::Library& own) { return library(own, tagged); });
}

// The way back from trackOf as far as ids go: tags are stripped, but values laid over by a layer
// or by rewrite_ stay as they are.
ks::Track CombinedBackend::untagged(const ks::Track& track) const {
    const IdMapper rawId = [](const QString& id) { return raw(id); };
    return withMappedIds(track, rawId, [this, &rawId](const ks::Library& own) { return library(own, rawId); });
}

QCoro::Task<QList<ks::Track>> CombinedBackend::tracks(ks::LibraryFilter libraryIds) {
    const auto ask = [](ks::MusicBackend& source, ks::LibraryFilter filter) { return source.tracks(std::move(filter)); };
    Answers<QList<ks::Track>> answers = co_await each(std::move(libraryIds), ask);
    const auto shown = [this](const ks::Track& track, const QString& tag) { return trackOf(track, tag); };
    // Lower-cased, so "ABBA" and "abba" have equal keys in the merge.
    const auto key = [](const ks::Track& track) { return lowerSortTitle(track.sortTitle); };
    co_return co_await mergedInSlices(std::move(answers), shown, key);
}

QCoro::Task<QList<ks::Album>> CombinedBackend::albums(ks::LibraryFilter libraryIds) {
    const auto ask = [](ks::MusicBackend& source, ks::LibraryFilter filter) { return source.albums(std::move(filter)); };
    Answers<QList<ks::Album>> answers = co_await each(std::move(libraryIds), ask);
    const auto shown = [this](const ks::Album& album, const QString& tag) { return albumOf(album, tag); };
    const auto key = [](const ks::Album& album) { return lowerSortTitle(album.sortTitle); };
    co_return co_await mergedInSlices(std::move(answers), shown, key);
}

// Sorts tagged ids by source. From "s1~7", "f~3", "s1~9" come the tags s1, f and the raw ids 7, 9
// for s1 and 3 for f. Ids without a tag or a present source are left out.
CombinedBackend::IdsBySource CombinedBackend::groupedBySource(const QStringList& ids) const {
    IdsBySource grouped;
    for (const QString& id : ids) {
        const std::optional<QString> tag = tagOf(id);
        if (!tag || !byTag(*tag)) continue;
        // Has to run before the next line, which creates the entry this test looks for.
        if (!grouped.rawIds.contains(*tag)) grouped.tags.append(*tag);
        grouped.rawIds[*tag].append(raw(id));
    }
    return grouped;
}

// The result is grouped by source in the order the tags first appear, not in the order of the ids;
// a caller who needs that order has to restore it by id. Ids that are not found simply have no
// track in the answer.
QCoro::Task<QList<ks::Track>> CombinedBackend::tracksById(QStringList ids) {
    const auto [tags, rawIds] = groupedBySource(ids);
    ks::Slicer slicer(clock_, life_);
    QList<ks::Track> all;
    all.reserve(ids.size());
    for (const QString& tag : tags) {
        ks::MusicBackend* source = byTag(tag);
        if (!source) continue; // the sources changed while an earlier one answered
        QList<ks::Track> found = co_await source->tracksById(rawIds.value(tag));
        // A source may answer at once, on this thread, within the same slice of time: the
        // tracks are rewritten straight into the answer and the source's list let go, both a
        // slice at a time.
        if (slicer.isDue()) co_await slicer.pause();
        // Read as const, so that the loop does not make the list copy its shared data.
        for (const ks::Track& track : std::as_const(found)) {
            all.append(trackOf(track, tag));
            if (slicer.isDue()) co_await slicer.pause();
        }
        co_await detail::releaseInSlices(found, slicer);
    }
    co_return all;
}

QCoro::Task<QList<ks::Track>> CombinedBackend::tracksForAlbum(QString albumId) {
    const Route to = route(albumId);
    const QList<ks::Track> own = co_await to.source->tracksForAlbum(to.raw);
    QList<ks::Track> shown;
    shown.reserve(own.size());
    // The source's own order is kept unless rewriting changed a track or disc number; only then is
    // that order out of date and the list sorted anew.
    bool renumbered = false;
    for (const ks::Track& track : own) {
        shown.append(trackOf(track, to.tag));
        renumbered = renumbered || shown.last().index != track.index || shown.last().discNumber != track.discNumber;
    }
    if (!renumbered) co_return shown;
    // A track without a disc number counts as disc 1, so it stays with the first disc. Disc 1
    // track 2, disc 1 without a number and disc 2 track 1 sort in just that order. The sort is
    // stable, so tracks that tie keep the source's order.
    const auto disc = [](const ks::Track& track) { return track.discNumber.value_or(1); };
    const auto number = [](const ks::Track& track) { return track.index.value_or(unnumbered); };
    std::stable_sort(shown.begin(), shown.end(), [&](const ks::Track& a, const ks::Track& b) {
        if (disc(a) != disc(b)) return disc(a) < disc(b);
        return number(a) < number(b);
    });
    co_return shown;
}

QCoro::Task<std::optional<ks::Album>> CombinedBackend::album(QString albumId) {
    const Route to = route(albumId);
    const std::optional<ks::Album> own = co_await to.source->album(to.raw);
    if (!own) co_return std::nullopt;
    co_return albumOf(*own, to.tag);
}

QCoro::Task<void> CombinedBackend::firstArtistsPass(ks::LibraryFilter selection) {
    if (index_) co_await index_->firstArtistsPass(std::move(selection));
}

// Genres whose names differ only in letter case become one, under the spelling met first: "Rock"
// from one source and "rock" from a later one give "Rock" with the libraries of both.
QCoro::Task<QList<ks::Genre>> CombinedBackend::genres(ks::LibraryFilter libraryIds) {
    // Copied before libraryIds is moved away, because the kept genres need the whole scope later.
    const ks::LibraryFilter scope = libraryIds;
    const auto ask = [](ks::MusicBackend& source, ks::LibraryFilter filter) { return source.genres(std::move(filter)); };
    const Answers<QList<ks::Genre>> answers = co_await each(std::move(libraryIds), ask);
    QList<ks::Genre> merged;
    // Holds places and not pointers, since merged may move its items as it grows.
    QHash<QString, qsizetype> byName; // case-folded name to its place in merged
    for (const auto& [tag, genres] : answers) {
        const IdMapper tagged = tagger(tag);
        for (const ks::Genre& genre : genres) {
            const QString key = ks::caseFolded(genre.name);
            auto found = byName.constFind(key);
            if (found == byName.cend()) {
                found = byName.insert(key, merged.size());
                merged.append(ks::Genre{genre.name, {}});
            }
            QList<ks::Library>& libraries = merged[*found].libraries;
            for (const ks::Library& own : genre.libraries) {
                const ks::Library shown = library(own, tagged);
                if (!libraries.contains(shown)) libraries.append(shown);
            }
        }
    }
    // Done before the sort, so that whatever it returns is put in order too.
    if (keptGenres_ && keeping()) merged = co_await keptGenres_->withKeptGenres(std::move(merged), scope);
    std::stable_sort(merged.begin(), merged.end(),
                     [](const ks::Genre& a, const ks::Genre& b) { return cmp(a.name, b.name) < 0; });
    co_return merged;
}

// Albums stand source after source without sorting here; if kept genres are in use, the joined
// list passes through withKeptGenre last.
QCoro::Task<QList<ks::Album>> CombinedBackend::albumsForGenre(QString genre, ks::LibraryFilter libraryIds) {
    const ks::LibraryFilter scope = libraryIds;
    const auto ask = [genre](ks::MusicBackend& source, ks::LibraryFilter filter) {
        return source.albumsForGenre(genre, std::move(filter));
    };
    Answers<QList<ks::Album>> answers = co_await each(std::move(libraryIds), ask);
    // A genre of a large library holds thousands of albums: they are rewritten and the answers
    // let go in slices of the thread's time.
    ks::Slicer slicer(clock_, life_);
    qsizetype total = 0;
    for (const auto& answer : answers) total += answer.second.size();
    QList<ks::Album> all;
    all.reserve(total);
    // Bound without const because the list is emptied bit by bit once its albums are rewritten.
    for (auto& [tag, albums] : answers) {
        for (const ks::Album& album : std::as_const(albums)) {
            all.append(albumOf(album, tag));
            if (slicer.isDue()) co_await slicer.pause();
        }
        co_await detail::releaseInSlices(albums, slicer);
    }
    if (keptGenres_ && keeping()) co_return co_await keptGenres_->withKeptGenre(genre, std::move(all), scope);
    co_return all;
}

// Adds up the totals of the sources that answered; a source without an answer adds nothing, so the
// sum may be lower than what the libraries hold.
QCoro::Task<qint64> CombinedBackend::trackTotal(ks::LibraryFilter libraryIds) {
    const auto ask = [](ks::MusicBackend& source, ks::LibraryFilter filter) { return source.trackTotal(std::move(filter)); };
    const Answers<qint64> answers = co_await each(std::move(libraryIds), ask);
    qint64 total = 0;
    for (const auto& [tag, count] : answers) total += count;
    co_return total;
}

} // namespace app
