/*
 * Turns a music source's albums and tracks into an index of who is credited on which album, per
 * library, leaving out the credits that only repeat the artist an album is filed under.
 * `buildArtistsIndex` reads the source on the calling thread, one pass per library, and hands
 * pages of tracks to an `ArtistsIndexBuilder` that is used on one worker thread. The builder
 * gathers counts under small numbers, and `finish` turns them into texts, choosing each artist's
 * name and id by count. The finished index keeps its content in one shared block, so a copy with a
 * new mark costs almost nothing, and its lookup tables are made on first use. The records also
 * read and write themselves as JSON, and compare without regard to the order of roles or entries.
 */
#include "app/core/artists/artists_index.h"

#include "ks_core/base/job_thread.h"
#include "ks_core/base/taken_from_thread.h"
#include "ks_core/base/list_edits.h"
#include "ks_core/base/worker_thread.h"
#include "ks_core/models/json_fields.h"
#include "ks_core/slices.h"

#include <QCoroFuture>
#include <QSet>

#include <algorithm>
#include <deque>

namespace app {
namespace {

namespace jf = ks::jsonfields;

const QString artistRole = QStringLiteral("artist");
const QString albumArtistRole = QStringLiteral("albumArtist");

bool textLess(const QString& a, const QString& b) { return ks::detail::compareUnits(a, b) < 0; }

// Relies on the `jf::fail...` calls not returning: `value` is used right after the null check. A
// list with a single entry that is not text fails as a whole.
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

// Compares as sets by checking one direction only, which holds just when neither list repeats a
// role. `fromJson` drops repeats and the builder packs each role once, so both ways of making a
// credit keep to that.
bool sameRoles(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    return std::all_of(a.cbegin(), a.cend(), [&b](const QString& role) { return b.contains(role); });
}

} // namespace

// ---- records ----

bool AlbumCredit::isArtist() const { return roles.contains(artistRole) || roles.contains(albumArtistRole); }

nlohmann::ordered_json AlbumCredit::toJson() const {
    // Sorts a copy, so that two credits that `sameRoles` calls equal also write the same role
    // list, whatever order the roles were met in. The tracks are written in the order they have.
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
    // Repeats are dropped here because `sameRoles` needs lists without them. The tracks below are
    // taken as written, neither sorted nor freed of repeats.
    for (const QString& role : textsOf(map, "roles", record))
        if (!credit.roles.contains(role)) credit.roles.append(role);
    credit.tracks = textsOf(map, "tracks", record);
    return credit;
}

// The values are given by position, so their order must follow the members of `IndexedAlbum`.
// Swapping two neighbours of the same type would still compile and mix them up. A field added here
// also belongs in `sameAs`, `toJson` and `fromJson`.
IndexedAlbum IndexedAlbum::of(const ks::Album& album) {
    return {album.id,     album.title,        album.sortTitle,       album.artistName,
            album.artistId, album.artists,    album.compilation,     album.library.id,
            album.thumb,  album.year,         album.releaseType,     album.trackCount};
}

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
    // An empty artist list and a false `compilation` are left out to keep the record short;
    // `fromJson` reads their absence back as the same values.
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
    // Read more leniently than the other fields: a missing value, or one that is not a boolean,
    // counts as false instead of failing the record.
    const auto compilation = map.find("compilation");
    album.compilation = compilation != map.end() && compilation->is_boolean() && compilation->get<bool>();
    album.library = jf::requiredText(map, "library", record);
    album.thumb = jf::optionalText(map, "thumb", record);
    album.year = jf::optionalInteger(map, "year", record);
    album.releaseType = jf::optionalText(map, "releaseType", record);
    album.trackCount = jf::optionalInteger(map, "trackCount", record);
    return album;
}

// Since the album counts are equal, looking up this artist's albums in the other one is enough,
// and the order of the albums does not matter. The order of the tracks within an album does.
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

// Goes through the albums in their order and keeps a track's first appearance, so a track credited
// under two album ids is given once.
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

bool IndexedArtist::isComposer() const {
    // The same conversion that `finish` uses to name contributor roles, so the texts match; made
    // once, since this is asked for each artist.
    static const QString composer = ks::toString(ks::CreditRole::composer);
    return std::any_of(albums.begin(), albums.end(),
                       [](const auto& entry) { return entry.second.roles.contains(composer); });
}

nlohmann::ordered_json IndexedArtist::toJson() const {
    nlohmann::ordered_json json = {{"library", jf::utf8(library)}, {"key", jf::utf8(key)}, {"name", jf::utf8(name)}};
    jf::putPresent(json, "id", id);
    // An ordered JSON object keeps its keys as inserted, so the albums are written in the index's
    // order and read back in it.
    nlohmann::ordered_json credits = nlohmann::ordered_json::object();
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
    // The lookup tables filled later hold positions in `artists`, and `named` and `withId` hand
    // out pointers into it, so the vector must not change once the index is in use.
    content_->artists = std::move(artists);
    content_->albums = std::move(albums);
}

