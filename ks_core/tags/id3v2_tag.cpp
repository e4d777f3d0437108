/*
 * Turns the ID3v2.3 or 2.4 tag at the start of a file into a list of 2.4 frames, and such a list
 * back into tag bytes. Id3v2Tag::readFrom checks the header, framesOf cuts the body into frames
 * and converts 2.3 ones, and the public list can then be changed before render joins it. Frame
 * data stays raw in between: content and textValues decode it on request, so a frame that cannot
 * be decoded can still be written back. Damage to the structure ends in an Error from
 * cannotRewrite, so no partial list is returned.
 */
#include "ks_core/tags/id3v2_tag.h"

#include "ks_core/base/error.h"
#include "ks_core/base/utf16_text.h"
#include "ks_core/tags/bounded_inflate.h"

#include <QIODevice>
#include <QtEndian>

namespace ks {
namespace {

// The tag header, the footer and a frame header all have this length.
constexpr qsizetype headerLength = 10;
// 268435455, the most that four bytes of seven bits can hold. It bounds a frame, the tag body and
// a converted data length.
constexpr quint32 largestSynchsafe = (1u << 28) - 1;

// Header flags.
constexpr quint8 tagUnsynchronised = 0x80;
constexpr quint8 tagExtendedHeader = 0x40;
constexpr quint8 tagFooter = 0x10;

// ID3v2.4 frame format flags.
constexpr quint16 frameGrouped = 0x40;
constexpr quint16 frameCompressed = 0x08;
constexpr quint16 frameEncrypted = 0x04;
constexpr quint16 frameUnsynchronised = 0x02;
// Four synchsafe bytes then stand in the data, after the group and encryption bytes if there are
// any.
constexpr quint16 frameDataLength = 0x01;

// Never returns, which is why callers may dereference an optional straight after the check that
// leads here.
[[noreturn]] void cannotRewrite(const QString& path, const QString& reason) {
    throw Error(QStringLiteral("The ID3v2 tag of %1 cannot be rewritten: %2.").arg(path, reason));
}

// A set top bit is refused, not masked: 00 00 02 01 gives 2 * 128 + 1 = 257, while 00 00 02 81
// gives nothing.
std::optional<quint32> synchsafeAt(const QByteArray& bytes, qsizetype at) {
    quint32 value = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const auto byte = quint8(bytes.at(i));
        if (byte & 0x80) return std::nullopt;
        value = (value << 7) | byte;
    }
    return value;
}

quint32 bigEndianAt(const QByteArray& bytes, qsizetype at) {
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The inverse of synchsafeAt, filled from the last byte: 257 becomes 00 00 02 01. Bits above the
// 28th would be lost, so callers compare with largestSynchsafe first.
QByteArray synchsafeBytes(quint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        bytes[i] = char(value & 0x7f);
        value >>= 7;
    }
    return bytes;
}

// Drops one NUL after an FF: FF 00 E0 becomes FF E0, and FF 00 00 becomes FF 00. Running it twice
// over the same bytes could remove a NUL that belongs to the data.
QByteArray withoutUnsynchronisation(const QByteArray& bytes) {
    QByteArray plain;
    plain.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        plain.append(bytes.at(i));
        if (quint8(bytes.at(i)) == 0xff && i + 1 < bytes.size() && bytes.at(i + 1) == '\0') ++i;
    }
    return plain;
}

