// Stored and received records read from JSON: tracks, albums, artists, libraries, credits, radio
// seeds and tag changes.
#include "fuzz/fuzz_input_file.h"
#include "ks_core/base/error.h"
#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/credit.h"
#include "ks_core/models/library.h"
#include "ks_core/models/radio_seed.h"
#include "ks_core/models/tag_changes.h"
#include "ks_core/models/track.h"

#include <nlohmann/json.hpp>

// Only the two exception types a reader may use to refuse a record are swallowed; anything else
// escapes and ends the run as a finding. Each record type gets its own call, so a refusal by one
// does not keep the same JSON from the next.
template <typename Read>
void tryRead(Read read) {
    try {
        read();
    } catch (const ks::Error&) {
    } catch (const nlohmann::json::exception&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // With exceptions turned off, malformed text gives a discarded value instead of throwing,
    // which matters because this call is outside tryRead.
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    tryRead([&] { ks::Track::fromJson(json).toJson(); });
    tryRead([&] { ks::Album::fromJson(json).toJson(); });
    tryRead([&] { ks::Artist::fromJson(json).toJson(); });
    tryRead([&] { ks::Library::fromJson(json).toJson(); });
    tryRead([&] { ks::Credit::fromJson(json).toJson(); });
    tryRead([&] { ks::RadioSeed::fromJson(json); });
    tryRead([&] { ks::TagChanges::fromJson(json); });
    return 0;
}
