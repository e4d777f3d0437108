#include "ks_core/tags/tag_reader.h"

#include "ks_core/base/error.h"
#include "ks_core/tags/bounded_frame_factory.h"
#include "ks_core/tags/id3v2_tag.h"
#include "ks_core/tags/mp4_chapter_reader.h"
#include "ks_core/tags/tag_items.h"
#include "ks_core/tags/image_type.h"
#include "ks_core/tags/ranged_file.h"

#include <QFile>
#include <QFileInfo>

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
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

namespace ks {
namespace {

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
        if (!name.startsWith(QStringLiteral("COVER ART")) || item.type() != TagLib::APE::Item::Binary) continue;
        const QByteArray value = bytesOf(item.binaryData());
        const qsizetype nul = value.indexOf('\0');
        const QByteArray data = nul < 0 ? value : value.mid(nul + 1);
        pictures.push_back({name.contains(QStringLiteral("FRONT")) ? 3 : 0, imageMime(data), data});
    }
    return pictures;
}

std::vector<MetadataPicture> picturesOf(const TagLib::ASF::Tag& tag) {
    std::vector<MetadataPicture> pictures;
    for (const auto& attribute : tag.attribute("WM/Picture")) {
        const auto picture = attribute.toPicture();
        if (!picture.isValid()) continue;
        pictures.push_back({int(picture.type()), fromTagLib(picture.mimeType()), bytesOf(picture.picture())});
    }
    return pictures;
}

std::optional<int> positive(int value) {
    if (value <= 0) return std::nullopt;
    return value;
}

void readStream(TagLib::File& file, AudioMetadata& into) {
    const TagLib::AudioProperties* stream = file.audioProperties();
    if (!stream) return;
    into.durationMs = double(stream->lengthInMilliseconds());
    into.bitrate = positive(stream->bitrate());
    into.sampleRate = positive(stream->sampleRate());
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
        if (asf->codec() == TagLib::ASF::Properties::WMA9Lossless) into.bitDepth = positive(asf->bitsPerSample());
    } else if (const auto* mp4 = dynamic_cast<const TagLib::MP4::Properties*>(stream)) {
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

// The ID3v2 tag of a WAV or AIFF file: the one read with our frame factory when there is one.
const TagLib::ID3v2::Tag* riffId3v2Of(TagLib::File& file, const TagLib::ID3v2::Tag* bounded) {
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(&file))
        return wav->hasID3v2Tag() ? bounded ? bounded : wav->ID3v2Tag() : nullptr;
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(&file))
        return aiff->hasID3v2Tag() ? bounded ? bounded : aiff->tag() : nullptr;
    return nullptr;
}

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
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&file))
        return mpeg->hasID3v2Tag() ? pictureBytesOf(*mpeg->ID3v2Tag()) : 0;
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file)) return pictureBytesOf(flac->pictureList());
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file)) {
        qint64 bytes = 0;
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
    return 0;
}

// TagLib accepts some files that hold neither (text with an ".mp3" name); a damaged file that
// still has its tags is read for them.
bool holdsAudioOrTags(TagLib::File& file, const TagLib::ID3v2::Tag* riffId3v2) {
    const TagLib::AudioProperties* stream = file.audioProperties();
    if (stream && stream->sampleRate() > 0) return true;
    return (file.tag() && !file.tag()->isEmpty()) || (riffId3v2 && !riffId3v2->isEmpty());
}

// The kinds of file whose TagLib classes read an ID3v2 tag at the start of the file.
enum class Id3v2Carrier { None, Mpeg, Flac, TrueAudio };

bool startsWithId3v2(QIODevice& device) { return device.seek(0) && device.read(3) == "ID3"; }

// Decided as TagLib's own file type detection would: by the bytes after an ID3v2 tag at the start,
// else by the file name's extension.
Id3v2Carrier carrierOf(QIODevice& device, const QString& path) {
    const QString extension = QFileInfo(path).suffix().toUpper();
    if (startsWithId3v2(device)) {
        const qint64 tags = Id3v2Tag::lengthOfTagsAtStart(device);
        const QByteArray magic = device.seek(tags) ? device.read(4) : QByteArray();
        if (magic == "fLaC") return Id3v2Carrier::Flac;
        if (magic == "TTA1") return Id3v2Carrier::TrueAudio;
        // APE and Musepack files skip an ID3v2 tag without reading its frames.
        if (magic == "MAC " || magic == "MPCK" || magic.startsWith("MP+")) return Id3v2Carrier::None;
        if (extension == u"FLAC") return Id3v2Carrier::Flac;
        if (extension == u"TTA") return Id3v2Carrier::TrueAudio;
        return Id3v2Carrier::Mpeg;
    }
    if (extension == u"MP3" || extension == u"MP2" || extension == u"AAC") return Id3v2Carrier::Mpeg;
    if (extension == u"FLAC") return Id3v2Carrier::Flac;
    if (extension == u"TTA") return Id3v2Carrier::TrueAudio;
    return Id3v2Carrier::None;
}