// Takes over the whole content block, including its once-flags and lookup tables: a table made
// through one index serves every index that shares the block.
ArtistsIndex::ArtistsIndex(QString sourceId, std::optional<QString> mark, std::optional<qint64> fileRows,
                           std::shared_ptr<Content> content)
    : sourceId_(std::move(sourceId)), mark_(std::move(mark)), fileRows_(fileRows), content_(std::move(content)) {}

const IndexedArtist* ArtistsIndex::named(const QString& library, const QString& key) const {
    Content& content = *content_;
    // The table is made by the first caller, and `call_once` lets callers on other threads wait
    // for it, which is what allows a const method to fill it. The pointer returned stays good
    // while some index holds this content.
    std::call_once(content.byNameOnce, [&content] {
        content.byName.reserve(qsizetype(content.artists.size()));
        for (std::size_t i = 0; i < content.artists.size(); ++i)
            content.byName.insert({content.artists[i].library, content.artists[i].key}, qsizetype(i));
    });
    const auto found = content.byName.constFind({library, key});
    return found == content.byName.constEnd() ? nullptr : &content.artists[std::size_t(*found)];
}

const IndexedArtist* ArtistsIndex::withId(const QString& id) const {
    Content& content = *content_;
    std::call_once(content.byIdOnce, [&content] {
        for (std::size_t i = 0; i < content.artists.size(); ++i) {
            const std::optional<QString>& artistId = content.artists[i].id;
            // The first artist with an id keeps it. When one id occurs in two libraries, this
            // finds the artist that comes earlier in the index.
            if (artistId && !content.byId.contains(*artistId)) content.byId.insert(*artistId, qsizetype(i));
        }
    });
    const auto found = content.byId.constFind(id);
    return found == content.byId.constEnd() ? nullptr : &content.artists[std::size_t(*found)];
}

// Shares the content instead of copying it, so pointers got from the old index stay good as long
// as either of the two lives.
ArtistsIndexPtr ArtistsIndex::withMark(std::optional<QString> mark, std::optional<qint64> fileRows) const {
    return std::shared_ptr<const ArtistsIndex>(new ArtistsIndex(sourceId_, std::move(mark), fileRows, content_));
}

// Leaves the source id, the mark and the file rows out of the comparison, and the order of artists
// and albums too. With equal sizes and no repeated keys, one direction of lookups is enough. It
// makes the other index's name table if that is not there yet.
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

// The builder meets the same few texts over and over (the library ids, the artist names, the album
// ids), so it gives each a number once and keeps its counts under numbers: a credit costs a lookup
// of the name as given and a few of numbers, with no text made. The tracks of an artist's album
// are gathered as links in one list and made a list of their own at the end.
struct ArtistsIndexBuilder::Found {
    // Roles are numbered: 0 "artist", 1 "albumArtist", 2 + the credit role for contributors.
    static constexpr int artistCode = 0;
    static constexpr int albumArtistCode = 1;
    // An album's artists are searched in order up to this many; beyond, they go to a hash.
    static constexpr std::size_t searchedArtists = 32;

    // One album id met, listed by the source or only named by tracks ("" for tracks without one).
    struct AlbumMet {
        QString id;
        qsizetype listed = -1; // the listed album's place in `listed`
        // Of a listed album, found on first use: the key of its filed artist.
        bool filedKnown = false;
        // -1 also stands for a blank artist name, which is a valid answer; hence the separate flag
        // that says whether the name was looked up.
        int filedKey = -1;
        // Of an album not listed: the track of the smallest id, which stands in for it.
        std::unique_ptr<ks::Track> representative;
        // The artists credited on it and the place of the album among each one's albums, while
        // there are few; then they are in `onAlbumAt`.
        std::vector<std::pair<int, int>> credited;
        // Once set it stays set, and `credited` is empty from then on; exactly one of the two
        // places is searched for an album.
        bool hashed = false;
        bool inIndex = false; // set while the index's albums are gathered
    };
    struct OnAlbum {
        // The number is the album's place in `Found::albums`, not the id text.
        int album;
        // Compared with the track being credited to link a track once, even when it credits the
        // artist in several roles. This works because all credits of a track are made before the
        // next track is begun.
        int lastTrack;         // the track last credited here, by number
        int firstLink = -1;    // the tracks: a chain through `links`
        int lastLink = -1;
        int trackCount = 0;
        // The role numbers + 1, four bits each, lowest first, in the order first met.
        quint64 roles = 0;
    };
    // One track of one artist's album; `next` is a place in `links`, and -1 ends the chain. A
    // single large vector replaces one small list for each credit.
    struct Link {
        int track;
        int next = -1;
    };
    // One entry per library and key, so the same name in two libraries makes two artists. The
    // counts gathered here decide the name and id in `finish`.
    struct Names {
        int library;
        int key;
        std::vector<std::pair<int, qint64>> spellings; // spelling numbers and counts, in order first met
        std::vector<std::pair<QString, qint64>> ids;   // likewise, for the ids of artist credits
        std::vector<OnAlbum> albums;                   // in order first met
    };
    struct Spelling {
        QString text; // a name trimmed
        int key;
    };
    // The names looked up last, by a hash of their text: tracks of one album mostly credit the
    // same names, and this spares the large hash for them.
    struct Recent {
        QString name;
        int spelling = -2; // -2 while the slot is unused
    };
    // Each name has one possible slot, and a name that falls on a used slot replaces what was
    // there. That costs only a lookup in `rawAt`, never a wrong number, as the slot's text is
    // compared too.
    static constexpr std::size_t recentSize = 256;

