#pragma once

#include <QString>

namespace app {

// Turns raw PCM (stereo, signed 32-bit little-endian samples) into a 24-bit WAV file: the 44-byte
// header, then the upper three bytes of every whole sample. Streams chunk by chunk; the WAV is
// written beside the target as ".tmp" and then replaces it, so a failure leaves no WAV behind.
// Blocks: run it on a worker. Throws ks::FileSystemError ("Too long for a WAV") or ks::Error.
void writeWav24(const QString& pcmPath, const QString& wavPath, int rate);

} // namespace app
