#include "ks_core/tags/bounded_frame_factory.h"

#include "ks_core/tags/bounded_inflate.h"
#include "ks_core/tags/id3v2_numbers.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace ks {
namespace {

using id3v2::bigEndianAt;
using id3v2::synchsafeAt;

constexpr qsizetype frameHeaderLength = 10;
// What one weighing of a compressed frame costs at least, so that a tag of many tiny hostile
// streams runs out of its bound as well.
constexpr qsizetype leastCostOfAWeighing = 1024;
// The inflating that the weighing of one tag may do, frames that pass the bound included.
constexpr qsizetype weighingBudget = 4 * maxInflatedTagBytes;

bool isFrameIdChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isFrameIdAt(const QByteArray& bytes, qsizetype at) {
    const char* id = bytes.constData() + at;
    return isFrameIdChar(id[0]) && isFrameIdChar(id[1]) && isFrameIdChar(id[2]) && isFrameIdChar(id[3]);
}

// The first place from `at` on that reads as the header of a compressed frame, or the end. A
// tag's body is mostly picture bytes, so places are passed four at a time where they can be: no
// place whose id would hold a byte that no frame id has starts a header.
qsizetype nextCompressedHeader(const QByteArray& body, qsizetype at, bool version3) {
    const char* bytes = body.constData();
    const quint8 compressed = version3 ? 0x80 : 0x08;
    for (const qsizetype last = body.size() - frameHeaderLength; at <= last;) {
        if (!isFrameIdChar(bytes[at + 3])) {
            at += 4;
            continue;
        }
        if ((quint8(bytes[at + 9]) & compressed) && isFrameIdAt(body, at)) return at;
        ++at;
    }
    return body.size();
}

bool holdsFrames(const QByteArray& id) { return id == "CHAP" || id == "CTOC"; }

// The bytes with every zero that follows a 0xff taken out; copied a run at a time, as a large
// picture frame is mostly runs between its 0xff bytes.
QByteArray withoutUnsynchronisation(QByteArrayView bytes) {
    QByteArray plain;
    plain.reserve(bytes.size());
    qsizetype from = 0;
    while (from < bytes.size()) {
        const void* found = std::memchr(bytes.data() + from, 0xff, size_t(bytes.size() - from));
        const qsizetype ff = found ? static_cast<const char*>(found) - bytes.data() : bytes.size();
        const qsizetype runEnd = std::min(ff + 1, bytes.size()); // the 0xff itself stays
        plain.append(bytes.data() + from, runEnd - from);
        from = runEnd;
        if (found && from < bytes.size() && bytes[from] == '\0') ++from;
    }
    return plain;
}

// The first bytes of withoutUnsynchronisation(bytes) past `skip`, at least `count` of them when
// there are as many: a decoded zero is dropped only after a kept 0xff, so 2 × (skip + count) bytes
// of input decode to skip + count at least.
QByteArray decodedStart(QByteArrayView bytes, qsizetype skip, qsizetype count) {
    return withoutUnsynchronisation(bytes.first(std::min(bytes.size(), 2 * (skip + count)))).mid(skip, count);
}

QByteArray qBytes(const TagLib::ByteVector& bytes) { return QByteArray(bytes.data(), qsizetype(bytes.size())); }

// The sizes TagLib may read from a frame header: ID3v2.4 sizes are synchsafe, but TagLib also
// takes them as plain numbers, as some writers put them.
QList<quint32> sizesAt(const QByteArray& body, qsizetype at, bool version3) {
    QList<quint32> sizes{bigEndianAt(body, at + 4)};
    if (!version3) {
        if (const auto synchsafe = synchsafeAt(body, at + 4); synchsafe && *synchsafe != sizes.first())
            sizes.append(*synchsafe);
    }
    return sizes;
}

} // namespace

