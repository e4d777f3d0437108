/*
 * Streams 32-bit samples into a 24-bit WAV. The sample count comes from the PCM file's size before
 * anything is written, because the header at the front states the data length. The loop then
 * converts chunk by chunk and carries a split sample over to the next chunk.
 */
#include "app/cast/wav24.h"

#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <utility>

namespace app {

namespace {

// 1,431,655,753 × 3 + 36 = 4,294,967,295, the largest value a quint32 holds.
constexpr qint64 mostSamples = 1'431'655'753; // n × 3 + 36 must fit in 32 bits
constexpr qint64 chunkBytes = 1 << 20;

void put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void put16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// `samples` counts left and right singly, and the caller has checked it against mostSamples, so
// the cast loses nothing. A stereo frame takes 2 × 3 = 6 bytes, so 48000 Hz gives 288,000 bytes a
// second. The RIFF size leaves out the first 8 of the 44 header bytes, hence 36.
QByteArray headerOf(qint64 samples, int rate) {
    const auto dataBytes = static_cast<quint32>(samples * 3);
    QByteArray header;
    header.reserve(44);
    header.append("RIFF", 4);
    put32(header, dataBytes + 36);
    header.append("WAVE", 4);
    header.append("fmt ", 4);
    put32(header, 16);
    put16(header, 1);
    put16(header, 2);
    put32(header, static_cast<quint32>(rate));
    put32(header, static_cast<quint32>(rate) * 6);
    put16(header, 6);
    put16(header, 24);
    header.append("data", 4);
    put32(header, dataBytes);
    return header;
}

} // namespace

void writeWav24(const QString& pcmPath, const QString& wavPath, int rate) {
    QFile pcm(pcmPath);
    if (!pcm.open(QIODevice::ReadOnly))
        throw ks::Error(QStringLiteral("Could not read %1: %2").arg(pcmPath, pcm.errorString()));
    const qint64 samples = pcm.size() / 4;
    if (samples > mostSamples) throw ks::Error(QStringLiteral("Too long for a WAV"));
    ks::writeFileAtomically(wavPath, [&](QIODevice& out) {
        const QByteArray header = headerOf(samples, rate);
        if (out.write(header) != header.size()) throw ks::Error(QStringLiteral("Could not write %1.").arg(wavPath));
        QByteArray carried;
        qint64 left = samples * 4; // an incomplete sample at the very end is dropped
        QByteArray converted;
        while (left > 0) {
            QByteArray chunk = pcm.read(std::min(chunkBytes, left));
            // Data is still due here, so an empty read is a failure; going on would loop for ever.
            if (chunk.isEmpty()) throw ks::Error(QStringLiteral("Could not read %1: %2").arg(pcmPath, pcm.errorString()));
            left -= chunk.size();
            // A read may stop inside a sample. After 10 bytes, 8 are converted and 2 wait in
            // `carried` to lead the next chunk. The total is a multiple of 4, so nothing waits at
            // the end.
            if (!carried.isEmpty()) chunk.prepend(std::exchange(carried, {}));
            const qsizetype whole = chunk.size() / 4 * 4;
            if (whole < chunk.size()) carried = chunk.mid(whole);
            converted.resize(whole / 4 * 3);
            const char* from = chunk.constData();
            char* to = converted.data();
            for (qsizetype i = 0; i < whole; i += 4, to += 3) {
                // from[0] is the lowest byte: 0x12345678 is stored as 78 56 34 12 and written as
                // 56 34 12, which is 0x123456, cut and not rounded.
                to[0] = from[i + 1];
                to[1] = from[i + 2];
                to[2] = from[i + 3];
            }
            if (out.write(converted) != converted.size())
                throw ks::Error(QStringLiteral("Could not write %1.").arg(wavPath));
        }
    });
}

} // namespace app
