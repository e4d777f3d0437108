// The chapter list of an MP4 file: the chapter text track and the "chpl" list.
#include "fuzz/fuzz_input_file.h"
#include "ks_core/tags/mp4_chapter_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ks::Mp4ChapterReader::read(ksfuzz::inputFile(ksfuzz::bytesOf(data, size), QStringLiteral(".m4b")));
    return 0;
}
