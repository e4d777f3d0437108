/*
 * Gathers artists from the sources in scope and from the artists indexes, splits joined names,
 * takes out the hidden artists, adds those that exist only through kept names and sorts the rest
 * by lowercased sort name. Kept albums and tracks decide both what is hidden and what is added,
 * while artists are made, seen names remembered and splits answered by one shared helper. The
 * hidden set is cached behind a store stamp and generation counters, so an answer worked out
 * across a wait is stored only if nothing was forgotten meanwhile. Renaming a made-up artist
 * rewrites the credits of its tracks first, then moves its kept values and picture to the new id.
 */
#include "app/core/combined/combined_artist_lists.h"

#include "app/core/artists/artists_indexing.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_edits.h"
#include "app/core/kept/kept_rewrite.h"
#include "app/core/kept/tag_store.h"
#include "ks_core/base/error.h"
#include "ks_core/base/gone_error.h"
#include "ks_core/base/log.h"
#include "ks_core/slices.h"
#include "ks_core/names.h"

#include <algorithm>
#include <type_traits>
#include <variant>

// The merged artists list, the kept layer over artist lists, the hidden artists and the editing
// of made-up artists. An artist's tracks, appearances and credits are in combined_artist_pages.cpp.

namespace app {
namespace {

using Field = ks::MetadataField;

// A kept value as an edit carries it.
std::optional<ks::MetadataValue> asEditValue(const std::optional<KeptValue>& value) {
    // A field without a kept value gives none. Kept JSON has no form of its own in an edit, so it
    // travels as its dumped text; the other kinds pass unchanged.
    if (!value) return std::nullopt;
    return std::visit(
        [](const auto& held) -> std::optional<ks::MetadataValue> {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, nlohmann::json>) {
                return ks::MetadataValue(QString::fromStdString(held.dump()));
            } else {
                return ks::MetadataValue(held);
            }
        },
        *value);
}

// The title typed in an edit, trimmed. A title that is absent, cleared, not text or only spaces
// gives none, so callers treat all four as no rename.
std::optional<QString> titleOf(const ks::MetadataValues& values) {
    const auto title = values.find(Field::title);
    if (title == values.end() || !title->second) return std::nullopt;
    const auto* text = std::get_if<QString>(&*title->second);
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text->trimmed();
}

} // namespace

CombinedArtistLists::CombinedArtistLists(CombinedBackend& combined, TagStore* store, KeptFollowing* following,
                                         ArtistsIndexing* indexing)
    : combined_(combined), store_(store), following_(following), indexing_(indexing), splits_(combined, store),
      views_(combined, indexing, this, this) {
    connect(&combined_, &CombinedBackend::snapshotsForgotten, this, &CombinedArtistLists::forgetHidden);
    // Only the finished set is dropped here. The memo per artist can stay, because each entry is
    // compared with a signature built from the kept names before it is used.
    connect(&combined_, &CombinedBackend::keptListsForgotten, this, [this] { hidden_.reset(); });
    connect(&combined_, &CombinedBackend::itemsMarkedDirty, this, &CombinedArtistLists::forgetHidden);
}

CombinedArtistLists::~CombinedArtistLists() = default;

// Makes the part, hands its ownership to the combined backend and returns a reference to it. The
// reference and the pointers given out below stay valid after the move, since moving the
// unique_ptr does not move the object; they must not be used once the backend lets the part go.
CombinedArtistLists& CombinedArtistLists::install(CombinedBackend& combined, TagStore* store,
                                                  KeptFollowing* following, ArtistsIndexing* indexing,
                                                  KeptEdits* edits) {
    auto part = std::make_unique<CombinedArtistLists>(combined, store, following, indexing);
    CombinedArtistLists& made = *part;
    // The rewrite gets a pointer to the splits inside the part, so both work from the same splits
    // and the same seen names.
    combined.setItemRewrite(std::make_unique<KeptRewrite>(store, &made.splits_));
    combined.setArtistsPart(std::move(part));
    if (edits) {
        CombinedArtistLists* lists = &made;
        edits->setMadeUpEdits([lists](ks::MetadataEdit edit) { return lists->updateMadeUpArtists(std::move(edit)); });
    }
    return made;
}