bool isFrameId(const QByteArray& id) {
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// A 2.3 frame header's flags and extra bytes (decompressed size, encryption method, group, in that
// order) in their 2.4 form (group, encryption method, synchsafe data length).
Id3v2Frame frameFromVersion3(const QByteArray& id, quint16 flags, const QByteArray& data, const QString& path) {
    // The high byte holds the status flags, the low byte the format flags that announce extra
    // bytes in front of the payload.
    const quint8 status = quint8(flags >> 8);
    const quint8 format = quint8(flags);
    qsizetype at = 0;
    std::optional<quint32> decompressedSize;
    std::optional<char> method;
    std::optional<char> group;
    // Must come before each read at `at`, since the flags may announce bytes that the frame does
    // not have.
    auto need = [&](qsizetype count) {
        if (at + count > data.size())
            cannotRewrite(path, QStringLiteral("the frame %1 is shorter than its header says").arg(QString::fromLatin1(id)));
    };
    if (format & 0x80) {
        need(4);
        decompressedSize = bigEndianAt(data, at);
        at += 4;
    }
    if (format & 0x40) {
        need(1);
        method = data.at(at++);
    }
    if (format & 0x20) {
        need(1);
        group = data.at(at++);
    }
    // The extra bytes were read in 2.3 order and are now written in 2.4 order, so a frame with all
    // three goes from size, method, group to group, method, size.
    quint16 formatFlags = 0;
    QByteArray converted;
    if (group) {
        formatFlags |= frameGrouped;
        converted.append(*group);
    }
    if (method) {
        formatFlags |= frameEncrypted;
        converted.append(*method);
    }
    if (decompressedSize) {
        if (*decompressedSize > largestSynchsafe)
            cannotRewrite(path, QStringLiteral("the frame %1 is too large for ID3v2.4").arg(QString::fromLatin1(id)));
        // Both flags are set together: content does not inflate a compressed frame that has no
        // data length.
        formatFlags |= frameCompressed | frameDataLength;
        converted.append(synchsafeBytes(*decompressedSize));
    }
    converted.append(data.mid(at));
    // The three status flags sit one bit lower in 2.4: a 2.3 status byte of 0xC0 becomes 0x60. The
    // other bits are dropped.
    const quint16 statusFlags = quint16((status & 0xe0) >> 1);
    return {id, quint16(statusFlags << 8 | formatFlags), converted};
}

// Looks at the first frame of the id only; a missing frame and one without readable text both give
// an empty string.
QString textOfFrame(const QList<Id3v2Frame>& frames, const char* id) {
    for (const auto& frame : frames) {
        if (frame.id == id) {
            const QStringList values = frame.textValues();
            return values.isEmpty() ? QString() : values.first().trimmed();
        }
    }
    return {};
}

// ID3v2.4 keeps the recording time in TDRC only: the 2.3 year, day-and-month and time frames become
// one TDRC at the place of the year.
void mergeVersion3Dates(QList<Id3v2Frame>& frames) {
    const auto hasId = [&](const char* id) {
        return std::any_of(frames.begin(), frames.end(), [&](const Id3v2Frame& frame) { return frame.id == id; });
    };
    // A TDRC that is already there wins, and without a year there is nothing to build a date on.
    if (hasId("TDRC") || !hasId("TYER")) return;
    const QString year = textOfFrame(frames, "TYER");
    const QString dayMonth = textOfFrame(frames, "TDAT");
    const QString time = textOfFrame(frames, "TIME");
    const auto digits = [](const QString& text, int count) {
        return text.size() == count && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    };
    if (!digits(year, 4)) return; // an unreadable year stays as it was
    QString date = year;
    // TDAT is day then month, so TYER 1999, TDAT 3112 and TIME 2359 give 1999-12-31T23:59. The
    // time is added only behind a day and month, because a 2.4 timestamp has no form that skips
    // them.
    if (digits(dayMonth, 4)) {
        date += QStringLiteral("-%1-%2").arg(dayMonth.mid(2, 2), dayMonth.left(2));
        if (digits(time, 4)) date += QStringLiteral("T%1:%2").arg(time.left(2), time.mid(2, 2));
    }
    QList<Id3v2Frame> merged;
    for (const auto& frame : std::as_const(frames)) {
        if (frame.id == "TYER")
            merged.append(Id3v2Frame::text("TDRC", {date}));
        else if (frame.id != "TDAT" && frame.id != "TIME")
            merged.append(frame);
    }
    frames = merged;
}

// ID3v2.4 names the involved people TIPL and the original release time TDOR: readers of a 2.4
// tag look for nothing else, so the 2.3 frames IPLS and TORY take those names (their contents
// have the same layout). Where the tag holds the 2.4 frame already, the 2.3 one stays as it was.
void renameVersion3Frames(QList<Id3v2Frame>& frames) {
    const auto hasId = [&](const char* id) {
        return std::any_of(frames.begin(), frames.end(), [&](const Id3v2Frame& frame) { return frame.id == id; });
    };
    // Both are asked before the loop renames anything. Inside it, the first renamed IPLS would
    // count as a TIPL and a second IPLS would keep its old name.
    const bool keepPeople = hasId("TIPL");
    const bool keepOriginal = hasId("TDOR");
    for (auto& frame : frames) {
        if (frame.id == "IPLS" && !keepPeople) frame.id = "TIPL";
        if (frame.id == "TORY" && !keepOriginal) frame.id = "TDOR";
    }
}

// The fixed header fields. The size covers what lies between header and footer, so a size of 257
// with a footer takes 277 bytes in the file.
struct TagHeader {
    int major = 0;
    quint8 flags = 0;
    quint32 size = 0;
    bool footer = false; // the footer flag is set and the footer is there

    qint64 lengthInFile() const { return headerLength + size + (footer ? headerLength : 0); }
};

// Why the 10 bytes, which start with "ID3", are no tag header: a version or revision of 0xFF, or a
// size that is not synchsafe.
std::optional<QString> headerProblem(const QByteArray& bytes) {
    // Comes first because the checks below read up to the tenth byte.
    if (bytes.size() < headerLength) return QStringLiteral("its header is cut short");
    if (quint8(bytes.at(3)) == 0xff || quint8(bytes.at(4)) == 0xff)
        return QStringLiteral("its header gives the version 0xFF, which no tag has");
    if (!synchsafeAt(bytes, 6)) return QStringLiteral("its header gives a size that is not synchsafe");
    return std::nullopt;
}

// The tag header at `at` in the file. A footer is counted only when it is there: "3DI" with the
// header's version and size, after the frames of a version 2.4 tag (version 2.3 has no footer).
std::optional<TagHeader> headerAt(QIODevice& file, qint64 at) {
    // Moves the file position, so a caller that goes on to read the body has to seek to it again.
    if (!file.seek(at)) return std::nullopt;
    const QByteArray bytes = file.read(headerLength);
    if (!bytes.startsWith("ID3") || headerProblem(bytes)) return std::nullopt;
    TagHeader header{quint8(bytes.at(3)), quint8(bytes.at(5)), *synchsafeAt(bytes, 6)};
    if (header.major == 4 && (header.flags & tagFooter) && file.seek(at + headerLength + header.size)) {
        const QByteArray footer = file.read(headerLength);
        // The flags byte is not compared; a short read at the end of the file also counts as no
        // footer.
        header.footer = footer.size() == headerLength && footer.startsWith("3DI") && footer.mid(3, 2) == bytes.mid(3, 2) &&
                        footer.mid(6, 4) == bytes.mid(6, 4);
    }
    return header;
}

// Splits the body, without tag header and footer, into frames. Each one is checked against the
// bytes left before it is cut out, and the first that does not fit ends the reading with an Error.
QList<Id3v2Frame> framesOf(const TagHeader& header, QByteArray body, const QString& path) {
    const bool version3 = header.major == 3;
    // In 2.3 the scheme covers the whole body and frame sizes count the plain bytes, so it must be
    // undone before any size is read. In 2.4 sizes count the stored bytes, so it is undone frame
    // by frame below.
    if (version3 && (header.flags & tagUnsynchronised)) body = withoutUnsynchronisation(body);
    qsizetype at = 0;
    if (header.flags & tagExtendedHeader) {
        if (body.size() < 4) cannotRewrite(path, QStringLiteral("its extended header runs past the end of the tag"));
        qint64 extendedLength = 0;
        if (version3) {
            // The 2.3 size leaves out its own four bytes, the 2.4 size includes them: a stored 6
            // means 10 bytes here and 6 in the other branch.
            extendedLength = qint64(bigEndianAt(body, 0)) + 4;
        } else {
            const auto size = synchsafeAt(body, 0);
            if (!size) cannotRewrite(path, QStringLiteral("its extended header has a size that does not fit"));
            extendedLength = *size;
        }
        if (extendedLength < 4 || extendedLength > body.size())
            cannotRewrite(path, QStringLiteral("its extended header runs past the end of the tag"));
        at = qsizetype(extendedLength);
    }
    const bool allUnsynchronised = !version3 && (header.flags & tagUnsynchronised);
    QList<Id3v2Frame> frames;
    while (at < body.size()) {
        // A NUL where an id should start means padding, and fewer than 10 bytes cannot hold a
        // frame header. Either way the rest must be all NUL, or data would vanish when the tag is
        // written again.
        if (body.at(at) == '\0' || body.size() - at < headerLength) {
            const bool padding = std::all_of(body.begin() + at, body.end(), [](char c) { return c == '\0'; });
            if (!padding) cannotRewrite(path, QStringLiteral("there are bytes other than padding after its last frame"));
            break;
        }
        const QByteArray id = body.mid(at, 4);
        if (!isFrameId(id))
            cannotRewrite(path, QStringLiteral("it holds a frame whose id is not four capital letters or digits"));
        // The same four bytes differ by version: 00 00 02 01 is 513 in 2.3 and 257 in 2.4.
        std::optional<quint32> size = version3 ? std::optional(bigEndianAt(body, at + 4)) : synchsafeAt(body, at + 4);
        if (!size) cannotRewrite(path, QStringLiteral("the frame %1 has a size that does not fit").arg(QString::fromLatin1(id)));
        // Compares with what is left after the frame header, so the mid call below cannot return a
        // shortened frame.
        if (qint64(*size) > body.size() - at - headerLength)
            cannotRewrite(path, QStringLiteral("the frame %1 runs past the end of the tag").arg(QString::fromLatin1(id)));
        const quint16 flags = qFromBigEndian<quint16>(body.constData() + at + 8);
        QByteArray data = body.mid(at + headerLength, qsizetype(*size));
        at += headerLength + qsizetype(*size);
        if (version3) {
            frames.append(frameFromVersion3(id, flags, data, path));
        } else if ((flags & frameUnsynchronised) || allUnsynchronised) {
            // The flag is cleared because the data is now plain; left set, a reader would undo the
            // scheme a second time.
            frames.append({id, quint16(flags & ~frameUnsynchronised), withoutUnsynchronisation(data)});
        } else {
            frames.append({id, flags, data});
        }
    }
    // Runs after the whole list is built, as both steps need to know which 2.4 frames the tag
    // already holds.
    if (version3) {
        mergeVersion3Dates(frames);
        renameVersion3Frames(frames);
    }
    return frames;
}

} // namespace

