/*
 * Collects who is credited on a source's tracks into one record per library and lower-cased name,
 * and looks up, compares and stores those records as JSON. buildArtistsIndex reads artists and
 * albums library by library, then hands track pages to an ArtistsIndexBuilder on worker threads.
 * The builder counts spellings, ids and roles per album, and finish() settles the counts into
 * records. Every page must be added before finish(), which empties the builder. A finished index
 * holds its records through a shared pointer, so copies with another mark share both the records
 * and their lookup tables.
 */
#include "app/core/artists_index.h"

#include "ks_core/base/worker_thread.h"
#include "ks_core/models/json_fields.h"
#include "ks_core/slices.h"

#include <QCoroFuture>
#include <QSet>

#include <algorithm>

namespace app {
namespace {

namespace jf = ks::jsonfields;

// These two share one list with the texts of ks::toString(ks::CreditRole) and are written to JSON
// as they stand. If one changes, records stored with the old text no longer count as artist
// credits.
const QString artistRole = QStringLiteral("artist");
const QString albumArtistRole = QStringLiteral("albumArtist");

bool textLess(const QString& a, const QString& b) { return ks::detail::compareUnits(a, b) < 0; }

// Reads strictly: a missing key, a value that is no array or an entry that is no text ends in a
// jf::fail call. Those calls must not return, since `value` is dereferenced right after. Order and
// duplicates are kept.
QStringList textsOf(const nlohmann::ordered_json& map, const char* key, const char* record) {
    const nlohmann::ordered_json* value = jf::find(map, key);
    if (!value) jf::failMissing(record, key);
    if (!value->is_array()) jf::failKey(record, key, "a list of texts");
    QStringList texts;
    texts.reserve(qsizetype(value->size()));
    for (const auto& each : *value) {
        if (!each.is_string()) jf::failKey(record, key, "a list of texts");
        texts.append(jf::textOf(each));
    }
    return texts;
}

// The entry counted most often, walking in insertion order; on equal counts the smaller text.
std::optional<QString> mostCommon(const KeyedList<qint64>& counts) {
    // Counts x:2, y:3, z:3 give y: it beats x, and z only ties without being smaller. The tie rule
    // keeps the result the same in whatever order the tracks arrived.
    const KeyedList<qint64>::Entry* best = nullptr;
    for (const auto& entry : counts) {
        if (!best || entry.second > best->second ||
            (entry.second == best->second && textLess(entry.first, best->first)))
            best = &entry;
    }
    if (!best) return std::nullopt;
    return best->first;
}

// Roles are held in the order first met, so they are compared as sets. Equal size plus containment
// is enough only while no list repeats a role: {a, a} against {a, b} would pass. credit() and
// fromJson() both check before appending.
bool sameRoles(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    return std::all_of(a.cbegin(), a.cend(), [&b](const QString& role) { return b.contains(role); });
}

} // namespace

// ---- records ----

bool AlbumCredit::isArtist() const { return roles.contains(artistRole) || roles.contains(albumArtistRole); }

nlohmann::ordered_json AlbumCredit::toJson() const {
    // Sorting a copy makes equal role sets give equal JSON. The tracks need no sorting here, as
    // the builder's entry() has already done it.
    QStringList sorted = roles;
    std::sort(sorted.begin(), sorted.end(), textLess);
    nlohmann::ordered_json roleList = nlohmann::ordered_json::array();
    for (const QString& role : sorted) roleList.push_back(jf::utf8(role));
    nlohmann::ordered_json trackList = nlohmann::ordered_json::array();
    for (const QString& track : tracks) trackList.push_back(jf::utf8(track));
    return {{"roles", std::move(roleList)}, {"tracks", std::move(trackList)}};
}

AlbumCredit AlbumCredit::fromJson(const nlohmann::ordered_json& map) {
    constexpr const char* record = "album credit";
    jf::requireObject(map, record);
    AlbumCredit credit;
    for (const QString& role : textsOf(map, "roles", record))
        if (!credit.roles.contains(role)) credit.roles.append(role);
    credit.tracks = textsOf(map, "tracks", record);
    return credit;
}

IndexedAlbum IndexedAlbum::of(const ks::Album& album) {
    // Filled by position, so this order must follow the member declarations. Several neighbours
    // are texts, and swapping two of them would still compile.
    return {album.id,     album.title,        album.sortTitle,       album.artistName,
            album.artistId, album.artists,    album.compilation,     album.library.id,
            album.thumb,  album.year,         album.releaseType,     album.trackCount};
}

// A new field has to be added here too, or sameContentAs() would take albums that differ only in
// it for equal.
bool IndexedAlbum::sameAs(const IndexedAlbum& other) const {
    return id == other.id && title == other.title && sortTitle == other.sortTitle && artistName == other.artistName &&
           artistId == other.artistId && artists == other.artists && compilation == other.compilation &&
           library == other.library && thumb == other.thumb && year == other.year &&
           releaseType == other.releaseType && trackCount == other.trackCount;
}

nlohmann::ordered_json IndexedAlbum::toJson() const {
    nlohmann::ordered_json json = {{"id", jf::utf8(id)},
                                   {"title", jf::utf8(title)},
                                   {"sortTitle", jf::utf8(sortTitle)},
                                   {"artistName", jf::utf8(artistName)}};
    jf::putPresent(json, "artistId", artistId);
    // An empty artist list and a false compilation flag are left out; fromJson() turns their
    // absence back into the same values.
    if (!artists.isEmpty()) {
        nlohmann::ordered_json refs = nlohmann::ordered_json::array();
        for (const ks::ArtistRef& ref : artists) refs.push_back(ref.toJson());
        json["artists"] = std::move(refs);
    }
    if (compilation) json["compilation"] = true;
    json["library"] = jf::utf8(library);
    jf::putPresent(json, "thumb", thumb);
    jf::putPresent(json, "year", year);
    jf::putPresent(json, "releaseType", releaseType);
    jf::putPresent(json, "trackCount", trackCount);
    return json;
}

IndexedAlbum IndexedAlbum::fromJson(const nlohmann::ordered_json& map) {
    constexpr const char* record = "indexed album";
    jf::requireObject(map, record);
    IndexedAlbum album;
    album.id = jf::requiredText(map, "id", record);
    album.title = jf::requiredText(map, "title", record);
    album.sortTitle = jf::requiredText(map, "sortTitle", record);
    album.artistName = jf::requiredText(map, "artistName", record);
    album.artistId = jf::optionalText(map, "artistId", record);
    if (const nlohmann::ordered_json* refs = jf::find(map, "artists")) {
        if (!refs->is_array()) jf::failKey(record, "artists", "a list of artist references");
        for (const auto& ref : *refs) album.artists.append(ks::ArtistRef::fromJson(ref));
    }
    // Read more leniently than its neighbours: a missing or non-boolean value counts as false and
    // does not fail the record.
    const auto compilation = map.find("compilation");
    album.compilation = compilation != map.end() && compilation->is_boolean() && compilation->get<bool>();
    album.library = jf::requiredText(map, "library", record);
    album.thumb = jf::optionalText(map, "thumb", record);
    album.year = jf::optionalInteger(map, "year", record);
    album.releaseType = jf::optionalText(map, "releaseType", record);
    album.trackCount = jf::optionalInteger(map, "trackCount", record);
    return album;
}

// With equal sizes, finding each of our albums on the other side is enough, so album order does
// not matter. Track order does, which works because the builder sorts the tracks.
bool IndexedArtist::sameAs(const IndexedArtist& other) const {
    if (library != other.library || key != other.key || name != other.name || id != other.id ||
        albums.size() != other.albums.size())
        return false;
    for (const auto& [albumId, credit] : albums) {
        const AlbumCredit* theirs = other.albums.find(albumId);
        if (!theirs || !sameRoles(credit.roles, theirs->roles) || credit.tracks != theirs->tracks) return false;
    }
    return true;
}

// Each track comes once, at its first place in album order, even when several albums list it.
QStringList IndexedArtist::trackIds() const {
    QStringList ids;
    QSet<QString> seen;
    for (const auto& [albumId, credit] : albums)
        for (const QString& track : credit.tracks)
            if (!seen.contains(track)) {
                seen.insert(track);
                ids.append(track);
            }
    return ids;
}

bool IndexedArtist::isArtist() const {
    return std::any_of(albums.begin(), albums.end(), [](const auto& entry) { return entry.second.isArtist(); });
}

// Contributors are filed under ks::toString of their role, so the same conversion gives the text
// to look for. One album with that role is enough.
bool IndexedArtist::isComposer() const {
    static const QString composer = ks::toString(ks::CreditRole::composer);
    return std::any_of(albums.begin(), albums.end(),
                       [](const auto& entry) { return entry.second.roles.contains(composer); });
}

nlohmann::ordered_json IndexedArtist::toJson() const {
    nlohmann::ordered_json json = {{"library", jf::utf8(library)}, {"key", jf::utf8(key)}, {"name", jf::utf8(name)}};
    jf::putPresent(json, "id", id);
    nlohmann::ordered_json credits = nlohmann::ordered_json::object();
    // The key may be empty: it holds the credits of tracks that have no album id.
    for (const auto& [albumId, credit] : albums) credits[jf::utf8(albumId)] = credit.toJson();
    json["albums"] = std::move(credits);
    return json;
}

IndexedArtist IndexedArtist::fromJson(const nlohmann::ordered_json& map) {
    constexpr const char* record = "indexed artist";
    jf::requireObject(map, record);
    IndexedArtist artist;
    artist.library = jf::requiredText(map, "library", record);
    artist.key = jf::requiredText(map, "key", record);
    artist.name = jf::requiredText(map, "name", record);
    artist.id = jf::optionalText(map, "id", record);
    const auto albums = map.find("albums");
    // failKey must not return, because the loop below dereferences `albums` even when it is the
    // end iterator.
    if (albums == map.end() || !albums->is_object()) jf::failKey(record, "albums", "an object of credits");
    for (const auto& [albumId, credit] : albums->items())
        artist.albums.set(QString::fromStdString(albumId), AlbumCredit::fromJson(credit));
    return artist;
}

// ---- the index ----

ArtistsIndex::ArtistsIndex(QString sourceId, std::optional<QString> mark, std::optional<qint64> fileRows,
                           std::vector<IndexedArtist> artists, KeyedList<IndexedAlbum> albums)
    : sourceId_(std::move(sourceId)), mark_(std::move(mark)), fileRows_(fileRows),
      content_(std::make_shared<Content>()) {
    // The name and id tables start empty and are filled at the first lookup. They hold positions
    // in `artists`, so that vector must not change afterwards.
    content_->artists = std::move(artists);
    content_->albums = std::move(albums);
}

ArtistsIndex::ArtistsIndex(QString sourceId, std::optional<QString> mark, std::optional<qint64> fileRows,
                           std::shared_ptr<Content> content)
    : sourceId_(std::move(sourceId)), mark_(std::move(mark)), fileRows_(fileRows), content_(std::move(content)) {}

// The key must already be in the form of keyOf(). call_once lets several threads make the first
// lookup together: one fills the table and the others wait. The returned pointer reaches into the
// shared content and is valid only while some index still holds it.
const IndexedArtist* ArtistsIndex::named(const QString& library, const QString& key) const {
    Content& content = *content_;
    std::call_once(content.byNameOnce, [&content] {
        content.byName.reserve(qsizetype(content.artists.size()));
        for (std::size_t i = 0; i < content.artists.size(); ++i)
            content.byName.insert({content.artists[i].library, content.artists[i].key}, qsizetype(i));
    });
    const auto found = content.byName.constFind({library, key});
    return found == content.byName.constEnd() ? nullptr : &content.artists[std::size_t(*found)];
}

// Several names can carry one id, and the first record wins: with id 7 at places 0 and 4, the
// answer is place 0. An id that no record has gives null.
const IndexedArtist* ArtistsIndex::withId(const QString& id) const {
    Content& content = *content_;
    std::call_once(content.byIdOnce, [&content] {
        for (std::size_t i = 0; i < content.artists.size(); ++i) {
            const std::optional<QString>& artistId = content.artists[i].id;
            if (artistId && !content.byId.contains(*artistId)) content.byId.insert(*artistId, qsizetype(i));
        }
    });
    const auto found = content.byId.constFind(id);
    return found == content.byId.constEnd() ? nullptr : &content.artists[std::size_t(*found)];
}

// Copies no records. Both arguments replace the old values outright, so an empty one clears what
// was there.
ArtistsIndexPtr ArtistsIndex::withMark(std::optional<QString> mark, std::optional<qint64> fileRows) const {
    return std::shared_ptr<const ArtistsIndex>(new ArtistsIndex(sourceId_, std::move(mark), fileRows, content_));
}

// Leaves out source id, mark, file rows and the order of the records. Looking up by name fills the
// other index's name table if this is its first use.
bool ArtistsIndex::sameContentAs(const ArtistsIndex& other) const {
    if (artists().size() != other.artists().size() || albums().size() != other.albums().size()) return false;
    for (const IndexedArtist& artist : artists()) {
        const IndexedArtist* theirs = other.named(artist.library, artist.key);
        if (!theirs || !artist.sameAs(*theirs)) return false;
    }
    for (const auto& [id, album] : albums()) {
        const IndexedAlbum* theirs = other.albums().find(id);
        if (!theirs || !album.sameAs(*theirs)) return false;
    }
    return true;
}

// ---- the builder ----

struct ArtistsIndexBuilder::Found {
    // `seen` mirrors `tracks`, so testing for a track is a hash lookup while the list keeps the
    // ids in order.
    struct OnAlbum {
        QStringList roles;
        QStringList tracks;
        QSet<QString> seen;
    };
    // Spellings are counted per credit, not per track: a track that names someone as artist and as
    // composer adds two.
    struct Names {
        KeyedList<qint64> spellings;
        KeyedList<qint64> ids;
        KeyedList<OnAlbum> albums;
    };
    using Pair = std::pair<QString, QString>;

