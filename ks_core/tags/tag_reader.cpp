/*
 * Reads audio files through TagLib into AudioMetadata, either from a path or from a file of which
 * only some byte ranges are at hand. The entry points at the end open a BoundedTagFile and pass it
 * to readOpened, which checks it, reads the tags, counts the picture bytes and then reads the
 * stream properties. Tag reading is chosen by the concrete TagLib file type, and formats without a
 * branch of their own go through the general property map. For ranged files, one adapter serves
 * the checks made before TagLib reads and another serves TagLib itself. Pictures are copied, only
 * counted, or described by their place in the file, depending on the entry point.
 */
#include "ks_core/tags/tag_reader.h"

#include "ks_core/base/error.h"
#include "ks_core/tags/bounded_frame_factory.h"
#include "ks_core/tags/bounded_tag_file.h"
#include "ks_core/tags/mp4_chapter_reader.h"
#include "ks_core/tags/tag_items.h"
#include "ks_core/tags/image_type.h"
#include "ks_core/tags/picture_spans.h"
#include "ks_core/tags/ranged_file.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

namespace ks {
namespace {

// Makes a deep copy, so the result stays valid after TagLib's file object is gone.
QByteArray bytesOf(const TagLib::ByteVector& data) { return QByteArray(data.data(), qsizetype(data.size())); }

std::vector<MetadataPicture> picturesOf(const TagLib::List<TagLib::FLAC::Picture*>& list) {
    std::vector<MetadataPicture> pictures;
    for (const auto* picture : list)
        pictures.push_back({int(picture->type()), fromTagLib(picture->mimeType()), bytesOf(picture->data())});
    return pictures;
}

// APE keeps a cover as "<file name>\0<image bytes>" under "COVER ART (FRONT)" and the like.
std::vector<MetadataPicture> picturesOf(const TagLib::APE::Tag& tag) {
    std::vector<MetadataPicture> pictures;
    for (const auto& [key, item] : tag.itemListMap()) {
        const QString name = fromTagLib(key).toUpper();
        // Text items under such a name are passed over, as only binary ones can hold an image.
        if (!name.startsWith(QStringLiteral("COVER ART")) || item.type() != TagLib::APE::Item::Binary) continue;
        const QByteArray value = bytesOf(item.binaryData());
        const qsizetype nul = value.indexOf('\0');
        // The image starts after the first zero byte, which ends the file name: "a.jpg", a zero
        // and the image give just the image. Without a zero byte the whole value is taken as the
        // image.
        const QByteArray data = nul < 0 ? value : value.mid(nul + 1);
        // The picture type comes from the key alone: 3 if it contains FRONT, else 0. The MIME type
        // is worked out from the image bytes.
        pictures.push_back({name.contains(QStringLiteral("FRONT")) ? 3 : 0, imageMime(data), data});
    }
    return pictures;
}

std::vector<MetadataPicture> picturesOf(const TagLib::ASF::Tag& tag) {
    std::vector<MetadataPicture> pictures;
    for (const auto& attribute : tag.attribute("WM/Picture")) {
        const auto picture = attribute.toPicture();
        // Attributes that do not parse as a picture give an invalid one and are skipped.
        if (!picture.isValid()) continue;
        pictures.push_back({int(picture.type()), fromTagLib(picture.mimeType()), bytesOf(picture.picture())});
    }
    return pictures;
}

// For stream values where zero or less means unknown, so that they are stored as missing and not
// as 0.
std::optional<int> positive(int value) {
    if (value <= 0) return std::nullopt;
    return value;
}

// Without audio properties the stream fields stay unset. Otherwise the duration is stored even if
// it is 0, while bit rate and sample rate must be positive to count.
void readStream(TagLib::File& file, AudioMetadata& into) {
    const TagLib::AudioProperties* stream = file.audioProperties();
    if (!stream) return;
    into.durationMs = double(stream->lengthInMilliseconds());
    into.bitrate = positive(stream->bitrate());
    into.sampleRate = positive(stream->sampleRate());
    // TagLib's common properties class has no bit depth, so each format that offers one is asked
    // through its own class. A format not listed, such as MP3, leaves the bit depth unset.
    if (const auto* flac = dynamic_cast<const TagLib::FLAC::Properties*>(stream)) {
        into.bitDepth = positive(flac->bitsPerSample());
    } else if (const auto* wav = dynamic_cast<const TagLib::RIFF::WAV::Properties*>(stream)) {
        into.bitDepth = positive(wav->bitsPerSample());
    } else if (const auto* aiff = dynamic_cast<const TagLib::RIFF::AIFF::Properties*>(stream)) {
        into.bitDepth = positive(aiff->bitsPerSample());
    } else if (const auto* ape = dynamic_cast<const TagLib::APE::Properties*>(stream)) {
        into.bitDepth = positive(ape->bitsPerSample());
    } else if (const auto* wavPack = dynamic_cast<const TagLib::WavPack::Properties*>(stream)) {
        into.bitDepth = positive(wavPack->bitsPerSample());
    } else if (const auto* asf = dynamic_cast<const TagLib::ASF::Properties*>(stream)) {
        // Among the ASF codecs only the lossless one gets a bit depth.
        if (asf->codec() == TagLib::ASF::Properties::WMA9Lossless) into.bitDepth = positive(asf->bitsPerSample());
    } else if (const auto* mp4 = dynamic_cast<const TagLib::MP4::Properties*>(stream)) {
        // The codec name is set for ALAC and AAC only, and the bit depth for ALAC only.
        switch (mp4->codec()) {
        case TagLib::MP4::Properties::ALAC:
            into.mp4Codec = QStringLiteral("alac");
            into.bitDepth = positive(mp4->bitsPerSample());
            break;
        case TagLib::MP4::Properties::AAC: into.mp4Codec = QStringLiteral("aac"); break;
        default: break;
        }
    }
}

// Each branch either reads the format's own tag and returns, or falls through to the property map
// at the end. Falling through is how an MPEG file without ID3v2, or a FLAC file without a comment
// block, still gets its remaining tags read. APE and ASF files take only their pictures from a
// branch and their texts from the map.
void readTags(TagLib::File& file, const TagLib::ID3v2::Tag* riffId3v2, const QString& path, bool withPictures,
              AudioMetadata& into) {
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&file)) {
        if (mpeg->hasID3v2Tag()) return tag_items::readId3v2(*mpeg->ID3v2Tag(), withPictures, into);
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file)) {
        // Picture blocks stand beside the comment block: a file may hold them without comments.
        if (withPictures) into.pictures = picturesOf(flac->pictureList());
        if (flac->hasXiphComment()) return tag_items::readComments(flac->xiphComment()->fieldListMap(), into);
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file)) {
        if (mp4->hasMP4Tag()) tag_items::readMp4(*mp4->tag(), withPictures, into);
        // Chapters are read from disk by a separate reader that needs a path. An empty path skips
        // this, which is how callers ask for tags alone.
        if (!path.isEmpty()) into.chapters = Mp4ChapterReader::read(path);
        return;
    } else if (riffId3v2) {
        return tag_items::readId3v2(*riffId3v2, withPictures, into);
    } else if (auto* ape = dynamic_cast<TagLib::APE::File*>(&file)) {
        if (ape->hasAPETag() && withPictures) into.pictures = picturesOf(*ape->APETag());
    } else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(&file)) {
        if (asf->tag() && withPictures) into.pictures = picturesOf(*asf->tag());
    } else if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file.tag())) {
        // Ogg Vorbis, Opus, Speex and FLAC in Ogg.
        tag_items::readComments(xiph->fieldListMap(), into);
        if (withPictures) into.pictures = picturesOf(xiph->pictureList());
        return;
    }
    // APE, ASF, RIFF INFO, ID3v1 and whatever else TagLib reads, under the Vorbis names.
    tag_items::readComments(file.properties(), into);
}