// Forgets the memo and the finished set together. Raising the generation also reaches work already
// under way: a check that started before this call sees another number when it ends and does not
// store its outcome.
void CombinedArtistLists::forgetHidden() {
    hiddenMemo_.clear();
    hidden_.reset();
    ++hiddenGeneration_;
}

// The artist views.

QCoro::Task<QList<ks::Artist>> CombinedArtistLists::composers(ks::LibraryFilter scope) {
    co_return co_await views_.composers(std::move(scope));
}

QCoro::Task<std::optional<ks::Artist>> CombinedArtistLists::artistNamed(QString name, ks::Library library) {
    co_return co_await views_.artistNamed(std::move(name), std::move(library));
}

QCoro::Task<QList<ks::Album>> CombinedArtistLists::albumsForArtist(QString artistId) {
    co_return co_await views_.albumsForArtist(std::move(artistId));
}

QCoro::Task<QList<ks::Artist>> CombinedArtistLists::favoriteArtists(ks::LibraryFilter scope) {
    co_return co_await views_.favoriteArtists(std::move(scope));
}

std::optional<ks::Artist> CombinedArtistLists::splitPartNamed(const QString& key, const ks::Library& library) {
    return splits_.splitPartNamed(key, library);
}

ks::Artist CombinedArtistLists::madeArtist(const QString& name, const ks::Library& library) {
    return splits_.madeArtist(name, library);
}

ks::Artist CombinedArtistLists::artistOf(const ks::Artist& artist, const QString& tag) {
    return splits_.artistOf(artist, tag);
}

void CombinedArtistLists::noteSeen(const QString& id, const QString& name, const QString& libraryId) {
    splits_.noteSeen(id, name, libraryId);
}

QCoro::Task<QList<ks::Artist>> CombinedArtistLists::separate(QList<ks::Artist> artists, bool credited, bool madeUp) {
    co_return co_await splits_.separate(std::move(artists), credited, madeUp);
}

// The ids of the split artists whose parts include the given artist, in the order the splits
// helper gives them.
QStringList CombinedArtistLists::splitArtistsNaming(const QString& id) {
    QStringList ids;
    for (const ks::ArtistSplit& split : splits_.splitsNaming(id)) ids.append(split.artistId);
    return ids;
}

QCoro::Task<void> CombinedArtistLists::learnIndexed(QString id) { co_await indexedFor(std::move(id)); }

// The merged list.

QCoro::Task<QList<ks::Artist>> CombinedArtistLists::artists(ks::LibraryFilter scope) {
    // The merge's pauses do not watch the library: when it closed during one, nothing of it may
    // be touched afterwards.
    const std::weak_ptr<const void> life = combined_.life();
    const QString closed = QStringLiteral("The library closed before it answered.");
    // Started first: it walks the indexes while the sources are asked.
    QCoro::Task<QList<ks::Artist>> indexing = views_.indexedArtists(scope, false);
    const auto ask = [](ks::MusicBackend& source, ks::LibraryFilter filter) { return source.artists(std::move(filter)); };
    CombinedBackend::Answers<QList<ks::Artist>> answers = co_await combined_.each(scope, ask);
    QList<ks::Artist> indexed = co_await indexing;
    // The slicer measures how long this thread has been busy; the loops below pause when it says
    // so, which keeps tens of thousands of artists from blocking the thread in one go.
    ks::Slicer slicer(ks::Clock::system(), combined_.life());
    // Room for every artist the steps below may add, made once before anything is in it: growing
    // a list of tens of thousands at an append would move it whole in one go. Every step works in
    // this list.
    qsizetype room = co_await keptNamesBound();
    // The sum is an upper bound, not the final size. With 3 kept names, 200 indexed artists,
    // answers of 5,000 and 1,000 and a split into 2 names it is 6,205, even if many of them turn
    // out to be the same artist.
    room += indexed.size();
    for (const auto& answer : answers) room += answer.second.size();
    for (const ks::ArtistSplit& split : combined_.splits().all()) room += split.names.size();
    QList<ks::Artist> merged;
    merged.reserve(room);
    for (auto& [tag, artists] : answers) {
        for (const ks::Artist& artist : std::as_const(artists)) {
            merged.append(splits_.artistOf(artist, tag));
            if (slicer.isDue()) co_await slicer.pause();
        }
        // The answer's list is let go piece by piece too, as destroying thousands of artists at
        // once would also hold the thread.
        co_await detail::releaseInSlices(artists, slicer);
    }
    // The order matters: indexed artists join before the splitting so that their joined names are
    // split as well, and the kept layer comes last so that it hides and compares artists in their
    // split form. The two checks for a closed library stand before the steps that use members of
    // this object.
    merged = co_await CombinedArtistViews::plusIndexed(std::move(merged), std::move(indexed));
    ks::throwIfGone(life, closed);
    merged = co_await splits_.separate(std::move(merged), false, true);
    ks::throwIfGone(life, closed);
    merged = co_await withKept(std::move(merged), scope, false, true);
    // The key captures nothing of this object, so the sorting works on the local list alone and
    // needs no further check that the library is still open.
    const auto sortKey = [](const ks::Artist& artist) { return artist.sortName.toLower(); };
    co_return co_await ks::sortedInPlaceInSlices(std::move(merged), sortKey);
}

