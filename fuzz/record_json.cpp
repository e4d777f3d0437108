// The JSON forms of the records that stored files and remote answers hand over: tracks, albums,
// artists, libraries, credits, radio seeds and tag changes.
#include "ks_core/base/error.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/credit.h"
#include "ks_core/models/library.h"
#include "ks_core/models/radio_seed.h"
#include "ks_core/models/tag_changes.h"
#include "ks_core/models/track.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace {

template <typename Read>
void tryRead(Read read) {
    try {
        read();
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    tryRead([&] { (void)ks::Track::fromJson(json).toJson(); });
    tryRead([&] { (void)ks::Album::fromJson(json).toJson(); });
    tryRead([&] { (void)ks::Artist::fromJson(json).toJson(); });
    tryRead([&] { (void)ks::Library::fromJson(json).toJson(); });
    tryRead([&] { (void)ks::Credit::fromJson(json).toJson(); });
    tryRead([&] {
        if (const auto seed = ks::RadioSeed::fromJson(json)) (void)seed->toJson();
    });
    tryRead([&] { (void)ks::TagChanges::fromJson(json).toJson(); });
    return 0;
}
