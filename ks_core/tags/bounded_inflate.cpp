/*
 * Inflates zlib streams under a byte limit, either into a byte array or just to learn the size.
 * Both ways share one chunked loop and differ only in what they do with each chunk. A failure
 * gives no partial result.
 */
#include "ks_core/tags/bounded_inflate.h"

#include <zlib.h>

#include <array>
#include <limits>

namespace ks {
namespace {

// Inflates in chunks, handing each to `take`; nothing when the stream is broken or passes `limit`.
template <typename Take>
std::optional<qsizetype> inflateChunks(QByteArrayView compressed, qsizetype limit, qsizetype& total, Take take) {
    total = 0;
    if (!startsAsZlibStream(compressed)) return std::nullopt;
    // zlib counts input in a uInt, so a longer view would be cut short by the cast below.
    if (limit < 0 || compressed.size() > qsizetype(std::numeric_limits<uInt>::max())) return std::nullopt;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    std::array<char, 64 * 1024> chunk;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(chunk.size()) - qsizetype(stream.avail_out);
        total += produced;
        // Checked before `take`: with a limit of 100000, a second full chunk brings the total to
        // 131072 and is dropped. A truncated stream ends here too, with Z_BUF_ERROR once inflate
        // cannot progress.
        if (total > limit || (result != Z_OK && result != Z_STREAM_END)) {
            inflateEnd(&stream);
            return std::nullopt;
        }
        take(chunk.data(), produced);
        if (result == Z_STREAM_END) break;
    }
    inflateEnd(&stream);
    return total;
}

} // namespace

bool startsAsZlibStream(QByteArrayView bytes) {
    // Low nibble 8 means deflate; 0x78 0x9c passes, as 0x789c = 30876 = 31 × 996.
    return bytes.size() >= 2 && (quint8(bytes[0]) & 0x0f) == 8 && ((quint8(bytes[0]) << 8) | quint8(bytes[1])) % 31 == 0;
}

std::optional<QByteArray> inflateAtMost(QByteArrayView compressed, qsizetype limit) {
    QByteArray plain;
    qsizetype worked = 0;
    const auto size = inflateChunks(compressed, limit, worked, [&](const char* bytes, qsizetype count) { plain.append(bytes, count); });
    if (!size) return std::nullopt;
    return plain;
}

// `worked` also counts the bytes produced by a failed run, so callers can charge for it.
std::optional<qsizetype> inflatedSizeAtMost(QByteArrayView compressed, qsizetype limit, qsizetype& worked) {
    return inflateChunks(compressed, limit, worked, [](const char*, qsizetype) {});
}

} // namespace ks
