/*
 * Steps over the file's top-level boxes to the moov box, loads that whole and parses it in memory.
 * Its trak boxes tell which tracks are named as chapter tracks; the sample tables of those give
 * each sample's time, size and place, and the titles are then read from the still open file. The
 * first named track that yields chapters wins, and the chpl list is the fallback. Offsets in a Box
 * count from the start of the moov buffer, but sample offsets count from the start of the file.
 */
#include "ks_core/tags/mp4_chapter_reader.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace ks {
namespace {

// A "moov" box larger than this is not read: chapter lists are tiny, and a hostile size must
// not make us allocate without bound.
constexpr qint64 maxMovieBoxBytes = 64LL * 1024 * 1024;
// The sample count comes from the file and sizes a vector before any sample is read. A track above
// this limit gives no samples at all, not the first 10,000.
constexpr quint32 maxChapters = 10'000;

// Big-endian reads over one buffer; every read is checked against the buffer's end.
class Bytes {
public:
    explicit Bytes(const QByteArray& data) : data_(data) {}

    qsizetype size() const { return data_.size(); }
    // Subtracting on the right avoids at + count, which could overflow; a count larger than the
    // buffer makes the right side negative and the test fails.
    bool has(qsizetype at, qsizetype count) const { return at >= 0 && count >= 0 && at <= size() - count; }

    std::optional<quint64> number(qsizetype at, int width) const {
        if (!has(at, width)) return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < width; ++i) value = (value << 8) | quint8(data_[at + i]);
        return value;
    }
    QByteArray slice(qsizetype at, qsizetype count) const { return data_.mid(at, count); }

private:
    // Only a reference: the buffer must outlive this object.
    const QByteArray& data_;
};

struct Box {
    QByteArray type;
    qsizetype body = 0; // offset of the body within the buffer
    qsizetype end = 0;  // offset one past the box
};

// Lists the boxes in [start, end) in order. A size of 1 means that the real size follows in eight
// bytes, 0 that the box runs to the end. The first size that does not fit ends the list; the boxes
// before it are kept.
std::vector<Box> childrenOf(const Bytes& bytes, qsizetype start, qsizetype end) {
    std::vector<Box> boxes;
    qsizetype at = start;
    while (at + 8 <= end) {
        const auto size32 = bytes.number(at, 4);
        if (!size32) break;
        quint64 size = *size32;
        qsizetype header = 8;
        if (size == 1) {
            const auto large = bytes.number(at + 8, 8);
            if (!large) break;
            size = *large;
            header = 16;
        } else if (size == 0) {
            size = quint64(end - at);
        }
        // Without the lower bound a 64-bit size of 0 would leave the loop on the same box forever.
        // The upper bound keeps a box within its parent and must come before the casts to
        // qsizetype.
        if (size < quint64(header) || size > quint64(end - at)) break;
        boxes.push_back({bytes.slice(at + 4, 4), at + header, at + qsizetype(size)});
        at += qsizetype(size);
    }
    return boxes;
}

std::optional<Box> childOf(const Bytes& bytes, const Box& parent, const char* type) {
    for (const auto& box : childrenOf(bytes, parent.body, parent.end)) {
        if (box.type == type) return box;
    }
    return std::nullopt;
}

// Goes down one level per name, taking the first match at each; it does not go back to try a
// second box of the same name.
std::optional<Box> pathOf(const Bytes& bytes, Box box, std::initializer_list<const char*> types) {
    for (const char* type : types) {
        auto next = childOf(bytes, box, type);
        if (!next) return std::nullopt;
        box = *next;
    }
    return box;
}

struct Track {
    quint32 id = 0;
    std::vector<quint32> chapterTracks;
    Box box;
};

std::optional<quint32> trackIdOf(const Bytes& bytes, const Box& trak) {
    const auto header = childOf(bytes, trak, "tkhd");
    if (!header) return std::nullopt;
    const auto version = bytes.number(header->body, 1);
    if (!version) return std::nullopt;
    // Version and flags take 4 bytes, then come two times of 4 bytes each, or of 8 in version 1: 4
    // + 8 + 8 = 20.
    const auto id = bytes.number(header->body + (*version == 1 ? 20 : 12), 4);
    if (!id) return std::nullopt;
    return quint32(*id);
}

std::vector<quint32> chapterTracksOf(const Bytes& bytes, const Box& trak) {
    std::vector<quint32> ids;
    const auto chap = pathOf(bytes, trak, {"tref", "chap"});
    if (!chap) return ids;
    // childrenOf kept the box's end inside the buffer, so number() has a value here. One to three
    // bytes left over are ignored.
    for (qsizetype at = chap->body; at + 4 <= chap->end; at += 4) ids.push_back(quint32(*bytes.number(at, 4)));
    return ids;
}

// One sample of the chapter text track: where it starts in time and where its bytes lie.
struct Sample {
    quint64 start = 0; // in the track's time scale
    quint64 offset = 0;
    quint32 size = 0;
};

