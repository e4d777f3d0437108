#pragma once

#include "ks_core/tags/audio_metadata.h"

#include <QString>

namespace ks {

class RangedFile;

// Reads the tags and stream properties of one audio file through TagLib: ID3v2 (MP3, and the
// ID3v2 chunk of WAV and AIFF), Vorbis comments (FLAC, Ogg Vorbis, Opus), MP4 atoms and chapters,
// and what TagLib gives for APE, ASF and RIFF INFO tags. Safe to call from any thread.
class TagReader {
public:
    // Throws ks::Error when the file cannot be opened or holds no audio that TagLib knows.
    // Pictures are copied out only when `withPictures` is set.
    static AudioMetadata read(const QString& path, bool withPictures);
    // The same with pictures, where each large picture that the file stores as it is (in a FLAC
    // picture block, or an ID3v2 picture frame that is neither unsynchronised nor compressed) is
    // given by its place in the file instead of its bytes; the others are copied out as usual.
    static AudioMetadata readLeavingPicturesInPlace(const QString& path);

    // Reads the tags of a remote file from the bytes fetched so far, without stream properties
    // or chapters. A read that reaches bytes not fetched is noted as the file's first miss (the
    // result, or the failure, of such a run tells nothing); a file without tags reads as empty.
    // Without pictures, the bodies of the pictures and padding whose headers have been fetched are
    // filled in (see PictureSpans) so that they are never fetched.
    static AudioMetadata readRanged(RangedFile& file, bool withPictures);
};

} // namespace ks