// The fetched bytes of a ranged file as a device, for the checks above. A read of bytes not
// fetched yet fails without noting a miss: the checks then go by the name, and only what TagLib
// itself needs is fetched.
class RangedDevice : public QIODevice {
public:
    explicit RangedDevice(RangedFile& file) : file_(file) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return file_.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 from = pos();
        const qint64 to = std::min(file_.size(), from + maxSize);
        if (from >= to) return from >= file_.size() ? -1 : 0;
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
    explicit RangedStream(RangedFile& file) : reader_(file.openRead()), name_(QFile::encodeName(file.path())) {}

    TagLib::FileName name() const override { return name_.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override {
        TagLib::ByteVector block;
        try {
            const QByteArray bytes = reader_.read(qint64(length));
            block = TagLib::ByteVector(bytes.constData(), unsigned(bytes.size()));
        } catch (const NotFetched&) {
        }
        note(block);
        return block;
    }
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
        case End: reader_.setPosition(reader_.length() + offset); break;
        }
    }
    long tell() const override { return long(reader_.position()); }
    long length() override { return long(reader_.length()); }

private:
    RangedReader reader_;
    QByteArray name_;
};

// TagLib reads the ID3v2 chunk of a WAV or AIFF file with its own frame factory, which inflates
// compressed frames without bound. Through this stream TagLib finds such a tag but reads it as
// empty: while hiding, every ID3v2 tag header it reads is given as zeros (a tag of no frames) and
// the place of the first is kept, for the tag to be read again with our factory.
class TagHidingStream : public TagLib::IOStream {
public:
    explicit TagHidingStream(TagLib::IOStream& stream) : stream_(stream) {}

    void stopHiding() { hiding_ = false; }
    std::optional<long> firstHiddenTag() const { return firstHidden_; }

    TagLib::FileName name() const override { return stream_.name(); }
    TagLib::ByteVector readBlock(unsigned long length) override {
        const long at = stream_.tell();
        TagLib::ByteVector block = stream_.readBlock(length);
        if (hiding_ && length == TagLib::ID3v2::Header::size() && block.startsWith(TagLib::ID3v2::Header::fileIdentifier())) {
            if (!firstHidden_) firstHidden_ = at;
            block = TagLib::ByteVector(block.size(), '\0');
        }
        return block;
    }
    void writeBlock(const TagLib::ByteVector& data) override { stream_.writeBlock(data); }
    void insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace) override {
        stream_.insert(data, start, replace);
    }
    void removeBlock(unsigned long start, unsigned long length) override { stream_.removeBlock(start, length); }
    bool readOnly() const override { return stream_.readOnly(); }
    bool isOpen() const override { return stream_.isOpen(); }
    void seek(long offset, Position from) override { stream_.seek(offset, from); }
    void clear() override { stream_.clear(); }
    long tell() const override { return stream_.tell(); }
    long length() override { return stream_.length(); }
    void truncate(long length) override { stream_.truncate(length); }

private:
    TagLib::IOStream& stream_;
    bool hiding_ = true;
    std::optional<long> firstHidden_;
};

// A file opened by TagLib. Files that carry an ID3v2 tag are opened with our bounded frame factory
// (declared before the file, so that they outlive it); the others through TagLib's own detection,
// and the ID3v2 tag of a WAV or AIFF file found that way is read apart with the factory.
struct OpenedFile {
    std::unique_ptr<TagLib::IOStream> stream;
    std::unique_ptr<TagHidingStream> hiding;
    std::unique_ptr<BoundedFrameFactory> factory;
    std::unique_ptr<TagLib::File> own;
    std::unique_ptr<TagLib::FileRef> ref;
    std::unique_ptr<TagLib::ID3v2::Tag> riffId3v2;