// Frames that are not a parsed attached picture fail the cast and are left out, as in
// picturesInPlace.
qint64 pictureBytesOf(const TagLib::ID3v2::Tag& tag) {
    qint64 bytes = 0;
    for (const auto* frame : tag.frameList("APIC")) {
        if (const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame))
            bytes += picture->picture().size();
    }
    return bytes;
}

qint64 pictureBytesOf(const TagLib::List<TagLib::FLAC::Picture*>& list) {
    qint64 bytes = 0;
    for (const auto* picture : list) bytes += picture->data().size();
    return bytes;
}

// How many bytes of pictures the file's tags hold, without copying them out.
qint64 pictureBytesOf(TagLib::File& file, const TagLib::ID3v2::Tag* riffId3v2) {
    // The formats are told apart in the same way as in readTags, so a new picture-bearing format
    // has to be added in both places. An MPEG file without an ID3v2 tag counts as having no
    // pictures.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&file))
        return mpeg->hasID3v2Tag() ? pictureBytesOf(*mpeg->ID3v2Tag()) : 0;
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file)) return pictureBytesOf(flac->pictureList());
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file)) {
        qint64 bytes = 0;
        // The item is looked up only if it exists, and its covers are summed without building
        // MetadataPicture objects.
        if (mp4->hasMP4Tag() && mp4->tag()->contains("covr")) {
            for (const auto& cover : mp4->tag()->item("covr").toCoverArtList()) bytes += cover.data().size();
        }
        return bytes;
    }
    if (riffId3v2) return pictureBytesOf(*riffId3v2);
    if (auto* ape = dynamic_cast<TagLib::APE::File*>(&file)) {
        qint64 bytes = 0;
        if (ape->hasAPETag()) {
            for (const auto& [key, item] : ape->APETag()->itemListMap()) {
                if (fromTagLib(key).toUpper().startsWith(QStringLiteral("COVER ART"))) bytes += item.binaryData().size();
            }
        }
        return bytes;
    }
    if (auto* asf = dynamic_cast<TagLib::ASF::File*>(&file)) {
        qint64 bytes = 0;
        if (asf->tag()) {
            for (const auto& attribute : asf->tag()->attribute("WM/Picture")) bytes += attribute.toPicture().picture().size();
        }
        return bytes;
    }
    if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file.tag())) return pictureBytesOf(xiph->pictureList());
    // Formats without a branch above report no picture bytes.
    return 0;
}

