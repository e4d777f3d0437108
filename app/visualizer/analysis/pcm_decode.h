#pragma once

#include <QString>

#include <mpv/client.h>

#include <optional>

namespace app {

// A libmpv instance that decodes one track, as fast as it can, into a file of raw 16-bit samples.
// `handle` is set as soon as it exists, so that the caller destroys it even when a later step throws.
void startPcmDecode(mpv_handle*& handle, const QString& uri, const QString& pcmPath, const char* sampleRate,
                    const char* channels);

struct DecodeEvents {
    bool ended = false; // the track has ended, or the decoder shut down
    QString error;      // why the decode failed, when it did
    std::optional<double> duration; // the track's length in seconds, told once it is loaded
};

// Takes the decoder's waiting events without blocking; `started` keeps whether the track has begun,
// since an end before the start belongs to nothing.
DecodeEvents takeDecodeEvents(mpv_handle* handle, bool& started);

// Ends the decoder once its track has ended. The end of the entry can be told before the output
// has let go of its file, whose last buffered block is then not yet written; destroying the
// instance closes the file, so every sample is in it when this returns.
void finishPcmDecode(mpv_handle*& handle);

// Why a decode that ended with `bytes` in its file (at `bytesPerSecond`) is not the whole track
// of `duration` seconds, or empty when it is. libmpv keeps going when its output cannot be
// written (a full disk), so a short file is the only sign. Lengths known from headers are not
// always exact (MP3 without an index), so a small shortfall counts as whole; an unknown duration
// (a live stream) as well.
QString shortfallOf(qint64 bytes, int bytesPerSecond, std::optional<double> duration);

} // namespace app