    // `AlbumMet::listed` holds places in this list, so it must stay unchanged after the builder's
    // constructor.
    QList<ks::Album> listed;
    // Library id and name key to the id in the source's own artist list, which `finish` prefers
    // over ids counted from credits.
    QHash<std::pair<QString, QString>, QString> idsByName;

    std::vector<QString> libraries;
    std::vector<AlbumMet> albums;
    QHash<QString, int> albumAt;
    std::vector<Spelling> spellings;
    QHash<QString, int> spellingAt; // a trimmed name's spelling number
    QHash<QString, int> rawAt;      // a name as given: its spelling number, -1 when blank
    std::vector<Recent> recent = std::vector<Recent>(recentSize);
    std::vector<QString> keys;
    QHash<QString, int> keyAt;
    QHash<QString, QStringList> splits; // artist lines of tracks without artists, cut into names
    // By track number, in the order added: a list of the one track id, which the credits of that
    // one track share.
    std::vector<QStringList> trackLists;
    std::vector<Link> links;
    // The artists in the order first credited.
    std::vector<Names> names;
    // Both halves are numbers of zero or more, so the two never run into each other: library 2 and
    // key 5 give 0x200000005.
    QHash<quint64, int> namesAt;   // library << 32 | key
    QHash<quint64, int> onAlbumAt; // artist << 32 | album, for the albums of many artists

    void add(const ks::Track& track);
    int albumOf(const QString& id);

private:
    // What stays the same for all credits of one track. `filedId` is a reference, so it must be
    // bound to a field of the track or of the listed album, both of which outlive the crediting,
    // and not to a temporary.
    struct Crediting {
        int track;
        int library;
        int album;
        const std::optional<QString>& filedId;
        int filedKey;
    };

    int libraryOf(const QString& id);
    int spellingOf(const QString& name);
    int keyOfName(const QString& name) {
        const int spelling = spellingOf(name);
        return spelling < 0 ? -1 : spellings[std::size_t(spelling)].key;
    }
    const QStringList& splitOf(const QString& line);
    void credit(const Crediting& crediting, const QString& name, const std::optional<QString>& id, int role,
                bool skipFiled);
    OnAlbum& onAlbumOf(int artist, int album);
};

// Searches from the newest back. The libraries are few and the build reads them one after another,
// so the first comparison mostly hits.
int ArtistsIndexBuilder::Found::libraryOf(const QString& id) {
    for (std::size_t i = libraries.size(); i-- > 0;)
        if (libraries[i] == id) return int(i);
    libraries.push_back(id);
    return int(libraries.size() - 1);
}

// May grow `albums`, which makes references to its entries invalid. `add` therefore calls this
// before it takes its own reference.
int ArtistsIndexBuilder::Found::albumOf(const QString& id) {
    const auto found = albumAt.constFind(id);
    if (found != albumAt.constEnd()) return *found;
    albums.push_back(AlbumMet{id});
    return *albumAt.insert(id, int(albums.size() - 1));
}

