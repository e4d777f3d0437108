#pragma once

#include <QByteArray>
#include <QtEndian>

#include <optional>

namespace ks::id3v2 {

// The 32-bit number at `at`, most significant byte first; the bytes must be there.
inline quint32 bigEndianAt(const QByteArray& bytes, qsizetype at) {
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The 28-bit number in the four bytes at `at`, seven bits a byte; nothing when a byte has its top
// bit set. The bytes must be there.
inline std::optional<quint32> synchsafeAt(const QByteArray& bytes, qsizetype at) {
    quint32 value = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const auto byte = quint8(bytes.at(i));
        if (byte & 0x80) return std::nullopt;
        value = (value << 7) | byte;
    }
    return value;
}

} // namespace ks::id3v2
