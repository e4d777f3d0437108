#pragma once

#include "ks_core/tags/file_replacer.h"
#include "ks_core/tags/image_type.h"
#include "ks_core/models/tag_changes.h"

#include <QCoroTask>
#include <QString>

namespace ks {

// Writes the changes into the tags of the audio file at `path`: ID3v2.4 in MP3 files, Vorbis
// comments and pictures in FLAC files, metadata items in MP4 files. Every frame, comment and atom
// that the changes do not touch is kept; the audio is not touched. The file is replaced by a new
// version written beside it, so it is either as before or fully written. Blocking; does nothing,
// without opening the file, when the changes are empty. Throws an Error with a sentence; another
// format gives an UnsupportedError "Tag writing is not supported for <path>".
void writeTagChanges(const QString& path, const TagChanges& changes);
void writeTagChanges(const QString& path, const TagChanges& changes, const FileReplacer& replacer);

// The same on a thread of its own; fails with the write's error.
QCoro::Task<void> writeTagChangesInBackground(QString path, TagChanges changes);

} // namespace ks
