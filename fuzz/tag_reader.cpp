// The tag reader over a whole file held in memory, as the reader of server files sees it, and the
// mapping of what it read. The first byte picks the kind of file the name says it is.
#include "ks_core/base/error.h"
#include "ks_core/tags/ranged_file.h"
#include "ks_core/tags/tag_mapping.h"
#include "ks_core/tags/tag_reader.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* names[] = {"a.mp3", "a.flac", "a.m4a", "a.ogg", "a.opus", "a.wav", "a.aiff", "a.wma", "a.ape", "a.tta"};
    const char* name = names[data[0] % (sizeof names / sizeof *names)];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    ks::RangedFile file(bytes.size(), QString::fromLatin1(name));
    file.add(0, bytes);
    try {
        const ks::AudioMetadata metadata = ks::TagReader::readRanged(file, true);
        (void)ks::fileTagsOf(metadata, QStringLiteral("fallback"));
        (void)ks::creditsOf(metadata);
    } catch (const std::exception&) {
    }
    return 0;
}
