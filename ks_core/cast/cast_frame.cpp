/*
 * Turns outgoing requests into length-prefixed protocol-buffer frames and cuts received bytes back
 * into messages, with the encoding written and read by hand. castFrame builds on putText and
 * putVarint; CastFrameReader::add finds the frame borders and leaves the inside to parse, which
 * reads numbers with varintAt.
 */
#include "ks_core/cast/cast_frame.h"

#include "ks_core/base/bounded_json.h"

#include <optional>

namespace ks {
namespace {

// Seven bits go into a byte, lowest first, and the high bit says that more follow: 300 becomes AC
// 02.
void putVarint(QByteArray& out, quint64 value) {
    while (value >= 0x80) {
        out.append(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(static_cast<char>(value));
}

// `key` is the field number times 8 plus 2, the mark of a length-prefixed value: 0x12 is field 2,
// 0x32 is field 6.
void putText(QByteArray& out, char key, const QByteArray& bytes) {
    out.append(key);
    putVarint(out, static_cast<quint64>(bytes.size()));
    out.append(bytes);
}

// Reads a varint at `at`, moving it on; none when it runs past `end` or is longer than 64 bits.
std::optional<quint64> varintAt(const QByteArray& bytes, qsizetype& at, qsizetype end) {
    quint64 value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= end) return std::nullopt;
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= static_cast<quint64>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return value;
    }
    return std::nullopt;
}

// Fields may come in whatever order; those not needed are skipped, and a repeated one overwrites
// the earlier.
std::optional<CastMessage> parse(const QByteArray& message) {
    QString source;
    QString space;
    QByteArray payload;
    qsizetype at = 0;
    const qsizetype end = message.size();
    while (at < end) {
        const std::optional<quint64> key = varintAt(message, at, end);
        if (!key) return std::nullopt;
        const quint64 field = *key / 8;
        if (*key % 8 == 0) {
            if (!varintAt(message, at, end)) return std::nullopt;
            continue;
        }
        const std::optional<quint64> length = varintAt(message, at, end);
        // Comparing with what is left, before the cast, keeps a huge length from turning negative
        // or running past the message.
        if (!length || *length > static_cast<quint64>(end - at)) return std::nullopt;
        const QByteArray value = message.mid(at, static_cast<qsizetype>(*length));
        at += static_cast<qsizetype>(*length);
        if (field == 2) source = QString::fromUtf8(value);
        if (field == 4) space = QString::fromUtf8(value);
        if (field == 6) payload = value;
    }
    // The round trip through QString replaces broken UTF-8 with U+FFFD, so the parser gets valid
    // text.
    nlohmann::json json = ks::BoundedJson::parseOrDiscarded<nlohmann::json>(QString::fromUtf8(payload).toUtf8());
    if (!json.is_object()) return std::nullopt;
    return CastMessage{space, std::move(json), source};
}

} // namespace

QByteArray castFrame(const QString& destination, const QString& space, const nlohmann::ordered_json& payload) {
    QByteArray message;
    // The size is given because the second byte is zero, which would end a C string: this is field
    // 1 as the number 0.
    message.append("\x08\x00", 2);
    putText(message, 0x12, castchannel::sender.toUtf8());
    putText(message, 0x1A, destination.toUtf8());
    putText(message, 0x22, space.toUtf8());
    message.append("\x28\x00", 2);
    putText(message, 0x32, QByteArray::fromStdString(payload.dump()));
    QByteArray frame;
    const auto length = static_cast<quint32>(message.size());
    frame.append(static_cast<char>(length >> 24));
    frame.append(static_cast<char>(length >> 16));
    frame.append(static_cast<char>(length >> 8));
    frame.append(static_cast<char>(length));
    frame.append(message);
    return frame;
}

QList<CastMessage> CastFrameReader::add(const QByteArray& bytes) {
    buffer_.append(bytes);
    QList<CastMessage> messages;
    while (buffer_.size() >= 4) {
        const auto* head = reinterpret_cast<const unsigned char*>(buffer_.constData());
        const quint32 length = quint32(head[0]) << 24 | quint32(head[1]) << 16 | quint32(head[2]) << 8 | head[3];
        if (length > maxMessageBytes) {
            buffer_.clear();
            throw CastFrameTooLong(QStringLiteral("The device announced a message of %1 bytes; at most %2 are taken.")
                                       .arg(length)
                                       .arg(maxMessageBytes));
        }
        if (static_cast<quint64>(buffer_.size()) < quint64(length) + 4) break;
        if (std::optional<CastMessage> message = parse(buffer_.mid(4, length))) messages.append(std::move(*message));
        // The frame goes even when parse gave nothing, so one malformed message does not block
        // those behind it.
        buffer_.remove(0, length + 4);
    }
    return messages;
}

} // namespace ks
