#include "ks_core/models/artist.h"

#include "ks_core/models/json_fields.h"

namespace ks {
namespace {

using namespace jsonfields;

constexpr const char* record = "artist";

template <class J>
Artist read(const J& map) {
    requireObject(map, record);
    Artist artist;
    artist.id = requiredText(map, "id", record);
    artist.name = requiredText(map, "name", record);
    artist.sortName = optionalText(map, "sortName", record).value_or(artist.name);
    artist.library = requiredRecord<Library>(map, "library", record);
    artist.thumb = optionalText(map, "thumb", record);
    artist.background = optionalText(map, "background", record);
    artist.rating = optionalReal(map, "rating", record);
    artist.summary = optionalText(map, "summary", record);
    return artist;
}

} // namespace

nlohmann::ordered_json Artist::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = utf8(id);
    json["name"] = utf8(name);
    json["sortName"] = utf8(sortName);
    json["library"] = library.toJson();
    putPresent(json, "thumb", thumb);
    putPresent(json, "background", background);
    putPresent(json, "rating", rating);
    putPresent(json, "summary", summary);
    return json;
}

Artist Artist::fromJson(const nlohmann::json& map) { return read(map); }
Artist Artist::fromJson(const nlohmann::ordered_json& map) { return read(map); }

} // namespace ks
