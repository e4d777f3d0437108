#pragma once

#include <taglib/id3v2framefactory.h>
#include <taglib/tfilestream.h>

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ks {

namespace detail {
// TagLib declares the frame header type protected; a frame subclass may name it for the factory.
struct Id3v2FrameAccess : TagLib::ID3v2::Frame {
    using Header = TagLib::ID3v2::Frame::Header;
};
} // namespace detail

// The last two blocks TagLib read from a stream. TagLib reads an ID3v2 tag as its 10-byte
// header and then its body, right before it parses the frames.
class BlockRecord {
public:
    const TagLib::ByteVector& lastBlock() const { return last_; }
    const TagLib::ByteVector& blockBefore() const { return before_; }

protected:
    void note(const TagLib::ByteVector& block) {
        before_ = last_;
        last_ = block;
    }

private:
    TagLib::ByteVector last_;
    TagLib::ByteVector before_;
};

// A file stream that remembers the last two blocks TagLib read from it and, when asked, keeps
// every large block with the place it was read from. Without the pictures' bytes, a large FLAC
// picture block is not read past its picture's header: TagLib gets the header and zero bytes in
// place of the picture, whose bytes stay in the file (to be read from their place when shown).
class RecordingFileStream : public TagLib::FileStream, public BlockRecord {
public:
    RecordingFileStream(TagLib::FileName name, bool keepLargeBlocks, bool withPictureBytes = true)
        : TagLib::FileStream(name, true), keepLargeBlocks_(keepLargeBlocks), withPictureBytes_(withPictureBytes) {}

    TagLib::ByteVector readBlock(unsigned long length) override;

    // Where `bytes` stand in the file, when they are a part of a kept block that TagLib shares
    // rather than copies (as it does with a picture's bytes stored as they are).
    std::optional<qint64> offsetOf(const TagLib::ByteVector& bytes) const;

private:
    struct KeptBlock {
        qint64 offset = 0;
        TagLib::ByteVector bytes; // held, so that its memory cannot be reused by another block
    };
    static constexpr unsigned long largeBlockBytes = 64 << 10;

    // The block of `length` bytes at `offset` as a FLAC picture block whose picture's bytes are
    // zero, when the 4-byte block header read just before names a picture block of that length
    // and the picture's header read from the file adds up to it; none otherwise (nothing read).
    std::optional<TagLib::ByteVector> pictureBlockWithoutPicture(qint64 offset, unsigned long length);

    bool keepLargeBlocks_;
    bool withPictureBytes_;
    TagLib::ByteVector lastHeader_; // the last 4-byte block read
    std::vector<KeptBlock> kept_;
};

// The ID3v2 frame factory our tag reader gives TagLib. TagLib inflates compressed frames without
// any bound, so a few hundred kilobytes of zlib data can cost gigabytes and seconds. Before the
// frames of a tag are made, this factory looks through the tag's bytes (the last block read from
// the stream) for compressed frames: one whose declared or inflated size passes
// maxInflatedTagBytes, or that would take the tag's compressed frames together past it, is kept
// as an unknown frame that is never inflated, and the rest of the tag is read as usual. A chapter
// or table-of-contents frame holding such a frame is kept unread as well, since TagLib parses the
// frames inside those with its default factory.
class BoundedFrameFactory : public TagLib::ID3v2::FrameFactory {
public:
    explicit BoundedFrameFactory(const BlockRecord& stream) : stream_(stream) {}
    ~BoundedFrameFactory() override = default;

    // The frames of an ID3v2 tag body that are kept unread: by frame id and size as they stand in
    // the file, or, once the weighing has used up its budget, every compressed frame and every
    // frame that holds frames but those weighed and found within the bound. `header` is the tag's
    // 10-byte header, when known.
    using FrameKey = std::pair<QByteArray, quint32>;
    struct Refused {
        QSet<FrameKey> frames;
        QSet<FrameKey> weighed; // compressed frames found within the bound
        bool everyCompressedFrame = false;
        bool everyFrameHoldingFrames = false;

        bool contains(const QByteArray& id, quint32 size, bool compressed) const;
    };
    static Refused framesNotToInflate(const QByteArray& header, QByteArray body, int majorVersion);

protected:
    bool updateFrame(detail::Id3v2FrameAccess::Header* header) const override;

private:
    const BlockRecord& stream_;
    mutable TagLib::ByteVector scanned_;
    mutable Refused refused_;
};

} // namespace ks
