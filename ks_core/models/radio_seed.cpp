/*
 * Builds radio seeds from a track, an album, an artist or a genre name, and carries them through
 * JSON. The factories copy what they need, so a seed does not depend on the item it came from.
 * Reading has two outcomes on bad input: nothing when the value is no usable seed, or a
 * JsonFormatError when an optional text has the wrong type, so callers must handle both.
 */
#include "ks_core/models/radio_seed.h"

#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/enum_names.h"
#include "ks_core/models/json_fields.h"
#include "ks_core/models/track.h"

namespace ks {
namespace {

using namespace jsonfields;

constexpr EnumNameTable<RadioKind, 4> radioKindNames{{
    {RadioKind::track, "track"},
    {RadioKind::album, "album"},
    {RadioKind::artist, "artist"},
    {RadioKind::genre, "genre"},
}};

constexpr const char* radioSeedRecord = "radio";

template <class J>
std::optional<RadioSeed> readRadioSeed(const J& value) {
    if (!value.is_object()) return std::nullopt;
    const J* kindName = find(value, "kind");
    const J* id = find(value, "id");
    const J* title = find(value, "title");
    // find returns null for a missing key and for JSON null, so both end here like a value of the
    // wrong type.
    if (!kindName || !kindName->is_string() || !id || !id->is_string() || !title || !title->is_string())
        return std::nullopt;
    // The kind must match exactly: "album" is known, while "Album" gives no seed at all.
    const std::optional<RadioKind> kind = radioKindFromString(textOf(*kindName));
    if (!kind) return std::nullopt;
    RadioSeed seed;
    seed.kind = *kind;
    seed.id = textOf(*id);
    seed.title = textOf(*title);
    // From here a wrong type throws: a "thumb" of 5 is an error, while a missing or null one is
    // just absent.
    seed.thumb = optionalText(value, "thumb", radioSeedRecord);
    seed.artistId = optionalText(value, "artistId", radioSeedRecord);
    seed.artistName = optionalText(value, "artistName", radioSeedRecord);
    seed.albumId = optionalText(value, "albumId", radioSeedRecord);
    // Genres are lenient again: ["Rock", 5] gives [Rock], and anything but an array gives an empty
    // list.
    if (const J* genres = find(value, "genres"); genres && genres->is_array())
        for (const auto& genre : *genres)
            if (genre.is_string()) seed.genres.append(textOf(genre));
    return seed;
}

} // namespace

QString toString(RadioKind kind) { return nameIn(radioKindNames, kind); }

std::optional<RadioKind> radioKindFromString(const QString& name) { return valueIn(radioKindNames, name); }

RadioSeed RadioSeed::track(const Track& track) {
    RadioSeed seed;
    seed.kind = RadioKind::track;
    seed.id = track.id;
    seed.title = track.title;
    seed.thumb = track.thumb;
    seed.artistId = track.artistId;
    // The track's own artist is used only when the album artist is absent; one that is present but
    // empty is kept.
    seed.artistName = track.albumArtist.value_or(track.artistName);
    seed.albumId = track.albumId;
    seed.genres = track.genres;
    return seed;
}

RadioSeed RadioSeed::album(const Album& album) {
    RadioSeed seed;
    seed.kind = RadioKind::album;
    seed.id = album.id;
    seed.title = album.name();
    seed.thumb = album.thumb;
    seed.artistId = album.artistId;
    seed.artistName = album.artistName;
    // An album seed holds its id twice, so code reading albumId works for track and album seeds
    // alike.
    seed.albumId = album.id;
    seed.genres = album.genres;
    return seed;
}

// Fills the artist fields from the artist itself and leaves the album absent and the genres empty.
RadioSeed RadioSeed::artist(const Artist& artist) {
    RadioSeed seed;
    seed.kind = RadioKind::artist;
    seed.id = artist.id;
    seed.title = artist.name;
    seed.thumb = artist.thumb;
    seed.artistId = artist.id;
    seed.artistName = artist.name;
    return seed;
}

RadioSeed RadioSeed::genre(const QString& name) {
    RadioSeed seed;
    seed.kind = RadioKind::genre;
    // The name serves as the id, so two genre seeds with the same name have the same id.
    seed.id = name;
    seed.title = name;
    seed.genres = {name};
    return seed;
}

nlohmann::ordered_json RadioSeed::toJson() const {
    nlohmann::ordered_json json;
    json["kind"] = utf8(toString(kind));
    json["id"] = utf8(id);
    json["title"] = utf8(title);
    // Absent values are written as null, not left out, and the reader takes null as absent, so
    // they survive a round trip.
    json["thumb"] = orNull(thumb);
    json["artistId"] = orNull(artistId);
    json["artistName"] = orNull(artistName);
    json["albumId"] = orNull(albumId);
    json["genres"] = textArray(genres);
    return json;
}

std::optional<RadioSeed> RadioSeed::fromJson(const nlohmann::json& value) { return readRadioSeed(value); }
std::optional<RadioSeed> RadioSeed::fromJson(const nlohmann::ordered_json& value) { return readRadioSeed(value); }

} // namespace ks
