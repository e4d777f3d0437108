/*
 * Picks values out of a file's tags and converts them to JSON and back. of() builds the values, or
 * none when nothing is left; toJson() writes the fields, and fromJson() reads the same keys again
 * when a stored row is loaded. A new field has to be added to of(), isEmpty(), toJson() and
 * fromJson() alike, or it is lost on the way.
 */
#include "app/core/file_tags/file_values.h"

#include "ks_core/models/json_fields.h"

namespace app {
namespace {

using namespace ks::jsonfields;

constexpr const char* record = "file values";

} // namespace

std::optional<FileValues> FileValues::of(const ks::FileTags& tags) {
    FileValues values;
    // With one artist, both the list and `artist` stay empty; with two, both are taken over. Album
    // artists follow the same rule on their own.
    if (tags.artists.size() >= 2) {
        values.artists = tags.artists;
        values.artist = tags.artist;
    }
    if (tags.albumArtists.size() >= 2) {
        values.albumArtists = tags.albumArtists;
        values.albumArtist = tags.albumArtist;
    }
    values.compilation = tags.compilation;
    values.genres = tags.genres;
    values.credits = tags.credits;
    values.work = tags.work;
    values.movementName = tags.movementName;
    values.movementNo = tags.movementNumber;
    values.movementCount = tags.movementCount;
    values.grouping = tags.grouping;
    values.series = tags.series;
    // A part number without a series is dropped.
    if (tags.series) values.seriesPart = tags.seriesPart;
    values.discSubtitle = tags.discSubtitle;
    values.originalYear = tags.originalYear;
    values.moods = tags.moods;
    values.comment = tags.comment;
    values.bpm = tags.bpm;
    values.releaseType = tags.releaseType;
    values.label = tags.label;
    if (values.isEmpty()) return std::nullopt;
    return values;
}

// A false `compilation` counts as nothing. If a field were missing from this test, of() would
// return none for a file that has that field alone.
bool FileValues::isEmpty() const {
    return artists.isEmpty() && albumArtists.isEmpty() && !compilation && genres.isEmpty() && credits.isEmpty() &&
           moods.isEmpty() && !artist && !albumArtist && !work && !movementName && !movementNo && !movementCount &&
           !grouping && !series && !seriesPart && !discSubtitle && !originalYear && !comment && !bpm && !releaseType &&
           !label;
}

// The ordered type keeps the keys in the order they are set here, so equal values give equal text.
nlohmann::ordered_json FileValues::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // `artist` is written only beside its list. of() never sets it without one, so nothing it
    // built is lost here.
    if (!artists.isEmpty()) {
        out["artist"] = orNull(artist);
        out["artists"] = textArray(artists);
    }
    if (!albumArtists.isEmpty()) {
        out["albumArtist"] = orNull(albumArtist);
        out["albumArtists"] = textArray(albumArtists);
    }
    if (compilation) out["compilation"] = true;
    if (!genres.isEmpty()) out["genres"] = textArray(genres);
    if (!credits.isEmpty()) out["credits"] = recordArray(credits);
    putPresent(out, "work", work);
    putPresent(out, "movementName", movementName);
    putPresent(out, "movementNo", movementNo);
    putPresent(out, "movementCount", movementCount);
    putPresent(out, "grouping", grouping);
    putPresent(out, "series", series);
    putPresent(out, "seriesPart", seriesPart);
    putPresent(out, "discSubtitle", discSubtitle);
    putPresent(out, "originalYear", originalYear);
    if (!moods.isEmpty()) out["moods"] = textArray(moods);
    putPresent(out, "comment", comment);
    putPresent(out, "bpm", bpm);
    putPresent(out, "releaseType", releaseType);
    putPresent(out, "label", label);
    return out;
}

// The keys must match those of toJson(), since rows written earlier are read back through here.
// The rule of two names is not applied again.
FileValues FileValues::fromJson(const nlohmann::json& map) {
    requireObject(map, record);
    FileValues values;
    values.artist = optionalText(map, "artist", record);
    values.artists = textList(map, "artists", record);
    values.albumArtist = optionalText(map, "albumArtist", record);
    values.albumArtists = textList(map, "albumArtists", record);
    const auto compilation = map.find("compilation");
    // A missing key or a value that is not a boolean gives false rather than an error.
    values.compilation = compilation != map.end() && compilation->is_boolean() && compilation->get<bool>();
    values.genres = textList(map, "genres", record);
    values.credits = recordList<ks::Credit>(map, "credits", record);
    values.work = optionalText(map, "work", record);
    values.movementName = optionalText(map, "movementName", record);
    values.movementNo = optionalInteger(map, "movementNo", record);
    values.movementCount = optionalInteger(map, "movementCount", record);
    values.grouping = optionalText(map, "grouping", record);
    values.series = optionalText(map, "series", record);
    // Read as a real number, unlike the movement numbers, so a part such as 1.5 is possible.
    values.seriesPart = optionalReal(map, "seriesPart", record);
    values.discSubtitle = optionalText(map, "discSubtitle", record);
    values.originalYear = optionalInteger(map, "originalYear", record);
    values.moods = textList(map, "moods", record);
    values.comment = optionalText(map, "comment", record);
    values.bpm = optionalInteger(map, "bpm", record);
    values.releaseType = optionalText(map, "releaseType", record);
    values.label = optionalText(map, "label", record);
    return values;
}

} // namespace app
