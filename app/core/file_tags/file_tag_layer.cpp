/*
 * Lays the values read from files over the tracks and albums of a source, filling gaps and
 * splitting joined artist lines into separate names. Rows are stored per track, with a second
 * index from album to track ids and a cache of what the files of an album agree on. `put` and
 * `remove` keep the three in step by dropping the cached facts of each album they touch. `track`
 * and `album` then answer from that state and return the item as it was when nothing applies.
 */
#include "app/core/file_tags/file_tag_layer.h"

#include "ks_core/slices.h"
#include "ks_core/names.h"

#include <QMap>

#include <algorithm>

namespace app {
namespace {

QString folded(const QString& name) { return ks::nameKey(name); }

bool same(const QString& a, const QString& b) { return folded(a) == folded(b); }

// Compares place by place, so the same names in another order count as different.
bool sameNames(const QList<ks::ArtistRef>& refs, const QStringList& names) {
    if (refs.size() != names.size()) return false;
    for (qsizetype i = 0; i < refs.size(); ++i)
        if (!same(refs[i].name, names[i])) return false;
    return true;
}

// Each name takes the id of the first pool entry that has one and the same folded name, so the
// order of the pool is the order of preference. A name without such an entry gets no id.
QList<ks::ArtistRef> named(const QStringList& names, const QList<ks::ArtistRef>& pool) {
    QList<ks::ArtistRef> refs;
    refs.reserve(names.size());
    for (const QString& name : names) {
        ks::ArtistRef ref{name, std::nullopt};
        for (const ks::ArtistRef& candidate : pool) {
            if (candidate.id && same(candidate.name, name)) {
                ref.id = candidate.id;
                break;
            }
        }
        refs.append(ref);
    }
    return refs;
}

// Text of nothing but white space counts as missing, so a value from the files may replace it.
bool blank(const std::optional<QString>& value) { return !value || value->trimmed().isEmpty(); }

// The most frequent present value; of equal counts the smaller value.
template <typename T>
std::optional<T> mostCommon(const QList<std::optional<T>>& values) {
    // With two files saying 1999, two saying 2004 and one saying nothing, the result is 1999.
    // Without a present value it is none.
    QMap<T, int> counts;
    for (const auto& value : values)
        if (value) ++counts[*value];
    std::optional<T> best;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) { // ascending, so the first of a tie wins
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return best;
}

} // namespace

// The album artist line and its names are voted for as one unit, so the result does not pair the
// line of one file with the names of another. A file with fewer than two names, or without the
// line, casts no vote here but still counts for the other facts.
AlbumFacts AlbumFacts::of(const QList<FileValues>& values, qsizetype trackCount) {
    struct Vote {
        int count = 0;
        QString line;
        QStringList names;
    };
    QMap<QString, Vote> votes; // QString's operator< compares code units
    QList<std::optional<QString>> releaseTypes, labels;
    QList<std::optional<qint64>> originalYears;
    qsizetype compilations = 0;
    for (const FileValues& value : values) {
        if (value.albumArtists.size() >= 2 && value.albumArtist) {
            // The null character between the parts keeps "a", "bc" apart from "ab", "c".
            const QString key = folded(*value.albumArtist) + QChar(u'\0') + ks::caseFolded(value.albumArtists.join(QChar(u'\0')));
            Vote& vote = votes[key];
            ++vote.count;
            // Spellings that fold to the same key share a vote, and the last file counted gives
            // the spelling.
            vote.line = *value.albumArtist;
            vote.names = value.albumArtists;
        }
        releaseTypes.append(value.releaseType);
        labels.append(value.label);
        originalYears.append(value.originalYear);
        if (value.compilation) ++compilations;
    }
    AlbumFacts facts;
    const Vote* best = nullptr;
    // Only a greater count replaces the best and the keys ascend, so a tie goes to the smaller
    // key, whatever order the files come in.
    for (auto it = votes.cbegin(); it != votes.cend(); ++it)
        if (!best || it->count > best->count) best = &*it;
    if (best) {
        facts.albumArtist = best->line;
        facts.albumArtists = best->names;
    }
    facts.releaseType = mostCommon(releaseTypes);
    facts.label = mostCommon(labels);
    facts.originalYear = mostCommon(originalYears);
    // More than half of the album's known tracks must be marked, and tracks without values count
    // too: of 10 tracks, 5 are not enough and 6 are.
    facts.compilation = 2 * compilations > trackCount;
    return facts;
}

// `rows` is taken by value, so the iterators stay valid across the pauses whatever the caller does
// with its own hash.
QCoro::Task<void> FileTagLayer::replace(QHash<QString, FileTagRow> rows) {
    rows_.clear();
    albums_.clear();
    facts_.clear();
    ks::Slicer slicer;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        rows_.insert(it.key(), it.value());
        if (it->albumId) albums_[*it->albumId].insert(it.key());
        if (slicer.isDue()) co_await slicer.pause();
    }
}