// Counts the album artist names of the kept albums without removing duplicates. Too high a count
// costs only some room; too low a one would bring back the large move the reservation avoids. Zero
// when nothing is kept.
QCoro::Task<qsizetype> CombinedArtistLists::keptNamesBound() {
    qsizetype names = 0;
    if (!combined_.keeping() || !following_) co_return names;
    const QList<KeptAlbum> albums = co_await following_->keptAlbums();
    for (const KeptAlbum& kept : albums) names += kept.kept.names(Field::albumArtist).size();
    co_return names;
}

// The kept layer.

QCoro::Task<QList<ks::Artist>> CombinedArtistLists::withKept(QList<ks::Artist> artists, ks::LibraryFilter scope,
                                                             bool composers, bool madeUp) {
    // Without a kept layer the list goes back as it came. Otherwise hiding runs before adding, so
    // a made-up artist is compared with the artists still shown.
    if (!combined_.keeping()) co_return artists;
    ks::Slicer slicer(ks::Clock::system(), combined_.life());
    // Hiding rests on album artists whose albums moved to other names, which says nothing about
    // composers, so a composer list skips it.
    if (!composers) {
        const QSet<QString> hidden = co_await hiddenArtists();
        if (!hidden.isEmpty()) {
            // In the list itself when nobody else shares it: the shown artists close up.
            const bool inPlace = artists.isDetached();
            // The pointer stays good across the pauses because the list is neither grown nor
            // shared until the loop ends. A shared list gets no pointer: its shown artists are
            // copied into a new list instead.
            ks::Artist* const items = inPlace ? artists.data() : nullptr;
            QList<ks::Artist> shown;
            if (!inPlace) shown.reserve(artists.size());
            qsizetype kept = 0;
            for (qsizetype i = 0; i < artists.size(); ++i) {
                if (slicer.isDue()) co_await slicer.pause();
                const ks::Artist& artist = std::as_const(artists)[i];
                if (hidden.contains(artist.id)) continue;
                // With A, B, C, D and B hidden, A stays, C moves to slot 1 and D to slot 2; the
                // count ends at 3 and the resize cuts off the leftover slot. The test against i
                // keeps an artist from being moved onto itself.
                if (!inPlace) shown.append(artist);
                else if (kept != i) items[kept] = std::move(items[i]);
                ++kept;
            }
            if (inPlace) {
                artists.resize(kept);
            } else {
                co_await detail::releaseInSlices(artists, slicer);
                artists = std::move(shown);
            }
        }
    }
    if (!madeUp) co_return artists;
    QList<ks::Artist> made =
        co_await madeUpOf(artists, composers ? KeptNames::composers : KeptNames::albumArtists, std::nullopt, scope);
    if (made.isEmpty()) co_return artists;
    // Only the few made-up ids are looked for in the list.
    QSet<QString> madeIds;
    for (const ks::Artist& artist : std::as_const(made)) madeIds.insert(artist.id);
    QSet<QString> listed;
    for (const ks::Artist& artist : std::as_const(artists)) {
        if (madeIds.contains(artist.id)) listed.insert(artist.id);
        if (slicer.isDue()) co_await slicer.pause();
    }
    // Room is made in slices before the append, so that no append has to move the whole list. It
    // may be more than needed, as made-up artists already listed by id are left out.
    co_await detail::reserveInSlices(artists, artists.size() + made.size(), slicer);
    for (ks::Artist& artist : made)
        if (!listed.contains(artist.id)) artists.append(std::move(artist));
    co_return std::move(artists);
}

