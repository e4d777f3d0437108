// What a track's first bytes say, whether a speaker takes it unchanged, the range a request asks
// for, and the 24-bit WAV made from raw samples.

#include "app/cast/cast_byte_range.h"
#include "app/cast/cast_format.h"
#include "app/cast/wav24.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Serves the bytes through the same kind of reading function the format check uses for a real
// source. The lambda is a coroutine whose captured bytes live in the object read, so read has to
// outlive the task; runTask finishes before it goes out of scope.
app::CastFormat formatOfBytes(const QByteArray& bytes) {
    const app::CastHeadRead read = [bytes](qint64 offset, qint64 count) -> QCoro::Task<std::optional<QByteArray>> {
        // Reading at or past the end succeeds with an empty array rather than giving no value. A
        // read that only begins before the end is shortened by mid().
        if (offset >= bytes.size()) co_return std::optional<QByteArray>(QByteArray());
        co_return bytes.mid(offset, count);
    };
    return kstest::runTask(app::castFormatOf(read));
}

app::CastFormat formatOfFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return formatOfBytes(file.readAll());
}

// The limits most tests here measure against: all three types, up to 96000 Hz and 24 bits.
const ks::CastAbility hiFi{QStringLiteral("audio/flac"), QStringLiteral("audio/mpeg"), QStringLiteral("audio/wav"),
                           96000, 24};

} // namespace

TEST(CastFormat, AnId3TagCountsAsTheHeadOfAnMp3AndAFrameSyncAsAnMp3WithoutOne) {
    // An ID3 size uses seven bits of each byte, so 00 00 02 01 is 2 * 128 + 1 = 257, and the ten
    // bytes of the tag's header make 267. Only 40 bytes follow, so the expected value can come
    // only from the size field and not from the amount of data.
    QByteArray tagged = QByteArray("ID3\x04\x00\x00", 6) + QByteArray("\x00\x00\x02\x01", 4) + QByteArray(40, 'x');
    const app::CastFormat mp3 = formatOfBytes(tagged);
    EXPECT_EQ(mp3.mime, QStringLiteral("audio/mpeg"));
    EXPECT_EQ(mp3.headBytes, 2 * 128 + 1 + 10);
    EXPECT_TRUE(mp3.playsOn(hiFi));

    // A tag of more than 2 MiB (large pictures): the speaker is given a converted file instead.
    QByteArray big = QByteArray("ID3\x04\x00\x00", 6) + QByteArray("\x01\x00\x00\x00", 4) + QByteArray(40, 'x');
    // A 1 in the highest of the four bytes stands for 1 << 21, which is 2097152; with the header
    // that is 2097162 and just over the limit.
    EXPECT_EQ(formatOfBytes(big).headBytes, (1 << 21) + 10);
    EXPECT_FALSE(formatOfBytes(big).playsOn(hiFi));

    const app::CastFormat sync = formatOfBytes(QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(60, '\0'));
    EXPECT_EQ(sync.mime, QStringLiteral("audio/mpeg"));
    // Without a tag the sound starts at the first byte, so there is no head to skip.
    EXPECT_EQ(sync.headBytes, 0);

    // Three bytes are too few for a four-byte marker and must give the empty format, not an error.
    EXPECT_EQ(formatOfBytes("RIF"), app::CastFormat{});
    // A WAV is not recognised even though this speaker has a type for it, so it counts as unknown.
    EXPECT_EQ(formatOfBytes(QByteArray("RIFF") + QByteArray(60, '\0')), app::CastFormat{});
    // A FLAC marker whose blocks run past the end of the file is not a FLAC the speaker can take.
    QByteArray cut = QByteArray("fLaC\x00\x00\x00\x22", 8) + QByteArray(34, '\0');
    // The marker, a block header and the 34 bytes of STREAMINFO end at byte 42. The block is not
    // flagged as the last one, so another must follow exactly where the data ends.
    EXPECT_EQ(formatOfBytes(cut), app::CastFormat{});
}

TEST(CastFormat, RealFlacFilesAreReadFromTheirStreamInfoAndGoUnchangedOnlyWithinTheSpeakersLimits) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        int rate;
        int channels;
        int bits;
        bool unchanged;
    };
    // The third row is at 16 bits and the fourth at 44100 Hz, so each is turned down for one
    // reason alone: the rate or the channel count.
    const Case cases[] = {
        {96000, 2, 24, true},   // within 96 kHz and 24 bits
        {192000, 2, 24, false}, // above the rate
        {176400, 2, 16, false},
        {44100, 6, 16, false},  // more than two channels, whatever the rate
        {44100, 1, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        kstest::FixtureSound sound = kstest::soundOf(kstest::AudioFormat::Flac, {{QStringLiteral("title"), {QStringLiteral("T")}}});
        sound.sampleRate = c.rate;
        sound.channels = c.channels;
        sound.bitsPerSample = c.bits;
        // Together with the title this puts further blocks after STREAMINFO, so the head can be
        // measured only by walking through all of them.
        sound.picture = kstest::FixturePicture{kstest::AudioFixtures::pngPicture(64, 64), QStringLiteral("image/png")};
        const QString path = kstest::AudioFixtures::make(dir.path(), QStringLiteral("%1-%2.flac").arg(c.rate).arg(c.channels), sound);
        const app::CastFormat format = formatOfFile(path);
        EXPECT_EQ(format.mime, QStringLiteral("audio/flac"));
        EXPECT_EQ(format.sampleRate, c.rate);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(format.bits, c.bits);
        // Four bytes of marker, then 38 for STREAMINFO with its block header, then at least 64 for
        // the rest: the head must be longer than 106 bytes.
        EXPECT_GT(format.headBytes, 4 + 38 + 64); // STREAMINFO, the comments and the picture
        EXPECT_EQ(format.playsOn(hiFi), c.unchanged);
    }
}

