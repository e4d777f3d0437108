// The JSON forms of the library's records, as stored files and remote answers hand them over.
#include "ks_core/base/error.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/track.h"

#include <nlohmann/json.hpp>

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    try {
        (void)ks::Track::fromJson(json).toJson();
    } catch (const std::exception&) {
    }
    try {
        (void)ks::Album::fromJson(json).toJson();
    } catch (const std::exception&) {
    }
    try {
        (void)ks::Artist::fromJson(json).toJson();
    } catch (const std::exception&) {
    }
    return 0;
}