Id3v2Frame Id3v2Frame::text(const QByteArray& id, const QStringList& values) {
    QByteArray data(1, '\3');
    data.append(values.join(QChar(0)).toUtf8());
    return {id, 0, data};
}

std::optional<QByteArray> Id3v2Frame::content() const {
    // Gives up early, since the payload of an encrypted frame could not be interpreted.
    if (flags & frameEncrypted) return std::nullopt;
    // Steps over the extra bytes in 2.4 order: with a group byte and a data length the payload
    // starts at byte 5.
    qsizetype at = (flags & frameGrouped) ? 1 : 0;
    std::optional<quint32> dataLength;
    if (flags & frameDataLength) {
        if (at + 4 > data.size()) return std::nullopt;
        dataLength = synchsafeAt(data, at);
        at += 4;
    }
    if (at > data.size()) return std::nullopt;
    QByteArray payload = data.mid(at);
    if (!(flags & frameCompressed)) return payload;
    // The declared size is not trusted to size a buffer: a frame that claims or inflates to more
    // than the bound is not read.
    if (!dataLength || qsizetype(*dataLength) > maxInflatedTagBytes) return std::nullopt;
    // A compressed frame that declares no bytes and holds none is empty, not broken, so it does
    // not go through the inflater.
    if (*dataLength == 0 && payload.isEmpty()) return QByteArray();
    return inflateAtMost(payload, maxInflatedTagBytes);
}