TEST(CastFormat, ASpeakerWithoutTheFormatsTypeTakesNothingUnchanged) {
    const app::CastFormat flac{QStringLiteral("audio/flac"), 44100, 16, 2, 100};
    // An MP3 gives no rate, depth or channel count here, so the missing type alone decides the
    // refusal below.
    const app::CastFormat mp3{QStringLiteral("audio/mpeg"), std::nullopt, std::nullopt, std::nullopt, 10};
    const ks::CastAbility wavOnly{std::nullopt, std::nullopt, QStringLiteral("audio/wav"), 48000, 24};
    EXPECT_FALSE(flac.playsOn(wavOnly));
    EXPECT_FALSE(mp3.playsOn(wavOnly));
    // 16 bits is exactly the depth of the first FLAC, which passes. The same track at 24 bits does
    // not, although its rate is within the limit.
    const ks::CastAbility sixteen{QStringLiteral("audio/flac"), std::nullopt, std::nullopt, 48000, 16};
    EXPECT_TRUE(flac.playsOn(sixteen));
    // The extra parentheses are needed because the preprocessor would take the commas inside the
    // braces as separators between macro arguments.
    EXPECT_FALSE((app::CastFormat{QStringLiteral("audio/flac"), 44100, 24, 2, 100}).playsOn(sixteen));
}

TEST(CastByteRange, TheRangeTable) {
    // No range means that the header is ignored and the whole file is sent; satisfiable is then
    // not looked at.
    struct Case {
        const char* header;
        std::optional<app::CastByteRange> range;
        bool satisfiable;
    };
    // All rows are for 1000 bytes. An end past the file is cut to 999, and a suffix longer than
    // the file starts at 0. A start of 1000 gives first 1000 and last 999, which cannot be served.
    // The number too large for 64 bits ends in that same pair instead of wrapping round to a valid
    // position.
    const Case cases[] = {
        {"bytes=0-", app::CastByteRange{0, 999}, true},
        {"bytes=-100", app::CastByteRange{900, 999}, true},
        {"bytes=-5000", app::CastByteRange{0, 999}, true},
        {"bytes=500-99999", app::CastByteRange{500, 999}, true},
        {"bytes=10-20", app::CastByteRange{10, 20}, true},
        {"bytes=1000-", app::CastByteRange{1000, 999}, false},
        {"bytes=30-10", app::CastByteRange{30, 10}, false},
        {"bytes=0-1,5-6", std::nullopt, true},
        {"bytes=-", std::nullopt, true},
        {"items=0-10", std::nullopt, true},
        {"bytes=99999999999999999999999-", app::CastByteRange{1000, 999}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::optional<app::CastByteRange> range = app::castByteRangeOf(c.header, 1000);
        EXPECT_EQ(range, c.range);
        if (range) {
            EXPECT_EQ(range->satisfiableIn(1000), c.satisfiable);
        }
    }
}

TEST(WavWriter, TenBytesOfPcmGiveSixDataBytesOfTheUpperThreeBytesOfEachWholeSample) {
    QTemporaryDir dir;
    const QString pcm = dir.filePath(QStringLiteral("in.pcm"));
    const QString wav = dir.filePath(QStringLiteral("out.wav"));
    QFile in(pcm);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // Ten bytes are two whole samples of four bytes and two bytes left over. The samples are
    // little-endian, so the first byte of each is the least significant: 01 and 05 are dropped,
    // and the incomplete 09 0a is left out entirely.
    in.write(QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10));
    // Closing flushes the buffered bytes to disk; until then the writer could find the file empty.
    in.close();
    app::writeWav24(pcm, wav, 48000);
    QFile out(wav);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    ASSERT_EQ(bytes.size(), 44 + 6);
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    EXPECT_EQ(bytes.left(4), "RIFF");
    // The RIFF size leaves out its own marker and size field: 50 - 8 = 42.
    EXPECT_EQ(u32(4), 42u);
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 2);
    EXPECT_EQ(u32(24), 48000u);
    // 48000 frames a second of two channels with three bytes each make 288000 bytes a second, and
    // one frame is 2 * 3 = 6 bytes.
    EXPECT_EQ(u32(28), 288000u);
    EXPECT_EQ(u16(32), 6);
    EXPECT_EQ(u16(34), 24);
    EXPECT_EQ(bytes.mid(36, 4), "data");
    EXPECT_EQ(u32(40), 6u);
    EXPECT_EQ(bytes.mid(44), QByteArray("\x02\x03\x04\x06\x07\x08", 6));
    // No temporary file may stay beside the finished WAV.
    EXPECT_FALSE(QFile::exists(wav + QStringLiteral(".tmp")));
}

TEST(WavWriter, AMissingPcmFileFailsAndLeavesNoWav) {
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("out.wav"));
    // The error has to reach the caller, and neither the WAV nor its temporary file may be left
    // behind, since a leftover could pass for a finished conversion.
    EXPECT_THROW(app::writeWav24(dir.filePath(QStringLiteral("none.pcm")), wav, 44100), ks::Error);
    EXPECT_FALSE(QFile::exists(wav));
    EXPECT_FALSE(QFile::exists(wav + QStringLiteral(".tmp")));
}