void FileTagLayer::index(const FileTagRow& row) {
    if (!row.albumId) return;
    albums_[*row.albumId].insert(row.trackId);
    // Makes `factsOf` count the album anew when it is next asked.
    facts_.remove(*row.albumId);
}

void FileTagLayer::unindex(const QString& trackId, const QString& albumId) {
    if (auto found = albums_.find(albumId); found != albums_.end()) {
        found->remove(trackId);
        // An album that lost its last track is erased, so that no empty sets pile up.
        if (found->isEmpty()) albums_.erase(found);
    }
    facts_.remove(albumId);
}

void FileTagLayer::put(const QList<FileTagRow>& rows) {
    for (const FileTagRow& row : rows) {
        // A track that changed its album must leave the old set, or it would count for both
        // albums. This comes before the insert, which overwrites the old album id.
        if (const auto old = rows_.constFind(row.trackId); old != rows_.cend() && old->albumId && old->albumId != row.albumId)
            unindex(row.trackId, *old->albumId);
        rows_.insert(row.trackId, row);
        index(row);
    }
}

void FileTagLayer::remove(const QStringList& trackIds) {
    for (const QString& trackId : trackIds) {
        const auto found = rows_.find(trackId);
        if (found == rows_.end()) continue;
        // Copied out, because the erase below ends the row that holds it.
        const std::optional<QString> albumId = found->albumId;
        rows_.erase(found);
        if (albumId) unindex(trackId, *albumId);
    }
}

// The pointer leads into the hash and is good only until the rows change. Null means that the
// track has no row.
const FileTagRow* FileTagLayer::row(const QString& trackId) const {
    const auto found = rows_.constFind(trackId);
    return found == rows_.cend() ? nullptr : &*found;
}

