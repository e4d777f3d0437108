// The bytes of a lyrics file decoded and parsed as LRC or plain lines.
#include "fuzz/fuzz_input_file.h"
#include "ks_core/lyrics/lrc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = ks::decodeLyricsBytes(ksfuzz::bytesOf(data, size));
    ks::parseLyrics(text, ks::LyricsSource::sidecar);
    return 0;
}
