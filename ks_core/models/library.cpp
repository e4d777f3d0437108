/*
 * Reads and writes a library as a JSON object, through one template for both document types.
 */
#include "ks_core/models/library.h"

#include "ks_core/models/json_fields.h"

namespace ks {
namespace {

constexpr const char* libraryRecord = "library";

template <class J>
Library readLibrary(const J& map) {
    jsonfields::requireObject(map, libraryRecord);
    // Braces evaluate left to right, so when both keys are missing the error names "id".
    return Library{jsonfields::requiredText(map, "id", libraryRecord), jsonfields::requiredText(map, "name", libraryRecord)};
}

} // namespace

nlohmann::ordered_json Library::toJson() const {
    // Pairs that each start with a text make nlohmann build an object here, not an array.
    return {{"id", jsonfields::utf8(id)}, {"name", jsonfields::utf8(name)}};
}

Library Library::fromJson(const nlohmann::json& map) { return readLibrary(map); }
Library Library::fromJson(const nlohmann::ordered_json& map) { return readLibrary(map); }

} // namespace ks
