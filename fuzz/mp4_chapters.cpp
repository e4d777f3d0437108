// The chapter lists of an MP4 file (the Nero list and the chapter track), read from a file.
#include "fuzz/fuzz_input_file.h"
#include "ks_core/base/error.h"
#include "ks_core/tags/mp4_chapter_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)ks::Mp4ChapterReader::read(ksfuzz::inputFile(ksfuzz::bytesOf(data, size), QStringLiteral(".m4b")));
    } catch (const ks::Error&) {
    }
    return 0;
}
