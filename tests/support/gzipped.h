/*
 * Compresses a whole byte array in memory with a single deflate() call and throws when zlib fails.
 */
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <zlib.h>

#include <stdexcept>

namespace kstest {

// The bytes in the gzip format, as the headphone database ships.
inline QByteArray gzipped(QByteArrayView bytes) {
    z_stream stream{};
    // Adding 16 to the window bits asks zlib for a gzip header and trailer.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib could not start a gzip stream");
    // Room for the worst case, so that one call can finish the stream.
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int ended = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    // Checked after deflateEnd(), so a failure frees zlib's state too.
    if (ended != Z_STREAM_END) throw std::runtime_error("zlib could not finish a gzip stream");
    return out;
}

} // namespace kstest
