// The ID3v2 tag of an MP3 file as the tag writer reads and renders it, and the weighing of its
// compressed frames that the tag reader's frame factory does.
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
            ks::BoundedFrameFactory::framesNotToInflate(bytes.left(10), bytes.mid(10), major);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        auto tag = ks::Id3v2Tag::readFrom(buffer, QStringLiteral("fuzz.mp3"));
        if (!tag) return 0;
        for (const auto& frame : tag->frames) {
            frame.content();
            frame.textValues();
        }
        const ks::TagEdit edit(ks::TagChanges{.title = "T", .artists = QStringList{"A", "B"}, .trackNumber = 3,
                                              .year = 2001, .originalYear = 1999, .comment = "c", .removeCover = true});
        ks::editId3v2Frames(tag->frames, edit);
        tag->render(QStringLiteral("fuzz.mp3"));
    } catch (const ks::Error&) {
    }
    return 0;
}