    TagLib::File* file() const { return own ? own.get() : ref && !ref->isNull() ? ref->file() : nullptr; }
};

// Opens through `stream` (which also records blocks for the factory). `device` shows the same
// bytes for the carrier checks. Without audio properties, TagLib reads only what the tags need.
template <typename Stream>
OpenedFile openStream(std::unique_ptr<Stream> stream, QIODevice& device, const QString& path, bool readProperties) {
    OpenedFile opened;
    auto* raw = stream.get();
    opened.stream = std::move(stream);
    const Id3v2Carrier carrier = carrierOf(device, path);
    if (carrier != Id3v2Carrier::None) {
        opened.factory = std::make_unique<BoundedFrameFactory>(*raw);
        auto* factory = opened.factory.get();
        constexpr auto style = TagLib::AudioProperties::Average;
        switch (carrier) {
        case Id3v2Carrier::Mpeg: opened.own = std::make_unique<TagLib::MPEG::File>(raw, factory, readProperties, style); break;
        case Id3v2Carrier::Flac: opened.own = std::make_unique<TagLib::FLAC::File>(raw, factory, readProperties, style); break;
        case Id3v2Carrier::TrueAudio:
            opened.own = std::make_unique<TagLib::TrueAudio::File>(raw, factory, readProperties, style);
            break;
        case Id3v2Carrier::None: break;
        }
        // A file named as a carrier that holds something else is left to TagLib's detection, unless
        // it starts with an ID3v2 tag, which only the bounded factory may read.
        if (opened.own->isValid() || startsWithId3v2(device)) return opened;
        opened.own.reset();
        opened.factory.reset();
    }
    // APE and Musepack files skip an ID3v2 tag at their start by its header alone, which must stay
    // readable; every other tag TagLib would read with its own factory is hidden from it.
    TagLib::IOStream* detected = raw;
    if (!startsWithId3v2(device)) {
        opened.hiding = std::make_unique<TagHidingStream>(*raw);
        detected = opened.hiding.get();
    }
    detected->seek(0);
    opened.ref = std::make_unique<TagLib::FileRef>(detected, readProperties, TagLib::AudioProperties::Average);
    TagLib::File* file = opened.file();
    if (opened.hiding && file && opened.hiding->firstHiddenTag() &&
        (dynamic_cast<TagLib::RIFF::WAV::File*>(file) || dynamic_cast<TagLib::RIFF::AIFF::File*>(file))) {
        opened.hiding->stopHiding();
        opened.factory = std::make_unique<BoundedFrameFactory>(*raw);
        opened.riffId3v2 = std::make_unique<TagLib::ID3v2::Tag>(file, *opened.hiding->firstHiddenTag(), opened.factory.get());
    }
    return opened;
}

OpenedFile openFile(const QString& path) {
    QFile device(path);
    device.open(QIODevice::ReadOnly);
    const QByteArray name = QFile::encodeName(path);
    return openStream(std::make_unique<RecordingFileStream>(name.constData()), device, path, true);
}

AudioMetadata readOpened(const OpenedFile& opened, const QString& path, bool withPictures, bool ranged) {
    TagLib::File* file = opened.file();
    if (!file || !file->isValid()) throw Error(QStringLiteral("The file %1 could not be read as audio.").arg(path));
    const TagLib::ID3v2::Tag* riffId3v2 = riffId3v2Of(*file, opened.riffId3v2.get());
    if (!ranged && !holdsAudioOrTags(*file, riffId3v2))
        throw Error(QStringLiteral("The file %1 could not be read as audio.").arg(path));
    AudioMetadata metadata;
    readTags(*file, riffId3v2, ranged ? QString() : path, withPictures, metadata);
    if (withPictures) {
        for (const auto& picture : metadata.pictures) metadata.pictureBytes += picture.data.size();
    } else {
        metadata.pictureBytes = pictureBytesOf(*file, riffId3v2);
    }
    readStream(*file, metadata);
    return metadata;
}

} // namespace

AudioMetadata TagReader::read(const QString& path, bool withPictures) {
    const OpenedFile opened = openFile(path);
    return readOpened(opened, path, withPictures, false);
}

AudioMetadata TagReader::readRanged(RangedFile& file, bool withPictures) {
    RangedDevice device(file);
    const OpenedFile opened = openStream(std::make_unique<RangedStream>(file), device, file.path(), false);
    return readOpened(opened, file.path(), withPictures, true);
}

} // namespace ks
