#include "ks_core/models/library.h"

#include "ks_core/models/json_fields.h"

namespace ks {
namespace {

constexpr const char* record = "library";

template <class J>
Library read(const J& map) {
    jsonfields::requireObject(map, record);
    return Library{jsonfields::requiredText(map, "id", record), jsonfields::requiredText(map, "name", record)};
}

} // namespace

nlohmann::ordered_json Library::toJson() const {
    return {{"id", jsonfields::utf8(id)}, {"name", jsonfields::utf8(name)}};
}

Library Library::fromJson(const nlohmann::json& map) { return read(map); }
Library Library::fromJson(const nlohmann::ordered_json& map) { return read(map); }

} // namespace ks
