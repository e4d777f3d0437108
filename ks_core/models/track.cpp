/*
 * Reads and writes a track's JSON form and derives names and credits from its fields. Reading goes
 * through one template for both JSON kinds and fills the fields in turn; writing has a full form
 * and a saved form built from it. Some keys are written as null when absent and others are left
 * out, and that split is part of the stored format. Changes are made on copies, so no method here
 * alters the track it is called on.
 */
#include "ks_core/models/track.h"

#include "ks_core/models/json_fields.h"

#include <algorithm>

namespace ks {
namespace {

using namespace jsonfields;

constexpr const char* trackRecord = "track";

template <class J>
QList<Credit> readContributors(const J& map) {
    QList<Credit> contributors = recordList<Credit>(map, "contributors", trackRecord);
    // Older forms kept the composer as one text; credits given as such win over it.
    const J* legacy = find(map, "composer");
    const bool hasComposer = std::any_of(contributors.cbegin(), contributors.cend(),
                                         [](const Credit& c) { return c.role == CreditRole::composer; });
    // The old text is used only when no composer credit was read. It becomes one credit, unsplit,
    // so "A, B" stays a single name; a blank text adds nothing.
    if (legacy && legacy->is_string() && !hasComposer) {
        const QString name = textOf(*legacy).trimmed();
        if (!name.isEmpty()) contributors.prepend(Credit{CreditRole::composer, name, std::nullopt, std::nullopt});
    }
    return contributors;
}

template <class J>
Track readTrack(const J& map) {
    requireObject(map, trackRecord);
    Track track;
    track.contributors = readContributors(map);
    track.id = requiredText(map, "id", trackRecord);
    track.title = requiredText(map, "title", trackRecord);
    // Must follow the title. The field's own default was taken from a title that was still empty
    // when the track was made, so the fallback has to be applied again here.
    track.sortTitle = optionalText(map, "sortTitle", trackRecord).value_or(track.title);
    track.artistName = requiredText(map, "artistName", trackRecord);
    track.artists = recordList<ArtistRef>(map, "artists", trackRecord);
    track.albumTitle = requiredText(map, "albumTitle", trackRecord);
    track.albumId = optionalText(map, "albumId", trackRecord);
    track.artistId = optionalText(map, "artistId", trackRecord);
    track.albumArtist = optionalText(map, "albumArtist", trackRecord);
    track.albumArtists = recordList<ArtistRef>(map, "albumArtists", trackRecord);
    // A valid integer may still not fit: the count is turned into microseconds, and one too large
    // for that fails the read like a wrong type.
    const std::optional<Duration> duration = durationFromMs(requiredInteger(map, "durationMs", trackRecord));
    if (!duration) failKey(trackRecord, "durationMs", "a playing time");
    track.duration = *duration;
    track.mediaKey = requiredText(map, "mediaKey", trackRecord);
    track.library = requiredRecord<Library>(map, "library", trackRecord);
    track.thumb = optionalText(map, "thumb", trackRecord);
    track.index = optionalInteger(map, "index", trackRecord);
    track.discNumber = optionalInteger(map, "discNumber", trackRecord);
    track.year = optionalInteger(map, "year", trackRecord);
    track.codec = optionalText(map, "codec", trackRecord);
    track.bitrate = optionalInteger(map, "bitrate", trackRecord);
    track.rating = optionalReal(map, "rating", trackRecord);
    track.sampleRate = optionalInteger(map, "sampleRate", trackRecord);
    track.bitDepth = optionalInteger(map, "bitDepth", trackRecord);
    track.gain = optionalReal(map, "gain", trackRecord);
    track.albumGain = optionalReal(map, "albumGain", trackRecord);
    track.peak = optionalReal(map, "peak", trackRecord);
    track.albumPeak = optionalReal(map, "albumPeak", trackRecord);
    // A time that cannot be read does not cost the whole track; the same goes for "addedMs" below.
    track.lastPlayed = lenientTime(map, "lastPlayedMs");
    track.playCount = optionalInteger(map, "playCount", trackRecord);
    track.added = lenientTime(map, "addedMs");
    track.file = optionalText(map, "file", trackRecord);
    track.genres = textList(map, "genres", trackRecord);
    track.work = optionalText(map, "work", trackRecord);
    track.movementName = optionalText(map, "movementName", trackRecord);
    track.movementNumber = optionalCutNumber(map, "movementNumber", trackRecord);
    track.movementCount = optionalCutNumber(map, "movementCount", trackRecord);
    track.grouping = optionalText(map, "grouping", trackRecord);
    track.series = optionalText(map, "series", trackRecord);
    track.seriesPart = optionalReal(map, "seriesPart", trackRecord);
    track.discSubtitle = optionalText(map, "discSubtitle", trackRecord);
    track.originalYear = optionalInteger(map, "originalYear", trackRecord);
    track.moods = textList(map, "moods", trackRecord);
    track.comment = optionalText(map, "comment", trackRecord);
    track.bpm = optionalInteger(map, "bpm", trackRecord);
    return track;
}

// For fields that hold a plain value, such as the lists. An empty list is a replacement too and
// empties the field, while an absent one leaves it alone.
template <class T>
void replace(T& field, const std::optional<T>& replacement) {
    if (replacement) field = *replacement;
}

// For optional fields. The form above cannot match them, as its two arguments would give different
// types for T.
template <class T>
void replace(std::optional<T>& field, const std::optional<T>& replacement) {
    if (replacement) field = replacement;
}

// OptionalReal is a type of its own while its replacement is an optional double, so neither
// template fits and this overload unwraps the value.
void replace(OptionalReal& field, const std::optional<double>& replacement) {
    if (replacement) field = *replacement;
}

} // namespace

// Fields not listed here, such as the id, title and duration, are carried over from this track. A
// new entry in Replacements has no effect until it gets a line here.
Track Track::copyWith(const Replacements& r) const {
    Track copy = *this;
    replace(copy.albumArtists, r.albumArtists);
    replace(copy.albumGain, r.albumGain);
    replace(copy.albumPeak, r.albumPeak);
    replace(copy.artists, r.artists);
    replace(copy.bitDepth, r.bitDepth);
    replace(copy.bitrate, r.bitrate);
    replace(copy.bpm, r.bpm);
    replace(copy.comment, r.comment);
    replace(copy.contributors, r.contributors);
    replace(copy.discSubtitle, r.discSubtitle);
    replace(copy.gain, r.gain);
    replace(copy.genres, r.genres);
    replace(copy.grouping, r.grouping);
    replace(copy.moods, r.moods);
    replace(copy.movementCount, r.movementCount);
    replace(copy.movementName, r.movementName);
    replace(copy.movementNumber, r.movementNumber);
    replace(copy.originalYear, r.originalYear);
    replace(copy.peak, r.peak);
    replace(copy.sampleRate, r.sampleRate);
    replace(copy.series, r.series);
    replace(copy.seriesPart, r.seriesPart);
    replace(copy.work, r.work);
    return copy;
}

// Keys set with orNull are there even without a value, while empty lists and absent putPresent
// fields are left out. Among the lists, genres is the exception and is written even when empty.
nlohmann::ordered_json Track::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = utf8(id);
    json["title"] = utf8(title);
    json["sortTitle"] = utf8(sortTitle);
    json["artistName"] = utf8(artistName);
    json["albumTitle"] = utf8(albumTitle);
    json["albumId"] = orNull(albumId);
    json["artistId"] = orNull(artistId);
    json["albumArtist"] = orNull(albumArtist);
    if (!albumArtists.isEmpty()) json["albumArtists"] = recordArray(albumArtists);
    // Anything below a millisecond is cut off: 2,500 microseconds are written as 2 and read back
    // as 2,000.
    json["durationMs"] = wholeMilliseconds(duration);
    json["mediaKey"] = utf8(mediaKey);
    json["library"] = library.toJson();
    json["thumb"] = orNull(thumb);
    json["index"] = orNull(index);
    json["discNumber"] = orNull(discNumber);
    json["year"] = orNull(year);
    json["codec"] = orNull(codec);
    json["bitrate"] = orNull(bitrate);
    json["rating"] = orNull(rating);
    json["sampleRate"] = orNull(sampleRate);
    json["bitDepth"] = orNull(bitDepth);
    json["gain"] = orNull(gain);
    json["albumGain"] = orNull(albumGain);
    json["peak"] = orNull(peak);
    json["albumPeak"] = orNull(albumPeak);
    json["lastPlayedMs"] = orNull(lastPlayed);
    json["playCount"] = orNull(playCount);
    json["addedMs"] = orNull(added);
    json["file"] = orNull(file);
    json["genres"] = textArray(genres);
    if (!artists.isEmpty()) json["artists"] = recordArray(artists);
    if (!contributors.isEmpty()) json["contributors"] = recordArray(contributors);
    putPresent(json, "work", work);
    putPresent(json, "movementName", movementName);
    putPresent(json, "movementNumber", movementNumber);
    putPresent(json, "movementCount", movementCount);
    putPresent(json, "grouping", grouping);
    putPresent(json, "series", series);
    putPresent(json, "seriesPart", seriesPart);
    putPresent(json, "discSubtitle", discSubtitle);
    putPresent(json, "originalYear", originalYear);
    if (!moods.isEmpty()) json["moods"] = textArray(moods);
    putPresent(json, "comment", comment);
    putPresent(json, "bpm", bpm);
    return json;
}