std::optional<TagLib::ByteVector> RecordingFileStream::pictureBlockWithoutPicture(qint64 offset, unsigned long length) {
    // A FLAC metadata block header: the last-block flag and the type (6, a picture), then the
    // length in 24 bits.
    constexpr char pictureBlockType = 6;
    if (lastHeader_.size() != 4 || (lastHeader_[0] & 0x7f) != pictureBlockType || lastHeader_.toUInt(1U, 3U) != length)
        return std::nullopt;
    // The picture's type, its MIME type and description with their lengths, four numbers of its
    // look and the length of its bytes, which fill the rest of the block.
    constexpr unsigned long headBytes = 4096;
    TagLib::ByteVector head = TagLib::FileStream::readBlock(std::min(headBytes, length));
    const auto numberAt = [&](unsigned long at) -> std::optional<unsigned long> {
        if (at + 4 > head.size()) return std::nullopt;
        return head.toUInt(unsigned(at), true);
    };
    std::optional<unsigned long> fitted;
    if (const auto mimeLength = numberAt(4)) {
        const unsigned long descriptionAt = 8 + *mimeLength;
        if (const auto descriptionLength = numberAt(descriptionAt)) {
            const unsigned long lengthAt = descriptionAt + 4 + *descriptionLength + 16;
            if (const auto dataLength = numberAt(lengthAt); dataLength && lengthAt + 4 + *dataLength == length)
                fitted = lengthAt + 4;
        }
    }
    if (!fitted || *fitted > head.size()) {
        seek(long(offset), Beginning);
        return std::nullopt;
    }
    TagLib::ByteVector block = head.mid(0, unsigned(*fitted));
    block.resize(unsigned(length), '\0');
    seek(long(offset + qint64(length)), Beginning);
    return block;
}

TagLib::ByteVector RecordingFileStream::readBlock(unsigned long length) {
    const qint64 offset = tell();
    std::optional<TagLib::ByteVector> inPlace;
    if (!withPictureBytes_ && length >= largeBlockBytes) inPlace = pictureBlockWithoutPicture(offset, length);
    TagLib::ByteVector block = inPlace ? *inPlace : TagLib::FileStream::readBlock(length);
    lastHeader_ = length == 4 ? block : TagLib::ByteVector();
    note(block);
    if (keepLargeBlocks_ && block.size() >= largeBlockBytes) kept_.push_back({offset, block});
    return block;
}

std::optional<qint64> RecordingFileStream::offsetOf(const TagLib::ByteVector& bytes) const {
    if (bytes.isEmpty()) return std::nullopt;
    const std::less_equal<const char*> notAfter;
    const char* start = bytes.data();
    const char* end = start + bytes.size();
    for (const KeptBlock& block : kept_) {
        const char* blockStart = block.bytes.data();
        if (notAfter(blockStart, start) && notAfter(end, blockStart + block.bytes.size()))
            return block.offset + qint64(start - blockStart);
    }
    return std::nullopt;
}

bool BoundedFrameFactory::Refused::contains(const QByteArray& id, quint32 size, bool compressed) const {
    // A frame that neither inflates nor holds frames costs nothing, whatever place of the tag
    // shares its id and size.
    if (!compressed && !holdsFrames(id)) return false;
    if (frames.contains({id, size})) return true;
    if (weighed.contains({id, size})) return false;
    return (compressed && everyCompressedFrame) || (everyFrameHoldingFrames && holdsFrames(id));
}

