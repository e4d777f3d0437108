/*
 * Holds the edits to one file's tags, lays a later set over an earlier one and carries them to
 * JSON and back. A field's presence is what counts: an empty text is a real edit that has to
 * survive every step. The fields are spelled out separately in reading, merging and writing, so a
 * new one must be added to all three or it is lost on the way. The cover bytes travel beside the
 * JSON and are handed back in when it is read.
 */
#include "ks_core/models/tag_changes.h"

#include "ks_core/models/json_fields.h"
#include "ks_core/names.h"

namespace ks {
namespace {

using namespace jsonfields;

constexpr const char* tagChangesRecord = "tag changes";

// Tests presence, not content: a later empty text still replaces "Jazz", since it stands for
// removing the tag.
template <class T>
std::optional<T> laterOr(const std::optional<T>& later, const std::optional<T>& earlier) {
    return later ? later : earlier;
}

// A later value of the one field drops an earlier value of the other, which shares its tag or
// would contradict it.
template <class T, class U>
std::optional<T> laterOrUnless(const std::optional<T>& later, const std::optional<U>& laterOther,
                               const std::optional<T>& earlier) {
    // A later set that holds both fields keeps both; the other one matters only when this one is
    // absent.
    if (later) return later;
    if (laterOther) return std::nullopt;
    return earlier;
}

// Tells absent from false: a stored false is an edit of its own, and a number or text fails the
// read rather than being converted.
template <class J>
std::optional<bool> optionalFlag(const J& map, const char* key) {
    const J* value = find(map, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) failKey(tagChangesRecord, key, "true or false");
    return value->template get<bool>();
}

template <class J>
TagChanges readTagChanges(const J& map, const std::optional<QByteArray>& cover) {
    requireObject(map, tagChangesRecord);
    TagChanges changes;
    changes.title = optionalText(map, "title", tagChangesRecord);
    changes.album = optionalText(map, "album", tagChangesRecord);
    changes.artist = optionalText(map, "artist", tagChangesRecord);
    changes.artists = optionalTextList(map, "artists", tagChangesRecord);
    changes.albumArtist = optionalText(map, "albumArtist", tagChangesRecord);
    changes.albumArtists = optionalTextList(map, "albumArtists", tagChangesRecord);
    changes.compilation = optionalFlag(map, "compilation");
    changes.trackNumber = optionalInteger(map, "trackNumber", tagChangesRecord);
    changes.discNumber = optionalInteger(map, "discNumber", tagChangesRecord);
    changes.year = optionalInteger(map, "year", tagChangesRecord);
    changes.genres = optionalTextList(map, "genres", tagChangesRecord);
    changes.composers = optionalTextList(map, "composers", tagChangesRecord);
    changes.narrator = optionalText(map, "narrator", tagChangesRecord);
    changes.series = optionalText(map, "series", tagChangesRecord);
    changes.seriesPart = optionalText(map, "seriesPart", tagChangesRecord);
    changes.conductors = optionalTextList(map, "conductors", tagChangesRecord);
    changes.lyricists = optionalTextList(map, "lyricists", tagChangesRecord);
    changes.grouping = optionalText(map, "grouping", tagChangesRecord);
    changes.discSubtitle = optionalText(map, "discSubtitle", tagChangesRecord);
    changes.originalYear = optionalInteger(map, "originalYear", tagChangesRecord);
    changes.moods = optionalTextList(map, "moods", tagChangesRecord);
    changes.comment = optionalText(map, "comment", tagChangesRecord);
    changes.bpm = optionalInteger(map, "bpm", tagChangesRecord);
    changes.releaseType = optionalText(map, "releaseType", tagChangesRecord);
    changes.label = optionalText(map, "label", tagChangesRecord);
    // Read without optionalFlag, so a value such as 1 or "true" counts as not set instead of
    // failing the read.
    const J* removeCover = find(map, "removeCover");
    changes.removeCover = removeCover && removeCover->is_boolean() && removeCover->template get<bool>();
    changes.cover = cover;
    return changes;
}

} // namespace

// Compares with a default set through the defaulted operator==, so a new field is covered at once.
// A title set to an empty text, or removeCover alone, makes the set non-empty.
bool TagChanges::isEmpty() const {
    TagChanges nothing;
    return *this == nothing;
}

// The choice goes by presence: an empty composers list still wins over a narrator.
std::optional<QStringList> TagChanges::composerNames() const {
    if (composers) return splitNames(*composers);
    if (narrator) return splitNames({*narrator});
    return std::nullopt;
}

// The merge starts from an empty set, so a field not named here would vanish even if both sides
// had it. The order matters: in a.then(b), the values of b win.
TagChanges TagChanges::then(const TagChanges& later) const {
    TagChanges merged;
    merged.title = laterOr(later.title, title);
    merged.album = laterOr(later.album, album);
    merged.artist = laterOr(later.artist, artist);
    // A later artist line alone drops the earlier list: artists "A" and "B" followed by the line
    // "C" leave just the line. The reverse does not hold, as a later list keeps the earlier line.
    merged.artists = laterOrUnless(later.artists, later.artist, artists);
    merged.albumArtist = laterOr(later.albumArtist, albumArtist);
    merged.albumArtists = laterOrUnless(later.albumArtists, later.albumArtist, albumArtists);
    merged.compilation = laterOr(later.compilation, compilation);
    merged.trackNumber = laterOr(later.trackNumber, trackNumber);
    merged.discNumber = laterOr(later.discNumber, discNumber);
    merged.year = laterOr(later.year, year);
    merged.genres = laterOr(later.genres, genres);
    // These two displace each other both ways: an earlier composer "A" followed by the narrator
    // "N" merges to the narrator alone.
    merged.composers = laterOrUnless(later.composers, later.narrator, composers);
    merged.narrator = laterOrUnless(later.narrator, later.composers, narrator);
    merged.series = laterOr(later.series, series);
    merged.seriesPart = laterOr(later.seriesPart, seriesPart);
    merged.conductors = laterOr(later.conductors, conductors);
    merged.lyricists = laterOr(later.lyricists, lyricists);
    merged.grouping = laterOr(later.grouping, grouping);
    merged.discSubtitle = laterOr(later.discSubtitle, discSubtitle);
    merged.originalYear = laterOr(later.originalYear, originalYear);
    merged.moods = laterOr(later.moods, moods);
    merged.comment = laterOr(later.comment, comment);
    merged.bpm = laterOr(later.bpm, bpm);
    merged.releaseType = laterOr(later.releaseType, releaseType);
    merged.label = laterOr(later.label, label);
    // A later picture cancels any removal, even one in the same set. A later removal leaves
    // merged.cover absent and so discards an earlier picture; with neither, the earlier pair is
    // taken over unchanged.
    if (later.cover) {
        merged.cover = later.cover;
        merged.removeCover = false;
    } else if (later.removeCover) {
        merged.removeCover = true;
    } else {
        merged.cover = cover;
        merged.removeCover = removeCover;
    }
    return merged;
}

nlohmann::ordered_json TagChanges::toJson() const {
    // Started as an object, so that a set without edits is written as {} and not as null.
    auto json = nlohmann::ordered_json::object();
    putPresent(json, "title", title);
    putPresent(json, "album", album);
    putPresent(json, "artist", artist);
    putPresent(json, "artists", artists);
    putPresent(json, "albumArtist", albumArtist);
    putPresent(json, "albumArtists", albumArtists);
    putPresent(json, "compilation", compilation);
    putPresent(json, "trackNumber", trackNumber);
    putPresent(json, "discNumber", discNumber);
    putPresent(json, "year", year);
    putPresent(json, "genres", genres);
    putPresent(json, "composers", composers);
    putPresent(json, "narrator", narrator);
    putPresent(json, "series", series);
    putPresent(json, "seriesPart", seriesPart);
    putPresent(json, "conductors", conductors);
    putPresent(json, "lyricists", lyricists);
    putPresent(json, "grouping", grouping);
    putPresent(json, "discSubtitle", discSubtitle);
    putPresent(json, "originalYear", originalYear);
    putPresent(json, "moods", moods);
    putPresent(json, "comment", comment);
    putPresent(json, "bpm", bpm);
    putPresent(json, "releaseType", releaseType);
    putPresent(json, "label", label);
    if (removeCover) json["removeCover"] = true;
    return json;
}

TagChanges TagChanges::fromJson(const nlohmann::json& map, const std::optional<QByteArray>& cover) {
    return readTagChanges(map, cover);
}
TagChanges TagChanges::fromJson(const nlohmann::ordered_json& map, const std::optional<QByteArray>& cover) {
    return readTagChanges(map, cover);
}

} // namespace ks
