/*
 * Reads width and height straight from the first bytes of a picture, without decoding it. The
 * leading signature picks the format, and each has its own offsets and byte order, except that
 * JPEG segments must be walked. Length checks come before the reads they cover, since the byte
 * readers leave bounds to their callers.
 */
#include "app/artwork/image_size.h"

namespace app {

namespace {

quint32 bigEndian(const QByteArray& bytes, qsizetype at, int length) {
    quint32 value = 0;
    for (int i = 0; i < length; ++i) value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// Runs from the last byte down so that the first ends up lowest: 0x40 0x01 gives 0x0140, which is
// 320.
quint32 littleEndian(const QByteArray& bytes, qsizetype at, int length) {
    quint32 value = 0;
    for (int i = length - 1; i >= 0; --i) value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

quint8 byteAt(const QByteArray& bytes, qsizetype at) { return quint8(bytes.at(at)); }

std::optional<QSize> sized(quint32 width, quint32 height) {
    // Beyond what QSize holds no picture is real.
    if (width > 0x7fffffffu || height > 0x7fffffffu) return std::nullopt;
    return QSize(int(width), int(height));
}

std::optional<QSize> jpegSize(const QByteArray& bytes) {
    qsizetype p = 2;
    // The size is read up to p + 8, which this bound keeps inside the data.
    while (p + 9 < bytes.size() && byteAt(bytes, p) == 0xFF) {
        const quint8 marker = byteAt(bytes, p + 1);
        if (marker == 0xFF) {
            // Repeated 0xFF bytes are padding before a marker, so only one is passed.
            p += 1;
        } else if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            p += 2;
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            return sized(bigEndian(bytes, p + 7, 2), bigEndian(bytes, p + 5, 2));
        } else {
            // The stored length counts its own two bytes but not the marker's two, hence the added
            // 2.
            p += qsizetype(bigEndian(bytes, p + 2, 2)) + 2;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QSize> imageSize(const QByteArray& bytes) {
    const qsizetype length = bytes.size();
    if (length >= 24 && byteAt(bytes, 0) == 0x89 && bytes.mid(1, 3) == "PNG")
        return sized(bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4));
    if (length >= 10 && bytes.startsWith("GIF")) return sized(littleEndian(bytes, 6, 2), littleEndian(bytes, 8, 2));
    if (length >= 30 && bytes.startsWith("RIFF") && bytes.at(8) == 'W' && bytes.at(9) == 'E') {
        const QByteArray chunk = bytes.mid(12, 4);
        if (chunk == "VP8 ") return sized(littleEndian(bytes, 26, 2) & 0x3fff, littleEndian(bytes, 28, 2) & 0x3fff);
        if (chunk == "VP8L") {
            const quint32 v = littleEndian(bytes, 21, 4);
            // Both sides are stored less one, in 14 bits each: 0x3fff means 16384.
            return sized((v & 0x3fff) + 1, ((v >> 14) & 0x3fff) + 1);
        }
        if (chunk == "VP8X") return sized(littleEndian(bytes, 24, 3) + 1, littleEndian(bytes, 27, 3) + 1);
        return std::nullopt;
    }
    if (length >= 4 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xD8) return jpegSize(bytes);
    return std::nullopt;
}

} // namespace app