    KeyedList<ks::Album> albums;
    // The ids from the source's own artist list; entry() prefers them to ids counted on tracks.
    QHash<Pair, QString> idsByName;
    // The names in the order first credited; the pair's place in `names`.
    std::vector<std::pair<Pair, Names>> names;
    // Places rather than pointers, because `names` moves its elements when it grows.
    QHash<Pair, qsizetype> namesAt;
    // One track for each album id met, from which finish() makes an album that the source's list
    // lacks.
    QHash<QString, ks::Track> representatives;

    void add(const ks::Track& track);
    void credit(const ks::Track& track, const ks::ArtistRef& ref, const QString& role,
                const std::optional<QString>& filedId, const QString& filedKey, bool skipFiled);
    IndexedArtist entry(const Pair& pair, const Names& names) const;
};

namespace {

// Explicit references win. Otherwise a line that splits into two or more names gives references
// without ids, which can then be matched by name only; a line that does not split falls back to
// the track's credits().
QList<ks::ArtistRef> artistsOf(const ks::Track& track) {
    if (!track.artists.isEmpty()) return track.artists;
    const QStringList split = ks::ArtistRef::split(track.artistName);
    if (split.size() >= 2) {
        QList<ks::ArtistRef> refs;
        for (const QString& name : split) refs.append(ks::ArtistRef{name, std::nullopt});
        return refs;
    }
    return track.credits();
}

} // namespace

void ArtistsIndexBuilder::Found::add(const ks::Track& track) {
    const ks::Album* album = nullptr;
    if (track.albumId) {
        // The smallest track id stands for the album whatever order the pages come in: t9, t2, t5
        // leave t2.
        const auto found = representatives.find(*track.albumId);
        if (found == representatives.end())
            representatives.insert(*track.albumId, track);
        else if (textLess(track.id, found->id))
            *found = track;
        album = albums.find(*track.albumId);
    }
    // The artist the track is filed under, taken from the listed album if there is one, else from
    // the track. credit() leaves this artist out of artist and album artist credits.
    const std::optional<QString> filedId = album ? album->artistId : track.artistId;
    const QString filedKey =
        ArtistsIndex::keyOf(album ? album->artistName : track.albumArtist.value_or(track.artistName));
    for (const ks::ArtistRef& ref : artistsOf(track)) credit(track, ref, artistRole, filedId, filedKey, true);
    if (album)
        for (const ks::ArtistRef& ref : album->credits()) credit(track, ref, albumArtistRole, filedId, filedKey, true);
    for (const ks::ArtistRef& ref : track.albumArtists) credit(track, ref, albumArtistRole, filedId, filedKey, true);
    // Contributors are not skipped, so a filed artist who also composed still gets a record with
    // the composer role.
    for (const ks::Credit& contributor : track.contributors)
        credit(track, ks::ArtistRef{contributor.name, contributor.id}, ks::toString(contributor.role), filedId,
               filedKey, false);
}

void ArtistsIndexBuilder::Found::credit(const ks::Track& track, const ks::ArtistRef& ref, const QString& role,
                                        const std::optional<QString>& filedId, const QString& filedKey,
                                        bool skipFiled) {
    const QString name = ref.name.trimmed();
    if (name.isEmpty()) return;
    // Must agree with ArtistsIndex::keyOf, which makes `filedKey` and the keys of `idsByName`;
    // otherwise the skip below and the id lookup in entry() would miss.
    const QString key = name.toLower();
    // Filed under Ann with id 5, "Ann B" with id 5 is skipped by id and "ANN" without id by key.
    // The test that `filedId` is set matters: two absent ids compare equal, so without it every
    // reference lacking an id would be dropped.
    if (skipFiled && ((filedId && ref.id == filedId) || key == filedKey)) return;
    const Pair pair{track.library.id, key};
    auto at = namesAt.constFind(pair);
    if (at == namesAt.constEnd()) {
        // The size is taken before the append, so it is the place the new pair is about to get:
        // with three names held, the fourth gets place 3.
        at = namesAt.insert(pair, qsizetype(names.size()));
        names.emplace_back(pair, Names{});
    }
    Names& entry = names[std::size_t(*at)].second;
    ++entry.spellings[name];
    // Ids on contributor credits are not counted, so someone credited only as a contributor has an
    // id only if the source's artist list has the name.
    if (ref.id && (role == artistRole || role == albumArtistRole)) ++entry.ids[*ref.id];
    OnAlbum& onAlbum = entry.albums[track.albumId.value_or(QString())];
    if (!onAlbum.roles.contains(role)) onAlbum.roles.append(role);
    // A track that credits the name in two roles is listed once on its album.
    if (!onAlbum.seen.contains(track.id)) {
        onAlbum.seen.insert(track.id);
        onAlbum.tracks.append(track.id);
    }
}

IndexedArtist ArtistsIndexBuilder::Found::entry(const Pair& pair, const Names& found) const {
    IndexedArtist artist;
    artist.library = pair.first;
    artist.key = pair.second;
    artist.name = mostCommon(found.spellings).value_or(QString());
    const auto listed = idsByName.constFind(pair);
    // The listed id wins even if tracks carry another one more often. With neither, the record has
    // no id.
    artist.id = listed != idsByName.constEnd() ? std::optional<QString>(*listed) : mostCommon(found.ids);
    artist.albums.reserve(found.albums.size());
    for (const auto& [albumId, onAlbum] : found.albums) {
        AlbumCredit credit{onAlbum.roles, onAlbum.tracks};
        // Pages may arrive in any order; sorting lets sameAs() compare the track lists directly.
        std::sort(credit.tracks.begin(), credit.tracks.end(), textLess);
        artist.albums.set(albumId, std::move(credit));
    }
    return artist;
}

ArtistsIndexBuilder::ArtistsIndexBuilder(QString sourceId, const QList<ks::Album>& albums,
                                         const QList<ks::Artist>& artists, std::optional<qint64> fileRows,
                                         std::optional<QString> mark)
    : sourceId_(std::move(sourceId)), fileRows_(fileRows), mark_(std::move(mark)), found_(std::make_unique<Found>()) {
    found_->albums.reserve(albums.size());
    for (const ks::Album& album : albums) found_->albums.set(album.id, album);
    for (const ks::Artist& artist : artists) {
        const Found::Pair pair{artist.library.id, ArtistsIndex::keyOf(artist.name)};
        // When two artists of a library share a name key, the first one listed gives the id.
        if (!found_->idsByName.contains(pair)) found_->idsByName.insert(pair, artist.id);
    }
}

// Defined here because destroying the unique_ptr needs Found to be complete, and it is defined
// only in this source file.
ArtistsIndexBuilder::~ArtistsIndexBuilder() = default;

// May be called once per page, but never from two threads at once, as nothing here locks.
void ArtistsIndexBuilder::add(const QList<ks::Track>& tracks) {
    for (const ks::Track& track : tracks) found_->add(track);
}

ArtistsIndexPtr ArtistsIndexBuilder::finish() {
    std::vector<IndexedArtist> artists;
    artists.reserve(found_->names.size());
    for (const auto& [pair, names] : found_->names) artists.push_back(found_->entry(pair, names));
    KeyedList<IndexedAlbum> albums;
    for (const IndexedArtist& artist : artists) {
        for (const auto& [albumId, credit] : artist.albums) {
            // Only albums that some record credits are kept, each once. The empty id of tracks
            // without album has no album to store.
            if (albumId.isEmpty() || albums.contains(albumId)) continue;
            if (const ks::Album* album = found_->albums.find(albumId)) {
                albums.set(albumId, IndexedAlbum::of(*album));
            } else {
                const auto representative = found_->representatives.constFind(albumId);
                if (representative != found_->representatives.constEnd())
                    albums.set(albumId, IndexedAlbum::of(ks::Album::ofTrack(*representative)));
            }
        }
    }
    // Frees the gathered data on the calling thread. It also drops the albums and ids given to the
    // constructor, so this builder cannot be filled again for a second index.
    found_ = std::make_unique<Found>();
    return std::make_shared<const ArtistsIndex>(sourceId_, mark_, fileRows_, std::move(artists), std::move(albums));
}

// ---- the build ----

namespace {

// One reading of the source: a single library, or everything when the filter is empty. `expected`
// is set only when each album of that library states its track count.
struct Pass {
    ks::LibraryFilter filter;
    std::optional<qint64> expected;
};

} // namespace

QCoro::Task<ArtistsIndexPtr> buildArtistsIndex(ks::MusicBackend& source, std::shared_ptr<const FileTagOverlay> layer,
                                               std::optional<QString> mark, IndexProgress onProgress,
                                               ks::TrackBatch onTracks) {
    const QList<ks::Library> libraries = source.libraries();
    std::vector<Pass> passes;
    QList<ks::Artist> artists;
    QList<ks::Album> albums;
    qint64 expected = 0;
    // A source that names no libraries is still read, in one unfiltered pass.
    if (libraries.isEmpty()) passes.push_back({std::nullopt, std::nullopt});
    for (const ks::Library& library : libraries) passes.push_back({QSet<QString>{library.id}, std::nullopt});
    for (Pass& pass : passes) {
        artists.append(co_await source.artists(pass.filter));
        const QList<ks::Album> found = co_await source.albums(pass.filter);
        qint64 counted = 0;
        // Starts false for an empty album list, so that pass has no expected count rather than
        // zero. Counts of 10, 12 and none add 22 to the progress total but leave the pass without
        // one.
        bool allCounted = !found.isEmpty();
        for (const ks::Album& album : found) {
            counted += album.trackCount.value_or(0);
            allCounted = allCounted && album.trackCount.has_value();
        }
        expected += counted;
        if (pass.filter && allCounted) pass.expected = counted;
        albums.append(found);
    }
    if (expected == 0) {
        // The total only feeds the progress report, so a failure here must not stop the build.
        try {
            expected = co_await source.trackTotal(std::nullopt);
        } catch (...) {
            expected = 0;
        }
    }
    if (layer) {
        // The albums need the overlay before the builder gets them, because their artist decides
        // which track credits are skipped.
        const auto layOver = [&layer](const ks::Album& album) { return layer->album(album); };
        albums = co_await ks::mapInSlices(std::move(albums), layOver);
    }
    if (onProgress) onProgress(0, expected);
    const std::optional<qint64> fileRows =
        layer && layer->length() > 0 ? std::optional<qint64>(layer->length()) : std::nullopt;

    // The builder lives on worker threads: each page goes to a new one, one page at a time, so
    // the thread that asks the source only hands pages over.
    std::shared_ptr<ArtistsIndexBuilder> builder;
    {
        // The callable returns nothing, so the builder comes back through this shared slot:
        // written on the worker, read only after the await.
        auto made = std::make_shared<std::shared_ptr<ArtistsIndexBuilder>>();
        // The lists are let go on the worker too; the thread's callable is destroyed on this one.
        std::function<void()> make = [made, sourceId = source.sourceId(), albums = std::move(albums),
                                      artists = std::move(artists), fileRows, mark]() mutable {
            *made = std::make_shared<ArtistsIndexBuilder>(sourceId, albums, artists, fileRows, mark);
            albums = {};
            artists = {};
        };
        co_await ks::runOnNewThread<void>(std::move(make));
        builder = *made;
    }
    qint64 seen = 0;
    ks::TrackBatch step = [&](QList<ks::Track> page) -> QCoro::Task<void> {
        seen += page.size();
        // Album counts can be too low; with 22 expected and 30 seen this reports 30 of 30, never
        // more seen than expected.
        if (onProgress) onProgress(seen, std::max(expected, seen));
        // Gets the page as the source gave it, before the overlay is applied.
        if (onTracks) co_await onTracks(page);
        if (layer) {
            const auto layOver = [&layer](const ks::Track& track) { return layer->track(track); };
            page = co_await ks::mapInSlices(std::move(page), layOver);
        }
        // Awaiting each worker before returning keeps two pages from reaching the builder at once.
        // The page is emptied inside the callable so that its tracks are let go there.
        std::function<void()> work = [builder, page = std::move(page)]() mutable {
            builder->add(page);
            page = {};
        };
        co_await ks::runOnNewThread<void>(std::move(work));
    };
    // `step` refers to locals of this coroutine, so each read is awaited before the next starts
    // and before the function ends.
    for (const Pass& pass : passes) co_await source.readTracks(pass.filter, step, pass.expected);
    std::function<ArtistsIndexPtr()> finish = [builder] { return builder->finish(); };
    ArtistsIndexPtr built = co_await ks::runOnNewThread<ArtistsIndexPtr>(std::move(finish));
    co_return built;
}

void releaseOffThread(ArtistsIndexPtr index) {
    if (!index) return;
    // The reset happens inside the call, not when the callable is destroyed, so if this was the
    // last reference the records are freed on the worker. Other holders keep them alive.
    std::function<void()> release = [index = std::move(index)]() mutable { index.reset(); };
    ks::runOnNewThread<void>(std::move(release));
}

// Either match is enough: asked for Ann with id 5, a reference "ann" with id 9 still counts.
// Without an id only the name decides. Unlike the index, this does not leave out the artist the
// track is filed under.
bool creditsArtist(const ks::Track& track, const std::optional<QString>& id, const QString& name) {
    const QString key = ArtistsIndex::keyOf(name);
    const auto matches = [&](const std::optional<QString>& refId, const QString& refName) {
        return (id && refId == id) || ArtistsIndex::keyOf(refName) == key;
    };
    for (const ks::ArtistRef& ref : track.credits())
        if (matches(ref.id, ref.name)) return true;
    for (const ks::ArtistRef& ref : track.albumArtists)
        if (matches(ref.id, ref.name)) return true;
    for (const ks::Credit& credit : track.contributors)
        if (matches(credit.id, credit.name)) return true;
    return false;
}

} // namespace app