QCoro::Task<QList<ks::Artist>> CombinedArtistLists::madeUpFor(QList<ks::Artist> known, KeptNames names,
                                                              std::optional<QString> query, ks::LibraryFilter scope) {
    co_return co_await madeUpOf(std::move(known), names, std::move(query), std::move(scope));
}

// Works in three steps: gather the kept names of the asked kind with their libraries, narrow them
// to scope and query, then drop those the known artists already have. The known list is only read;
// the answer holds just the additions.
QCoro::Task<QList<ks::Artist>> CombinedArtistLists::madeUpOf(QList<ks::Artist> known, KeptNames names,
                                                             std::optional<QString> query, ks::LibraryFilter scope) {
    QList<ks::Artist> added;
    if (!combined_.keeping() || !following_) co_return added;
    // The query is compared in its name key form and may match anywhere in a name's key. No query
    // means that every gathered name passes this test.
    const std::optional<QString> wanted = query ? std::optional<QString>(ks::nameKey(*query)) : std::nullopt;
    QList<std::pair<QString, ks::Library>> gathered;
    if (names == KeptNames::albumArtists) {
        const QList<KeptAlbum> albums = co_await following_->keptAlbums();
        for (const KeptAlbum& kept : albums)
            for (const QString& name : kept.kept.names(Field::albumArtist)) gathered.append({name, kept.album.library});
    } else {
        const QList<KeptTrack> tracks = co_await following_->keptTracks();
        // Takes the track's credits in one role. It is called only for tracks that have a kept
        // field behind that role, so credits that come from the source alone make up no artist. A
        // kept narrator leads to the composer credits, as a kept composer does.
        const auto take = [&gathered](const KeptTrack& kept, ks::CreditRole role) {
            for (const ks::Credit& credit : kept.track.contributorsAs(role))
                gathered.append({credit.name, kept.track.library});
        };
        for (const KeptTrack& kept : tracks) {
            if (names == KeptNames::credits) {
                if (kept.kept.has(Field::conductor)) take(kept, ks::CreditRole::conductor);
                if (kept.kept.has(Field::lyricist)) take(kept, ks::CreditRole::lyricist);
            } else if (kept.kept.has(Field::composer) || kept.kept.has(Field::narrator)) {
                take(kept, ks::CreditRole::composer);
            }
        }
    }

    // The names asked about, as (library id, name key), then which of them the known artists
    // already have: only these few are looked for in the known list.
    QSet<std::pair<QString, QString>> asked;
    for (const auto& [name, library] : gathered) {
        const QString key = ks::nameKey(name);
        if (key.isEmpty() || !CombinedBackend::inScope(library, scope)) continue;
        if (wanted && !key.contains(*wanted)) continue;
        asked.insert({library.id, key});
    }
    QSet<std::pair<QString, QString>> listed;
    if (!asked.isEmpty()) {
        ks::Slicer slicer(ks::Clock::system(), combined_.life());
        for (const ks::Artist& artist : std::as_const(known)) {
            if (slicer.isDue()) co_await slicer.pause();
            // Names are compared within one library. If the known list has a name in library 1 and
            // the kept names give it for libraries 1 and 2, only the one in library 2 is added.
            std::pair<QString, QString> name{artist.library.id, ks::nameKey(artist.name)};
            if (asked.contains(name)) listed.insert(std::move(name));
        }
    }

    QSet<QString> addedIds;
    for (const auto& [name, library] : gathered) {
        const QString key = ks::nameKey(name);
        if (key.isEmpty() || !CombinedBackend::inScope(library, scope)) continue;
        if (wanted && !key.contains(*wanted)) continue;
        if (listed.contains({library.id, key})) continue;
        const QString id = ids::madeUpArtistId(library.id, name);
        // Several albums or tracks often carry the same name. The first one met makes the artist
        // and gives its spelling; later ones with the same id are passed over.
        if (addedIds.contains(id)) continue;
        addedIds.insert(id);
        added.append(splits_.madeArtist(name, library));
    }
    co_return added;
}