// Tries the recent slot, then the name as given, and only then trims and folds. " The Owls" and
// "The Owls" get one spelling number; "the owls" gets a second spelling with the same key, so all
// three count for one artist while the spellings are still counted apart. A blank name gives -1.
int ArtistsIndexBuilder::Found::spellingOf(const QString& name) {
    Recent& slot = recent[qHash(name) % recentSize];
    if (slot.spelling != -2 && slot.name == name) return slot.spelling;
    int spelling = -1;
    const auto known = rawAt.constFind(name);
    if (known != rawAt.constEnd()) {
        spelling = *known;
    } else {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty()) {
            const auto same = spellingAt.constFind(trimmed);
            if (same != spellingAt.constEnd()) {
                spelling = *same;
            } else {
                const QString key = ks::caseFolded(trimmed);
                auto keyFound = keyAt.constFind(key);
                if (keyFound == keyAt.constEnd()) {
                    keys.push_back(key);
                    keyFound = keyAt.insert(key, int(keys.size() - 1));
                }
                spellings.push_back({trimmed, *keyFound});
                spelling = int(spellings.size() - 1);
                spellingAt.insert(trimmed, spelling);
            }
        }
        // Blank names are stored too, with -1, so they are not trimmed again each time.
        rawAt.insert(name, spelling);
    }
    slot.name = name;
    slot.spelling = spelling;
    return spelling;
}

// The reference points into the hash and holds only until the next new line is inserted. `credit`
// does not touch `splits`, so `add` can go through the names while crediting them.
const QStringList& ArtistsIndexBuilder::Found::splitOf(const QString& line) {
    auto found = splits.constFind(line);
    if (found == splits.constEnd()) found = splits.insert(line, ks::ArtistRef::split(line));
    return *found;
}

// Finds the album and the key it is filed under first, since each later credit is measured against
// them, then credits the track's artists, the album's artists and the contributors. Listed albums
// must be known beforehand: the constructor takes them before any track.
void ArtistsIndexBuilder::Found::add(const ks::Track& track) {
    const int number = int(trackLists.size());
    trackLists.push_back(QStringList{track.id});
    const int album = albumOf(track.albumId.value_or(QString()));
    AlbumMet& met = albums[std::size_t(album)];
    const ks::Album* listedAlbum = nullptr;
    if (track.albumId) {
        if (met.listed >= 0) {
            listedAlbum = &listed.at(met.listed);
        } else if (!track.albumId->isEmpty()) {
            if (!met.representative) met.representative = std::make_unique<ks::Track>(track);
            else if (textLess(track.id, met.representative->id)) *met.representative = track;
        }
    }
    int filedKey;
    if (listedAlbum) {
        if (!met.filedKnown) {
            met.filedKey = keyOfName(listedAlbum->artistName);
            met.filedKnown = true;
        }
        filedKey = met.filedKey;
    } else {
        // Without a listed album, the track itself says where it is filed: under its album artist,
        // or else its artist. A blank name gives -1, which equals no key, so nothing is skipped by
        // name.
        filedKey = keyOfName(track.albumArtist.value_or(track.artistName));
    }
    const Crediting crediting{number, libraryOf(track.library.id), album,
                              listedAlbum ? listedAlbum->artistId : track.artistId, filedKey};

    if (!track.artists.isEmpty()) {
        // The track's own artist references come first, as they carry ids. Only without them is
        // the artist line cut into names, and a line that does not give at least two names is
        // credited whole.
        for (const ks::ArtistRef& ref : track.artists) credit(crediting, ref.name, ref.id, artistCode, true);
    } else if (const QStringList& split = splitOf(track.artistName); split.size() >= 2) {
        for (const QString& name : split) credit(crediting, name, std::nullopt, artistCode, true);
    } else {
        // The track's id is given to the artist name only when there is no album artist of another
        // name. With album artist "Various" and artist "The Owls", the credit to "The Owls"
        // carries no id, so the name is not tied to an id that may belong to the other.
        const bool ownsId = !track.albumArtist || *track.albumArtist == track.artistName;
        credit(crediting, track.artistName, ownsId ? track.artistId : std::nullopt, artistCode, true);
    }
    if (listedAlbum) {
        if (!listedAlbum->artists.isEmpty()) {
            for (const ks::ArtistRef& ref : listedAlbum->artists)
                credit(crediting, ref.name, ref.id, albumArtistCode, true);
        } else {
            credit(crediting, listedAlbum->artistName, listedAlbum->artistId, albumArtistCode, true);
        }
    }
    // These may name the same artists as the listed album did. The role and the track are then
    // still kept once, but the spelling and the id are counted again.
    for (const ks::ArtistRef& ref : track.albumArtists) credit(crediting, ref.name, ref.id, albumArtistCode, true);
    // Contributors are credited even when they are the artist the album is filed under, so an
    // album's own artist who also composed on it does get a composer credit.
    for (const ks::Credit& contributor : track.contributors)
        credit(crediting, contributor.name, contributor.id, 2 + int(contributor.role), false);
}

