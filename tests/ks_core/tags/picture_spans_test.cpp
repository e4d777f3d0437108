#include "ks_core/tags/picture_spans.h"

#include "ks_core/tags/ranged_file.h"
#include "ks_core/tags/tag_mapping.h"
#include "ks_core/tags/tag_reader.h"
#include "tests/ks_core/tags/id3v2_bytes.h"
#include "tests/support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

using ks::PictureSpans;
using ks::RangedFile;
using kstest::AudioFormat;

namespace {

QByteArray coverOf(qsizetype size) {
    QByteArray picture(size, 'p');
    picture.replace(0, 3, "\xff\xd8\xff");
    return picture;
}

QByteArray fixture(AudioFormat format, const QByteArray& cover, bool tagged = true) {
    QTemporaryDir dir;
    auto sound = tagged ? kstest::soundOf(format, {{"title", {"Covered"}}, {"artist", {"Ann; Bo"}}, {"album", {"Disc"}}})
                        : kstest::soundOf(format, {});
    sound.durationMs = 2'000;
    if (tagged) sound.lyrics = QStringLiteral("Words after the picture");
    if (!cover.isEmpty()) sound.picture = kstest::FixturePicture{cover, QStringLiteral("image/jpeg")};
    QFile file(kstest::AudioFixtures::make(dir.path(), QStringLiteral("a") + kstest::extensionOf(format), sound));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// An MP3 whose ID3v2 tag is made by hand: the sound of a fixture without its own tag.
QByteArray mp3With(const QByteArray& tag) {
    QByteArray sound = fixture(AudioFormat::Mp3, {}, false);
    if (sound.startsWith("ID3")) {
        const auto size = [&](int i) { return qint64(quint8(sound[6 + i]) & 0x7f); };
        sound.remove(0, 10 + ((size(0) << 21) | (size(1) << 14) | (size(2) << 7) | size(3)));
    }
    return tag + sound;
}

QByteArray apicBody(const QByteArray& cover) {
    return QByteArray("\0image/jpeg\0\x03\0", 14) + cover;
}

RangedFile rangedOf(const QByteArray& bytes, qint64 gapStart = 0, qint64 gapEnd = 0) {
    RangedFile file(bytes.size(), QStringLiteral("/files/a"));
    file.add(0, bytes.left(gapStart));
    file.add(gapEnd, bytes.mid(gapEnd));
    return file;
}

ks::FileTags tagsOf(RangedFile& file) {
    file.clearFirstMiss();
    const ks::AudioMetadata metadata = ks::TagReader::readRanged(file, false);
    EXPECT_FALSE(file.firstMiss());
    return ks::fileTagsOf(metadata);
}

} // namespace

// With every byte of a file but its picture's data at hand, the picture's frame, block or item is
// found, nothing else is taken for it, and once filled in the tag reader reads without a miss the
// same tags as from the whole file, the ones stored after the picture included.
TEST(PictureSpans, findThePictureAndFillingItInLeavesTheTagsAsTheyAre) {
    const QByteArray cover = coverOf(300'000);
    const QByteArray tail = kstest::id3v23Frame("TPE1", QByteArray("\0Ann; Bo", 8));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"mp3, ID3v2.4 by the tagger", fixture(AudioFormat::Mp3, cover)},
        {"flac", fixture(AudioFormat::Flac, cover)},
        {"m4a", fixture(AudioFormat::M4aAac, cover)},
        {"mp3, ID3v2.3 with frames after the picture",
         mp3With(kstest::id3v2Tag(3, 0, kstest::id3v23Frame("TIT2", QByteArray("\0Covered", 8)) +
                                              kstest::id3v23Frame("APIC", apicBody(cover)) + tail +
                                              QByteArray(1024, '\0')))},
        // Sizes as plain numbers in a v2.4 tag, as some writers leave them.
        {"mp3, ID3v2.4 with plain frame sizes",
         mp3With(kstest::id3v2Tag(4, 0, kstest::id3v23Frame("TIT2", QByteArray("\0Covered", 8)) +
                                              kstest::id3v23Frame("APIC", apicBody(cover)) +
                                              kstest::id3v23Frame("TPE1", QByteArray("\0Ann; Bo", 8))))},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const qint64 dataStart = each.bytes.indexOf(cover);
        ASSERT_GT(dataStart, 0);
        const qint64 dataEnd = dataStart + cover.size();
        RangedFile whole = rangedOf(each.bytes);
        RangedFile gapped = rangedOf(each.bytes, dataStart, dataEnd);

        const std::vector<PictureSpans::Span> spans = PictureSpans::of(gapped);
        const auto picture = std::find_if(spans.begin(), spans.end(), [&](const auto& span) { return span.end > dataStart; });
        ASSERT_NE(picture, spans.end());
        // From just after the frame's header (type, MIME type and description come first) to
        // the end of the data.
        EXPECT_LE(picture->start, dataStart);
        EXPECT_GT(picture->start, dataStart - 64);
        EXPECT_EQ(picture->end, dataEnd);

        PictureSpans::fillIn(gapped);
        EXPECT_FALSE(gapped.firstMissing(0, gapped.size()));
        const ks::FileTags expected = tagsOf(whole);
        const ks::FileTags read = tagsOf(gapped);
        EXPECT_EQ(read.title, QStringLiteral("Covered"));
        EXPECT_EQ(read.artists, (QStringList{"Ann", "Bo"}));
        EXPECT_EQ(read.title, expected.title);
        EXPECT_EQ(read.artists, expected.artists);
        EXPECT_EQ(read.album, expected.album);
        EXPECT_EQ(read.comment, expected.comment);
        EXPECT_EQ(read.genres, expected.genres);
    }
}

// Only what the fetched headers show is taken: a picture whose frame header is still missing is
// not found yet, and a small one is left to be fetched.
TEST(PictureSpans, goByTheFetchedHeadersAndLeaveSmallPicturesAlone) {
    const QByteArray large = fixture(AudioFormat::Mp3, coverOf(300'000));
    const qint64 dataStart = large.indexOf(coverOf(300'000));
    RangedFile start(large.size(), QStringLiteral("/files/a"));
    start.add(0, large.left(32'768));
    ASSERT_LT(dataStart, 32'768);
    ASSERT_EQ(PictureSpans::of(start).size(), 1u); // found from the first piece alone
    RangedFile headless(large.size(), QStringLiteral("/files/a"));
    headless.add(0, large.left(dataStart - 40));
    EXPECT_TRUE(PictureSpans::of(headless).empty());

    const QByteArray small = fixture(AudioFormat::Mp3, coverOf(2'000));
    RangedFile smallFile = rangedOf(small);
    EXPECT_TRUE(PictureSpans::of(smallFile).empty());
}
