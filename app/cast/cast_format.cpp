/*
 * Recognises MP3 and FLAC from their leading bytes and decides whether a speaker can take the file
 * as it is. castFormatOf() pulls bytes through the supplied reader, so local and remote files work
 * alike; a failed or short read gives an empty format, which playsOn() rejects.
 */
#include "app/cast/cast_format.h"

namespace app {

namespace {

constexpr qint64 longestHead = 2'097'152;
constexpr int mostMetadataBlocks = 4096;

int byteAt(const QByteArray& bytes, int index) { return static_cast<unsigned char>(bytes[index]); }

} // namespace

// An unknown FLAC property counts as unplayable, and so does a head above the limit.
bool CastFormat::playsOn(const ks::CastAbility& ability) const {
    if (mime == QLatin1String("audio/mpeg")) return ability.mp3.has_value() && headBytes <= longestHead;
    if (mime == QLatin1String("audio/flac"))
        return ability.flac.has_value() && sampleRate && *sampleRate <= ability.maxRate && bits &&
               *bits <= ability.maxBits && channels && *channels <= 2 && headBytes <= longestHead;
    return false;
}

QCoro::Task<CastFormat> castFormatOf(CastHeadRead read) {
    const std::optional<QByteArray> head = co_await read(0, 42);
    if (!head || head->size() < 4) co_return CastFormat{};
    const QByteArray& h = *head;
    if (h.startsWith("ID3") && h.size() >= 10) {
        CastFormat mp3;
        mp3.mime = QStringLiteral("audio/mpeg");
        // ID3 sizes hold 7 bits per byte and exclude the 10-byte header: 0, 0, 2, 1 gives 257, so
        // the head is 267 bytes.
        mp3.headBytes = ((qint64(byteAt(h, 6)) << 21) | (byteAt(h, 7) << 14) | (byteAt(h, 8) << 7) | byteAt(h, 9)) + 10;
        co_return mp3;
    }
    if (byteAt(h, 0) == 0xFF && (byteAt(h, 1) & 0xE0) == 0xE0) {
        CastFormat mp3;
        mp3.mime = QStringLiteral("audio/mpeg");
        co_return mp3;
    }
    if (!h.startsWith("fLaC") || h.size() < 42) co_return CastFormat{};
    CastFormat flac;
    flac.mime = QStringLiteral("audio/flac");
    // 20 bits across three bytes: 0x0A, 0xC4, 0x4_ gives 44100.
    flac.sampleRate = (byteAt(h, 18) << 12) | (byteAt(h, 19) << 4) | (byteAt(h, 20) >> 4);
    flac.channels = ((byteAt(h, 20) >> 1) & 7) + 1;
    flac.bits = (((byteAt(h, 20) & 1) << 4) | (byteAt(h, 21) >> 4)) + 1;
    qint64 offset = 4;
    for (int block = 0; block < mostMetadataBlocks; ++block) {
        const std::optional<QByteArray> header = co_await read(offset, 4);
        if (!header || header->size() < 4) co_return CastFormat{};
        const QByteArray& b = *header;
        // Skips the block's 24-bit length plus its 4-byte header.
        offset += ((qint64(byteAt(b, 1)) << 16) | (byteAt(b, 2) << 8) | byteAt(b, 3)) + 4;
        if (byteAt(b, 0) & 0x80) break;
    }
    flac.headBytes = offset;
    co_return flac;
}

} // namespace app