// Finds or makes the artist's entry for an album: first the album used last, then the album's
// short list or the hash. The reference holds only until another album is added for this artist,
// since the vector may move.
ArtistsIndexBuilder::Found::OnAlbum& ArtistsIndexBuilder::Found::onAlbumOf(int artist, int album) {
    std::vector<OnAlbum>& onAlbums = names[std::size_t(artist)].albums;
    if (!onAlbums.empty() && onAlbums.back().album == album) return onAlbums.back();
    AlbumMet& met = albums[std::size_t(album)];
    const quint64 slot = quint64(artist) << 32 | quint64(album);
    if (met.hashed) {
        const auto found = onAlbumAt.constFind(slot);
        if (found != onAlbumAt.constEnd()) return onAlbums[std::size_t(*found)];
    } else {
        for (const auto& [credited, at] : met.credited)
            if (credited == artist) return onAlbums[std::size_t(at)];
    }
    const int at = int(onAlbums.size());
    if (met.hashed) {
        onAlbumAt.insert(slot, at);
    } else if (met.credited.size() < searchedArtists) {
        met.credited.emplace_back(artist, at);
    } else {
        // The 33rd artist of an album brings its 32 pairs into the hash along with its own. All
        // must move, because from now on only the hash is asked, and a pair left behind would get
        // a second entry.
        for (const auto& [credited, place] : met.credited) onAlbumAt.insert(quint64(credited) << 32 | quint64(album), place);
        onAlbumAt.insert(slot, at);
        // Swapping with an empty vector gives the memory back, which `clear` would not do.
        std::vector<std::pair<int, int>>().swap(met.credited);
        met.hashed = true;
    }
    // -1 is no track's number, so the first credit links its track.
    return onAlbums.emplace_back(OnAlbum{album, -1});
}

void ArtistsIndexBuilder::Found::credit(const Crediting& crediting, const QString& name,
                                        const std::optional<QString>& id, int role, bool skipFiled) {
    const int spelling = spellingOf(name);
    if (spelling < 0) return;
    const int key = spellings[std::size_t(spelling)].key;
    // The check that `filedId` is set comes first: two missing ids compare equal, and without it
    // every credit without an id would be skipped. A match of the key alone is enough, so "the
    // owls" on an album filed under "The Owls" is left out.
    if (skipFiled && ((crediting.filedId && id == crediting.filedId) || key == crediting.filedKey)) return;

    const quint64 nameSlot = quint64(crediting.library) << 32 | quint64(key);
    auto at = namesAt.constFind(nameSlot);
    if (at == namesAt.constEnd()) {
        at = namesAt.insert(nameSlot, int(names.size()));
        names.push_back(Names{crediting.library, key, {}, {}, {}});
    }
    const int artist = *at;
    Names& entry = names[std::size_t(artist)];

    const auto spelt = std::find_if(entry.spellings.begin(), entry.spellings.end(),
                                    [spelling](const auto& counted) { return counted.first == spelling; });
    if (spelt == entry.spellings.end()) entry.spellings.emplace_back(spelling, 1);
    else ++spelt->second;
    // Ids given with contributor roles are not counted, so they never become the artist's id in
    // `finish`.
    if (id && (role == artistCode || role == albumArtistCode)) {
        const auto named = std::find_if(entry.ids.begin(), entry.ids.end(),
                                        [&id](const auto& counted) { return counted.first == *id; });
        if (named == entry.ids.end()) entry.ids.emplace_back(*id, 1);
        else ++named->second;
    }

    OnAlbum& onAlbum = onAlbumOf(artist, crediting.album);
    // Stored as number + 1 because zero bits mark the end. "artist" (0) gives 0x1; "albumArtist"
    // (1) then goes four bits higher and gives 0x21; a second "artist" stops at the lowest digit
    // and changes nothing. The word has room for 16 roles, and a role number may be at most 14,
    // which leaves credit roles up to 12.
    const quint64 code = quint64(role) + 1;
    quint64 roles = onAlbum.roles;
    int shift = 0;
    for (; roles != 0 && (roles & 0xF) != code; roles >>= 4) shift += 4;
    if (roles == 0) onAlbum.roles |= code << shift;
    if (onAlbum.lastTrack != crediting.track) {
        onAlbum.lastTrack = crediting.track;
        const int link = int(links.size());
        links.push_back(Link{crediting.track});
        // Appending at the end keeps the chain in the order the tracks were added.
        if (onAlbum.lastLink >= 0) links[std::size_t(onAlbum.lastLink)].next = link;
        else onAlbum.firstLink = link;
        onAlbum.lastLink = link;
        ++onAlbum.trackCount;
    }
}

