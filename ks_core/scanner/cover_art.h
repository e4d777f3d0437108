#pragma once

#include "ks_core/tags/audio_metadata.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ks {

// The names of a folder's own picture files, in the order they are preferred: each base name in
// turn ("cover" before "folder" before "front" ...), and for each of them the extensions in order.
const QStringList& coverArtNames();
const QStringList& coverArtExtensions();

// The picture to show of those a file's tags hold: the first front cover, else the first one;
// none when there are none.
const MetadataPicture* coverPictureOf(const std::vector<MetadataPicture>& pictures);

// The file name under which a folder's cover taken out of a tag is kept: the lower-case MD5 digest
// of the folder path's UTF-8 bytes, so that two folders whose names differ only outside Latin-1
// never share a file, then ".png" for a PNG picture and ".jpg" for any other.
QString extractedArtName(const QString& folder, const QString& mime);

} // namespace ks
