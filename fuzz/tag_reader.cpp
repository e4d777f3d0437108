// The tag reader over a file's bytes and the mapping of what it read, along both of its paths: the
// folder scan's read of a file on disk (MP4 chapters included), and the reader of server files
// over the same bytes held in memory. The first byte picks the extension the name has, which
// steers the choice of file type, and whether the scan reads pictures.
#include "fuzz/fuzz_input_file.h"
#include "ks_core/base/error.h"
#include "ks_core/tags/ranged_file.h"
#include "ks_core/tags/tag_mapping.h"
#include "ks_core/tags/tag_reader.h"

#include <array>
#include <exception>

namespace {

void mapped(const ks::AudioMetadata& metadata, bool withFallbacks) {
    if (withFallbacks)
        (void)ks::fileTagsOf(metadata, QStringLiteral("title"), QStringLiteral("album"), QStringLiteral("artist"));
    else
        (void)ks::fileTagsOf(metadata);
    (void)ks::creditsOf(metadata);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::array<const char*, 12> extensions{".mp3", ".flac", ".m4a", ".m4b", ".ogg", ".opus",
                                                        ".wav", ".aiff", ".wma", ".ape", ".tta", ".bin"};
    if (size < 1) return 0;
    const QString extension = QString::fromLatin1(extensions[(data[0] & 0x7f) % extensions.size()]);
    const bool withPictures = (data[0] & 0x80) != 0;
    const QByteArray bytes = ksfuzz::bytesOf(data + 1, size - 1);

    try {
        mapped(ks::TagReader::read(ksfuzz::inputFile(bytes, extension), withPictures), true);
    } catch (const std::exception&) {
    }

    ks::RangedFile file(bytes.size(), QStringLiteral("/music/a") + extension);
    file.add(0, bytes);
    try {
        mapped(ks::TagReader::readRanged(file, true), false);
    } catch (const std::exception&) {
    }
    return 0;
}