// Finds made-up artists through the store alone, for those with a kept title or with a rating
// above zero; a missing rating counts as zero. Artists whose library the source no longer lists,
// or whose library is switched off, are left out.
QList<ks::Artist> CombinedArtistLists::keptMadeUp(KeptTest test) {
    QList<ks::Artist> made;
    if (!store_ || store_->isEmpty()) return made;
    for (const CombinedBackend::TaggedSource& each : combined_.sources()) {
        if (!CombinedBackend::isServerTag(each.tag)) continue;
        const QList<ks::Library> libraries = each.source->libraries();
        for (const auto& [rawId, kept] : store_->itemsOf(each.source->sourceId(), ks::ItemKind::artist)) {
            if (!rawId.startsWith(madeUpPrefix)) continue;
            const bool passes = test == KeptTest::titled ? kept.has(Field::title)
                                                         : kept.real(Field::rating).value_or(0) > 0;
            if (!passes) continue;
            const QString id = ids::tag(each.tag, rawId);
            const std::optional<ids::MadeUpParts> parts = ids::madeUpParts(id);
            if (!parts) continue;
            // The id is split into parts that hold the source's own library id, so it is compared
            // with the libraries as the source lists them, before they are tagged.
            const auto own = std::find_if(libraries.cbegin(), libraries.cend(),
                                          [&](const ks::Library& library) { return library.id == parts->rawLibraryId; });
            if (own == libraries.cend() || combined_.isOff(each.tag, *own)) continue;
            // The id carries only the name key, not the spelling, so the spelling is looked for
            // elsewhere: first among the names seen, then in the current index, then in the
            // splits. An artist whose spelling none of them knows cannot be shown and is skipped.
            std::optional<QString> name;
            if (const std::optional<SplitArtists::Seen> seen = splits_.seen(id)) name = seen->name;
            if (!name && indexing_)
                if (const ArtistsIndexPtr index = indexing_->currentIndex(each.source->sourceId()))
                    if (const IndexedArtist* entry = index->named(parts->rawLibraryId, parts->nameKey)) name = entry->name;
            if (!name) name = splits_.splitSpelling(id);
            if (!name || name->trimmed().isEmpty()) continue;
            made.append(splits_.madeArtist(*name, combined_.library(*own, CombinedBackend::tagger(each.tag))));
        }
    }
    return made;
}

// Hidden artists.

QCoro::Task<QSet<QString>> CombinedArtistLists::hiddenArtists() {
    if (!combined_.keeping() || !following_) co_return QSet<QString>();
    // The stamp is read before the waiting starts. If the store changes during the work, the
    // result is filed under the old stamp and the next call works it out again.
    const qint64 stamp = store_ ? store_->stamp() : 0;
    if (hidden_ && hiddenStamp_ == stamp && hiddenSources_ == combined_.sourcesGeneration()) co_return *hidden_;
    const quint64 generation = hiddenGeneration_;
    const quint64 sources = combined_.sourcesGeneration();
    QSet<QString> hidden = co_await workOutHidden();
    // The caller gets the set in either case; only the storing depends on both generations being
    // unchanged.
    if (generation == hiddenGeneration_ && sources == combined_.sourcesGeneration()) {
        hidden_ = hidden;
        hiddenStamp_ = stamp;
        hiddenSources_ = sources;
    }
    co_return hidden;
}

