#include "ks_core/tags/tag_reader.h"

#include "ks_core/base/error.h"
#include "ks_core/tags/bounded_frame_factory.h"
#include "ks_core/tags/id3v2_tag.h"
#include "ks_core/tags/mp4_chapter_reader.h"
#include "ks_core/tags/tag_items.h"
#include "ks_core/tags/image_type.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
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

void readTags(TagLib::File& file, const QString& path, bool withPictures, AudioMetadata& into) {
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&file)) {
        if (mpeg->hasID3v2Tag()) return tag_items::readId3v2(*mpeg->ID3v2Tag(), withPictures, into);
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file)) {
        // Picture blocks stand beside the comment block: a file may hold them without comments.
        if (withPictures) into.pictures = picturesOf(flac->pictureList());
        if (flac->hasXiphComment()) return tag_items::readComments(flac->xiphComment()->fieldListMap(), into);
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file)) {
        if (mp4->hasMP4Tag()) tag_items::readMp4(*mp4->tag(), withPictures, into);
        into.chapters = Mp4ChapterReader::read(path);
        return;
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(&file)) {
        if (wav->hasID3v2Tag()) return tag_items::readId3v2(*wav->ID3v2Tag(), withPictures, into);
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(&file)) {
        if (aiff->hasID3v2Tag()) return tag_items::readId3v2(*aiff->tag(), withPictures, into);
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

// TagLib accepts some files that hold neither (text with an ".mp3" name); a damaged file that
// still has its tags is read for them.
bool holdsAudioOrTags(TagLib::File& file) {
    const TagLib::AudioProperties* stream = file.audioProperties();
    if (stream && stream->sampleRate() > 0) return true;
    return file.tag() && !file.tag()->isEmpty();
}

// The kinds of file whose TagLib classes read an ID3v2 tag at the start of the file.
enum class Id3v2Carrier { None, Mpeg, Flac, TrueAudio };

bool startsWithId3v2(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(3) == "ID3";
}

// Decided as TagLib's own file type detection would: by the bytes after an ID3v2 tag at the start,
// else by the file name's extension.
Id3v2Carrier carrierOf(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toUpper();
    QFile file(path);
    if (startsWithId3v2(path) && file.open(QIODevice::ReadOnly)) {
        const qint64 tags = Id3v2Tag::lengthOfTagsAtStart(file);
        const QByteArray magic = file.seek(tags) ? file.read(4) : QByteArray();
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

// A file opened by TagLib. Files that carry an ID3v2 tag are opened with our bounded frame factory
// (declared before the file, so that they outlive it); the others through TagLib's own detection.
struct OpenedFile {
    std::unique_ptr<RecordingFileStream> stream;
    std::unique_ptr<BoundedFrameFactory> factory;
    std::unique_ptr<TagLib::File> own;
    std::unique_ptr<TagLib::FileRef> ref;

    TagLib::File* file() const { return own ? own.get() : ref && !ref->isNull() ? ref->file() : nullptr; }
};

OpenedFile openFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    OpenedFile opened;
    const Id3v2Carrier carrier = carrierOf(path);
    if (carrier != Id3v2Carrier::None) {
        opened.stream = std::make_unique<RecordingFileStream>(name.constData());
        opened.factory = std::make_unique<BoundedFrameFactory>(*opened.stream);
        auto* stream = opened.stream.get();
        auto* factory = opened.factory.get();
        constexpr auto style = TagLib::AudioProperties::Average;
        switch (carrier) {
        case Id3v2Carrier::Mpeg: opened.own = std::make_unique<TagLib::MPEG::File>(stream, factory, true, style); break;
        case Id3v2Carrier::Flac: opened.own = std::make_unique<TagLib::FLAC::File>(stream, factory, true, style); break;
        case Id3v2Carrier::TrueAudio:
            opened.own = std::make_unique<TagLib::TrueAudio::File>(stream, factory, true, style);
            break;
        case Id3v2Carrier::None: break;
        }
        // A file named as a carrier that holds something else is left to TagLib's detection, unless
        // it starts with an ID3v2 tag, which only the bounded factory may read.
        if (opened.own->isValid() || startsWithId3v2(path)) return opened;
        opened.own.reset();
    }
    opened.ref = std::make_unique<TagLib::FileRef>(name.constData(), true, TagLib::AudioProperties::Average);
    return opened;
}

} // namespace

AudioMetadata TagReader::read(const QString& path, bool withPictures) {
    const OpenedFile opened = openFile(path);
    TagLib::File* file = opened.file();
    if (!file || !file->isValid() || !holdsAudioOrTags(*file))
        throw Error(QStringLiteral("The file %1 could not be read as audio.").arg(path));
    AudioMetadata metadata;
    readTags(*file, path, withPictures, metadata);
    readStream(*file, metadata);
    return metadata;
}

} // namespace ks