// Joins the sample tables: stsz gives the sizes, stts the times, and stsc with stco or co64 the
// places. The sizes must be filled in first, because a sample's place depends on the sizes of
// those before it in its chunk. A missing table or a read past the buffer gives none.
std::optional<std::vector<Sample>> samplesOf(const Bytes& bytes, const Box& trak, quint32& timescale) {
    const auto mdhd = pathOf(bytes, trak, {"mdia", "mdhd"});
    const auto stbl = pathOf(bytes, trak, {"mdia", "minf", "stbl"});
    if (!mdhd || !stbl) return std::nullopt;
    const auto version = bytes.number(mdhd->body, 1);
    if (!version) return std::nullopt;
    const auto scale = bytes.number(mdhd->body + (*version == 1 ? 20 : 12), 4);
    if (!scale || *scale == 0) return std::nullopt;
    timescale = quint32(*scale);

    const auto stts = childOf(bytes, *stbl, "stts");
    const auto stsz = childOf(bytes, *stbl, "stsz");
    const auto stsc = childOf(bytes, *stbl, "stsc");
    auto stco = childOf(bytes, *stbl, "stco");
    const bool wideOffsets = !stco;
    if (!stco) stco = childOf(bytes, *stbl, "co64");
    if (!stts || !stsz || !stsc || !stco) return std::nullopt;

    const auto count = bytes.number(stsz->body + 8, 4);
    const auto fixedSize = bytes.number(stsz->body + 4, 4);
    if (!count || !fixedSize || *count > maxChapters) return std::nullopt;
    std::vector<Sample> samples(*count);
    for (quint32 i = 0; i < *count; ++i) {
        if (*fixedSize != 0) {
            samples[i].size = quint32(*fixedSize);
        } else {
            const auto size = bytes.number(stsz->body + 12 + qsizetype(i) * 4, 4);
            if (!size) return std::nullopt;
            samples[i].size = quint32(*size);
        }
    }

    const auto timeEntries = bytes.number(stts->body + 4, 4);
    if (!timeEntries) return std::nullopt;
    // Entries of (2 samples, 5000) and (1 sample, 3000) give the starts 0, 5000 and 10000. Both
    // loops also stop at the last sample, so a huge run length does not keep them going.
    quint64 time = 0;
    std::size_t next = 0;
    for (quint64 entry = 0; entry < *timeEntries && next < samples.size(); ++entry) {
        const auto runLength = bytes.number(stts->body + 8 + qsizetype(entry) * 8, 4);
        const auto delta = bytes.number(stts->body + 12 + qsizetype(entry) * 8, 4);
        if (!runLength || !delta) return std::nullopt;
        for (quint64 k = 0; k < *runLength && next < samples.size(); ++k) {
            samples[next++].start = time;
            time += *delta;
        }
    }

    const auto chunkCount = bytes.number(stco->body + 4, 4);
    const auto runCount = bytes.number(stsc->body + 4, 4);
    if (!chunkCount || !runCount) return std::nullopt;
    const int offsetWidth = wideOffsets ? 8 : 4;
    // A run holds from its first chunk up to the one before the next run's. With 4 chunks, the
    // runs (first 1, 2 per chunk) and (first 3, 1 per chunk) put two samples each in chunks 1 and
    // 2 and one each in chunks 3 and 4.
    std::size_t sample = 0;
    quint64 previousFirstChunk = 0;
    for (quint64 run = 0; run < *runCount && sample < samples.size(); ++run) {
        const auto firstChunk = bytes.number(stsc->body + 8 + qsizetype(run) * 12, 4);
        const auto perChunk = bytes.number(stsc->body + 12 + qsizetype(run) * 12, 4);
        // Runs name their first chunks in rising order, so each chunk is visited once.
        if (!firstChunk || !perChunk || *firstChunk <= previousFirstChunk) return std::nullopt;
        previousFirstChunk = *firstChunk;
        quint64 lastChunk = *chunkCount;
        if (run + 1 < *runCount) {
            const auto following = bytes.number(stsc->body + 8 + qsizetype(run + 1) * 12, 4);
            if (!following || *following == 0) return std::nullopt;
            lastChunk = std::min<quint64>(*following - 1, *chunkCount);
        }
        for (quint64 chunk = *firstChunk; chunk <= lastChunk && sample < samples.size(); ++chunk) {
            // Chunk numbers start at 1, the table at 0. previousFirstChunk starts at 0, so the
            // check above has already refused chunk 0.
            const auto offset = bytes.number(stco->body + 8 + qsizetype(chunk - 1) * offsetWidth, offsetWidth);
            if (!offset) return std::nullopt;
            // Samples lie back to back in a chunk: at offset 1000, sizes 20 and 30 give the places
            // 1000 and 1020.
            quint64 at = *offset;
            for (quint64 k = 0; k < *perChunk && sample < samples.size(); ++k) {
                samples[sample].offset = at;
                at += samples[sample].size;
                ++sample;
            }
        }
    }
    // A sample that no chunk covers would keep offset 0 and take its title from the start of the
    // file, so it is dropped.
    if (sample < samples.size()) samples.resize(sample);
    return samples;
}

