#pragma once

#include "ks_core/tags/audio_metadata.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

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

// The bytes of a cover taken out of a tag: held in memory, or left at their place in the audio
// file, so that a large cover is read in small steps when it is written and never held whole.
class CoverBytes {
public:
    CoverBytes(const MetadataPicture& picture, const QString& audioFile);

    qint64 size() const;
    // Bytes held in memory (none for a cover left in its file).
    qint64 heldBytes() const { return data_.size(); }
    // Whether the file at `path` holds exactly these bytes; false too when the audio file no
    // longer holds them.
    bool sameAs(const QString& path) const;
    // Throws Error when the audio file no longer holds them.
    void writeTo(QIODevice& out) const;

private:
    // Gives the bytes in pieces of at most 256 KiB until `take` returns false; throws Error when
    // the audio file ends before them.
    void forEachPiece(const std::function<bool(QByteArrayView)>& take) const;

    QByteArray data_;
    QString audioFile_;
    std::optional<PicturePlace> place_;
};

} // namespace ks
