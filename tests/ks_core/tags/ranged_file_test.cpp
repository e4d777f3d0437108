/*
 * Checks a file of which only some byte ranges are at hand. Bytes put in with add() are merged
 * into ordered stretches, readers opened on the file read from those stretches, and a read that
 * runs into a gap throws and leaves a note of the gap on the file, shared by its readers. The
 * parameterised test at the end drives the tag reader over such a file, first with too few bytes
 * and then with all of them, and compares the result with a read from disk.
 */
#include "ks_core/tags/ranged_file.h"
#include "ks_core/tags/tag_reader.h"

#include "tests/support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using ks::RangedFile;

namespace {

QByteArray filled(qint64 count, char value) { return QByteArray(count, value); }

// A half-open range, so {0, 100} and {100, 150} touch without sharing a byte. The defaulted
// comparison lets whole vectors be compared.
struct Span {
    qint64 start;
    qint64 end;
    friend bool operator==(const Span&, const Span&) = default;
};

std::vector<Span> spansOf(const RangedFile& file) {
    std::vector<Span> spans;
    for (const auto& stretch : file.stretches()) spans.push_back({stretch.start, stretch.end()});
    return spans;
}

TEST(RangedFile, mergesTouchingAndOverlappingBytesWithTheNewOnesWinning) {
    RangedFile touching(1000, QStringLiteral("/a.flac"));
    touching.add(0, filled(100, 'a'));
    touching.add(100, filled(50, 'b'));
    EXPECT_EQ(spansOf(touching), (std::vector<Span>{{0, 150}}));

    RangedFile apart(1000, QStringLiteral("/a.flac"));
    apart.add(0, filled(100, 'a'));
    apart.add(200, filled(100, 'b'));
    EXPECT_EQ(spansOf(apart), (std::vector<Span>{{0, 100}, {200, 300}}));
    // The answer is the first absent byte within the asked range: 100 when asked from 0, but 150
    // when the range itself starts inside the gap.
    EXPECT_EQ(apart.firstMissing(0, 300), 100);
    EXPECT_EQ(apart.firstMissing(0, 100), std::nullopt);
    EXPECT_EQ(apart.firstMissing(150, 180), 150);
    EXPECT_EQ(apart.firstMissing(250, 250), std::nullopt); // an empty range misses nothing
    apart.add(500, filled(10, 'c'));                       // placed after, order kept
    apart.add(400, filled(10, 'd'));
    EXPECT_EQ(spansOf(apart), (std::vector<Span>{{0, 100}, {200, 300}, {400, 410}, {500, 510}}));

    RangedFile bridged(1000, QStringLiteral("/a.flac"));
    bridged.add(0, filled(100, 'a'));
    bridged.add(120, filled(80, 'b'));
    // Bytes 50 to 150 overlap the first stretch and reach into the second, closing the gap from
    // 100 to 120. What remains is one stretch: 50 old bytes, the 100 new ones, then the last 50 of
    // the stretch that ended at 200.
    bridged.add(50, filled(100, 'n'));
    ASSERT_EQ(spansOf(bridged), (std::vector<Span>{{0, 200}}));
    const QByteArray bytes = bridged.stretches().front().bytes;
    EXPECT_EQ(bytes.left(50), filled(50, 'a'));
    EXPECT_EQ(bytes.mid(50, 100), filled(100, 'n'));
    EXPECT_EQ(bytes.mid(150), filled(50, 'b'));
}

TEST(RangedFile, readersReadFetchedBytesAndNoteOnlyTheFirstMiss) {
    const qint64 size = 1'000'000;
    RangedFile file(size, QStringLiteral("/a.mp3"));
    file.add(0, filled(32'768, 'h'));
    // Only the start and the last four bytes are held, so a read anywhere between them must miss.
    file.add(size - 4, QByteArray("TAIL"));

    ks::RangedReader reader = file.openRead();
    ks::RangedReader other = file.openRead();
    EXPECT_EQ(reader.length(), size);
    EXPECT_EQ(reader.read(10), filled(10, 'h'));
    EXPECT_EQ(reader.position(), 10);
    EXPECT_EQ(other.position(), 0); // each reader has its own place

    reader.setPosition(size - 4);
    EXPECT_EQ(reader.read(10), QByteArray("TAIL")); // cut at the end
    EXPECT_EQ(reader.read(10), QByteArray());       // at the end: nothing, no miss
    reader.setPosition(size + 50);
    EXPECT_EQ(reader.read(10), QByteArray());
    EXPECT_FALSE(file.firstMiss());

    QByteArray buffer(8, '.');
    other.setPosition(32'764);
    // Filling the buffer from index 2 asks for 6 bytes, 32764 to 32770. The first 4 are held, so
    // the miss noted begins at 32768 and covers just the 2 that lack.
    EXPECT_THROW(other.readInto(buffer, 2), ks::NotFetched);
    EXPECT_EQ(other.position(), 32'764); // a miss does not move
    EXPECT_EQ(file.firstMiss(), (RangedFile::Miss{32'768, 32'770}));

    reader.setPosition(900'000);
    EXPECT_THROW(reader.read(10), ks::NotFetched);
    EXPECT_EQ(file.firstMiss(), (RangedFile::Miss{32'768, 32'770})); // the later miss leaves it
    file.clearFirstMiss();

    other.setPosition(32'760);
    buffer = QByteArray(8, '.');
    // The second argument is where in the buffer the bytes go: the four dots before it stay, and 4
    // bytes are read, not 8.
    EXPECT_EQ(other.readInto(buffer, 4), 4);
    EXPECT_EQ(buffer, QByteArray("....hhhh"));
    EXPECT_EQ(other.position(), 32'764);
}

TEST(RangedFile, refusesEverythingButReading) {
    RangedFile file(10, QStringLiteral("/a.mp3"));
    ks::RangedReader reader = file.openRead();
    // Gives the message of the refusal, or an empty string if the operation went through, which
    // then fails the comparison. Any other kind of exception leaves the lambda and fails the test.
    const auto messageOf = [](const auto& operation) {
        try {
            operation();
        } catch (const ks::UnsupportedError& error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(messageOf([&] { file.remove(); }), QStringLiteral("A ranged file only reads: delete"));
    EXPECT_EQ(messageOf([&] { file.writeAll("x"); }), QStringLiteral("A ranged file only reads: writeAsBytes"));
    EXPECT_EQ(messageOf([&] { file.openWrite(); }), QStringLiteral("A ranged file only reads: openWrite"));
    EXPECT_EQ(messageOf([&] { reader.write("x"); }), QStringLiteral("A ranged file only reads: write"));
    EXPECT_TRUE(file.stretches().isEmpty());
}

// The ranged mode reads through the fetched bytes only: with too few it notes where it ran out,
// with all of them it reads what the file reader reads.
class RangedTags : public testing::TestWithParam<kstest::AudioFormat> {};

TEST_P(RangedTags, stopsAtTheFirstMissingByteAndReadsOnceEverythingIsThere) {
    QTemporaryDir dir;
    auto sound = kstest::soundOf(GetParam(), {{"title", {"Song"}}, {"artist", {"Ann"}}, {"composer", {"Carl"}}});
    sound.picture = kstest::FixturePicture{kstest::AudioFixtures::pngPicture(300, 300, 0x123456)};
    const QString path =
        kstest::AudioFixtures::make(dir.path(), QStringLiteral("a") + kstest::extensionOf(sound.format), sound);
    QFile disk(path);
    ASSERT_TRUE(disk.open(QIODevice::ReadOnly));
    const QByteArray whole = disk.readAll();

    RangedFile partly(whole.size(), QStringLiteral("/library/a") + kstest::extensionOf(sound.format));
    partly.add(0, whole.left(64));
    // Whether a format gives up with an error or returns what it has does not matter here; the
    // noted miss is what is checked.
    try {
        ks::TagReader::readRanged(partly, false);
    } catch (const ks::Error&) {
    }
    ASSERT_TRUE(partly.firstMiss());
    // The first 64 bytes are held, so a miss before them would mean that held bytes were reported
    // as absent.
    EXPECT_GE(partly.firstMiss()->offset, 64);

    RangedFile full(whole.size(), partly.path());
    full.add(0, whole);
    const auto ranged = ks::TagReader::readRanged(full, false);
    EXPECT_FALSE(full.firstMiss());
    const auto local = ks::TagReader::read(path, false);
    EXPECT_EQ(ranged.title, local.title);
    EXPECT_EQ(ranged.artist, local.artist);
    EXPECT_EQ(ranged.title, QStringLiteral("Song"));
    // The sound does carry a picture, but the false passed to readRanged asks for none.
    EXPECT_TRUE(ranged.pictures.empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, RangedTags,
                         testing::Values(kstest::AudioFormat::Flac, kstest::AudioFormat::Mp3, kstest::AudioFormat::M4aAac,
                                         kstest::AudioFormat::OggVorbis, kstest::AudioFormat::Opus, kstest::AudioFormat::Wav,
                                         kstest::AudioFormat::Aiff));

} // namespace
