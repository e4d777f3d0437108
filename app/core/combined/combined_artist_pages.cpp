/*
 * Answers which tracks, appearances and credits belong to an artist id by layering sources. A
 * request first goes to the servers for the asked id and for the artists whose splits name it,
 * then to the artists' index, and last through the kept values, which can take items away or add
 * them. Ids made up for an artist skip the server step, so for them the index and the kept values
 * are what answers. The layers share the remembered names in splits_: indexedFor notes a name when
 * none is known, and the kept steps that run after it match credits by that name and its library.
 */
#include "app/core/combined/combined_artist_lists.h"

#include "app/core/artists/artists_indexing.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_track_albums.h"
#include "app/core/kept/tag_store.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/names.h"

#include <algorithm>
#include <functional>
#include <map>

// An artist's page: its tracks, the albums it appears on and those it is credited on, over the
// artists it is a part of, the servers' artists indexes and the kept values.

namespace app {
namespace {

using Field = ks::MetadataField;

// Collects items by id; the first arrival stays.
template <typename T>
struct Collected {
    // Keeps the order of arrival, with ids mirroring the ids in items so that a repeat is found by
    // a hash lookup. Change both together through add, or repeats slip in.
    QList<T> items;
    QSet<QString> ids;
    void add(const T& item) {
        if (ids.contains(item.id)) return;
        ids.insert(item.id);
        items.append(item);
    }
    void add(const QList<T>& more) {
        for (const T& item : more) add(item);
    }
};

// A missing year counts as 0 and so comes first, a missing disc counts as disc 1, and a missing
// track number goes last. With the same year and album, a track 3 without a disc therefore stands
// before track 4 of disc 1. Full ties keep their incoming order.
void sortTracks(QList<ks::Track>& tracks) {
    std::stable_sort(tracks.begin(), tracks.end(), [](const ks::Track& a, const ks::Track& b) {
        if (a.year.value_or(0) != b.year.value_or(0)) return a.year.value_or(0) < b.year.value_or(0);
        const int albums = QString::compare(a.albumTitle, b.albumTitle, Qt::CaseInsensitive);
        if (albums != 0) return albums < 0;
        if (a.discNumber.value_or(1) != b.discNumber.value_or(1)) return a.discNumber.value_or(1) < b.discNumber.value_or(1);
        return a.index.value_or(CombinedArtistLists::noTrackNumber) < b.index.value_or(CombinedArtistLists::noTrackNumber);
    });
}

// Albums without a year count as year 0 and lead the list. The sort is stable, so albums of one
// year stay in the order they came in.
void sortByYear(QList<ks::Album>& albums) {
    std::stable_sort(albums.begin(), albums.end(),
                     [](const ks::Album& a, const ks::Album& b) { return a.year.value_or(0) < b.year.value_or(0); });
}

// The answers in creditedOn and withIndexedCredits are filled by walking this array, so a role
// left out of it would be dropped from them even when albums were found for it.
constexpr ks::CreditRole roleOrder[] = {ks::CreditRole::composer, ks::CreditRole::conductor, ks::CreditRole::performer,
                                        ks::CreditRole::lyricist, ks::CreditRole::arranger, ks::CreditRole::producer,
                                        ks::CreditRole::engineer, ks::CreditRole::mixer,     ks::CreditRole::remixer,
                                        ks::CreditRole::other};

} // namespace

// Names and the index.

std::optional<QString> CombinedArtistLists::aliasOf(const QString& artistId) const {
    // An alias exists just for a made-up id under a server's tag. It is the kept title of that
    // artist, and a title of nothing but blanks counts as no alias.
    if (!ids::isMadeUpArtist(artistId)) return std::nullopt;
    const std::optional<QString> tag = ids::tagOf(artistId);
    if (!tag || !ids::isServerTag(tag)) return std::nullopt;
    const std::optional<Kept> kept = splits_.keptOf(*tag, ids::raw(artistId));
    if (!kept) return std::nullopt;
    const std::optional<QString> title = kept->text(Field::title);
    if (!title || title->trimmed().isEmpty()) return std::nullopt;
    return title->trimmed();
}

bool CombinedArtistLists::isName(const QString& name, const QString& presentName, const QString& artistId) const {
    // Names are compared by their keys, not letter by letter, so two spellings with the same key
    // are one artist. The alias is looked up only after the present name has failed to match.
    const QString key = ks::nameKey(name);
    if (key == ks::nameKey(presentName)) return true;
    const std::optional<QString> alias = aliasOf(artistId);
    return alias && key == ks::nameKey(*alias);
}

QCoro::Task<std::optional<CombinedArtistLists::IndexedWho>> CombinedArtistLists::indexedFor(QString artistId) {
    const std::optional<QString> tag = ids::tagOf(artistId);
    if (!indexing_ || !ids::isServerTag(tag)) co_return std::nullopt;
    ks::MusicBackend* source = combined_.byTag(*tag);
    if (!source) co_return std::nullopt;
    ArtistsIndexPtr index = co_await indexing_->indexOf(source);
    if (!index) co_return std::nullopt;
    const IndexedArtist* entry = nullptr;
    // Read before the lookup because it steers two things below: which name is tried first, and
    // whether the name found in the index gets noted at the end.
    const std::optional<SplitArtists::Seen> seen = splits_.seen(artistId);
    if (ids::isMadeUpArtist(artistId)) {
        if (const std::optional<ids::MadeUpParts> parts = ids::madeUpParts(artistId))
            entry = index->named(parts->rawLibraryId, parts->nameKey);
    } else {
        // The remembered name and library go before the id, so an id handed out under a certain
        // name finds the entry of that name. The id is the fallback when nothing is remembered or
        // the index has no such name.
        if (seen) entry = index->named(ids::raw(seen->libraryId), ks::nameKey(seen->name));
        if (!entry) entry = index->withId(ids::raw(artistId));
    }
    if (!entry) co_return std::nullopt;
    // Notes the index's name only when none was remembered, so a name under which the artist was
    // already handed out is not replaced. Later steps such as withKeptAppearances give up without
    // a remembered name, so this lookup can be what lets them work.
    if (!seen) splits_.noteSeen(artistId, entry->name, ids::tag(*tag, entry->library));
    // The entry is a plain pointer into the index, so the index travels with it and has to be held
    // for as long as the entry is read.
    co_return IndexedWho{*tag, source, std::move(index), entry};
}

std::optional<QString> CombinedArtistLists::idIn(const IndexedWho& who) {
    if (!who.entry->id) return std::nullopt;
    return ids::tag(who.tag, *who.entry->id);
}

// Tracks.

QCoro::Task<QList<ks::Track>> CombinedArtistLists::ownTracks(QString artistId) {
    QList<ks::Track> tracks;
    // No server knows a made-up id, so there is nothing to route and the answer is empty. Callers
    // then turn to the index.
    if (ids::isMadeUpArtist(artistId)) co_return tracks;
    const CombinedBackend::Route route = combined_.route(artistId);
    const QList<ks::Track> own = co_await route.source->tracksForArtist(route.raw);
    for (const ks::Track& track : own)
        if (!combined_.isOff(route.tag, track.library)) tracks.append(combined_.trackOf(track, route.tag));
    co_return tracks;
}

QCoro::Task<QList<ks::Track>> CombinedArtistLists::tracksForArtist(QString artistId) {
    const QList<ks::ArtistSplit> naming = splits_.splitsNaming(artistId);
    // The plain case: an artist the servers know and no split names. Its own server is asked, and
    // the index steps in only when that gives no tracks, for instance for an artist who is merely
    // credited on them.
    if (naming.isEmpty() && !ids::isMadeUpArtist(artistId)) {
        QList<ks::Track> tracks = co_await ownTracks(artistId);
        if (tracks.isEmpty()) tracks = co_await indexedTracks(artistId, std::nullopt);
        co_return co_await withKeptTracks(artistId, std::move(tracks));
    }
    // The asked artist goes first and the split artists follow. As Collected keeps the first
    // arrival, a track found under both is the one from the asked artist's own list.
    QStringList whom{artistId};
    for (const ks::ArtistSplit& split : naming) whom.append(split.artistId);
    Collected<ks::Track> collected;
    for (const QString& who : std::as_const(whom)) {
        const QList<ks::Track> own = co_await ownTracks(who);
        collected.add(own);
        // The index is asked for made-up ids, which have no server list, and for the split
        // artists. The asked id is passed along as the credited one, so tracks with kept values
        // are checked against the part whose page this is and not against the artist that was
        // split.
        if (ids::isMadeUpArtist(who) || who != artistId) {
            const QList<ks::Track> indexed = co_await indexedTracks(who, artistId);
            collected.add(indexed);
        }
    }
    co_return co_await withKeptTracks(artistId, std::move(collected.items));
}

QCoro::Task<QList<ks::Track>> CombinedArtistLists::indexedTracks(QString artistId, std::optional<QString> credited) {
    QList<ks::Track> tracks;
    const std::optional<IndexedWho> who = co_await indexedFor(artistId);
    if (!who) co_return tracks;
    const QStringList trackIds = who->entry->trackIds();
    // Without a credited artist, the check uses the entry's own id and name. With one, it uses
    // that artist's id and remembered name, falling back to the entry's name when none is
    // remembered.
    const std::optional<QString> checkId = credited ? credited : idIn(*who);
    QString checkName = who->entry->name;
    if (credited)
        if (const std::optional<SplitArtists::Seen> seen = splits_.seen(*credited)) checkName = seen->name;
    const std::optional<QString> alias = aliasOf(credited.value_or(artistId));
    const QString sourceId = who->source->sourceId();
    // With 250 ids and chunks of 100, this asks for ids 0 to 99, 100 to 199 and 200 to 249. An
    // empty id list asks nothing.
    for (qsizetype from = 0; from < trackIds.size(); from += trackChunk) {
        const QStringList chunk = trackIds.mid(from, trackChunk);
        QList<ks::Track> answered;
        std::exception_ptr failure;
        try {
            answered = co_await who->source->tracksById(chunk);
        } catch (...) {
            failure = std::current_exception();
        }
        ks::rethrowIfGone(failure);
        if (failure) {
            ks::debugLog(QStringLiteral("the tracks of ") + artistId + QStringLiteral(" could not be read: ") +
                         ks::messageOf(failure));
            // A failed chunk ends the reading, but the tracks of the chunks before it are still
            // sorted and answered. The page is then shorter instead of failing.
            break;
        }
        for (const ks::Track& track : std::as_const(answered)) {
            if (combined_.isOff(who->tag, track.library)) continue;
            // The index reflects the server's credits, so it can be out of step with a track only
            // where the user keeps values for that track or its album. Other tracks are taken on
            // the index's word. The store is asked with the raw ids, before trackOf lays its tags
            // on them.
            const bool changed = store_ && !store_->isEmpty() &&
                                 (store_->kept(sourceId, ks::ItemKind::track, track.id) ||
                                  (track.albumId && store_->kept(sourceId, ks::ItemKind::album, *track.albumId)));
            ks::Track shown = combined_.trackOf(track, who->tag);
            // A changed track stays if its shown credits still name the artist by id, by name or
            // by alias. One whose artist was retyped to somebody else drops out here.
            if (changed && !creditsArtist(shown, checkId, checkName) &&
                !(alias && creditsArtist(shown, std::nullopt, *alias)))
                continue;
            tracks.append(std::move(shown));
        }
    }
    // Sorted after the last chunk, since the order of the ids in the index need not be the order
    // of the page.
    sortTracks(tracks);
    co_return tracks;
}

QCoro::Task<QList<ks::Track>> CombinedArtistLists::withKeptTracks(QString artistId, QList<ks::Track> tracks) {
    if (!combined_.keeping()) co_return tracks;
    const Shift shift = co_await keptShift(artistId);
    if (shift.away.isEmpty() && shift.into.isEmpty()) co_return tracks;
    Collected<ks::Track> result;
    // Tracks of albums moved to other album artists go. A track without an album cannot have moved
    // that way and stays.
    for (const ks::Track& track : std::as_const(tracks))
        if (!track.albumId || !shift.away.contains(*track.albumId)) result.add(track);
    // The tracks of albums moved to this artist are appended in album order after the rest, not
    // sorted in among them. A track already present is not added twice.
    for (const ks::Album& album : shift.into) {
        const QList<ks::Track> albumTracks = co_await combined_.tracksForAlbum(album.id);
        result.add(albumTracks);
    }
    co_return result.items;
}

QCoro::Task<KeptArtistsPort::Shift> CombinedArtistLists::keptShift(QString artistId) {
    Shift shift;
    if (!combined_.keeping() || !following_) co_return shift;
    const std::optional<SplitArtists::Seen> seen = splits_.seen(artistId);
    const QList<KeptAlbum> albums = co_await following_->keptAlbums();
    for (const KeptAlbum& kept : albums) {
        // Albums without a kept album artist are where the server put them, so they shift neither
        // way.
        if (kept.kept.names(Field::albumArtist).isEmpty()) continue;
        const QList<ks::ArtistRef> credits = kept.album.credits();
        const bool credited = std::any_of(credits.cbegin(), credits.cend(), [&](const ks::ArtistRef& ref) {
            return ref.id == artistId || (seen && isName(ref.name, seen->name, artistId));
        });
        if (!credited) {
            // Holds any album with a kept album artist that does not credit this artist, including
            // ones the artist never had. It serves as a filter over a list of the artist's items,
            // not as a list of what the artist lost.
            shift.away.insert(kept.album.id);
        } else if (!seen || seen->libraryId == kept.album.library.id) {
            // A name alone could match a namesake in another library, so once the artist's library
            // is known the album must be in it. With nothing remembered, only the id can have
            // matched and the library is not checked.
            shift.into.append(kept.album);
        }
    }
    co_return shift;
}

// Appearances.

QCoro::Task<QList<ks::Album>> CombinedArtistLists::appearsOn(QString artistId) {
    const QList<ks::ArtistSplit> naming = splits_.splitsNaming(artistId);
    QStringList whom{artistId};
    // Tagged ids of the artists that were split. Their own albums are not appearances for the
    // parts, so the loop below skips albums standing under one of these ids.
    QSet<QString> splitIds;
    for (const ks::ArtistSplit& split : naming) {
        whom.append(split.artistId);
        splitIds.insert(split.artistId);
    }
    Collected<ks::Album> collected;
    for (const QString& who : std::as_const(whom)) {
        QList<ks::Album> albums;
        if (!ids::isMadeUpArtist(who)) {
            const CombinedBackend::Route route = combined_.route(who);
            const QList<ks::Album> own = co_await route.source->appearsOn(route.raw);
            for (const ks::Album& album : own) {
                if (combined_.isOff(route.tag, album.library)) continue;
                // The server answers with raw ids, so the album's artist gets the route's tag
                // before it is compared with the tagged split ids.
                if (album.artistId && splitIds.contains(ids::tag(route.tag, *album.artistId))) continue;
                albums.append(combined_.albumOf(album, route.tag));
            }
        }
        // Called for made-up ids too, with an empty list, since the index is their one source
        // here. The asked artist goes along as the last argument because kept credits are checked
        // against its name, not the split artist's.
        albums = co_await withIndexedAppearances(who, std::move(albums), artistId);
        collected.add(albums);
    }
    QList<ks::Album> rest;
    // An album under the asked artist itself belongs among its albums. The check comes after the
    // merge because another artist's list in whom can bring such an album in.
    for (const ks::Album& album : std::as_const(collected.items))
        if (album.artistId != artistId) rest.append(album);
    co_return co_await withKeptAppearances(artistId, std::move(rest));
}

QList<CombinedArtistLists::IndexedPair> CombinedArtistLists::indexedAlbums(
    const IndexedWho& who, const std::function<bool(const AlbumCredit&)>& test) {
    QList<IndexedPair> pairs;
    const QList<ks::Library> libraries = who.source->libraries();
    for (const auto& [albumId, credit] : who.entry->albums) {
        // The test sees the index's roles before the album is looked up, so albums with other
        // roles cost nothing further. An album missing from the index's album table is passed
        // over.
        if (albumId.isEmpty() || !test(credit)) continue;
        const IndexedAlbum* indexed = who.index->albums().find(albumId);
        if (!indexed) continue;
        // The index names a library by its id alone. The full library comes from the server's
        // present list, and an album whose library is no longer there or is turned off is left
        // out.
        const auto library = std::find_if(libraries.cbegin(), libraries.cend(),
                                          [&](const ks::Library& each) { return each.id == indexed->library; });
        if (library == libraries.cend() || combined_.isOff(who.tag, *library)) continue;
        // Built from the index without asking the server. The ids set here are raw; albumOf turns
        // the album into the combined library's form with the server's tag, so callers compare
        // against tagged ids.
        ks::Album album;
        album.id = indexed->id;
        album.title = indexed->title;
        album.sortTitle = indexed->sortTitle;
        album.artistName = indexed->artistName;
        album.artistId = indexed->artistId;
        album.artists = indexed->artists;
        album.compilation = indexed->compilation;
        album.thumb = indexed->thumb;
        album.year = indexed->year;
        album.releaseType = indexed->releaseType;
        album.trackCount = indexed->trackCount;
        album.library = *library;
        pairs.append({combined_.albumOf(album, who.tag), credit});
    }
    return pairs;
}

QCoro::Task<CombinedArtistLists::KeptById> CombinedArtistLists::keptById() {
    KeptById byId;
    if (!following_) co_return byId;
    const QList<KeptAlbum> albums = co_await following_->keptAlbums();
    for (const KeptAlbum& kept : albums) byId.albums.insert(kept.album.id, kept);
    const QList<KeptTrack> tracks = co_await following_->keptTracks();
    for (const KeptTrack& kept : tracks) byId.tracks.insert(kept.track.id, kept);
    co_return byId;
}

// askedId is the artist whose index entry is read, requestedId the one whose page is built. They
// differ when a split artist is read for one of its parts, and then kept credits must name the
// part.
QCoro::Task<QList<ks::Album>> CombinedArtistLists::withIndexedAppearances(QString askedId, QList<ks::Album> albums,
                                                                          QString requestedId) {
    const std::optional<IndexedWho> who = co_await indexedFor(askedId);
    if (!who) co_return albums;
    QString checkName = who->entry->name;
    if (const std::optional<SplitArtists::Seen> seen = splits_.seen(requestedId)) checkName = seen->name;
    const bool madeUp = ids::isMadeUpArtist(askedId);
    QSet<QString> present;
    for (const ks::Album& album : std::as_const(albums)) present.insert(album.id);
    const auto asArtist = [](const AlbumCredit& credit) {
        return credit.roles.contains(QStringLiteral("artist")) || credit.roles.contains(QStringLiteral("albumArtist"));
    };
    QList<IndexedPair> pairs;
    for (IndexedPair& pair : indexedAlbums(*who, asArtist)) {
        if (present.contains(pair.album.id)) continue;
        if (!madeUp && pair.album.artistId == askedId) continue;
        pairs.append(std::move(pair));
    }
    if (pairs.isEmpty()) co_return albums;

    if (!madeUp) {
        std::exception_ptr failure;
        // The index's artist roles also cover albums the server lists as the artist's own. Those
        // are fetched to be taken out of the pairs; when that fails, the pairs stay, so an own
        // album may show among the appearances. A made-up id has no such list.
        QSet<QString> own;
        try {
            const QList<ks::Album> theirs = co_await who->source->albumsForArtist(ids::raw(askedId));
            for (const ks::Album& album : theirs) own.insert(ids::tag(who->tag, album.id));
        } catch (...) {
            failure = std::current_exception();
        }
        ks::rethrowIfGone(failure);
        if (failure) {
            ks::debugLog(QStringLiteral("the albums of ") + askedId +
                         QStringLiteral(" could not be read, to leave them out of those it appears on: ") +
                         ks::messageOf(failure));
        } else {
            pairs.removeIf([&own](const IndexedPair& pair) { return own.contains(pair.album.id); });
        }
    }

    if (combined_.keeping()) {
        const KeptById kept = co_await keptById();
        // Decides whether an index credit survives the kept values. One track still crediting the
        // artist is enough: for a credit on tracks 1 and 2, where 1 was retyped to somebody else
        // and 2 has no kept values, track 2 keeps the album.
        const auto holds = [&](const IndexedPair& pair) {
            if (pair.credit.roles.contains(QStringLiteral("artist"))) {
                for (const QString& trackId : pair.credit.tracks) {
                    const auto track = kept.tracks.constFind(ids::tag(who->tag, trackId));
                    // No kept track means the user changed nothing on it, so the index's credit
                    // stands.
                    if (track == kept.tracks.cend()) return true;
                    if (creditsArtist(track->track, requestedId, checkName)) return true;
                    const std::optional<QString> alias = aliasOf(requestedId);
                    if (alias && creditsArtist(track->track, std::nullopt, *alias)) return true;
                }
            }
            // Reached when the track credits did not hold, so an album can still stay through its
            // album artist. Without a kept album the index is believed, otherwise the kept credits
            // must name the artist.
            if (pair.credit.roles.contains(QStringLiteral("albumArtist"))) {
                const auto album = kept.albums.constFind(pair.album.id);
                if (album == kept.albums.cend()) return true;
                const QList<ks::ArtistRef> credits = album->album.credits();
                return std::any_of(credits.cbegin(), credits.cend(), [&](const ks::ArtistRef& ref) {
                    return ref.id == requestedId || isName(ref.name, checkName, requestedId);
                });
            }
            return false;
        };
        pairs.removeIf([&holds](const IndexedPair& pair) { return !holds(pair); });
    }

    QList<ks::Album> found;
    for (const IndexedPair& pair : std::as_const(pairs)) found.append(pair.album);
    sortByYear(found);
    // Only the albums from the index are sorted by year. They follow the ones handed in, whose
    // order is left alone.
    co_return albums + found;
}

QCoro::Task<QList<ks::Album>> CombinedArtistLists::withKeptAppearances(QString artistId, QList<ks::Album> albums) {
    if (!combined_.keeping() || !following_) co_return albums;
    const Shift shift = co_await keptShift(artistId);
    QSet<QString> present;
    for (const ks::Album& album : shift.into) present.insert(album.id);
    // An album the user moved to this artist is now one of its own, so it leaves the appearances.
    // Its id stays in present for the gathering below.
    albums.removeIf([&present](const ks::Album& album) { return present.contains(album.id); });
    const std::optional<SplitArtists::Seen> seen = splits_.seen(artistId);
    // The kept tracks are matched by name within one library, and both come from what was
    // remembered. Without that, the list is answered as it stands.
    if (!seen) co_return albums;
    for (const ks::Album& album : std::as_const(albums)) present.insert(album.id);
    const auto names = [&](const QList<ks::ArtistRef>& refs) {
        return std::any_of(refs.cbegin(), refs.cend(), [&](const ks::ArtistRef& ref) {
            return ref.id == artistId || isName(ref.name, seen->name, artistId);
        });
    };
    // A track counts when its artist was typed by the user, it lies in the artist's library and
    // its credits name the artist. Requiring the kept artist field leaves untouched tracks to the
    // server and index steps before.
    const std::function<bool(const KeptTrack&)> test = [&](const KeptTrack& kept) {
        return kept.kept.has(Field::artist) && kept.track.library.id == seen->libraryId && names(kept.track.credits());
    };
    const QList<KeptTrack> tracks = co_await following_->keptTracks();
    const QList<ks::Album> gathered = co_await albumsOfKeptTracks(combined_, tracks, test, &present);
    // An album whose own credits name the artist is not an appearance, even if a kept track on it
    // led here.
    for (const ks::Album& album : gathered)
        if (!names(album.credits())) albums.append(album);
    co_return albums;
}

// Credits.

QCoro::Task<ks::CreditedAlbums> CombinedArtistLists::creditedOn(QString artistId) {
    const QList<ks::ArtistSplit> naming = splits_.splitsNaming(artistId);
    QStringList whom{artistId};
    for (const ks::ArtistSplit& split : naming) whom.append(split.artistId);
    // Repeats are removed within a role, not across roles: an album the artist both composed and
    // conducted is listed under both.
    std::map<ks::CreditRole, Collected<ks::Album>> byRole;
    for (const QString& who : std::as_const(whom)) {
        ks::CreditedAlbums credits;
        if (!ids::isMadeUpArtist(who)) {
            const CombinedBackend::Route route = combined_.route(who);
            const ks::CreditedAlbums own = co_await route.source->creditedOn(route.raw);
            for (const auto& [role, albums] : own) {
                QList<ks::Album>& shown = credits[role];
                for (const ks::Album& album : albums)
                    if (!combined_.isOff(route.tag, album.library)) shown.append(combined_.albumOf(album, route.tag));
            }
        }
        credits = co_await withIndexedCredits(who, std::move(credits));
        for (const auto& [role, albums] : credits) byRole[role].add(albums);
    }
    ks::CreditedAlbums answer;
    // Roles without albums get no entry in the answer.
    for (const ks::CreditRole role : roleOrder) {
        const auto found = byRole.find(role);
        if (found != byRole.end() && !found->second.items.isEmpty()) answer[role] = found->second.items;
    }
    co_return co_await withKeptCredits(artistId, std::move(answer));
}

QCoro::Task<ks::CreditedAlbums> CombinedArtistLists::withIndexedCredits(QString artistId, ks::CreditedAlbums credits) {
    // For an artist the servers know, the credits they gave are taken as they are. The index fills
    // in for made-up ids, which creditedOn could not ask a server about.
    if (!ids::isMadeUpArtist(artistId)) co_return credits;
    const std::optional<IndexedWho> who = co_await indexedFor(artistId);
    if (!who) co_return credits;
    const auto namesRole = [](const AlbumCredit& credit) {
        return std::any_of(credit.roles.cbegin(), credit.roles.cend(),
                           [](const QString& role) { return ks::creditRoleNamed(role).has_value(); });
    };
    std::map<ks::CreditRole, QList<ks::Album>> indexed;
    // One index credit can carry several roles, so its album is entered under each role text that
    // names a credit role. Texts such as a role this list does not know are passed over.
    for (const IndexedPair& pair : indexedAlbums(*who, namesRole))
        for (const QString& text : pair.credit.roles)
            if (const std::optional<ks::CreditRole> role = ks::creditRoleNamed(text)) indexed[*role].append(pair.album);
    if (indexed.empty()) co_return credits;
    ks::CreditedAlbums answer;
    for (const ks::CreditRole role : roleOrder) {
        QList<ks::Album> albums;
        QSet<QString> given;
        if (const auto found = credits.find(role); found != credits.end()) {
            albums = found->second;
            for (const ks::Album& album : albums) given.insert(album.id);
        }
        QList<ks::Album> more;
        const auto listed = indexed.find(role);
        if (listed != indexed.end())
            for (const ks::Album& album : listed->second)
                if (!given.contains(album.id)) {
                    given.insert(album.id);
                    more.append(album);
                }
        sortByYear(more);
        albums.append(more);
        if (!albums.isEmpty()) answer[role] = albums;
    }
    co_return answer;
}

QCoro::Task<ks::CreditedAlbums> CombinedArtistLists::withKeptCredits(QString artistId, ks::CreditedAlbums credits) {
    if (!combined_.keeping() || !following_) co_return credits;
    const std::optional<SplitArtists::Seen> seen = splits_.seen(artistId);
    if (!seen) co_return credits;
    // Ties a role to the fields whose kept values can change it. A kept narrator is looked at
    // under composer, so either field makes a track worth checking for that role.
    const struct {
        ks::CreditRole role;
        QList<Field> fields;
    } kinds[] = {{ks::CreditRole::composer, {Field::composer, Field::narrator}},
                 {ks::CreditRole::conductor, {Field::conductor}},
                 {ks::CreditRole::lyricist, {Field::lyricist}}};
    const QList<KeptTrack> tracks = co_await following_->keptTracks();
    for (const auto& kind : kinds) {
        // Started afresh for each role, so an album already listed under conductor can still be
        // gathered for composer.
        QSet<QString> present;
        if (const auto found = credits.find(kind.role); found != credits.end())
            for (const ks::Album& album : found->second) present.insert(album.id);
        const std::function<bool(const KeptTrack&)> test = [&](const KeptTrack& kept) {
            // A track without kept values in these fields has the credits its server gave, which
            // the earlier steps dealt with.
            if (std::none_of(kind.fields.cbegin(), kind.fields.cend(), [&](Field field) { return kept.kept.has(field); }))
                return false;
            if (kept.track.library.id != seen->libraryId) return false;
            const QList<ks::Credit> contributors = kept.track.contributorsAs(kind.role);
            return std::any_of(contributors.cbegin(), contributors.cend(), [&](const ks::Credit& credit) {
                return credit.id == artistId || isName(credit.name, seen->name, artistId);
            });
        };
        const QList<ks::Album> gathered = co_await albumsOfKeptTracks(combined_, tracks, test, &present);
        // Indexing into credits creates the role when it is missing, so the check keeps empty
        // roles out of the answer.
        if (!gathered.isEmpty()) credits[kind.role].append(gathered);
    }
    co_return credits;
}

} // namespace app