// Splits everything after the encoding byte at the terminators. Trailing empty values are dropped,
// so a closing NUL adds none, but an empty value between two others stays and keeps the positions.
QStringList Id3v2Frame::textValues() const {
    const auto payload = content();
    if (!payload || payload->isEmpty()) return {};
    const char encoding = payload->at(0);
    const QByteArray bytes = payload->mid(1);
    QStringList values;
    qsizetype at = 0;
    while (at < bytes.size()) values.append(readTerminated(encoding, bytes, at));
    while (!values.isEmpty() && values.last().isEmpty()) values.removeLast();
    return values;
}

// A byte-order mark decides for encodings 1 and 2 and is cut off; without one, 1 is read as little
// endian and 2 as big endian. An encoding byte above 3 is read as UTF-8.
QString Id3v2Frame::decodeText(char encoding, const QByteArray& bytes) {
    switch (encoding) {
    case 0: return QString::fromLatin1(bytes);
    case 1:
        if (bytes.startsWith("\xfe\xff")) return utf16Text(bytes.mid(2), true);
        if (bytes.startsWith("\xff\xfe")) return utf16Text(bytes.mid(2), false);
        return utf16Text(bytes, false);
    case 2:
        if (bytes.startsWith("\xfe\xff")) return utf16Text(bytes.mid(2), true);
        return utf16Text(bytes, true);
    default: return QString::fromUtf8(bytes);
    }
}

