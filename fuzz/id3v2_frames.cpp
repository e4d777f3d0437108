// The ID3v2 tag at the start of a file: the weighing of its compressed frames that the tag
// reader's frame factory does, then the tag as the tag writer reads it (frames read, payloads
// inflated and decoded), edits and writes it again.
#include "fuzz/fuzz_input_file.h"
#include "ks_core/base/error.h"
#include "ks_core/tags/bounded_frame_factory.h"
#include "ks_core/tags/id3v2_tag.h"
#include "ks_core/tags/id3v2_tag_edit.h"
#include "ks_core/tags/tag_edit.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes = ksfuzz::bytesOf(data, size);
    if (bytes.size() >= 10) {
        for (const int major : {2, 3, 4})
            (void)ks::BoundedFrameFactory::framesNotToInflate(bytes.left(10), bytes.mid(10), major);
    }
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    try {
        auto tag = ks::Id3v2Tag::readFrom(device, QStringLiteral("fuzzed.mp3"));
        if (!tag) return 0;
        for (const ks::Id3v2Frame& frame : tag->frames) {
            (void)frame.content();
            (void)frame.textValues();
        }
        (void)tag->render(QStringLiteral("fuzzed.mp3"));
        // A TagEdit only refers to its changes, which must outlive it.
        const ks::TagChanges changes{.title = "T", .artists = QStringList{"A", "B"}, .trackNumber = 3, .year = 2001,
                                     .originalYear = 1999, .comment = "c", .removeCover = true};
        const ks::TagEdit edit(changes);
        ks::editId3v2Frames(tag->frames, edit);
        (void)tag->render(QStringLiteral("fuzzed.mp3"));
    } catch (const ks::Error&) {
    }
    return 0;
}
