#pragma once

// FLAC files for the benchmarks made from one bare FLAC of ffmpeg's: its stream info and frames
// with our own comment block and, when given, a JPEG front cover, so that thousands of tagged
// files cost one ffmpeg run.
#include "tests/ks_core/tags/id3v2_bytes.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace ksbench {

using VorbisTags = std::vector<std::pair<QByteArray, QString>>;

inline QByteArray littleEndian32(quint32 n) {
    QByteArray bytes(4, 0);
    for (int i = 0; i < 4; ++i, n >>= 8) bytes[i] = char(n & 0xff);
    return bytes;
}

// The bare FLAC's metadata blocks rebuilt: the stream info, then the comments and the cover.
inline QByteArray flacWith(const QByteArray& sound, const VorbisTags& tags, const QByteArray& cover = {}) {
    qsizetype at = 4;
    QByteArray streamInfo;
    bool last = false;
    while (!last && at + 4 <= sound.size()) {
        const quint8 header = quint8(sound[at]);
        const int length = (quint8(sound[at + 1]) << 16) | (quint8(sound[at + 2]) << 8) | quint8(sound[at + 3]);
        last = header & 0x80;
        if ((header & 0x7f) == 0) streamInfo = sound.mid(at + 4, length);
        at += 4 + length;
    }
    QByteArray comments = littleEndian32(5) + "bench" + littleEndian32(quint32(tags.size()));
    for (const auto& [name, value] : tags) {
        const QByteArray entry = name + '=' + value.toUtf8();
        comments += littleEndian32(quint32(entry.size())) + entry;
    }
    auto block = [](quint8 type, const QByteArray& body) {
        return QByteArray(1, char(type)) + char((body.size() >> 16) & 0xff) + char((body.size() >> 8) & 0xff) +
               char(body.size() & 0xff) + body;
    };
    if (cover.isEmpty()) return "fLaC" + block(0, streamInfo) + block(0x84, comments) + sound.mid(at);
    const QByteArray mime = "image/jpeg";
    const QByteArray picture = kstest::bigEndian32(3) + kstest::bigEndian32(quint32(mime.size())) + mime +
                               kstest::bigEndian32(0) + kstest::bigEndian32(600) + kstest::bigEndian32(600) +
                               kstest::bigEndian32(24) + kstest::bigEndian32(0) +
                               kstest::bigEndian32(quint32(cover.size())) + cover;
    return "fLaC" + block(0, streamInfo) + block(4, comments) + block(0x86, picture) + sound.mid(at);
}

// Track `i` of a made library: 50 tracks an artist in five albums of ten, in the folder
// "Artist a/Album b" with the file name "NN Track", and its tags.
struct MadeTrack {
    QString folder; // relative to the library's folder
    QString fileName; // without the extension
    VorbisTags tags;
};

inline MadeTrack madeTrack(int i) {
    const int artist = i / 50;
    const int album = (i / 10) % 5;
    const int number = i % 10 + 1;
    return {QStringLiteral("Artist %1/Album %2").arg(artist).arg(album),
            QStringLiteral("%1 Track").arg(number, 2, 10, QLatin1Char('0')),
            {{"TITLE", QStringLiteral("Track %1").arg(i)},
             {"ARTIST", QStringLiteral("Artist %1").arg(artist)},
             {"ALBUM", QStringLiteral("Album %1 of %2").arg(album).arg(artist)},
             {"ALBUMARTIST", QStringLiteral("Artist %1").arg(artist)},
             {"DATE", QString::number(1970 + artist % 50)},
             {"TRACKNUMBER", QString::number(number)},
             {"GENRE", artist % 2 ? QStringLiteral("Rock") : QStringLiteral("Jazz")}}};
}

} // namespace ksbench