// A sample is a 16-bit length and then the text, UTF-16 when it opens with the byte order mark FE
// FF, else UTF-8. Bytes after the text are ignored, and mid() cuts a length that goes beyond the
// bytes read. A failed read gives an empty title, and the chapter stays in the list.
QString textOfSample(QFile& file, const Sample& sample) {
    if (sample.size < 2 || !file.seek(qint64(sample.offset))) return {};
    const QByteArray bytes = file.read(std::min<quint32>(sample.size, 4096));
    if (bytes.size() < 2) return {};
    const int length = (quint8(bytes[0]) << 8) | quint8(bytes[1]);
    const QByteArray text = bytes.mid(2, length);
    if (text.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder.decode(text.mid(2));
    }
    return QString::fromUtf8(text);
}

// samplesOf refuses a time scale of 0, so the division is defined. A start of 90000 at 600 units
// per second becomes 150000 ms.
std::vector<MetadataChapter> chaptersOfTextTrack(const Bytes& bytes, const Box& trak, QFile& file) {
    quint32 timescale = 0;
    const auto samples = samplesOf(bytes, trak, timescale);
    std::vector<MetadataChapter> chapters;
    if (!samples) return chapters;
    for (const auto& sample : *samples)
        chapters.push_back({qint64(sample.start * 1000 / timescale), textOfSample(file, sample)});
    return chapters;
}

std::vector<MetadataChapter> neroChapters(const Bytes& bytes, const Box& moov) {
    std::vector<MetadataChapter> chapters;
    const auto chpl = pathOf(bytes, moov, {"udta", "chpl"});
    if (!chpl) return chapters;
    const auto version = bytes.number(chpl->body, 1);
    if (!version) return chapters;
    // Version 1 has four more bytes before the count. The count is a single byte, so the list
    // holds at most 255 chapters.
    qsizetype at = chpl->body + 4 + (*version == 1 ? 4 : 0);
    const auto count = bytes.number(at, 1);
    if (!count) return chapters;
    ++at;
    for (quint64 i = 0; i < *count; ++i) {
        const auto start = bytes.number(at, 8); // in units of 100 ns
        const auto length = bytes.number(at + 8, 1);
        // number() checks against the whole buffer; this keeps the entry inside its own box. A cut
        // entry ends the list, and the chapters before it stay.
        if (!start || !length || at + 9 + qsizetype(*length) > chpl->end) break;
        chapters.push_back({qint64(*start / 10'000), QString::fromUtf8(bytes.slice(at + 9, qsizetype(*length)))});
        at += 9 + qsizetype(*length);
    }
    return chapters;
}

// The body of the top-level "moov" box, read without reading the media data.
std::optional<QByteArray> movieBoxOf(QFile& file) {
    qint64 at = 0;
    const qint64 end = file.size();
    while (at + 8 <= end) {
        if (!file.seek(at)) return std::nullopt;
        const QByteArray header = file.read(16);
        if (header.size() < 8) return std::nullopt;
        const Bytes bytes(header);
        quint64 size = *bytes.number(0, 4);
        qint64 headerSize = 8;
        if (size == 1) {
            const auto large = bytes.number(8, 8);
            if (!large) return std::nullopt;
            size = *large;
            headerSize = 16;
        } else if (size == 0) {
            size = quint64(end - at);
        }
        if (size < quint64(headerSize) || size > quint64(end - at)) return std::nullopt;
        if (header.mid(4, 4) == "moov") {
            if (qint64(size) > maxMovieBoxBytes) return std::nullopt;
            // The header read moved the position on, so go back. The result keeps the box's
            // header, as read() looks for the moov box in it with childrenOf.
            file.seek(at);
            QByteArray box = file.read(qint64(size));
            if (box.size() != qint64(size)) return std::nullopt;
            return box;
        }
        at += qint64(size);
    }
    return std::nullopt;
}

} // namespace

std::vector<MetadataChapter> Mp4ChapterReader::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const auto movie = movieBoxOf(file);
    if (!movie) return {};
    const Bytes bytes(*movie);
    const auto top = childrenOf(bytes, 0, bytes.size());
    if (top.empty() || top.front().type != "moov") return {};
    const Box& moov = top.front();

    std::vector<Track> tracks;
    std::unordered_map<quint32, std::size_t> trackById; // the first track of each id
    for (const auto& box : childrenOf(bytes, moov.body, moov.end)) {
        if (box.type != "trak") continue;
        if (const auto id = trackIdOf(bytes, box)) {
            trackById.emplace(*id, tracks.size());
            tracks.push_back({*id, chapterTracksOf(bytes, box), box});
        }
    }
    // Each text track is read once, however many tracks name it.
    std::unordered_set<quint32> tried;
    for (const auto& track : tracks) {
        for (const quint32 chapterId : track.chapterTracks) {
            const auto text = trackById.find(chapterId);
            if (text == trackById.end() || !tried.insert(chapterId).second) continue;
            auto chapters = chaptersOfTextTrack(bytes, tracks[text->second].box, file);
            if (!chapters.empty()) return chapters;
        }
    }
    return neroChapters(bytes, moov);
}

} // namespace ks
