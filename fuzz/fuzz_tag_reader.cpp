// A file's tags read through TagLib and our frame factory, then mapped onto a track row. The first
// byte picks the file name's extension, which steers TagLib's choice of file type.
#include "fuzz/fuzz_input_file.h"
#include "ks_core/base/error.h"
#include "ks_core/tags/tag_mapping.h"
#include "ks_core/tags/tag_reader.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::array<const char*, 10> extensions{".mp3", ".flac", ".m4a", ".ogg", ".opus",
                                                        ".wav", ".aiff", ".tta", ".ape", ".wma"};
    if (size < 1) return 0;
    const QString path = ksfuzz::inputFile(ksfuzz::bytesOf(data + 1, size - 1),
                                           QString::fromLatin1(extensions[data[0] % extensions.size()]));
    try {
        const auto metadata = ks::TagReader::read(path, (data[0] & 0x80) != 0);
        ks::fileTagsOf(metadata, QStringLiteral("title"), QStringLiteral("album"), QStringLiteral("artist"));
    } catch (const ks::Error&) {
    }
    return 0;
}
