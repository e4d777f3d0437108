#pragma once

#include "ks_core/tags/bounded_frame_factory.h"

#include <QString>

#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/tfile.h>
#include <taglib/tpropertymap.h>

#include <memory>
#include <optional>

class QIODevice;

namespace ks {

// An audio file opened by TagLib whose ID3v2 tags are all read with the bounded frame factory.
// Files that carry an ID3v2 tag (MP3, FLAC, TrueAudio) are opened with the factory; the others go
// through TagLib's own detection, which would read the ID3v2 chunk of a WAV or AIFF file with its
// own unbounded factory: that chunk is hidden from it and read apart with ours.
class BoundedTagFile {
public:
    // Opens a file on disk. A file that cannot be opened or read as audio gives no file() or an
    // invalid one; nothing throws. With `keepLargeBlocks`, the large blocks TagLib reads are held
    // until the file closes, for fileOffsetOf(). Without `withPictureBytes` the bytes of large
    // FLAC pictures are not read: they show as zero bytes of the same length.
    static BoundedTagFile open(const QString& path, bool readProperties, bool keepLargeBlocks = false,
                               bool withPictureBytes = true);

    // Opens through `stream`, which also records for the factory what TagLib reads (`record` is
    // the same object). `device` shows the same bytes, for the checks made before TagLib reads;
    // `path` is the file's name, whose extension TagLib's detection goes by. Without properties
    // TagLib reads only what the tags need.
    static BoundedTagFile open(std::unique_ptr<TagLib::IOStream> stream, const BlockRecord& record, QIODevice& device,
                               const QString& path, bool readProperties);

    BoundedTagFile(BoundedTagFile&&) noexcept;
    BoundedTagFile& operator=(BoundedTagFile&&) = delete;
    ~BoundedTagFile();

    TagLib::File* file() const;
    // The ID3v2 tag of a WAV or AIFF file, the bounded one when it was read apart; null for other
    // files and for those without one.
    const TagLib::ID3v2::Tag* riffId3v2() const;
    // The file's tags as TagLib's property map; for a WAV or AIFF file with an ID3v2 tag, that tag's.
    TagLib::PropertyMap properties() const;
    // Where bytes that TagLib gave (a picture's, say) stand unchanged in a file on disk opened
    // keeping its large blocks; none when they are not a large block's own bytes.
    std::optional<qint64> fileOffsetOf(const TagLib::ByteVector& bytes) const;

private:
    class TagHidingStream;

    BoundedTagFile();

    // Declared in this order so that the streams and the factory outlive the files that use them.
    std::unique_ptr<TagLib::IOStream> stream_;
    const RecordingFileStream* recording_ = nullptr; // stream_, when it is a file on disk
    std::unique_ptr<TagHidingStream> hiding_;
    std::unique_ptr<BoundedFrameFactory> factory_;
    std::unique_ptr<TagLib::File> own_;
    std::unique_ptr<TagLib::FileRef> ref_;
    std::unique_ptr<TagLib::ID3v2::Tag> riffId3v2_;
};

} // namespace ks