nlohmann::ordered_json Track::toSavedJson() const {
    nlohmann::ordered_json json = toJson();
    const QList<Credit> kept = composers();
    // The kept credits are a subset, so equal counts mean that nothing was filtered out and the
    // full form can be used as it is. That includes a track with no credits.
    if (kept.size() == contributors.size()) return json;
    // Without a composer the key goes away, just as toJson omits an empty list. Otherwise three
    // credits with one composer among them shrink to an array of one.
    if (kept.isEmpty()) json.erase("contributors");
    else json["contributors"] = recordArray(kept);
    return json;
}

Track Track::fromJson(const nlohmann::json& map) { return readTrack(map); }
Track Track::fromJson(const nlohmann::ordered_json& map) { return readTrack(map); }

QList<Credit> Track::contributorsAs(CreditRole role) const {
    QList<Credit> found;
    for (const Credit& credit : contributors)
        if (credit.role == role) found.append(credit);
    return found;
}

// Names are compared exactly and keep the order of first appearance: credits "B", "A", "B" give
// "B, A".
std::optional<QString> Track::composer() const {
    QStringList names;
    for (const Credit& credit : contributors)
        if (credit.role == CreditRole::composer && !names.contains(credit.name)) names.append(credit.name);
    if (names.isEmpty()) return std::nullopt;
    return names.join(QStringLiteral(", "));
}

QList<ArtistRef> Track::credits() const {
    if (!artists.isEmpty()) return artists;
    // The id goes with the artist line only when there is no album artist or it equals that line.
    // With the line "Guest" and the album artist "Band", the reference is "Guest" without an id.
    const bool ownsId = !albumArtist || *albumArtist == artistName;
    return {ArtistRef{artistName, ownsId ? artistId : std::nullopt}};
}

// A title of spaces alone counts as blank; one with text in it is returned untrimmed.
QString Track::albumName() const {
    return albumTitle.trimmed().isEmpty() ? QStringLiteral("Unknown album") : albumTitle;
}

} // namespace ks