QCoro::Task<QSet<QString>> CombinedArtistLists::workOutHidden() {
    // Groups the kept albums by their own artist, so that each such artist is asked about once
    // however many of its albums were edited. Albums without kept album artist names, or without
    // an own artist id, cannot hide anybody and drop out.
    const QList<KeptAlbum> albums = co_await following_->keptAlbums();
    QStringList order;
    QHash<QString, QList<KeptAlbum>> groups;
    for (const KeptAlbum& kept : albums) {
        if (kept.kept.names(Field::albumArtist).isEmpty() || !kept.ownArtistId) continue;
        if (!groups.contains(*kept.ownArtistId)) order.append(*kept.ownArtistId);
        groups[*kept.ownArtistId].append(kept);
    }
    auto hidden = std::make_shared<QSet<QString>>();
    const quint64 generation = combined_.snapshotGeneration();
    // The groups are captured by reference, which holds because this coroutine waits for all the
    // checks before it ends. The set is shared by the checks, and each adds its own artist to it.
    const auto check = [this, &groups, generation, hidden](const QString& artistId) {
        return checkHidden(artistId, groups.value(artistId), generation, hidden);
    };
    co_await ks::eachAtOnce(order, check);
    co_return *hidden;
}

QCoro::Task<void> CombinedArtistLists::checkHidden(QString artistId, QList<KeptAlbum> albums, quint64 generation,
                                                   std::shared_ptr<QSet<QString>> hidden) {
    QStringList parts;
    QSet<QString> moved;
    for (const KeptAlbum& kept : std::as_const(albums)) {
        const QStringList names = kept.kept.names(Field::albumArtist);
        // The signature records all that the kept layer adds to the decision. Album a with names X
        // and Y and own line Z gives a, X, Y, Z with control characters between them, so that the
        // names cannot run together. Sorting the entries makes the order of the albums irrelevant.
        parts.append(kept.album.id + QChar(1) + names.join(QChar(2)) + QChar(1) + kept.ownArtistLine);
        // An album has moved away when none of its kept names has the key of its own artist line.
        // An album credited to the own artist and a guest therefore still belongs to that artist.
        const QString own = ks::nameKey(kept.ownArtistLine);
        if (std::none_of(names.cbegin(), names.cend(), [&own](const QString& name) { return ks::nameKey(name) == own; }))
            moved.insert(kept.album.id);
    }
    parts.sort();
    const QString signature = parts.join(QChar(3));
    const auto memo = hiddenMemo_.constFind(artistId);
    if (memo != hiddenMemo_.cend() && memo->signature == signature) {
        if (memo->hidden) hidden->insert(artistId);
        co_return;
    }
    const quint64 forgets = hiddenGeneration_;
    bool isHidden = false;
    std::exception_ptr failure;
    try {
        const CombinedBackend::Route route = combined_.route(artistId);
        const QList<ks::Album> own = co_await route.source->albumsForArtist(route.raw);
        // Hidden only when the source lists at least one album and every one has moved. With three
        // albums of which two moved the artist stays, and one without albums stays too. The source
        // answers with its own ids, so they are tagged before the comparison.
        isHidden = !own.isEmpty() && std::all_of(own.cbegin(), own.cend(), [&](const ks::Album& album) {
            return moved.contains(ids::tag(route.tag, album.id));
        });
    } catch (...) {
        failure = std::current_exception();
    }
    ks::rethrowIfGone(failure);
    // An artist that could not be checked stays visible, and no memo is written, so the next time
    // the hidden set is worked out the source is asked again.
    if (failure) {
        ks::debugLog(QStringLiteral("the artist ") + artistId + QStringLiteral(" could not be checked for its albums: ") +
                     ks::messageOf(failure));
        co_return;
    }
    if (isHidden) hidden->insert(artistId);
    if (generation == combined_.snapshotGeneration() && forgets == hiddenGeneration_)
        hiddenMemo_.insert(artistId, {signature, isHidden});
}

// Editing made-up artists.