// TagLib accepts some files that hold neither (text with an ".mp3" name); a damaged file that
// still has its tags is read for them.
bool holdsAudioOrTags(TagLib::File& file, const TagLib::ID3v2::Tag* riffId3v2) {
    const TagLib::AudioProperties* stream = file.audioProperties();
    // A positive sample rate is enough. Otherwise a tag that is not empty must exist, either the
    // file's own or the ID3v2 tag of a RIFF file.
    if (stream && stream->sampleRate() > 0) return true;
    return (file.tag() && !file.tag()->isEmpty()) || (riffId3v2 && !riffId3v2->isEmpty());
}

// The fetched bytes of a ranged file as a device, for the checks made before TagLib reads. A read
// of bytes not fetched yet fails without noting a miss: the checks then go by the name, and only
// what TagLib itself needs is fetched.
class RangedDevice : public QIODevice {
public:
    // Unbuffered matters: with a buffer, QIODevice would ask for larger blocks than the caller
    // did, and such a read could run into bytes not fetched and fail although the wanted ones are
    // there.
    explicit RangedDevice(RangedFile& file) : file_(file) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return file_.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 from = pos();
        // Clips the read at the end of the file: with 1000 bytes, asking for 64 at position 990
        // covers 990 to 1000 and gives 10.
        const qint64 to = std::min(file_.size(), from + maxSize);
        // An empty range is the end of the data (-1) at or past the end of the file, and just an
        // empty read (0) before it, as when no bytes were asked for.
        if (from >= to) return from >= file_.size() ? -1 : 0;
        // All or nothing: a single missing byte in the range fails the whole read, so no partly
        // filled buffer is passed on as data.
        if (file_.firstMissing(from, to)) return -1;
        const auto bytes = file_.take(from, to);
        if (!bytes) return -1;
        std::memcpy(data, bytes->data(), size_t(bytes->size()));
        return bytes->size();
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    RangedFile& file_;
};

