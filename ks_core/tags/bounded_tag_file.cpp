#include "ks_core/tags/bounded_tag_file.h"

#include "ks_core/tags/id3v2_tag.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <optional>

#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2header.h>
#include <taglib/mpegfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavfile.h>

namespace ks {
namespace {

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

} // namespace

// TagLib reads the ID3v2 chunk of a WAV or AIFF file with its own frame factory, which inflates
// compressed frames without bound. Through this stream TagLib finds such a tag but reads it as
// empty: while hiding, every ID3v2 tag header it reads is given as zeros (a tag of no frames) and
// the place of the first is kept, for the tag to be read again with our factory.
class BoundedTagFile::TagHidingStream : public TagLib::IOStream {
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

BoundedTagFile::BoundedTagFile() = default;
BoundedTagFile::BoundedTagFile(BoundedTagFile&&) noexcept = default;
BoundedTagFile::~BoundedTagFile() = default;

BoundedTagFile BoundedTagFile::open(const QString& path, bool readProperties, bool keepLargeBlocks, bool withPictureBytes) {
    QFile device(path);
    device.open(QIODevice::ReadOnly);
    const QByteArray name = QFile::encodeName(path);
    auto stream = std::make_unique<RecordingFileStream>(name.constData(), keepLargeBlocks, withPictureBytes);
    const RecordingFileStream* recording = stream.get();
    const BlockRecord& record = *stream;
    BoundedTagFile opened = open(std::move(stream), record, device, path, readProperties);
    opened.recording_ = recording;
    return opened;
}

std::optional<qint64> BoundedTagFile::fileOffsetOf(const TagLib::ByteVector& bytes) const {
    return recording_ ? recording_->offsetOf(bytes) : std::nullopt;
}

BoundedTagFile BoundedTagFile::open(std::unique_ptr<TagLib::IOStream> stream, const BlockRecord& record,
                                    QIODevice& device, const QString& path, bool readProperties) {
    BoundedTagFile opened;
    TagLib::IOStream* raw = stream.get();
    opened.stream_ = std::move(stream);
    const Id3v2Carrier carrier = carrierOf(device, path);
    if (carrier != Id3v2Carrier::None) {
        opened.factory_ = std::make_unique<BoundedFrameFactory>(record);
        auto* factory = opened.factory_.get();
        constexpr auto style = TagLib::AudioProperties::Average;
        switch (carrier) {
        case Id3v2Carrier::Mpeg: opened.own_ = std::make_unique<TagLib::MPEG::File>(raw, factory, readProperties, style); break;
        case Id3v2Carrier::Flac: opened.own_ = std::make_unique<TagLib::FLAC::File>(raw, factory, readProperties, style); break;
        case Id3v2Carrier::TrueAudio:
            opened.own_ = std::make_unique<TagLib::TrueAudio::File>(raw, factory, readProperties, style);
            break;
        case Id3v2Carrier::None: break;
        }
        // A file named as a carrier that holds something else is left to TagLib's detection, unless
        // it starts with an ID3v2 tag, which only the bounded factory may read.
        if (opened.own_->isValid() || startsWithId3v2(device)) return opened;
        opened.own_.reset();
        opened.factory_.reset();
    }
    // APE and Musepack files skip an ID3v2 tag at their start by its header alone, which must stay
    // readable; every other tag TagLib would read with its own factory is hidden from it.
    TagLib::IOStream* detected = raw;
    if (!startsWithId3v2(device)) {
        opened.hiding_ = std::make_unique<TagHidingStream>(*raw);
        detected = opened.hiding_.get();
    }
    detected->seek(0);
    opened.ref_ = std::make_unique<TagLib::FileRef>(detected, readProperties, TagLib::AudioProperties::Average);
    TagLib::File* file = opened.file();
    if (opened.hiding_ && file && opened.hiding_->firstHiddenTag() &&
        (dynamic_cast<TagLib::RIFF::WAV::File*>(file) || dynamic_cast<TagLib::RIFF::AIFF::File*>(file))) {
        opened.hiding_->stopHiding();
        opened.factory_ = std::make_unique<BoundedFrameFactory>(record);
        opened.riffId3v2_ =
            std::make_unique<TagLib::ID3v2::Tag>(file, *opened.hiding_->firstHiddenTag(), opened.factory_.get());
    }
    return opened;
}

TagLib::File* BoundedTagFile::file() const {
    return own_ ? own_.get() : ref_ && !ref_->isNull() ? ref_->file() : nullptr;
}

const TagLib::ID3v2::Tag* BoundedTagFile::riffId3v2() const {
    TagLib::File* opened = file();
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(opened))
        return wav->hasID3v2Tag() ? riffId3v2_ ? riffId3v2_.get() : wav->ID3v2Tag() : nullptr;
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(opened))
        return aiff->hasID3v2Tag() ? riffId3v2_ ? riffId3v2_.get() : aiff->tag() : nullptr;
    return nullptr;
}

TagLib::PropertyMap BoundedTagFile::properties() const {
    if (const auto* tag = riffId3v2()) return tag->properties();
    const TagLib::File* opened = file();
    return opened ? opened->properties() : TagLib::PropertyMap();
}

} // namespace ks
