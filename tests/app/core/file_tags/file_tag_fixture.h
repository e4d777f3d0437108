#pragma once

// Helpers of the file-tag tests: audio files made by the fixtures and served from memory by the
// loopback test server, which answers "Range" requests.

#include "tests/support/audio_fixtures.h"
#include "tests/support/test_http_server.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

namespace filetagtest {

inline QByteArray bytesOfFixture(const kstest::FixtureSound& sound, const QString& name = QStringLiteral("a")) {
    QTemporaryDir dir;
    const QString path = kstest::AudioFixtures::make(dir.path(), name + kstest::extensionOf(sound.format), sound);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

inline void serve(kstest::TestHttpServer& server, const QString& path, const QByteArray& bytes) {
    auto reply = kstest::TestHttpServer::Reply::text(bytes, "application/octet-stream");
    server.route("GET", path, reply);
}

// The "Range" headers of the requests for the path, in order.
inline QStringList rangesAsked(const kstest::TestHttpServer& server, const QString& path) {
    QStringList ranges;
    for (const auto& request : server.requestsFor(path)) ranges.append(QString::fromLatin1(request.header("Range")));
    return ranges;
}

inline QString range(qint64 from, qint64 toExcluded) {
    return QStringLiteral("bytes=%1-%2").arg(from).arg(toExcluded - 1);
}

// A 128-byte ID3v1 tag with this title.
inline QByteArray id3v1(const QByteArray& title) {
    QByteArray tag("TAG");
    tag.append(title.left(30).leftJustified(30, '\0'));
    tag.append(QByteArray(30 + 30 + 4 + 30, '\0'));
    tag.append(char(255)); // no genre
    return tag;
}

inline QByteArray le32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// An APE v2 tag with a header, these text items and its footer.
inline QByteArray apeTag(const std::vector<std::pair<QByteArray, QByteArray>>& items) {
    QByteArray body;
    for (const auto& [key, value] : items) body += le32(quint32(value.size())) + le32(0) + key + '\0' + value;
    const quint32 size = quint32(body.size() + 32);
    const auto part = [&](quint32 flags) {
        return QByteArray("APETAGEX") + le32(2000) + le32(size) + le32(quint32(items.size())) + le32(flags) +
               QByteArray(8, '\0');
    };
    return part(0xA0000000u) + body + part(0x80000000u);
}

// Where the top-level "moov" box of an MP4 file starts, or -1.
inline qint64 moovOffset(const QByteArray& file) {
    qint64 at = 0;
    while (at + 8 <= file.size()) {
        qint64 size = qFromBigEndian<quint32>(file.constData() + at);
        if (size == 1 && at + 16 <= file.size()) size = qint64(qFromBigEndian<quint64>(file.constData() + at + 8));
        if (file.mid(at + 4, 4) == "moov") return at;
        if (size < 8) return -1;
        at += size;
    }
    return -1;
}

} // namespace filetagtest
