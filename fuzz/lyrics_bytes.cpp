// A lyrics file's bytes: their text decoded, then read as timed or plain lyrics.
#include "ks_core/lyrics/lrc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = ks::decodeLyricsBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    (void)ks::parseLyrics(text, ks::LyricsSource::sidecar);
    (void)ks::parseLyrics(text, ks::LyricsSource::server);
    return 0;
}