// A ranged file as TagLib's stream. A read that reaches bytes not fetched yet gives no bytes:
// TagLib then takes the file as cut short, and whoever fetches looks at the file's first miss.
class RangedStream : public TagLib::IOStream, public BlockRecord {
public:
    // The path is kept in encoded form because name() hands out a pointer into it.
    explicit RangedStream(RangedFile& file) : reader_(file.openRead()), name_(QFile::encodeName(file.path())) {}

    TagLib::FileName name() const override { return name_.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override {
        TagLib::ByteVector block;
        // NotFetched must not pass through TagLib's parsing code, so it is caught here and the
        // block stays empty.
        try {
            const QByteArray bytes = reader_.read(qint64(length));
            block = TagLib::ByteVector(bytes.constData(), unsigned(bytes.size()));
        } catch (const NotFetched&) {
        }
        // The block is noted even when it is empty. The record is given to BoundedTagFile together
        // with the stream, so blocks must not be returned past this call.
        note(block);
        return block;
    }
    // The stream serves reading alone: the four modifying operations all go to RangedFile::refuse,
    // and readOnly() says the same to TagLib.
    void writeBlock(const TagLib::ByteVector&) override { RangedFile::refuse(QStringLiteral("write")); }
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override { RangedFile::refuse(QStringLiteral("write")); }
    void removeBlock(unsigned long, unsigned long) override { RangedFile::refuse(QStringLiteral("write")); }
    void truncate(long) override { RangedFile::refuse(QStringLiteral("truncate")); }
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position from) override {
        switch (from) {
        case Beginning: reader_.setPosition(offset); break;
        case Current: reader_.setPosition(reader_.position() + offset); break;
        // The offset is added to the length, so positions counted back from the end are negative:
        // -128 in a file of 1000 bytes leads to 872.
        case End: reader_.setPosition(reader_.length() + offset); break;
        }
    }
    long tell() const override { return long(reader_.position()); }
    long length() override { return long(reader_.length()); }

private:
    RangedReader reader_;
    // Owns the bytes that name() points to, so it must not change while the stream is in use.
    QByteArray name_;
};

// A picture as it stands in the file when TagLib shares its bytes with a large block it read, else
// a copy of its bytes.
MetadataPicture pictureInPlace(const BoundedTagFile& opened, int type, const TagLib::String& mime,
                               const TagLib::ByteVector& data) {
    // With a known offset, the picture carries its place and size and its data stays empty; code
    // that uses such a picture has to read the bytes from the file itself.
    if (const auto offset = opened.fileOffsetOf(data))
        return {type, fromTagLib(mime), QByteArray(), PicturePlace{*offset, qint64(data.size())}};
    return {type, fromTagLib(mime), bytesOf(data)};
}

std::vector<MetadataPicture> picturesInPlace(const BoundedTagFile& opened, const TagLib::ID3v2::Tag& tag) {
    std::vector<MetadataPicture> pictures;
    for (const auto* frame : tag.frameList("APIC")) {
        if (const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
            // A ByteVector is implicitly shared, so this copy still refers to TagLib's own buffer.
            // Turning it into a QByteArray first would break that link and leave no offset to
            // find.
            const TagLib::ByteVector data = picture->picture();
            pictures.push_back(pictureInPlace(opened, int(picture->type()), picture->mimeType(), data));
        }
    }
    return pictures;
}

