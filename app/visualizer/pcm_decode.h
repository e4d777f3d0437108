#pragma once

#include <QString>

#include <mpv/client.h>

namespace app {

// A libmpv instance that decodes one track, as fast as it can, into a file of raw 16-bit samples.
// `handle` is set as soon as it exists, so that the caller destroys it even when a later step throws.
void startPcmDecode(mpv_handle*& handle, const QString& uri, const QString& pcmPath, const char* sampleRate,
                    const char* channels);

struct DecodeEvents {
    bool ended = false; // the track has ended, or the decoder shut down
    QString error;      // why the decode failed, when it did
};

// Takes the decoder's waiting events without blocking; `started` keeps whether the track has begun,
// since an end before the start belongs to nothing.
DecodeEvents takeDecodeEvents(mpv_handle* handle, bool& started);

} // namespace app