ks::Track FileTagLayer::track(const ks::Track& track) const {
    const FileTagRow* found = row(track.id);
    if (!found || !found->values) return track;
    const FileValues& v = *found->values;
    ks::Track out = track;
    bool changed = false;

    // The names of the file count only when its artist line is the same as the source's, so both
    // speak of the same credit. A source line "A & B" with the same line and the names A and B in
    // the file becomes two artists.
    if (v.artists.size() >= 2 && v.artist && same(track.artistName, *v.artist) && !sameNames(track.artists, v.artists)) {
        QList<ks::ArtistRef> pool = track.artists + track.albumArtists;
        // `artistId` is taken as the id of the album artist line, as in the next block. It can
        // therefore stand for the track's artist only when both lines are equal or there is no
        // album artist.
        if ((!track.albumArtist || track.artistName == *track.albumArtist) && track.artistId)
            pool.append({track.artistName, track.artistId});
        out.artists = named(v.artists, pool);
        changed = true;
    }
    // Without an album artist the track's own artist line stands in for it.
    const QString albumArtistLine = track.albumArtist.value_or(track.artistName);
    if (v.albumArtists.size() >= 2 && v.albumArtist && same(albumArtistLine, *v.albumArtist) &&
        !sameNames(track.albumArtists, v.albumArtists)) {
        QList<ks::ArtistRef> pool = track.albumArtists;
        pool.append({albumArtistLine, track.artistId});
        out.albumArtists = named(v.albumArtists, pool);
        changed = true;
    }
    if (!v.credits.isEmpty()) {
        // Holds only the roles the source gave and does not grow in the loop below: a role the
        // source has is left alone, and a role it lacks receives all the file's credits for it.
        QSet<ks::CreditRole> covered;
        for (const ks::Credit& credit : track.contributors) covered.insert(credit.role);
        for (const ks::Credit& credit : v.credits) {
            if (covered.contains(credit.role)) continue;
            out.contributors.append(credit);
            changed = true;
        }
    }
    const auto fillList = [&changed](QStringList& into, const QStringList& from) {
        if (into.isEmpty() && !from.isEmpty()) {
            into = from;
            changed = true;
        }
    };
    // The source's value wins; the file only fills a gap.
    const auto fill = [&changed](auto& into, const auto& from) {
        if (!into && from) {
            into = from;
            changed = true;
        }
    };
    fillList(out.genres, v.genres);
    fillList(out.moods, v.moods);
    fill(out.work, v.work);
    fill(out.movementName, v.movementName);
    fill(out.movementNumber, v.movementNo);
    fill(out.movementCount, v.movementCount);
    fill(out.grouping, v.grouping);
    fill(out.discSubtitle, v.discSubtitle);
    fill(out.originalYear, v.originalYear);
    fill(out.comment, v.comment);
    fill(out.bpm, v.bpm);
    // The part is taken only together with the file's series, so a series named by the source
    // never gets a part number that belongs to another.
    if (!track.series && v.series) {
        out.series = v.series;
        fill(out.seriesPart, v.seriesPart);
        changed = true;
    }
    return changed ? out : track;
}

const AlbumFacts* FileTagLayer::factsOf(const QString& albumId) const {
    // The cache also remembers albums without facts, as an entry that holds no value. A returned
    // pointer leads into the cache and is good only until `facts_` changes.
    if (const auto cached = facts_.constFind(albumId); cached != facts_.cend())
        return cached->has_value() ? &**cached : nullptr;
    QList<FileValues> values;
    qsizetype trackCount = 0;
    if (const auto ids = albums_.constFind(albumId); ids != albums_.cend()) {
        // Counts tracks whose row has no values as well, which the compilation majority needs.
        trackCount = ids->size();
        for (const QString& id : *ids) {
            const FileTagRow* found = row(id);
            if (found && found->values) values.append(*found->values);
        }
    }
    // The entry is created empty first, so an album without values is answered from the cache next
    // time without another scan.
    auto& entry = facts_[albumId];
    if (!values.isEmpty()) entry = AlbumFacts::of(values, trackCount);
    return entry.has_value() ? &*entry : nullptr;
}

ks::Album FileTagLayer::album(const ks::Album& album) const {
    const AlbumFacts* facts = factsOf(album.id);
    if (!facts) return album;
    ks::Album out = album;
    bool changed = false;
    if (facts->albumArtists.size() >= 2 && facts->albumArtist && same(album.artistName, *facts->albumArtist) &&
        !sameNames(album.artists, facts->albumArtists)) {
        QList<ks::ArtistRef> pool = album.artists;
        // Comes last in the pool, so the id of the whole line is used only for a name that equals
        // the line and has no id among the listed artists.
        pool.append({album.artistName, album.artistId});
        out.artists = named(facts->albumArtists, pool);
        changed = true;
    }
    if (blank(album.releaseType) && facts->releaseType) {
        out.releaseType = facts->releaseType;
        changed = true;
    }
    if (blank(album.label) && facts->label) {
        out.label = facts->label;
        changed = true;
    }
    if (!album.originalYear && facts->originalYear) {
        out.originalYear = facts->originalYear;
        changed = true;
    }
    // The files can set the mark but not clear one the source has set.
    if (!album.compilation && facts->compilation) {
        out.compilation = true;
        changed = true;
    }
    return changed ? out : album;
}

} // namespace app