// The pictures of the formats whose pictures TagLib can share with the blocks it read (FLAC and
// ID3v2), as readTags gives them; none for the other formats.
std::optional<std::vector<MetadataPicture>> picturesInPlace(const BoundedTagFile& opened, TagLib::File& file,
                                                            const TagLib::ID3v2::Tag* riffId3v2) {
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&file)) {
        // An empty list is an answer: the file has no such pictures. Returning no value instead
        // would tell the caller to copy them by way of readTags.
        if (!mpeg->hasID3v2Tag()) return std::vector<MetadataPicture>();
        return picturesInPlace(opened, *mpeg->ID3v2Tag());
    }
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file)) {
        std::vector<MetadataPicture> pictures;
        for (const auto* picture : flac->pictureList()) {
            const TagLib::ByteVector data = picture->data();
            pictures.push_back(pictureInPlace(opened, int(picture->type()), picture->mimeType(), data));
        }
        return pictures;
    }
    if (dynamic_cast<TagLib::MP4::File*>(&file)) return std::nullopt;
    if (riffId3v2) return picturesInPlace(opened, *riffId3v2);
    return std::nullopt;
}

// The common path behind the three entry points. A ranged read differs in two ways: it skips the
// test for audio or tags, and it reads no chapters.
AudioMetadata readOpened(const BoundedTagFile& opened, const QString& path, bool withPictures, bool ranged) {
    TagLib::File* file = opened.file();
    if (!file || !file->isValid()) throw Error(QStringLiteral("The file %1 could not be read as audio.").arg(path));
    const TagLib::ID3v2::Tag* riffId3v2 = opened.riffId3v2();
    // With ranges still to be fetched, TagLib can see a file as cut short and find neither audio
    // nor tags in it. Throwing then would stop the caller from fetching what was missed and trying
    // again.
    if (!ranged && !holdsAudioOrTags(*file, riffId3v2))
        throw Error(QStringLiteral("The file %1 could not be read as audio.").arg(path));
    AudioMetadata metadata;
    // A ranged file passes an empty path, so the chapter reader does not try to open it by name.
    readTags(*file, riffId3v2, ranged ? QString() : path, withPictures, metadata);
    if (withPictures) {
        // The pictures are already copied, so their sizes are simply added up; otherwise the sizes
        // are counted inside TagLib's objects.
        for (const auto& picture : metadata.pictures) metadata.pictureBytes += picture.data.size();
    } else {
        metadata.pictureBytes = pictureBytesOf(*file, riffId3v2);
    }
    readStream(*file, metadata);
    return metadata;
}

} // namespace

AudioMetadata TagReader::read(const QString& path, bool withPictures) {
    const BoundedTagFile opened = BoundedTagFile::open(path, true, false, withPictures);
    return readOpened(opened, path, withPictures, false);
}

// Reads everything but the pictures first, which also sets pictureBytes by counting, and then adds
// the pictures by place where the format allows it.
AudioMetadata TagReader::readLeavingPicturesInPlace(const QString& path) {
    const BoundedTagFile opened = BoundedTagFile::open(path, true, true, false);
    AudioMetadata metadata = readOpened(opened, path, false, false);
    // The pointer is not null here, as readOpened throws when there is no file.
    TagLib::File& file = *opened.file();
    if (auto pictures = picturesInPlace(opened, file, opened.riffId3v2())) {
        metadata.pictures = std::move(*pictures);
    } else {
        // The second pass reads all tags again, so it goes into a separate object from which only
        // the pictures are taken; reading into metadata would append its list fields a second
        // time. The empty path avoids a second chapter read.
        AudioMetadata copied;
        readTags(file, opened.riffId3v2(), QString(), true, copied);
        metadata.pictures = std::move(copied.pictures);
    }
    return metadata;
}

AudioMetadata TagReader::readRanged(RangedFile& file, bool withPictures) {
    // Pictures not asked for are never fetched: their bytes read as a picture without data.
    if (!withPictures) PictureSpans::fillIn(file);
    // Declared before opened, so it is destroyed after it and stays usable for as long as the
    // opened file exists.
    RangedDevice device(file);
    auto stream = std::make_unique<RangedStream>(file);
    // The reference is taken before the move, after which stream is null. It stays valid because
    // moving a unique_ptr leaves the object where it is.
    const BlockRecord& record = *stream;
    const BoundedTagFile opened = BoundedTagFile::open(std::move(stream), record, device, file.path(), false);
    return readOpened(opened, file.path(), withPictures, true);
}

} // namespace ks