QCoro::Task<void> CombinedArtistLists::updateMadeUpArtists(ks::MetadataEdit edit) {
    // The ids are handled one after another. If one of them fails, the error ends the edit and
    // those before it keep their changes.
    for (const QString& id : std::as_const(edit.ids)) {
        const std::optional<QString> tag = ids::tagOf(id);
        ks::MusicBackend* source = tag ? combined_.byTag(*tag) : nullptr;
        if (!store_ || !source || *tag == openedTag)
            throw ks::Error(QStringLiteral("Nothing can keep what is typed for %1").arg(id));
        ks::MetadataValues values = edit.fields;
        const std::optional<QString> title = titleOf(values);
        // A rename goes into the tracks only if the source lets their artist be edited. Otherwise,
        // or when no credit could be renamed, the title is kept for the same id like any other
        // value.
        if (title && source->editableFields(ks::ItemKind::track).contains(Field::artist)) {
            // Asked before the credits change: afterwards the renamed tracks themselves could make
            // an artist of the new name appear, and an artist that was there already could not be
            // told from it.
            std::optional<ks::Artist> before = co_await calledBefore(id, *title);
            if (co_await renameCredits(id, *title)) {
                // The new name now stands in the credits, so a kept title would only say it a
                // second time. The remaining fields go with the artist to its new id.
                values.erase(Field::title);
                co_await moveArtist(id, *title, std::move(values), std::move(before));
                continue;
            }
        }
        co_await keep(source->sourceId(), ids::raw(id), QList<Field>(), values);
        if (title) combined_.raiseArtistsVersion();
        if (title && combined_.onArtistMoved) combined_.onArtistMoved(id, id, *title, false);
    }
}

QCoro::Task<void> CombinedArtistLists::keep(QString sourceId, QString rawId, QList<ks::MetadataField> drop,
                                             ks::MetadataValues values) {
    QStringList rawIds{rawId};
    co_await store_->updateInSlices(sourceId, ks::ItemKind::artist, std::move(rawIds), std::move(drop), std::move(values));
}

// Looks for another artist that already has the new name in the same library. A failed search is
// logged and counts as none found, so it does not stop the rename; finding the artist itself
// counts as none as well.
QCoro::Task<std::optional<ks::Artist>> CombinedArtistLists::calledBefore(QString id, QString newName) {
    const std::optional<QString> tag = ids::tagOf(id);
    const std::optional<ids::MadeUpParts> parts = ids::madeUpParts(id);
    if (!tag || !parts) co_return std::nullopt;
    const QString libraryId = ids::tag(*tag, parts->rawLibraryId);
    const ks::Library library{libraryId, combined_.libraryNameOf(libraryId)};
    std::optional<ks::Artist> found;
    std::exception_ptr failure;
    try {
        found = co_await combined_.artistNamed(newName, library);
    } catch (...) {
        failure = std::current_exception();
    }
    ks::rethrowIfGone(failure);
    if (failure) {
        ks::debugLog(QStringLiteral("the artist called ") + newName + QStringLiteral(" could not be looked for: ") +
                     ks::messageOf(failure));
        co_return std::nullopt;
    }
    if (found && found->id == id) co_return std::nullopt;
    co_return found;
}

QCoro::Task<bool> CombinedArtistLists::renameCredits(QString id, QString newName) {
    std::optional<QString> oldName;
    if (const std::optional<SplitArtists::Seen> seen = splits_.seen(id)) oldName = seen->name;
    if (!oldName)
        if (const std::optional<IndexedWho> who = co_await indexedFor(id)) oldName = who->entry->name;
    // False tells the caller that no credit was touched: the old name is unknown, or the two names
    // share one key, as two spellings of a name may, and the tracks would still belong to the same
    // artist.
    if (!oldName || ks::nameKey(*oldName) == ks::nameKey(newName)) co_return false;
    const QString oldKey = ks::nameKey(*oldName);
    const std::optional<QString> alias = aliasOf(id);
    const QString aliasKey = alias ? ks::nameKey(*alias) : QString();

    // Tracks of one library that end up with the same credits share one edit. If tracks 1 and 2
    // credit A and B, track 3 credits A alone, and A becomes C, there are two edits: C and B for
    // tracks 1 and 2, C for track 3.
    struct Group {
        QString libraryId;
        QStringList names;
        QStringList trackIds;
    };
    QList<Group> groups;
    QHash<QString, qsizetype> groupAt;
    const QList<ks::Track> tracks = co_await combined_.tracksForArtist(id);
    for (const ks::Track& track : tracks) {
        QStringList names;
        for (const ks::ArtistRef& ref : track.credits()) names.append(ref.name);
        // The first credit that has the old name's key, or the key of the alias, is the one
        // renamed. A track where neither occurs is left as it is.
        const auto match = std::find_if(names.cbegin(), names.cend(), [&](const QString& name) {
            const QString key = ks::nameKey(name);
            return key == oldKey || (alias && key == aliasKey);
        });
        if (match == names.cend()) continue;
        const QStringList renamed = ks::creditsWith(names, *match, {newName});
        const QString key = track.library.id + QChar(0) + renamed.join(QChar(0x1f));
        const auto at = groupAt.constFind(key);
        if (at == groupAt.cend()) {
            groupAt.insert(key, groups.size());
            groups.append({track.library.id, renamed, {track.id}});
        } else {
            groups[*at].trackIds.append(track.id);
        }
    }
    for (const Group& group : std::as_const(groups)) {
        ks::MetadataValues fields;
        fields[Field::artist] = ks::MetadataValue(group.names);
        const ks::MetadataEdit rename{ks::ItemKind::track, group.trackIds, group.libraryId, fields, {}};
        // Each edit is waited for before the next starts. An error leaves the earlier groups
        // renamed and reaches the caller before any kept value is moved.
        co_await combined_.updateMetadata(rename);
    }
    co_return !groups.isEmpty();
}

