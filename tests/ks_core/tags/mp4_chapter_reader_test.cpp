/*
 * Builds small MP4 files in memory and checks which chapters come back from them.
 * movieWithChapters lays out the sample tables of a text track, chaptersOf saves the bytes to a
 * temporary file and reduces the result to pairs of start and title, and the cases vary how
 * samples are spread over chunks. Layouts whose runs do not rise are expected to give no chapters
 * at all, not a partial list.
 */
#include "ks_core/tags/mp4_chapter_reader.h"

#include "tests/ks_core/tags/file_bytes.h"
#include "tests/ks_core/tags/id3v2_bytes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using kstest::bigEndian32;

QByteArray box(const char* type, const QByteArray& body) { return bigEndian32(quint32(body.size() + 8)) + type + body; }

// In a version 0 header the id follows four bytes of version and flags and two four-byte times,
// hence the 12 zeros before it.
QByteArray trackHeader(quint32 id) { return box("tkhd", QByteArray(12, '\0') + bigEndian32(id) + QByteArray(68, '\0')); }

struct Run {
    quint32 firstChunk;
    quint32 samplesPerChunk;
};

// A movie with an audio track that names a text track of chapters, each sample a title in the
// data box after the movie. `runs` and `chunkOffsets` lay out the text track's chunks.
QByteArray movieWithChapters(const QList<QByteArray>& titles, const QList<Run>& runs, const QList<qsizetype>& samplesPerChunk,
                             int audioTracks = 1) {
    QByteArray samples;
    QList<qsizetype> sampleOffsets;
    for (const auto& title : titles) {
        sampleOffsets.append(samples.size());
        // A two-byte big-endian length goes before each title. The second byte is wrapped in a
        // QByteArray because two chars joined by + would be added as numbers.
        samples += char(title.size() >> 8) + QByteArray(1, char(title.size() & 0xff)) + title;
    }
    // Chunk offsets are positions in the whole file, so they depend on the size of the movie that
    // holds them. An offset takes four bytes whatever its value, so movie(0) already has the final
    // size and can be measured first.
    const auto movie = [&](quint32 dataStart) {
        // One entry gives each sample 1000 units, which at the 1000 units per second of mdhd puts
        // three titles at 0, 1000 and 2000 ms.
        QByteArray stts = QByteArray(4, '\0') + bigEndian32(1) + bigEndian32(quint32(titles.size())) + bigEndian32(1000);
        QByteArray stsz = QByteArray(4, '\0') + bigEndian32(0) + bigEndian32(quint32(titles.size()));
        for (const auto& title : titles) stsz += bigEndian32(quint32(title.size() + 2));
        QByteArray stsc = QByteArray(4, '\0') + bigEndian32(quint32(runs.size()));
        for (const auto& run : runs) stsc += bigEndian32(run.firstChunk) + bigEndian32(run.samplesPerChunk) + bigEndian32(1);
        QByteArray stco = QByteArray(4, '\0') + bigEndian32(quint32(samplesPerChunk.size()));
        qsizetype sample = 0;
        for (const qsizetype count : samplesPerChunk) {
            // With chunks of 2 and 1 samples, the second chunk starts at sample 2, which is 10
            // bytes in, after "One" and "Two" with 5 bytes each.
            stco += bigEndian32(dataStart + quint32(sampleOffsets.value(sample)));
            sample += count;
        }
        const QByteArray table = box("stts", stts) + box("stsz", stsz) + box("stsc", stsc) + box("stco", stco);
        const QByteArray mdhd = box("mdhd", QByteArray(12, '\0') + bigEndian32(1000) + QByteArray(8, '\0'));
        const QByteArray text = box("trak", trackHeader(2) + box("mdia", mdhd + box("minf", box("stbl", table))));
        QByteArray tracks;
        for (int i = 0; i < audioTracks; ++i)
            tracks += box("trak", trackHeader(quint32(10 + i)) + box("tref", box("chap", bigEndian32(2))));
        return box("moov", tracks + text);
    };
    const QByteArray ftyp = box("ftyp", "M4A \0\0\0\0");
    const qsizetype movieSize = movie(0).size();
    // The 8 skips the header of mdat, so that the first chunk offset points at the first title's
    // length.
    return ftyp + movie(quint32(ftyp.size() + movieSize + 8)) + box("mdat", samples);
}

std::vector<std::pair<qint64, QString>> chaptersOf(const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.m4b"));
    kstest::writeBytesToFile(path, bytes);
    std::vector<std::pair<qint64, QString>> chapters;
    for (const auto& chapter : ks::Mp4ChapterReader::read(path)) chapters.emplace_back(chapter.startMs, chapter.title);
    return chapters;
}

TEST(Mp4ChapterReader, readsTheChapterTrackThroughItsChunkRuns) {
    using Chapters = std::vector<std::pair<qint64, QString>>;
    const Chapters three{{0, "One"}, {1000, "Two"}, {2000, "Three"}};
    struct Case {
        const char* name;
        QByteArray file;
        Chapters chapters;
    };
    const QList<Case> cases{
        {"one chunk", movieWithChapters({"One", "Two", "Three"}, {{1, 3}}, {3}), three},
        {"a run per chunk size", movieWithChapters({"One", "Two", "Three"}, {{1, 2}, {2, 1}}, {2, 1}), three},
        {"many tracks naming the one text track", movieWithChapters({"One", "Two", "Three"}, {{1, 1}}, {1, 1, 1}, 50), three},
        // Runs must name their first chunks in rising order: others would have chunks read again
        // and again, at a cost that grows with the square of the table.
        {"runs out of order", movieWithChapters({"One", "Two", "Three"}, {{2, 1}, {1, 2}}, {2, 1}), {}},
        {"runs that repeat a chunk", movieWithChapters({"One", "Two", "Three"}, {{1, 1}, {1, 1}}, {1, 1, 1}), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(chaptersOf(c.file), c.chapters) << c.name;
}

} // namespace
