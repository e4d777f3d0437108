#pragma once

#include "ks_core/tags/audio_metadata.h"

#include <QString>

#include <vector>

namespace ks {

// Reads the chapter list of an MP4 file, which TagLib does not: the QuickTime chapter track (a
// text track that an audio track names in its "tref/chap" box), else the Nero "chpl" list in
// "moov/udta". Damaged or hostile boxes give no chapters, never a failure.
class Mp4ChapterReader {
public:
    static std::vector<MetadataChapter> read(const QString& path);
};

} // namespace ks
