// The ID3v2 tag at the start of a file: frames read, their payloads inflated and decoded, the tag
// written again.
#include "ks_core/base/error.h"
#include "ks_core/tags/id3v2_tag.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    try {
        const auto tag = ks::Id3v2Tag::readFrom(device, QStringLiteral("fuzzed.mp3"));
        if (!tag) return 0;
        for (const ks::Id3v2Frame& frame : tag->frames) {
            (void)frame.content();
            (void)frame.textValues();
        }
        (void)tag->render(QStringLiteral("fuzzed.mp3"));
    } catch (const ks::Error&) {
    }
    return 0;
}