BoundedFrameFactory::Refused BoundedFrameFactory::framesNotToInflate(const QByteArray& header, QByteArray body,
                                                                     int majorVersion) {
    Refused refused;
    if (majorVersion < 3) return refused; // ID3v2.2 frames have no compression flag
    const bool version3 = majorVersion == 3;
    const quint8 tagFlags = header.size() >= 10 && header.startsWith("ID3") ? quint8(header.at(5)) : 0;
    const bool tagUnsynchronised = tagFlags & 0x80;
    if (version3 && tagUnsynchronised) body = withoutUnsynchronisation(body);

    // Every place of the body that reads as the header of a compressed frame is weighed, not only
    // those a walk from frame to frame reaches, so that no reading of a damaged tag meets a frame
    // that was not. The frames kept inflate to the bound at most together; every weighing counts
    // against a budget of its own, whether it succeeds or not.
    qsizetype budget = weighingBudget;
    qsizetype kept = 0;
    std::vector<qsizetype> refusedPlaces;
    const auto refuse = [&](qsizetype at, const QByteArray& id) {
        for (const quint32 size : sizesAt(body, at, version3)) refused.frames.insert({id, size});
        refusedPlaces.push_back(at);
    };
    for (qsizetype at = nextCompressedHeader(body, 0, version3); at < body.size();
         at = nextCompressedHeader(body, at + 1, version3)) {
        if (budget <= 0) {
            refused.everyCompressedFrame = true;
            refused.everyFrameHoldingFrames = true;
            break;
        }
        const QByteArray id = body.mid(at, 4);
        const qsizetype sizeAt = at + frameHeaderLength; // the decompressed size comes first
        if (holdsFrames(id) || sizeAt + 4 > body.size()) {
            refuse(at, id);
            continue;
        }
        const quint32 declared =
            version3 ? bigEndianAt(body, sizeAt) : synchsafeAt(body, sizeAt).value_or(bigEndianAt(body, sizeAt));
        if (qsizetype(declared) > maxInflatedTagBytes) {
            refuse(at, id);
            continue;
        }
        QByteArray decoded;
        QByteArrayView compressed = QByteArrayView(body).sliced(sizeAt + 4);
        if (!version3 && (tagUnsynchronised || (quint8(body.at(at + 9)) & 0x02))) {
            const qsizetype size = std::min<qsizetype>(sizesAt(body, at, version3).last(), body.size() - sizeAt);
            const QByteArrayView frame = QByteArrayView(body).sliced(sizeAt, size);
            // Most places that read as a compressed frame inside a picture are no zlib stream:
            // those are refused from their first decoded bytes, without decoding the rest.
            decoded = decodedStart(frame, 4, 2);
            if (startsAsZlibStream(decoded)) decoded = withoutUnsynchronisation(frame).mid(4);
            compressed = decoded;
            budget -= size;
        }
        qsizetype worked = 0;
        const auto inflated =
            inflatedSizeAtMost(compressed, std::max<qsizetype>(std::min(budget, maxInflatedTagBytes - kept), 0), worked);
        budget -= std::max(worked, leastCostOfAWeighing);
        if (!inflated) {
            refuse(at, id);
            continue;
        }
        kept += *inflated;
        for (const quint32 size : sizesAt(body, at, version3)) refused.weighed.insert({id, size});
    }
    if (refused.everyFrameHoldingFrames || refusedPlaces.empty()) return refused;

    // TagLib reads the frames inside chapter and table-of-contents frames with its own factory, so
    // one that holds a refused frame is kept unread as a whole.
    for (qsizetype at = 0; at + frameHeaderLength <= body.size(); ++at) {
        if (body.at(at) != 'C' || !isFrameIdAt(body, at)) continue;
        const QByteArray id = body.mid(at, 4);
        if (!holdsFrames(id)) continue;
        for (const quint32 size : sizesAt(body, at, version3)) {
            const qsizetype end = at + frameHeaderLength + qsizetype(size);
            const auto inside = std::upper_bound(refusedPlaces.begin(), refusedPlaces.end(), at);
            if (inside != refusedPlaces.end() && *inside < end) refused.frames.insert({id, size});
        }
    }
    return refused;
}

bool BoundedFrameFactory::updateFrame(detail::Id3v2FrameAccess::Header* header) const {
    // Most tags have no frame that could cost anything: their bytes, pictures and all, are not
    // looked through.
    const TagLib::ByteVector& frameId = header->frameID();
    if (!header->compression() && frameId != "CHAP" && frameId != "CTOC")
        return TagLib::ID3v2::FrameFactory::updateFrame(header);
    const QByteArray id = qBytes(frameId);
    const TagLib::ByteVector& body = stream_.lastBlock();
    // Once per tag, not per frame. The recorded block is compared by its bytes' place, read
    // through const access: the non-const one would detach a copy of the whole tag.
    if (body.data() != std::as_const(scanned_).data() || body.size() != scanned_.size()) {
        scanned_ = body;
        // The body is only read, and TagLib keeps it while it makes the tag's frames.
        refused_ = framesNotToInflate(qBytes(stream_.blockBefore()),
                                      QByteArray::fromRawData(body.data(), qsizetype(body.size())),
                                      int(header->version()));
    }
    if (!refused_.contains(id, header->frameSize(), header->compression()))
        return TagLib::ID3v2::FrameFactory::updateFrame(header);
    // Kept as an unknown frame: its header is read anew without flags (TagLib renders none), so
    // that nothing inflates it. The rest of the tag is read as usual.
    if (header->compression()) header->setData(header->render(), header->version());
    return false;
}

} // namespace ks