QCoro::Task<void> CombinedArtistLists::moveArtist(QString id, QString newName, ks::MetadataValues values,
                                                  std::optional<ks::Artist> before) {
    const std::optional<QString> tag = ids::tagOf(id);
    const std::optional<ids::MadeUpParts> parts = ids::madeUpParts(id);
    ks::MusicBackend* source = tag ? combined_.byTag(*tag) : nullptr;
    if (!store_ || !parts || !source) co_return;
    const QString sourceId = source->sourceId();
    // An artist that already has the new name takes over the values under its own id; otherwise
    // the id is made from the library and the new name.
    const QString newId = before ? before->id : ids::madeUpArtistId(ids::tag(*tag, parts->rawLibraryId), newName);
    if (newId == id) {
        co_await keep(sourceId, ids::raw(id), QList<Field>(), values);
        co_return;
    }
    const std::optional<Kept> oldKept = store_->kept(sourceId, ks::ItemKind::artist, ids::raw(id));
    const std::optional<Kept> newKept = store_->kept(sourceId, ks::ItemKind::artist, ids::raw(newId));
    // What the target already keeps wins over what the old artist brings, and what was just typed
    // wins over both. If the old one has a rating and a summary and the target has a rating, only
    // the summary is carried, unless the edit sets the rating itself.
    ks::MetadataValues carried;
    if (oldKept)
        for (const Field field : {Field::sortTitle, Field::summary, Field::rating})
            if (oldKept->has(field) && !(newKept && newKept->has(field))) carried[field] = asEditValue((*oldKept)[field]);
    for (const auto& [field, value] : values) carried[field] = value;
    if (!carried.empty())
        co_await keep(sourceId, ids::raw(newId), QList<Field>(), carried);
    // The old values are dropped only after the new id has its own. If the first write fails, the
    // error leaves here with the old values still in the store.
    if (oldKept) {
        QList<Field> dropped;
        for (const auto& [name, value] : oldKept->values())
            if (const std::optional<Field> field = ks::metadataFieldFromString(name)) dropped.append(*field);
        co_await keep(sourceId, ids::raw(id), dropped, ks::MetadataValues());
    }
    // The picture comes last and may stay behind: by now the credits and values have moved, so a
    // failure is logged and the move still counts. Only a closed library ends it here.
    if (ArtistPhotosPort* photos = combined_.artistPhotos()) {
        std::exception_ptr failure;
        try {
            co_await photos->move(sourceId, ids::raw(id), ids::raw(newId));
        } catch (...) {
            failure = std::current_exception();
        }
        ks::rethrowIfGone(failure);
        if (failure)
            ks::debugLog(QStringLiteral("the picture of ") + id + QStringLiteral(" could not follow it to ") + newId +
                         QStringLiteral(": ") + ks::messageOf(failure));
    }
    // The version is raised before the listener is told, so a list it asks for in answer is not
    // taken for the old one. The last argument says whether the artist joined one that existed
    // before the rename.
    combined_.raiseArtistsVersion();
    if (combined_.onArtistMoved) combined_.onArtistMoved(id, newId, newName, before.has_value());
}

} // namespace app
