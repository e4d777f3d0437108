#include "ks_core/tags/picture_spans.h"

#include "ks_core/tags/ranged_file.h"

#include <QByteArrayView>

#include <array>
#include <optional>
#include <utility>

namespace ks {
namespace {

constexpr qint64 smallestSpan = 4096;
// As much as a read may fetch in all, so that what a read holds stays within twice that.
constexpr qint64 mostFilled = qint64(16) << 20;

quint64 bigEndian(QByteArrayView bytes, qsizetype at, int count) {
    quint64 value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// Four bytes of seven bits each; none when a byte has its high bit set.
std::optional<quint32> synchsafe(QByteArrayView bytes, qsizetype at) {
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        const quint8 byte = quint8(bytes[at + i]);
        if (byte & 0x80) return std::nullopt;
        value = (value << 7) | byte;
    }
    return value;
}

bool isFrameId(QByteArrayView id) {
    for (const char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Walks the structures of the file as far as their headers have been fetched; each walk stops
// where a header it needs is still missing or does not read as one.
class Finder {
public:
    explicit Finder(const RangedFile& file) : file_(file) {}

    std::vector<PictureSpans::Span> find() {
        const qint64 afterTag = id3v2();
        if (!flac(afterTag)) mp4();
        return std::move(spans_);
    }

private:
    std::optional<QByteArrayView> bytesAt(qint64 at, qint64 count) const {
        if (at < 0 || count < 0 || at + count > file_.size()) return std::nullopt;
        return file_.peek(at, at + count);
    }

    void add(qint64 start, qint64 end) {
        if (end - start >= smallestSpan) spans_.push_back({start, end});
    }

    // The picture frames of an ID3v2 tag at the start of the file; the end of the tag (0 when there
    // is none). The frame sizes are taken as TagLib takes them, so that the walk finds the frames
    // it reads.
    qint64 id3v2() {
        const auto header = bytesAt(0, 10);
        if (!header || !header->startsWith("ID3")) return 0;
        const int major = quint8((*header)[3]);
        const quint8 flags = quint8((*header)[5]);
        const auto size = synchsafe(*header, 6);
        if (!size || major < 2 || major > 4) return 0;
        const qint64 end = 10 + qint64(*size); // the frames and padding; a v2.4 footer follows
        const qint64 tagEnd = end + (major == 4 && (flags & 0x10) ? 10 : 0);
        // In an unsynchronised tag (or a compressed v2.2 one) the frames are not the file's bytes.
        if ((flags & 0x80) || (major == 2 && (flags & 0x40))) return tagEnd;
        qint64 at = 10;
        if (flags & 0x40) {
            const auto extended = bytesAt(at, 4);
            if (!extended) return tagEnd;
            if (major == 3) {
                at += 4 + qint64(bigEndian(*extended, 0, 4));
            } else {
                const auto length = synchsafe(*extended, 0);
                if (!length) return tagEnd;
                at += *length;
            }
        }
        const int headerLength = major == 2 ? 6 : 10;
        // Whether a frame starts at the place, as TagLib judges it from the tag's own bytes; none
        // when those have not been fetched.
        const auto startsFrame = [&](qint64 place) -> std::optional<bool> {
            if (place + 4 > end) return false;
            const auto id = bytesAt(place, 4);
            if (!id) return std::nullopt;
            return isFrameId(*id);
        };
        while (at + headerLength <= end) {
            const auto frame = bytesAt(at, headerLength);
            if (!frame || (*frame)[0] == 0 || !isFrameId(frame->first(major == 2 ? 3 : 4))) break;
            const qint64 body = at + headerLength;
            qint64 length = 0;
            if (major == 2) length = qint64(bigEndian(*frame, 3, 3));
            else if (major == 3) length = qint64(bigEndian(*frame, 4, 4));
            else length = synchsafe(*frame, 4).value_or(quint32(bigEndian(*frame, 4, 4)));
            if (length <= 0 || body + length > end) break;
            // Only frames stored as they are: no compression, encryption or the like.
            const bool plain = major == 2 || quint8((*frame)[9]) == 0;
            if (plain && frame->first(major == 2 ? 3 : 4) == (major == 2 ? "PIC" : "APIC")) add(body, body + length);
            qint64 next = body + length;
            // Some writers give v2.4 frames plain sizes; TagLib then goes by what follows the frame.
            // The span above is the shorter reading of the size either way.
            if (major == 4 && length > 127) {
                const auto followed = startsFrame(next);
                if (!followed) break;
                if (!*followed) {
                    const qint64 plainNext = body + qint64(bigEndian(*frame, 4, 4));
                    const auto plainFollowed = startsFrame(plainNext);
                    if (!plainFollowed) break;
                    if (*plainFollowed) next = plainNext;
                }
            }
            at = next;
        }
        return tagEnd;
    }

    // The picture and padding blocks of a FLAC stream at the place; false when none starts there.
    bool flac(qint64 at) {
        const auto marker = bytesAt(at, 4);
        if (!marker || *marker != "fLaC") return false;
        qint64 block = at + 4;
        for (;;) {
            const auto header = bytesAt(block, 4);
            if (!header) return true;
            const int type = quint8((*header)[0]) & 0x7f;
            const qint64 body = block + 4;
            const qint64 end = body + qint64(bigEndian(*header, 1, 3));
            if (end > file_.size()) return true;
            constexpr int padding = 1, picture = 6;
            if (type == padding || type == picture) add(body, end);
            if (quint8((*header)[0]) & 0x80) return true; // the last metadata block
            block = end;
        }
    }

    // The body of the first box of the name inside [from, to), as far as the headers before it
    // were fetched.
    std::optional<std::pair<qint64, qint64>> box(qint64 from, qint64 to, QByteArrayView name) const {
        for (qint64 at = from; at + 8 <= to;) {
            const auto header = bytesAt(at, 8);
            if (!header) return std::nullopt;
            qint64 length = qint64(bigEndian(*header, 0, 4));
            qint64 headerLength = 8;
            if (length == 1) {
                const auto large = bytesAt(at + 8, 8);
                if (!large) return std::nullopt;
                length = qint64(bigEndian(*large, 0, 8));
                headerLength = 16;
            } else if (length == 0) {
                length = to - at;
            }
            if (length < headerLength || length > to - at) return std::nullopt;
            if (header->sliced(4, 4) == name) return std::pair{at + headerLength, at + length};
            at += length;
        }
        return std::nullopt;
    }

    // The cover item of an MP4 file's tags: moov, udta, meta, ilst, covr.
    void mp4() {
        const auto start = bytesAt(0, 8);
        if (!start || start->sliced(4, 4) != "ftyp") return;
        const auto moov = box(0, file_.size(), "moov");
        if (!moov) return;
        const auto udta = box(moov->first, moov->second, "udta");
        if (!udta) return;
        auto meta = box(udta->first, udta->second, "meta");
        if (!meta) return;
        // The meta box is a full box (4 bytes of version and flags before its children), but some
        // writers leave those out: TagLib looks at the name of what follows.
        const auto first = bytesAt(meta->first, 8);
        if (!first) return;
        static const std::array<QByteArrayView, 5> children{"hdlr", "ilst", "mhdr", "ctry", "lang"};
        bool bare = false;
        for (const QByteArrayView child : children) bare = bare || first->sliced(4, 4) == child;
        if (!bare) meta->first += 4;
        const auto ilst = box(meta->first, meta->second, "ilst");
        if (!ilst) return;
        const auto covr = box(ilst->first, ilst->second, "covr");
        if (covr) add(covr->first, covr->second);
    }

    const RangedFile& file_;
    std::vector<PictureSpans::Span> spans_;
};

} // namespace

std::vector<PictureSpans::Span> PictureSpans::of(const RangedFile& file) { return Finder(file).find(); }

void PictureSpans::fillIn(RangedFile& file) {
    qint64 filled = 0;
    for (const Span& span : of(file)) {
        filled += span.end - span.start;
        if (filled > mostFilled) return;
        file.fill(span.start, span.end, '\0');
    }
}

} // namespace ks
