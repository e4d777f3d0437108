/*
 * Converts albums to and from JSON, derives an album from one of its tracks and supplies fallbacks
 * for display. Reading runs through one template that serves both nlohmann object types, and the
 * field helpers report a bad value under the record name given here. Writing leaves out absent
 * values, empty lists and a false compilation flag.
 */
#include "ks_core/models/album.h"

#include "ks_core/models/json_fields.h"
#include "ks_core/models/track.h"

namespace ks {
namespace {

using namespace jsonfields;

constexpr const char* albumRecord = "album";

template <class J>
Album readAlbum(const J& map) {
    requireObject(map, albumRecord);
    Album album;
    album.id = requiredText(map, "id", albumRecord);
    album.title = requiredText(map, "title", albumRecord);
    // Must come after the title is read, since the title is the fallback.
    album.sortTitle = optionalText(map, "sortTitle", albumRecord).value_or(album.title);
    album.artistName = requiredText(map, "artistName", albumRecord);
    album.artistId = optionalText(map, "artistId", albumRecord);
    album.artists = recordList<ArtistRef>(map, "artists", albumRecord);
    const J* compilation = find(map, "compilation");
    // The type is checked before get<bool>(), which would throw on another type; a missing key, a
    // number or a text therefore reads as false.
    album.compilation = compilation && compilation->is_boolean() && compilation->template get<bool>();
    album.library = requiredRecord<Library>(map, "library", albumRecord);
    album.thumb = optionalText(map, "thumb", albumRecord);
    album.year = optionalInteger(map, "year", albumRecord);
    album.genres = textList(map, "genres", albumRecord);
    album.rating = optionalReal(map, "rating", albumRecord);
    album.summary = optionalText(map, "summary", albumRecord);
    album.added = lenientTime(map, "addedMs");
    album.trackCount = optionalInteger(map, "trackCount", albumRecord);
    album.narrator = optionalText(map, "narrator", albumRecord);
    album.series = optionalText(map, "series", albumRecord);
    album.seriesPart = optionalReal(map, "seriesPart", albumRecord);
    album.releaseType = optionalText(map, "releaseType", albumRecord);
    album.originalYear = optionalInteger(map, "originalYear", albumRecord);
    album.label = optionalText(map, "label", albumRecord);
    return album;
}

} // namespace

Album Album::copyWith(const Replacements& r) const {
    Album copy = *this;
    // The first three fields are plain values in Album, so the replacement is unwrapped; a present
    // but empty list does clear the album's list. The last three are optionals themselves and can
    // be replaced here but not reset to absent.
    if (r.artists) copy.artists = *r.artists;
    if (r.compilation) copy.compilation = *r.compilation;
    if (r.genres) copy.genres = *r.genres;
    if (r.label) copy.label = r.label;
    if (r.originalYear) copy.originalYear = r.originalYear;
    if (r.releaseType) copy.releaseType = r.releaseType;
    return copy;
}

nlohmann::ordered_json Album::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = utf8(id);
    json["title"] = utf8(title);
    json["sortTitle"] = utf8(sortTitle);
    json["artistName"] = utf8(artistName);
    putPresent(json, "artistId", artistId);
    if (!artists.isEmpty()) json["artists"] = recordArray(artists);
    // Written only when true; readAlbum takes a missing key as false, so the flag survives the
    // round trip.
    if (compilation) json["compilation"] = true;
    json["library"] = library.toJson();
    putPresent(json, "thumb", thumb);
    putPresent(json, "year", year);
    if (!genres.isEmpty()) json["genres"] = textArray(genres);
    putPresent(json, "rating", rating);
    putPresent(json, "summary", summary);
    putPresent(json, "addedMs", added);
    putPresent(json, "trackCount", trackCount);
    putPresent(json, "narrator", narrator);
    putPresent(json, "series", series);
    putPresent(json, "seriesPart", seriesPart);
    putPresent(json, "releaseType", releaseType);
    putPresent(json, "originalYear", originalYear);
    putPresent(json, "label", label);
    return json;
}

Album Album::fromJson(const nlohmann::json& map) { return readAlbum(map); }
Album Album::fromJson(const nlohmann::ordered_json& map) { return readAlbum(map); }

Album Album::ofTrack(const Track& track) {
    // Checked only in builds with assertions; in others a track without an album id gives an album
    // with an empty id.
    Q_ASSERT(track.albumId);
    Album album;
    album.id = track.albumId.value_or(QString());
    album.title = track.albumTitle;
    // Set explicitly because the member's default was taken from the title while that was still
    // empty. Fields not assigned here, such as genres and rating, keep their defaults.
    album.sortTitle = track.albumTitle;
    album.artistName = track.albumArtist.value_or(track.artistName);
    album.artistId = track.artistId;
    album.artists = track.albumArtists;
    album.library = track.library;
    album.thumb = track.thumb;
    album.year = track.year;
    return album;
}

QList<ArtistRef> Album::credits() const {
    // The result is never empty: without separate artists it holds one reference, whose id may be
    // absent.
    if (!artists.isEmpty()) return artists;
    return {ArtistRef{artistName, artistId}};
}

QString Album::name() const {
    // Trimming serves only the test; a title with words is returned with its outer spaces.
    return title.trimmed().isEmpty() ? QStringLiteral("Unknown album") : title;
}

} // namespace ks
