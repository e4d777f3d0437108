#pragma once

// MP3 files for the benchmarks made from one bare MP3 of ffmpeg's: an ID3v2.4 tag of our own in
// front of its frames, holding a JPEG front cover when one is given, so that thousands of tagged
// files cost one ffmpeg run.
#include "bench/flac_bytes.h"
#include "tests/ks_core/tags/id3v2_bytes.h"

#include <QByteArray>

#include <map>

namespace ksbench {

// The tags by their Vorbis names, as madeTrack gives them; the frames ID3v2 keeps them in.
inline QByteArray mp3With(const QByteArray& sound, const VorbisTags& tags, const QByteArray& cover = {}) {
    static const std::map<QByteArray, QByteArray> frameIds{
        {"TITLE", "TIT2"}, {"ARTIST", "TPE1"},      {"ALBUM", "TALB"}, {"ALBUMARTIST", "TPE2"},
        {"DATE", "TDRC"},  {"TRACKNUMBER", "TRCK"}, {"GENRE", "TCON"}, {"COMPOSER", "TCOM"}};
    QByteArray frames;
    for (const auto& [name, value] : tags) {
        const QByteArray body = QByteArray(1, '\x03') + value.toUtf8();
        frames += kstest::id3v24Frame(frameIds.at(name), body);
    }
    if (!cover.isEmpty())
        frames += kstest::id3v24Frame("APIC", QByteArray("\0image/jpeg\0", 12) + char(3) + '\0' + cover);
    return kstest::id3v2Tag(4, 0, frames) + sound;
}

} // namespace ksbench