// For UTF-16 the search moves two bytes at a time from `offset`, so the low byte of one character
// and the high byte of the next are not mistaken for a terminator.
QString Id3v2Frame::readTerminated(char encoding, const QByteArray& bytes, qsizetype& offset) {
    const bool wide = encoding == 1 || encoding == 2;
    qsizetype end = offset;
    if (wide) {
        while (end + 1 < bytes.size() && !(bytes.at(end) == '\0' && bytes.at(end + 1) == '\0')) end += 2;
        // Without a terminator the text runs to the end, including a single odd byte left over.
        if (end + 1 >= bytes.size()) end = bytes.size();
    } else {
        end = bytes.indexOf('\0', offset);
        if (end < 0) end = bytes.size();
    }
    const QString text = decodeText(encoding, bytes.mid(offset, end - offset));
    // Capped for unterminated text. From an offset inside the bytes it moves forward by at least
    // one, which is what ends the loop in textValues.
    offset = std::min(bytes.size(), end + (wide ? 2 : 1));
    return text;
}

std::optional<Id3v2Tag> Id3v2Tag::readFrom(QIODevice& file, const QString& path) {
    if (!file.seek(0)) return std::nullopt;
    const QByteArray start = file.read(headerLength);
    // No "ID3" means no tag and gives nothing; from here on a defect throws, so the caller cannot
    // take a damaged tag for a missing one.
    if (!start.startsWith("ID3")) return std::nullopt;
    // Asked before headerAt, which refuses the same bytes without saying why.
    if (const auto problem = headerProblem(start)) cannotRewrite(path, *problem);
    const auto header = headerAt(file, 0);
    // The seek is needed because headerAt may have left the position behind a footer.
    if (!header || !file.seek(headerLength)) cannotRewrite(path, QStringLiteral("it could not be read whole"));
    if (header->major != 3 && header->major != 4)
        cannotRewrite(path, QStringLiteral("it is of version 2.%1, which is not read here").arg(header->major));
    if (header->lengthInFile() > file.size()) cannotRewrite(path, QStringLiteral("it runs past the end of the file"));
    const QByteArray body = file.read(header->size);
    if (body.size() != qsizetype(header->size)) cannotRewrite(path, QStringLiteral("it could not be read whole"));

    Id3v2Tag tag;
    tag.versionRead_ = header->major;
    tag.frames = framesOf(*header, body, path);
    // Comes after the body is read, since it moves the file position. The frames of following tags
    // are not read, only their length is counted.
    tag.lengthInFile_ = lengthOfTagsAtStart(file);
    return tag;
}

qint64 Id3v2Tag::lengthOfTagsAtStart(QIODevice& file) {
    // Tags that follow the first one directly were left by broken writers; they count as well.
    qint64 length = 0;
    // Each round adds at least the 10 header bytes, so the loop ends. A tag that runs past the end
    // of the file is not counted, and the version does not matter here.
    for (;;) {
        const auto next = headerAt(file, length);
        if (!next || length + next->lengthInFile() > file.size()) break;
        length += next->lengthInFile();
    }
    return length;
}

// Writes the frames in list order. Their data already carries the extra bytes their flags
// announce, so flags and data go out unchanged.
QByteArray Id3v2Tag::render(const QString& path) const {
    if (frames.isEmpty()) return {};
    QByteArray body;
    for (const auto& frame : frames) {
        if (quint64(frame.data.size()) > largestSynchsafe)
            cannotRewrite(path, QStringLiteral("the frame %1 is too large for ID3v2.4").arg(QString::fromLatin1(frame.id)));
        body.append(frame.id);
        body.append(synchsafeBytes(quint32(frame.data.size())));
        body.append(char(frame.flags >> 8));
        body.append(char(frame.flags & 0xff));
        body.append(frame.data);
    }
    // Frames that each fit can still be too large together, so the sum is checked as well.
    if (quint64(body.size()) > largestSynchsafe) cannotRewrite(path, QStringLiteral("it is too large for ID3v2.4"));
    // The length is given because the literal holds NUL bytes, at which a plain C string would
    // end.
    QByteArray tag("ID3\x04\x00\x00", 6);
    tag.append(synchsafeBytes(quint32(body.size())));
    tag.append(body);
    return tag;
}

} // namespace ks