ArtistsIndexBuilder::ArtistsIndexBuilder(QString sourceId, const QList<ks::Album>& albums,
                                         const QList<ks::Artist>& artists, std::optional<qint64> fileRows,
                                         std::optional<QString> mark)
    : sourceId_(std::move(sourceId)), fileRows_(fileRows), mark_(std::move(mark)), found_(std::make_unique<Found>()) {
    Found& found = *found_;
    found.listed = albums;
    found.albums.reserve(std::size_t(albums.size()));
    found.albumAt.reserve(albums.size());
    // An album id listed twice takes the later album.
    for (qsizetype i = 0; i < albums.size(); ++i) found.albums[std::size_t(found.albumOf(albums[i].id))].listed = i;
    // The first artist listed under a library and key gives the id. `finish` searches with the
    // keys made by `spellingOf`, so `keyOf` must give the same text for the same name.
    for (const ks::Artist& artist : artists) {
        const std::pair<QString, QString> pair{artist.library.id, ArtistsIndex::keyOf(artist.name)};
        if (!found.idsByName.contains(pair)) found.idsByName.insert(pair, artist.id);
    }
}

// Defined here because `Found` is complete only in this file, and the `unique_ptr` needs the
// complete type to delete it.
ArtistsIndexBuilder::~ArtistsIndexBuilder() = default;

void ArtistsIndexBuilder::add(const QList<ks::Track>& tracks) {
    for (const ks::Track& track : tracks) found_->add(track);
}

// Resolves the numbers into texts, with the artists in the order first credited. It empties the
// builder as it goes, listed albums included, so it is meant to be called once, after the last
// `add`.
ArtistsIndexPtr ArtistsIndexBuilder::finish() {
    Found& found = *found_;
    const auto roleName = [](quint64 code) -> QString {
        if (code == Found::artistCode) return artistRole;
        if (code == Found::albumArtistCode) return albumArtistRole;
        return ks::toString(ks::CreditRole(code - 2));
    };
    // The role lists are few and shared by the credits that have the same.
    QHash<quint64, QStringList> roleLists;
    const auto rolesOf = [&](quint64 packed) -> QStringList {
        auto listed = roleLists.constFind(packed);
        if (listed == roleLists.constEnd()) {
            QStringList roles;
            // Takes the lowest four bits first and undoes the + 1: 0x21 becomes "artist",
            // "albumArtist".
            for (quint64 rest = packed; rest != 0; rest >>= 4) roles.append(roleName((rest & 0xF) - 1));
            listed = roleLists.insert(packed, roles);
        }
        return *listed;
    };

    std::vector<IndexedArtist> artists;
    artists.reserve(found.names.size());
    // The index's albums: those of the artists in order, each album once.
    std::vector<int> albumOrder;
    for (Found::Names& names : found.names) {
        IndexedArtist artist;
        artist.library = found.libraries[std::size_t(names.library)];
        artist.key = found.keys[std::size_t(names.key)];
        // The spelling counted most often becomes the name; on a tie the smaller text wins, so
        // equal counts of two spellings give the same name on each build.
        const std::pair<int, qint64>* spelt = nullptr;
        for (const auto& counted : names.spellings) {
            if (!spelt || counted.second > spelt->second ||
                (counted.second == spelt->second && textLess(found.spellings[std::size_t(counted.first)].text,
                                                             found.spellings[std::size_t(spelt->first)].text)))
                spelt = &counted;
        }
        if (spelt) artist.name = found.spellings[std::size_t(spelt->first)].text;
        // An id from the source's artist list beats any number of counted ones. Otherwise the most
        // frequent id is taken, with the same tie rule as for names, and without any id the field
        // stays empty.
        const auto listedId = found.idsByName.constFind({artist.library, artist.key});
        if (listedId != found.idsByName.constEnd()) {
            artist.id = *listedId;
        } else {
            const std::pair<QString, qint64>* best = nullptr;
            for (const auto& counted : names.ids) {
                if (!best || counted.second > best->second ||
                    (counted.second == best->second && textLess(counted.first, best->first)))
                    best = &counted;
            }
            if (best) artist.id = best->first;
        }
        artist.albums.reserve(qsizetype(names.albums.size()));
        for (const Found::OnAlbum& onAlbum : names.albums) {
            AlbumCredit credit{rolesOf(onAlbum.roles), {}};
            if (onAlbum.trackCount == 1) {
                // Copying this list only shares its data, so the many credits of a single track
                // need no list of their own.
                credit.tracks = found.trackLists[std::size_t(found.links[std::size_t(onAlbum.firstLink)].track)];
            } else {
                credit.tracks.reserve(onAlbum.trackCount);
                for (int link = onAlbum.firstLink; link >= 0; link = found.links[std::size_t(link)].next)
                    credit.tracks.append(found.trackLists[std::size_t(found.links[std::size_t(link)].track)].first());
                // A track id added twice has two track numbers and so two links. `unique` drops
                // only equal neighbours, so the sort has to come first.
                std::sort(credit.tracks.begin(), credit.tracks.end(), textLess);
                credit.tracks.erase(std::unique(credit.tracks.begin(), credit.tracks.end()), credit.tracks.end());
            }
            Found::AlbumMet& met = found.albums[std::size_t(onAlbum.album)];
            artist.albums.append(met.id, std::move(credit)); // each album once, by the builder's numbering
            // Tracks without an album keep their credit under the empty id but bring no album into
            // the index. An album also stays out when all its credits were skipped as those of its
            // filed artist, since no artist here refers to it.
            if (!met.inIndex && !met.id.isEmpty() && (met.listed >= 0 || met.representative)) {
                met.inIndex = true;
                albumOrder.push_back(onAlbum.album);
            }
        }
        // Frees each artist's working data as soon as it is converted, so the counts and the
        // result are not both held in full.
        std::vector<Found::OnAlbum>().swap(names.albums);
        artists.push_back(std::move(artist));
    }
    KeyedList<IndexedAlbum> albums;
    albums.reserve(qsizetype(albumOrder.size()));
    for (const int album : albumOrder) {
        const Found::AlbumMet& met = found.albums[std::size_t(album)];
        albums.append(met.id, met.listed >= 0 ? IndexedAlbum::of(found.listed.at(met.listed))
                                           : IndexedAlbum::of(ks::Album::ofTrack(*met.representative)));
    }
    // Drops the remaining working data; `found` refers to nothing after this line.
    found_ = std::make_unique<Found>();
    return std::make_shared<const ArtistsIndex>(sourceId_, mark_, fileRows_, std::move(artists), std::move(albums));
}

