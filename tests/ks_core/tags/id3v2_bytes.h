#pragma once

#include <QByteArray>
#include <QtEndian>

// Hand-made ID3v2 tags for tests, in the byte layouts of the ID3v2.3 and ID3v2.4 standards.
namespace kstest {

inline QByteArray synchsafe(quint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 7) bytes[i] = char(value & 0x7f);
    return bytes;
}

inline QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// zlib data without Qt's length prefix, as a compressed frame holds it.
inline QByteArray zlibOf(const QByteArray& plain) { return qCompress(plain).mid(4); }

inline QByteArray id3v24Frame(const QByteArray& id, const QByteArray& data, quint16 flags = 0) {
    return id + synchsafe(quint32(data.size())) + char(flags >> 8) + char(flags & 0xff) + data;
}

inline QByteArray id3v23Frame(const QByteArray& id, const QByteArray& data, quint16 flags = 0) {
    return id + bigEndian32(quint32(data.size())) + char(flags >> 8) + char(flags & 0xff) + data;
}

inline QByteArray id3v2Tag(int major, quint8 flags, const QByteArray& body) {
    return QByteArray("ID3") + char(major) + '\0' + char(flags) + synchsafe(quint32(body.size())) + body;
}

// The bytes with a zero put after every 0xFF that a false frame sync or a zero follows.
inline QByteArray unsynchronised(const QByteArray& bytes) {
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out.append(bytes[i]);
        const bool next = i + 1 < bytes.size();
        if (quint8(bytes[i]) == 0xff && (!next || (quint8(bytes[i + 1]) & 0xe0) == 0xe0 || bytes[i + 1] == 0))
            out.append('\0');
    }
    return out;
}

} // namespace kstest
