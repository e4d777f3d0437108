/*
 * Checks the fixture maker from end to end: files are made with ffmpeg and the tag writer, then
 * read back through mutagen and compared with what was asked for. One test sends a table of
 * formats through a single batch; the other makes single files with an unusual layout,
 * format-native keys or no tags. Both need ffmpeg and Python with mutagen, since a tool that fails
 * throws.
 */
#include "tests/support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

using kstest::AudioFormat;
using kstest::AudioFixtures;
using kstest::FixtureSound;

namespace {

// Ties a format to the names under which the reader reports the common tags, which differ between
// tag systems.
struct FormatCase {
    AudioFormat format;
    const char* kind;      // mutagen's class for the file
    const char* titleKey;  // where the title lands
    const char* genreKey;
    const char* lyricsKey;
};

const FormatCase formats[] = {
    {AudioFormat::Flac, "FLAC", "TITLE", "GENRE", "LYRICS"},
    {AudioFormat::Mp3, "MP3", "TIT2", "TCON", "USLT::eng"},
    {AudioFormat::M4aAac, "MP4", "\xc2\xa9nam", "\xc2\xa9gen", "\xc2\xa9lyr"},
    {AudioFormat::M4aAlac, "MP4", "\xc2\xa9nam", "\xc2\xa9gen", "\xc2\xa9lyr"},
    {AudioFormat::OggVorbis, "OggVorbis", "TITLE", "GENRE", "LYRICS"},
    {AudioFormat::Opus, "OggOpus", "TITLE", "GENRE", "LYRICS"},
    {AudioFormat::Wav, "WAVE", "TIT2", "TCON", "USLT::eng"},
    {AudioFormat::Aiff, "AIFF", "TIT2", "TCON", "USLT::eng"},
};

} // namespace

TEST(AudioFixtures, makesEveryFormatWithSeveralValuesAPictureAndLyrics) {
    QTemporaryDir dir;
    std::vector<std::pair<QString, FixtureSound>> files;
    for (const auto& format : formats) {
        FixtureSound sound;
        sound.format = format.format;
        sound.durationMs = 1500;
        sound.tags = {{QStringLiteral("title"), {QStringLiteral("Blåbær")}},
                     {QStringLiteral("genre"), {QStringLiteral("Jazz"), QStringLiteral("Soul")}}};
        sound.picture = kstest::FixturePicture{AudioFixtures::pngPicture(4, 4)};
        sound.lyrics = QStringLiteral("[00:01.00]first line");
        files.emplace_back(QStringLiteral("album/%1%2").arg(format.kind, kstest::extensionOf(format.format)), sound);
    }
    const QStringList paths = AudioFixtures::makeAll(dir.path(), files);
    // Fatal, because the loop below indexes paths by the position in the table.
    ASSERT_EQ(paths.size(), int(std::size(formats)));

    for (size_t i = 0; i < std::size(formats); ++i) {
        const auto& format = formats[i];
        SCOPED_TRACE(format.kind);
        const auto read = kstest::readTagsIndependently(paths[int(i)]);
        EXPECT_EQ(read["kind"], format.kind);
        // Lossy encoders work in whole frames and may pad the ends (an MP3 frame is about 26 ms at
        // 44.1 kHz), so the length is only near 1500.
        EXPECT_NEAR(read["lengthMs"].get<int>(), 1500, 80);
        EXPECT_EQ(read["tags"][format.titleKey], nlohmann::json::array({"Blåbær"}));
        EXPECT_EQ(read["tags"][format.genreKey], nlohmann::json::array({"Jazz", "Soul"}));
        EXPECT_EQ(read["tags"][format.lyricsKey], nlohmann::json::array({"[00:01.00]first line"}));
        // Fatal, so that the next line does not index an empty array.
        ASSERT_EQ(read["pictures"].size(), 1u);
        // Compares byte counts only, with the same 4 by 4 picture encoded again.
        EXPECT_EQ(read["pictures"][0]["size"].get<int>(), AudioFixtures::pngPicture(4, 4).size());
    }
}

TEST(AudioFixtures, honoursLayoutRawKeysAndUntaggedFiles) {
    QTemporaryDir dir;
    FixtureSound deep;
    deep.format = AudioFormat::Flac;
    // Rate, channels and depth all differ from the defaults, so a setting that was ignored would
    // show.
    deep.sampleRate = 96000;
    deep.channels = 1;
    deep.bitsPerSample = 24;
    deep.raw = {{QStringLiteral("MusicBrainz_TrackId"), {QStringLiteral("abc")}}};
    const auto flac = kstest::readTagsIndependently(AudioFixtures::make(dir.path(), QStringLiteral("deep.flac"), deep));
    EXPECT_EQ(flac["sample_rate"], 96000);
    EXPECT_EQ(flac["channels"], 1);
    EXPECT_EQ(flac["bits_per_sample"], 24);
    ASSERT_EQ(flac["ordered"].size(), 1u);
    EXPECT_EQ(flac["ordered"][0][0], "MusicBrainz_TrackId"); // stored with its case

    FixtureSound id3;
    id3.format = AudioFormat::Mp3;
    id3.raw = {{QStringLiteral("TXXX:REPLAYGAIN_TRACK_GAIN"), {QStringLiteral("-6.5 dB")}}};
    const auto mp3 = kstest::readTagsIndependently(AudioFixtures::make(dir.path(), QStringLiteral("gain.mp3"), id3));
    EXPECT_EQ(mp3["id3Version"], "2.4");
    EXPECT_EQ(mp3["tags"]["TXXX:REPLAYGAIN_TRACK_GAIN"], nlohmann::json::array({"-6.5 dB"}));

    // Only the format is given; the other members keep their defaults, which leaves the file
    // without tags.
    const QString bare = AudioFixtures::make(dir.path(), QStringLiteral("bare.opus"), FixtureSound{AudioFormat::Opus});
    EXPECT_TRUE(QFileInfo(bare).size() > 0);
    EXPECT_TRUE(kstest::readTagsIndependently(bare)["tags"].empty());
}