// ---- the build ----

namespace {

// One reading of the source: without a filter it covers everything, and `expected` is set only
// when the number of tracks is fully known.
struct Pass {
    ks::LibraryFilter filter;
    std::optional<qint64> expected;
};

// The build's worker thread and the builder that lives there. However the build ends, the builder
// is let go on that thread, after the pages handed over.
struct BuildWorker {
    static constexpr std::size_t pagesAhead = 2;

    // Declared first so that it is destroyed last. The destructor below still needs it to queue
    // the release, and the builder and the futures go before it.
    ks::JobThread thread{QStringLiteral("Artists index build")};
    std::shared_ptr<ArtistsIndexBuilder> builder;
    std::deque<QFuture<void>> pending;

    BuildWorker() = default;
    BuildWorker(const BuildWorker&) = delete;
    BuildWorker& operator=(const BuildWorker&) = delete;
    ~BuildWorker() {
        if (!builder) return;
        // Moving the builder into the job leaves no reference on this thread, and `held.reset()`
        // drops it while the job runs, not when the job object itself is destroyed. After a normal
        // end the builder was moved away already and nothing is queued.
        std::function<void()> release = [held = std::move(builder)]() mutable { held.reset(); };
        thread.run<void>(std::move(release));
    }
};

} // namespace

