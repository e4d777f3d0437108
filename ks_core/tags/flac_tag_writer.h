#pragma once

#include <QString>

namespace ks {

class FileReplacer;
struct TagEdit;

// Writes the edit into the Vorbis comments and pictures of a FLAC file through libFLAC's metadata
// chain: every other block, the comments the edit does not touch and the audio stay as they were.
void writeFlacTags(const QString& path, const TagEdit& edit, const FileReplacer& replacer);

} // namespace ks
