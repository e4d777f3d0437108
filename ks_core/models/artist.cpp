/*
 * Converts artists to and from JSON, with one reading template behind both public overloads.
 * Reading stops with an error at the first bad field, so a half-filled artist is not returned.
 */
#include "ks_core/models/artist.h"

#include "ks_core/models/json_fields.h"

namespace ks {
namespace {

using namespace jsonfields;

constexpr const char* artistRecord = "artist";

template <class J>
Artist readArtist(const J& map) {
    requireObject(map, artistRecord);
    Artist artist;
    artist.id = requiredText(map, "id", artistRecord);
    artist.name = requiredText(map, "name", artistRecord);
    // The name has to be read first, as it stands in for a missing sort form.
    artist.sortName = optionalText(map, "sortName", artistRecord).value_or(artist.name);
    artist.library = requiredRecord<Library>(map, "library", artistRecord);
    artist.thumb = optionalText(map, "thumb", artistRecord);
    artist.background = optionalText(map, "background", artistRecord);
    artist.rating = optionalReal(map, "rating", artistRecord);
    artist.summary = optionalText(map, "summary", artistRecord);
    return artist;
}

} // namespace

nlohmann::ordered_json Artist::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = utf8(id);
    json["name"] = utf8(name);
    // Always written, even when it equals the name, while the optional fields below appear only
    // when they hold a value.
    json["sortName"] = utf8(sortName);
    json["library"] = library.toJson();
    putPresent(json, "thumb", thumb);
    putPresent(json, "background", background);
    putPresent(json, "rating", rating);
    putPresent(json, "summary", summary);
    return json;
}

Artist Artist::fromJson(const nlohmann::json& map) { return readArtist(map); }
Artist Artist::fromJson(const nlohmann::ordered_json& map) { return readArtist(map); }

} // namespace ks