// `source` is held by reference across every wait, so it must live until the task ends. The other
// arguments are taken by value and live in the coroutine.
QCoro::Task<ArtistsIndexPtr> buildArtistsIndex(ks::MusicBackend& source, std::shared_ptr<const FileTagOverlay> layer,
                                               std::optional<QString> mark, IndexProgress onProgress,
                                               ks::TrackBatch onTracks) {
    const QList<ks::Library> libraries = source.libraries();
    std::vector<Pass> passes;
    QList<ks::Artist> artists;
    QList<ks::Album> albums;
    qint64 expected = 0;
    // A source that names no libraries is read in one pass without a filter; otherwise each
    // library has its own pass.
    if (libraries.isEmpty()) passes.push_back({std::nullopt, std::nullopt});
    for (const ks::Library& library : libraries) passes.push_back({QSet<QString>{library.id}, std::nullopt});
    for (Pass& pass : passes) {
        // The first lists are taken whole: appending would copy every album on this thread.
        QList<ks::Artist> listed = co_await source.artists(pass.filter);
        if (artists.isEmpty()) artists = std::move(listed);
        else artists.append(std::move(listed));
        QList<ks::Album> found = co_await source.albums(pass.filter);
        qint64 counted = 0;
        // A partial count still helps the progress total, but is not passed on as the pass's
        // expected number. Albums of 10, 12 and an unknown count add 22 to `expected` and leave
        // `pass.expected` unset.
        bool allCounted = !found.isEmpty();
        for (const ks::Album& album : std::as_const(found)) {
            counted += album.trackCount.value_or(0);
            allCounted = allCounted && album.trackCount.has_value();
        }
        expected += counted;
        if (pass.filter && allCounted) pass.expected = counted;
        if (albums.isEmpty()) albums = std::move(found);
        else albums.append(std::move(found));
    }
    if (expected == 0) {
        try {
            expected = co_await source.trackTotal(std::nullopt);
        } catch (...) {
            // The total serves only the progress display, so a failure to get it does not stop the
            // build.
            expected = 0;
        }
    }
    if (layer) {
        const auto layOver = [&layer](const ks::Album& album) { return layer->album(album); };
        // Has to happen before the builder is made, as it takes its own hold of the albums and
        // reads their artists for each track.
        albums = co_await ks::mapInSlices(std::move(albums), layOver);
    }
    if (onProgress) onProgress(0, expected);
    const std::optional<qint64> fileRows =
        layer && layer->length() > 0 ? std::optional<qint64>(layer->length()) : std::nullopt;

    // The builder lives on one worker thread for the whole build and is used only there. Pages
    // are handed over as they come, with at most `pagesAhead` of them not yet added, so that the
    // source gets the next page while the worker adds the last.
    BuildWorker worker;
    // The job returns nothing, so its result comes back through this shared holder, which the job
    // and the coroutine both keep alive.
    auto made = std::make_shared<std::shared_ptr<ArtistsIndexBuilder>>();
    std::function<void()> make = [made, sourceId = source.sourceId(), albums = std::move(albums),
                                  artists = std::move(artists), fileRows, mark]() mutable {
        *made = std::make_shared<ArtistsIndexBuilder>(sourceId, albums, artists, fileRows, mark);
        // The job lets go of its lists on the worker thread. The builder holds its own list of
        // albums, and has taken what it needs from the artists.
        albums = {};
        artists = {};
    };
    QFuture<void> ready = worker.thread.run<void>(std::move(make));
    co_await ready;
    worker.builder = std::move(*made);
    qint64 seen = 0;
    // Captures local variables by reference, which works because each `readTracks` is awaited
    // within this function.
    ks::TrackBatch step = [&](QList<ks::Track> page) -> QCoro::Task<void> {
        seen += page.size();
        // The total is never reported below what was read: with 100 expected and 120 seen, it
        // reports 120 of 120.
        if (onProgress) onProgress(seen, std::max(expected, seen));
        // The callback gets the page as the source gave it, before the file tags are laid over it.
        // It is awaited, so a slow callback holds up the reading.
        if (onTracks) co_await onTracks(page);
        if (layer) {
            const auto layOver = [&layer](const ks::Track& track) { return layer->track(track); };
            page = co_await ks::mapInSlices(std::move(page), layOver);
        }
        // With two pages still waiting, the oldest must be added before another is queued, which
        // bounds the memory held when the source is faster than the worker.
        while (worker.pending.size() >= BuildWorker::pagesAhead) {
            QFuture<void> added = worker.pending.front();
            worker.pending.pop_front();
            co_await added;
        }
        std::function<void()> work = [adding = worker.builder, page = std::move(page)]() mutable {
            adding->add(page);
            // Frees the page on the worker thread and drops the builder reference there, so that a
            // finished job does not keep either alive.
            page = {};
            adding.reset();
        };
        worker.pending.push_back(worker.thread.run<void>(std::move(work)));
    };
    for (const Pass& pass : passes) co_await source.readTracks(pass.filter, step, pass.expected);
    // Every page must be in before `finish`, which empties the builder; awaiting them here also
    // lets an error from adding surface before the result is made.
    while (!worker.pending.empty()) {
        QFuture<void> added = worker.pending.front();
        worker.pending.pop_front();
        co_await added;
    }
    auto built = std::make_shared<ArtistsIndexPtr>();
    // Moves the last reference into the job, so the builder is destroyed on its own thread and
    // `BuildWorker` has nothing left to release.
    std::function<void()> finish = [built, finishing = std::move(worker.builder)]() mutable {
        *built = finishing->finish();
        finishing.reset();
    };
    QFuture<void> finished = worker.thread.run<void>(std::move(finish));
    co_await finished;
    co_return std::move(*built);
}

// Gives up the caller's reference on another thread, since freeing a large index takes time. The
// content is freed there only if no other index or holder still shares it.
void releaseOffThread(ArtistsIndexPtr index) {
    if (index) ks::letGoOnNewThread(std::move(index));
}

// Either a matching id or a matching name key is enough, so an artist is found even where the
// credit carries another id or none. Unlike the builder, it ignores the library and does not leave
// out the artist the album is filed under.
bool creditsArtist(const ks::Track& track, const std::optional<QString>& id, const QString& name) {
    const QString key = ArtistsIndex::keyOf(name);
    const auto matches = [&](const std::optional<QString>& refId, const QString& refName) {
        // Testing `id` first matters: two missing ids compare equal, and without the test a search
        // without an id would match every credit that has none.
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
