/*
 * Checks the tag reader against real sound files, made by the fixture helpers or ffmpeg, and
 * against ID3v2 tags put together byte by byte. The first tests write known tags in one container
 * after another and compare what is read. The later ones cover hostile or extreme input:
 * compressed frames that inflate too far, numbers too large for their type, and large pictures
 * that are reported by their place in the file and not copied. Some results are passed on to
 * fileTagsOf or read again through a RangedFile, to hold the ways of reading to the same answers.
 */
#include "ks_core/base/error.h"
#include "ks_core/tags/bounded_inflate.h"
#include "ks_core/tags/ranged_file.h"
#include "ks_core/tags/tag_mapping.h"
#include "ks_core/tags/tag_reader.h"

#include "tests/ks_core/tags/file_bytes.h"
#include "tests/ks_core/tags/id3v2_bytes.h"
#include "tests/support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <limits>

using kstest::AudioFixtures;
using kstest::AudioFormat;
using kstest::FixtureSound;

namespace {


using kstest::soundOf;

// The name becomes the suffix of the test's name, where GoogleTest accepts only letters, digits
// and underscores, so keep it to those.
struct FormatCase {
    AudioFormat format;
    const char* name;
};

class EveryFormat : public testing::TestWithParam<FormatCase> {};

// The common items read the same way from every container's own tag.
TEST_P(EveryFormat, readsTheCommonItemsAndTheStream) {
    QTemporaryDir dir;
    // The values are untidy on purpose: spaces around the title, a blank genre between two real
    // ones, and totals after the track and disc numbers. The checks below expect a trimmed title,
    // two genres, and 3 and 2 as the numbers.
    FixtureSound sound = soundOf(GetParam().format, {{"title", {"  Song\u00e9 "}},
                                                {"artist", {"Ann"}},
                                                {"album", {"Disc"}},
                                                {"albumartist", {"Band"}},
                                                {"genre", {"Rock", " ", "Pop"}},
                                                {"date", {"2021-04-05"}},
                                                {"tracknumber", {"3/12"}},
                                                {"discnumber", {"2/2"}},
                                                {"composer", {"Carl; Dora"}},
                                                {"comment", {"Nice"}}});
    sound.picture = kstest::FixturePicture{AudioFixtures::pngPicture()};
    const QString path = AudioFixtures::make(dir.path(), QStringLiteral("a") + kstest::extensionOf(sound.format), sound);

    const auto tags = ks::TagReader::read(path, true);
    EXPECT_EQ(tags.title, QStringLiteral("Song\u00e9"));
    EXPECT_EQ(tags.artist, QStringLiteral("Ann"));
    EXPECT_EQ(tags.album, QStringLiteral("Disc"));
    EXPECT_EQ(tags.albumArtist, QStringLiteral("Band"));
    EXPECT_EQ(tags.genres, (QStringList{QStringLiteral("Rock"), QStringLiteral("Pop")}));
    EXPECT_EQ(tags.year, 2021);
    EXPECT_EQ(tags.trackNumber, 3);
    EXPECT_EQ(tags.discNumber, 2);
    EXPECT_EQ(tags.comment, QStringLiteral("Nice"));
    ASSERT_EQ(tags.credits.size(), 1u);
    EXPECT_EQ(tags.credits[0].role, QStringLiteral("composer"));
    EXPECT_EQ(tags.credits[0].name, QStringLiteral("Carl; Dora")); // split later, by the mapping
    ASSERT_EQ(tags.pictures.size(), 1u);
    EXPECT_EQ(tags.pictures[0].data, AudioFixtures::pngPicture());
    // Type 3 is the front cover in the numbering that ID3v2 and FLAC share. MP4 covers carry no
    // type, so the reader has to supply the same value for them.
    EXPECT_EQ(tags.pictures[0].type, 3);
    EXPECT_TRUE(tags.pictures[0].mime.contains(QStringLiteral("png")));

    ASSERT_TRUE(tags.durationMs.has_value());
    // Lossy encoders work in whole frames and may pad the sound, so the length is compared with a
    // margin of 60 ms.
    EXPECT_NEAR(*tags.durationMs, 200, 60);
    EXPECT_TRUE(tags.sampleRate.has_value());
    EXPECT_TRUE(tags.bitrate.has_value());

    // Reading without pictures must change nothing else, so the title is compared with that of the
    // full read.
    const auto withoutPictures = ks::TagReader::read(path, false);
    EXPECT_TRUE(withoutPictures.pictures.empty());
    EXPECT_EQ(withoutPictures.title, tags.title);
}

INSTANTIATE_TEST_SUITE_P(TagReader, EveryFormat,
                         testing::Values(FormatCase{AudioFormat::Flac, "flac"}, FormatCase{AudioFormat::Mp3, "mp3"},
                                         FormatCase{AudioFormat::M4aAac, "aac"},
                                         FormatCase{AudioFormat::M4aAlac, "alac"},
                                         FormatCase{AudioFormat::OggVorbis, "vorbis"},
                                         FormatCase{AudioFormat::Opus, "opus"}, FormatCase{AudioFormat::Wav, "wav"},
                                         FormatCase{AudioFormat::Aiff, "aiff"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TagReader, readsTheId3v2Frames) {
    QTemporaryDir dir;
    // The first list holds tags under common names that the fixture writes as the format's own
    // frames. The second names frames directly, for cases with odd values, an unknown role or a
    // description after the colon.
    const QString path = AudioFixtures::make(
        dir.path(), QStringLiteral("a.mp3"),
        soundOf(AudioFormat::Mp3,
               {{"artist", {"Ann", "Bo"}},
                {"albumartist", {"Duo & Co"}},
                {"conductor", {"Karl"}},
                {"lyricist", {"Lou"}},
                {"grouping", {"Set"}},
                {"work", {"Symphony"}},
                {"movementname", {"Allegro"}},
                {"movement", {"2/4"}},
                {"discsubtitle", {"Live"}},
                {"originaldate", {"1969-01-01"}},
                {"mood", {"Calm", "Dark"}},
                {"bpm", {"120.6"}},
                {"label", {"Label"}}},
               {{"TXXX:ALBUMARTISTS", {"Duo", "Co"}},
                {"TXXX:replaygain_track_gain", {"-6.5 dB"}},
                {"TXXX:R128_ALBUM_GAIN", {"-512"}},
                {"TXXX:REPLAYGAIN_TRACK_PEAK", {"0.98"}},
                {"TXXX:REPLAYGAIN_ALBUM_PEAK", {"0"}},
                {"TXXX:SERIES", {"Saga"}},
                {"TXXX:SERIES_PART", {" 3,5 of 7"}},
                {"TXXX:MusicBrainz Album Type", {"ep"}},
                {"TCMP", {"1"}},
                {"TIPL", {"Producer", "Pat", "mix", "Max", "dj-mix", "Deejay", "bassist", "Nobody"}},
                {"TMCL", {"piano", "Pia"}},
                {"COMM:iTunNORM", {"0000 1111"}},
                {"COMM:", {"Said"}},
                {"PCST", {"1"}},
                {"WFED", {"http://feed.example/rss"}},
                {"TGID", {"ep-1"}},
                {"TDES", {"About it"}},
                {"CHAP:c1", {"0", "100", "Intro"}},
                {"CHAP:c2", {"100", "200", "Main"}}}));

    const auto tags = ks::TagReader::read(path, false);
    EXPECT_EQ(tags.artist, QStringLiteral("Ann"));
    EXPECT_EQ(tags.artists, (QStringList{QStringLiteral("Ann"), QStringLiteral("Bo")}));
    // The list comes from the TXXX frame, so the "&" in the album artist's own line plays no part
    // in the split.
    EXPECT_EQ(tags.albumArtists, (QStringList{QStringLiteral("Duo"), QStringLiteral("Co")}));
    EXPECT_EQ(tags.compilation, true);
    EXPECT_EQ(tags.year, 0); // no recording date
    EXPECT_EQ(tags.trackGain, -6.5);
    // R128 gains are fixed-point numbers with 8 fractional bits, so -512 is -2 dB. They aim at -23
    // LUFS and ReplayGain at -18, which is where the added 5 comes from.
    EXPECT_EQ(tags.albumGain, 3.0); // -512 / 256 + 5
    EXPECT_EQ(tags.trackPeak, 0.98);
    // A peak of 0 would mean silence and is taken as no value.
    EXPECT_FALSE(tags.albumPeak.has_value());
    EXPECT_EQ(tags.series, QStringLiteral("Saga"));
    // The comma is read as a decimal point, the leading space is skipped and the text after the
    // number is ignored, so " 3,5 of 7" gives 3.5.
    EXPECT_EQ(tags.seriesPart, 3.5);
    EXPECT_EQ(tags.releaseType, QStringLiteral("ep"));
    EXPECT_EQ(tags.work, QStringLiteral("Symphony")); // TIT1, as the file has a movement
    EXPECT_EQ(tags.grouping, QStringLiteral("Set"));
    EXPECT_EQ(tags.movementName, QStringLiteral("Allegro"));
    // The single value "2/4" is divided into the number and the count.
    EXPECT_EQ(tags.movementNumber, 2.0);
    EXPECT_EQ(tags.movementCount, 4);
    EXPECT_EQ(tags.discSubtitle, QStringLiteral("Live"));
    EXPECT_EQ(tags.originalYear, 1969);
    EXPECT_EQ(tags.moods, (QStringList{QStringLiteral("Calm"), QStringLiteral("Dark")}));
    // The iTunNORM comment comes first in the file but has a description and holds technical data;
    // the one with an empty description is taken.
    EXPECT_EQ(tags.comment, QStringLiteral("Said"));
    // 120.6 is rounded to the nearest whole number, not cut to 120.
    EXPECT_EQ(tags.bpm, 121);
    EXPECT_EQ(tags.label, QStringLiteral("Label"));
    EXPECT_EQ(tags.mediaKind, ks::MediaKind::Podcast);
    EXPECT_EQ(tags.podcastFeed, QStringLiteral("http://feed.example/rss"));
    EXPECT_EQ(tags.episodeId, QStringLiteral("ep-1"));
    EXPECT_EQ(tags.description, QStringLiteral("About it"));

    // The credits are turned into plain tuples, with an empty string for a missing instrument, so
    // that one comparison covers roles, names, instruments and order.
    std::vector<std::tuple<QString, QString, QString>> credits;
    for (const auto& credit : tags.credits)
        credits.emplace_back(credit.role, credit.name, credit.instrument.value_or(QString()));
    // Names for roles in TIPL are translated: "mix" becomes mixer and "Producer" matches in spite
    // of its capital. "dj-mix" is kept as other, while the bassist is left out. TMCL pairs an
    // instrument with a player, hence the performer with a piano.
    const std::vector<std::tuple<QString, QString, QString>> expected{
        {"conductor", "Karl", ""}, {"lyricist", "Lou", ""}, {"producer", "Pat", ""},
        {"mixer", "Max", ""},      {"other", "Deejay", ""}, {"performer", "Pia", "piano"}};
    EXPECT_EQ(credits, expected);

    ASSERT_EQ(tags.chapters.size(), 2u);
    EXPECT_EQ(tags.chapters[1].startMs, 100);
    EXPECT_EQ(tags.chapters[1].title, QStringLiteral("Main"));
}

TEST(TagReader, readsTheVorbisComments) {
    QTemporaryDir dir;
    // The mixture covers spaces around a flag, repeated fields, a year of zeros, a gain out of
    // range and a decimal comma.
    const QString path = AudioFixtures::make(dir.path(), QStringLiteral("a.flac"),
                                             soundOf(AudioFormat::Flac, {{"artist", {"Ann", "Bo"}},
                                                                        {"albumartist", {"Ann & Bo"}},
                                                                        {"albumartists", {"Ann", "Bo"}},
                                                                        {"compilation", {" 1 "}},
                                                                        {"performer", {"Pia (piano)", "Solo"}},
                                                                        {"remixer", {"Rex"}},
                                                                        {"originaldate", {"0000"}},
                                                                        {"originalyear", {"1970"}},
                                                                        {"publisher", {"Pub"}},
                                                                        {"replaygain_album_gain", {"-61 dB"}},
                                                                        {"replaygain_track_gain", {"+2,25 dB"}},
                                                                        {"musicbrainz_albumtype", {"single"}},
                                                                        {"movement", {"2.5"}},
                                                                        {"mood", {"Calm", "Dark"}}}));

    const auto tags = ks::TagReader::read(path, false);
    EXPECT_EQ(tags.artists, (QStringList{QStringLiteral("Ann"), QStringLiteral("Bo")}));
    EXPECT_EQ(tags.albumArtists, (QStringList{QStringLiteral("Ann"), QStringLiteral("Bo")}));
    EXPECT_EQ(tags.compilation, true);
    EXPECT_FALSE(tags.originalYear.has_value()); // ORIGINALDATE is there, and 0000 is no year
    EXPECT_EQ(tags.label, QStringLiteral("Pub"));
    // A gain of -61 dB is too far from zero to be believed, so it is dropped and not limited to
    // some nearest value.
    EXPECT_FALSE(tags.albumGain.has_value());
    EXPECT_EQ(tags.trackGain, 2.25);
    EXPECT_EQ(tags.releaseType, QStringLiteral("single"));
    EXPECT_EQ(tags.movementNumber, 2.5);
    EXPECT_EQ(tags.moods, (QStringList{QStringLiteral("Calm"), QStringLiteral("Dark")}));
    // The remixer comes first although the performers were listed before it: the order follows the
    // reader's list of roles, not that of the fields.
    ASSERT_EQ(tags.credits.size(), 3u);
    EXPECT_EQ(tags.credits[0].role, QStringLiteral("remixer"));
    // A performer's instrument stands in brackets after the name: "Pia (piano)" becomes Pia with
    // piano, and "Solo" without brackets has no instrument.
    EXPECT_EQ(tags.credits[1].name, QStringLiteral("Pia"));
    EXPECT_EQ(tags.credits[1].instrument, QStringLiteral("piano"));
    EXPECT_EQ(tags.credits[2].name, QStringLiteral("Solo"));
    EXPECT_FALSE(tags.credits[2].instrument.has_value());
}

TEST(TagReader, readsTheMp4AtomsCodecAndChapters) {
    QTemporaryDir dir;
    FixtureSound sound = soundOf(AudioFormat::M4aAlac, {{"work", {"Opus 1"}},
                                                   {"movementname", {"Adagio"}},
                                                   {"conductor", {"Karl"}},
                                                   {"mood", {"Calm; Dark"}},
                                                   {"label", {"Label"}},
                                                   {"bpm", {"90"}}},
                            {{"stik", {"2"}}, {"cpil", {"1"}}, {"\u00a9mvi", {"3"}}, {"\u00a9mvc", {"5"}}});
    sound.bitsPerSample = 24;
    const QString plain = AudioFixtures::make(dir.path(), QStringLiteral("plain.m4b"), sound);

    const QString metadata = dir.filePath(QStringLiteral("chapters.txt"));
    QFile file(metadata);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // With a time base of 1/1000 the starts are in milliseconds, so 100 in this text must come
    // back as 100. The second title has a two-byte UTF-8 letter, to show that titles are decoded
    // and not taken byte by byte.
    file.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=100\ntitle=One\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=100\nEND=200\ntitle=Deux \xc3\xa9\n");
    // Closing flushes the text to disk, which has to happen before ffmpeg opens it.
    file.close();
    const QString chaptered = dir.filePath(QStringLiteral("book.m4b"));
    // The sound is copied without encoding it again. Tags come from the first input and chapters
    // from the second, so the result differs from the plain file in its chapters.
    kstest::runTool(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-i", plain, "-i", metadata, "-map",
                                               "0:a", "-map_metadata", "0", "-map_chapters", "1", "-c", "copy", "-f",
                                               "mp4", "-y", chaptered});

    const auto tags = ks::TagReader::read(plain, false);
    EXPECT_EQ(tags.mp4Codec, QStringLiteral("alac"));
    EXPECT_EQ(tags.bitDepth, 24);
    // The stik value 2 marks an audiobook. The file's extension is no proof of it here, but the
    // atom is set as well.
    EXPECT_EQ(tags.mediaKind, ks::MediaKind::Audiobook);
    EXPECT_EQ(tags.compilation, true);
    EXPECT_EQ(tags.work, QStringLiteral("Opus 1"));
    EXPECT_EQ(tags.movementName, QStringLiteral("Adagio"));
    EXPECT_EQ(tags.movementNumber, 3.0);
    EXPECT_EQ(tags.movementCount, 5);
    // The single value is split at the semicolon, giving the same list as repeated mood fields do
    // in other formats.
    EXPECT_EQ(tags.moods, (QStringList{QStringLiteral("Calm"), QStringLiteral("Dark")}));
    EXPECT_EQ(tags.label, QStringLiteral("Label"));
    EXPECT_EQ(tags.bpm, 90);
    ASSERT_EQ(tags.credits.size(), 1u);
    EXPECT_EQ(tags.credits[0].role, QStringLiteral("conductor"));
    // The plain file was made without chapters, so those found below come from the copy that
    // ffmpeg wrote.
    EXPECT_TRUE(tags.chapters.empty());

    const auto book = ks::TagReader::read(chaptered, false);
    ASSERT_EQ(book.chapters.size(), 2u);
    EXPECT_EQ(book.chapters[0].startMs, 0);
    EXPECT_EQ(book.chapters[0].title, QStringLiteral("One"));
    EXPECT_EQ(book.chapters[1].startMs, 100);
    EXPECT_EQ(book.chapters[1].title, QStringLiteral("Deux \u00e9"));

    // Codec names follow the stream and not the container: the same kind of file gives aac here
    // and alac above.
    EXPECT_EQ(ks::TagReader::read(AudioFixtures::make(dir.path(), QStringLiteral("b.m4a"), soundOf(AudioFormat::M4aAac, {})),
                                  false)
                  .mp4Codec,
              QStringLiteral("aac"));
}

// MP4 items and freeform atoms that hold several values give every one of them.
TEST(TagReader, readsEveryValueOfRepeatedMp4Items) {
    QTemporaryDir dir;
    const std::string freeform = "----:com.apple.iTunes:";
    // The first file repeats standard items and adds freeform atoms beside them; the second has
    // joined names in its items and separate ones in the freeform lists. Between them they show
    // when the two sources are added up and when one replaces the other.
    const QStringList paths = AudioFixtures::makeAll(
        dir.path(),
        {{QStringLiteral("items.m4a"),
          soundOf(AudioFormat::M4aAac,
                  {{"artist", {"Ann", "Bo"}}, {"albumartist", {"Ann", "Cy"}}, {"composer", {"Carl"}}},
                  {{QString::fromStdString(freeform + "COMPOSER"), {"Dora"}},
                   {QString::fromStdString(freeform + "GENRE"), {"Jazz", "Soul"}},
                   {QString::fromStdString(freeform + "MOOD"), {"Calm", "Dark; Warm"}}})},
         {QStringLiteral("listed.m4a"),
          soundOf(AudioFormat::M4aAac, {{"artist", {"Ann & Bo"}}, {"albumartist", {"Ann & Cy"}}, {"genre", {"Rock", "Pop"}}},
                  {{QString::fromStdString(freeform + "ARTISTS"), {"Ann", "Bo"}},
                   {QString::fromStdString(freeform + "ALBUMARTISTS"), {"Ann", "Cy"}},
                   {QString::fromStdString(freeform + "GENRE"), {"Jazz"}}})}});

    const auto items = ks::TagReader::read(paths[0], false);
    // The single artist is the first of the repeated values, while the list keeps both.
    EXPECT_EQ(items.artist, QStringLiteral("Ann"));
    EXPECT_EQ(items.artists, (QStringList{"Ann", "Bo"}));
    EXPECT_EQ(items.albumArtists, (QStringList{"Ann", "Cy"}));
    EXPECT_EQ(items.genres, (QStringList{"Jazz", "Soul"})) << "the freeform genres, as there is no genre item";
    // Separate values and semicolons inside a value both divide, so two stored values give three
    // moods.
    EXPECT_EQ(items.moods, (QStringList{"Calm", "Dark", "Warm"}));
    QStringList composers;
    for (const auto& credit : items.credits) composers.append(credit.role + ' ' + credit.name);
    // Composers are gathered from both sources, the standard item first. This differs from genres,
    // where the freeform values are used when the standard item is absent.
    EXPECT_EQ(composers, (QStringList{"composer Carl", "composer Dora"}));

    const auto listed = ks::TagReader::read(paths[1], false);
    EXPECT_EQ(listed.artist, QStringLiteral("Ann & Bo"));
    // The list comes from the ARTISTS atom, so the joined line "Ann & Bo" need not be split and is
    // left as it is.
    EXPECT_EQ(listed.artists, (QStringList{"Ann", "Bo"}));
    EXPECT_EQ(listed.albumArtists, (QStringList{"Ann", "Cy"}));
    EXPECT_EQ(listed.genres, (QStringList{"Rock", "Pop"})) << "the genre item comes before the freeform genres";
}

// ASF and RIFF INFO tags, as ffmpeg writes them, come through TagLib's property names.
TEST(TagReader, readsWhatTagLibGivesForAsfAndRiffInfo) {
    QTemporaryDir dir;
    // Makes a fifth of a second of a sine tone with the given codec options and metadata. An empty
    // codec list leaves the choice to ffmpeg, which goes by the file's extension.
    auto make = [&](const QString& name, const QStringList& codec, const QStringList& metadata) {
        QStringList arguments{"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=0.2"};
        arguments += codec;
        // Each item needs its own -metadata flag in front of it.
        for (const auto& item : metadata) arguments += {"-metadata", item};
        const QString path = dir.filePath(name);
        kstest::runTool(QStringLiteral("ffmpeg"), arguments + QStringList{"-y", path});
        return path;
    };
    const auto wma = ks::TagReader::read(make("a.wma", {"-c:a", "wmav2"},
                                              {"title=W", "artist=Ann", "album=Disc", "album_artist=Band", "genre=Jazz",
                                               "track=4"}),
                                         false);
    EXPECT_EQ(wma.title, QStringLiteral("W"));
    EXPECT_EQ(wma.artist, QStringLiteral("Ann"));
    EXPECT_EQ(wma.album, QStringLiteral("Disc"));
    EXPECT_EQ(wma.albumArtist, QStringLiteral("Band"));
    EXPECT_EQ(wma.genres, QStringList{QStringLiteral("Jazz")});
    EXPECT_EQ(wma.trackNumber, 4);
    EXPECT_TRUE(wma.sampleRate.has_value());

    const auto wav = ks::TagReader::read(
        make("a.wav", {}, {"title=R", "artist=Bo", "album=Tape", "genre=Pop", "date=2001"}), false);
    EXPECT_EQ(wav.title, QStringLiteral("R"));
    EXPECT_EQ(wav.artist, QStringLiteral("Bo"));
    EXPECT_EQ(wav.album, QStringLiteral("Tape"));
    EXPECT_EQ(wav.genres, QStringList{QStringLiteral("Pop")});
    EXPECT_EQ(wav.year, 2001);
    // No codec was named for the WAV file, and ffmpeg then writes 16-bit PCM.
    EXPECT_EQ(wav.bitDepth, 16);
}

TEST(TagReader, failsOnFilesThatHoldNoAudio) {
    QTemporaryDir dir;
    const QByteArray junk("this is not a sound at all, only text that pretends", 52);
    // The extensions promise a format that the bytes do not bear out. An empty file and plain text
    // must both end in ks::Error, not in a result with blank fields.
    for (const auto& [name, bytes] : std::vector<std::pair<QString, QByteArray>>{
             {"empty.flac", {}}, {"text.mp3", junk}, {"text.m4a", junk}, {"text.ogg", junk}}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_THROW(ks::TagReader::read(file.fileName(), true), ks::Error) << name.toStdString();
    }
    // A path where there is no file ends in the same error type, so callers need to catch just
    // that one.
    EXPECT_THROW(ks::TagReader::read(dir.filePath(QStringLiteral("missing.flac")), true), ks::Error);
}

} // namespace

namespace {

// Text that inflates from a few kilobytes to just past the bound of what a tag may inflate to.
const QByteArray& pastTheBound() {
    // Both are static, so the large text is built and compressed once, however many frames use it.
    // The extra byte puts it just over the limit, which is the smallest size that must be refused.
    static const QByteArray text = QByteArray(ks::maxInflatedTagBytes + 1, 'a');
    static const QByteArray packed = kstest::zlibOf(text);
    return packed;
}

QByteArray chapterFrame(int major, const QByteArray& id, quint32 startMs, quint32 endMs, const QByteArray& frames) {
    // A chapter frame holds an id ended by a zero byte, start and end times in milliseconds, then
    // two byte offsets. All bits set in the offsets mean that they are not used and the times
    // count. Frames inside the chapter, such as its title, follow.
    const QByteArray data = id + '\0' + kstest::bigEndian32(startMs) + kstest::bigEndian32(endMs) +
                            QByteArray(8, '\xff') + frames;
    return major == 3 ? kstest::id3v23Frame("CHAP", data) : kstest::id3v24Frame("CHAP", data);
}

} // namespace

TEST(TagReader, compressedFramesBeyondTheBoundAreNotInflatedAndTheRestOfTheTagIsRead) {
    QTemporaryDir dir;
    const QString bare = AudioFixtures::make(dir.path(), QStringLiteral("bare.mp3"), soundOf(AudioFormat::Mp3));
    const QByteArray audio = kstest::bytesOfFile(bare);
    // The two versions differ in the frame flags and in how sizes are written, so the whole tag is
    // built and read once for each.
    for (const int major : {3, 4}) {
        // A compressed frame: the decompressed size (a plain number in 2.3, synchsafe with the
        // data-length flag in 2.4), then the zlib data.
        const auto compressed = [&](const QByteArray& id, quint32 declared, const QByteArray& packed) {
            // 0x0080 is the compression flag of 2.3. In 2.4 it is 0x0008, joined with 0x0001,
            // which says that the data length comes first.
            return major == 3 ? kstest::id3v23Frame(id, kstest::bigEndian32(declared) + packed, 0x0080)
                              : kstest::id3v24Frame(id, kstest::synchsafe(declared) + packed, 0x0009);
        };
        const auto plain = [&](const QByteArray& id, const QByteArray& data) {
            return major == 3 ? kstest::id3v23Frame(id, data) : kstest::id3v24Frame(id, data);
        };
        // The leading zero byte names the text encoding, Latin-1. The length must be given, since
        // a QByteArray made from the bare literal would stop at that zero.
        const QByteArray album = QByteArray("\0Album", 6);
        // The two bad frames err in opposite ways: one declares too little and must be stopped
        // while inflating, the other declares far too much for its few bytes and must be refused
        // on the number alone. 2^28 - 1 is also the largest value that four synchsafe bytes can
        // hold. Sound frames stand before and after them, so that a reader giving up midway would
        // be noticed.
        const QByteArray body =
            plain("TIT2", QByteArray("\0Title", 6)) + compressed("TALB", quint32(album.size()), kstest::zlibOf(album)) +
            compressed("COMM", 20, pastTheBound()) + // says 20 bytes, inflates past the bound
            compressed("TPUB", (1u << 28) - 1, kstest::zlibOf(QByteArray("\0Label", 6))) + // says 256 MB
            chapterFrame(major, "c1", 0, 100, compressed("TIT2", 20, pastTheBound())) +
            chapterFrame(major, "c2", 100, 200, plain("TIT2", QByteArray("\0Main", 5))) +
            plain("TPE1", QByteArray("\0Artist", 7));
        const QString path = dir.filePath(QStringLiteral("v%1.mp3").arg(major));
        kstest::writeBytesToFile(path, kstest::id3v2Tag(major, 0, body) + audio);

        const auto tags = ks::TagReader::read(path, false);
        EXPECT_EQ(tags.title, QStringLiteral("Title")) << major;
        EXPECT_EQ(tags.album, QStringLiteral("Album")) << major << ": a compressed frame within the bound is read";
        EXPECT_FALSE(tags.comment) << major;
        EXPECT_FALSE(tags.label) << major;
        EXPECT_EQ(tags.artist, QStringLiteral("Artist")) << major << ": the frames after them are read";
        // The second chapter has a plain title and must survive the loss of the first.
        ASSERT_EQ(tags.chapters.size(), 1u) << major << ": the chapter holding the frame is not read";
        EXPECT_EQ(tags.chapters[0].startMs, 100) << major;
        EXPECT_EQ(tags.chapters[0].title, QStringLiteral("Main")) << major;
    }
}

// WAV and AIFF keep their ID3v2 tag in a chunk, which must be read with the same bound as the tag
// of an MP3, by the folder scan and by the reader of server files alike.
TEST(TagReader, compressedFramesInTheId3ChunkOfWavAndAiffAreNotInflatedBeyondTheBound) {
    QTemporaryDir dir;
    // RIFF files write their chunk sizes little-endian and AIFF files big-endian, and the two
    // spell the chunk's id in different case, so each case carries both facts for withChunk.
    struct Case {
        AudioFormat format;
        const char* name;
        const char* chunk;
        bool bigEndian;
    };
    // A text frame in Latin-1 that inflates to one byte more than the bound.
    const QByteArray labelPastTheBound = kstest::zlibOf('\0' + QByteArray(ks::maxInflatedTagBytes, 'a'));
    for (const Case& each : {Case{AudioFormat::Wav, "a.wav", "id3 ", false}, Case{AudioFormat::Aiff, "a.aiff", "ID3 ", true}}) {
        // The bare sound goes to a folder of its own, because the file with the added chunk is
        // written below under the same name.
        const QString bare = AudioFixtures::make(dir.path(), QStringLiteral("bare/") + QLatin1String(each.name),
                                                 soundOf(each.format));
        const QByteArray album = QByteArray("\0Album", 6);
        const QByteArray body =
            kstest::id3v24Frame("TIT2", QByteArray("\0Title", 6)) +
            kstest::id3v24Frame("TALB", kstest::synchsafe(quint32(album.size())) + kstest::zlibOf(album), 0x0009) +
            kstest::id3v24Frame("TPUB", kstest::synchsafe(20) + labelPastTheBound, 0x0009) + // inflates past the bound
            chapterFrame(4, "c1", 0, 100,
                         kstest::id3v24Frame("TIT2", kstest::synchsafe(20) + pastTheBound(), 0x0009)) +
            kstest::id3v24Frame("TPE1", QByteArray("\0Artist", 7));
        // The tag is added as a chunk of the finished file and not put in front of it, as it is
        // for an MP3.
        const QByteArray bytes =
            kstest::withChunk(kstest::bytesOfFile(bare), each.chunk, kstest::id3v2Tag(4, 0, body), each.bigEndian);
        const QString path = dir.filePath(QLatin1String(each.name));
        kstest::writeBytesToFile(path, bytes);
        // The same bytes are also offered as a server file. All of them are added at once, so
        // nothing is missing and a difference from the scan can come only from the way of reading.
        ks::RangedFile server(bytes.size(), QStringLiteral("/music/") + QLatin1String(each.name));
        server.add(0, bytes);

        for (const auto& [how, tags] : {std::pair{"scan", ks::TagReader::read(path, false)},
                                        std::pair{"server", ks::TagReader::readRanged(server, false)}}) {
            const std::string at = std::string(each.name) + " " + how;
            EXPECT_EQ(tags.title, QStringLiteral("Title")) << at;
            EXPECT_EQ(tags.album, QStringLiteral("Album")) << at << ": a compressed frame within the bound is read";
            EXPECT_FALSE(tags.label) << at;
            // The one chapter here holds the frame that inflates too far, so no chapter is left.
            EXPECT_TRUE(tags.chapters.empty()) << at << ": the chapter holding the frame is not read";
            EXPECT_EQ(tags.artist, QStringLiteral("Artist")) << at;
        }
    }
}

TEST(TagReader, movementNumbersBeyondTheIntegerRangeAreClamped) {
    QTemporaryDir dir;
    // 10^20 fits a double but not a 64-bit integer, whose limit is about 9.2 * 10^18. Four hundred
    // nines do not even fit a double, which ends near 1.8 * 10^308, so they would turn into
    // infinity without a limit in the reader.
    const QStringList paths = AudioFixtures::makeAll(
        dir.path(), {{QStringLiteral("big.flac"), soundOf(AudioFormat::Flac, {}, {{"MOVEMENT", {"100000000000000000000"}}})},
                     {QStringLiteral("huge.flac"), soundOf(AudioFormat::Flac, {}, {{"MOVEMENT", {QString(400, u'9')}}})}});
    for (const QString& path : paths) {
        const auto read = ks::TagReader::read(path, false);
        ASSERT_TRUE(read.movementNumber) << path.toStdString();
        // The value must be finite because the mapping drops an infinite number and the clamped
        // maximum expected below would be lost.
        EXPECT_TRUE(std::isfinite(*read.movementNumber)) << path.toStdString();
        EXPECT_EQ(ks::fileTagsOf(read).movementNumber, std::numeric_limits<qint64>::max()) << path.toStdString();
    }
}

namespace {

// A picture large enough to be read in a block of its own, with bytes that an unsynchronised tag
// must change (0xFF before 0xE0 and before 0x00).
QByteArray largePicture() {
    // It starts as a real PNG, so its type can still be recognised. The added 5 bytes, repeated
    // 100,000 times, bring half a million bytes; their length is given because one of them is
    // zero.
    QByteArray bytes = AudioFixtures::pngPicture(2, 2, 0x203040);
    for (int i = 0; i < 100'000; ++i) bytes += QByteArray("\xff\xe0\xff\x00\x12", 5);
    return bytes;
}

// Reads the picture straight from the file at the reported place. On failure it returns a text
// that no picture equals, so the comparison fails and shows why.
QByteArray bytesAt(const QString& path, const ks::PicturePlace& place) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(place.offset)) return "<unreadable>";
    return file.read(place.size);
}

} // namespace

TEST(TagReader, leavesLargePicturesStoredAsTheyAreInTheirFileAndCopiesTheOthers) {
    QTemporaryDir dir;
    const QString bareMp3 = AudioFixtures::make(dir.path(), QStringLiteral("bare.mp3"), soundOf(AudioFormat::Mp3));
    // Frame sizes in 2.3 are plain numbers, which matters for a picture of this size: the same
    // four bytes read as synchsafe would give another length.
    const QByteArray frame = kstest::id3v23Frame("TIT2", QByteArray("\0Title", 6)) +
                             kstest::id3v23Frame("APIC", QByteArray("\0image/png\0\x03\0", 13) + largePicture());
    const QString unsynchronisedMp3 = dir.filePath(QStringLiteral("unsynchronised.mp3"));
    // The flag 0x80 declares the whole tag unsynchronised. An extra zero then follows certain 0xFF
    // bytes, so what is stored is longer than the picture and no range of the file equals it.
    kstest::writeBytesToFile(unsynchronisedMp3,
                             kstest::id3v2Tag(3, 0x80, kstest::unsynchronised(frame)) + kstest::bytesOfFile(bareMp3));
    // The picture's size is part of the file name, which keeps the two FLAC files, one with a
    // large and one with a small picture, from overwriting each other.
    const auto made = [&](AudioFormat format, const QByteArray& picture) {
        FixtureSound sound = soundOf(format, {{"title", {"Title"}}});
        sound.picture = kstest::FixturePicture{picture};
        return AudioFixtures::make(dir.path(), QStringLiteral("%1%2").arg(qsizetype(picture.size())).arg(kstest::extensionOf(format)),
                                   sound);
    };
    struct Case {
        const char* name;
        QString path;
        bool inPlace;
    };
    // A place can be given when the picture's bytes lie unchanged in the file and are many enough
    // to be worth it. Base64 text and unsynchronised data are not the picture's own bytes, and a
    // small picture is copied even from a FLAC block. An MP4 cover is expected as a copy as well.
    const std::vector<Case> cases{
        {"FLAC picture block", made(AudioFormat::Flac, largePicture()), true},
        {"ID3v2 picture frame of an MP3", made(AudioFormat::Mp3, largePicture()), true},
        {"ID3v2 chunk of a WAV file", made(AudioFormat::Wav, largePicture()), true},
        {"small picture", made(AudioFormat::Flac, AudioFixtures::pngPicture()), false},
        {"unsynchronised ID3v2.3 tag", unsynchronisedMp3, false},
        {"MP4 cover", made(AudioFormat::M4aAac, largePicture()), false},
        {"Vorbis comment picture (base64)", made(AudioFormat::OggVorbis, largePicture()), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The full copy serves as the reference: apart from where the bytes are, both ways of
        // reading must agree.
        const ks::AudioMetadata copied = ks::TagReader::read(test.path, true);
        const ks::AudioMetadata placed = ks::TagReader::readLeavingPicturesInPlace(test.path);
        EXPECT_EQ(placed.title, QStringLiteral("Title"));
        // The count of picture bytes must not depend on the mode, so a picture left in place still
        // counts although its data is empty.
        EXPECT_EQ(placed.pictureBytes, copied.pictureBytes);
        ASSERT_EQ(copied.pictures.size(), 1u);
        ASSERT_EQ(placed.pictures.size(), 1u);
        const ks::MetadataPicture& picture = placed.pictures[0];
        EXPECT_EQ(picture.type, copied.pictures[0].type);
        EXPECT_EQ(picture.mime, copied.pictures[0].mime);
        EXPECT_EQ(picture.place.has_value(), test.inPlace);
        // A picture has either a place or its data, not both. A place is proven by reading that
        // range of the file and comparing it with the copy.
        if (picture.place) {
            EXPECT_TRUE(picture.data.isEmpty());
            EXPECT_EQ(bytesAt(test.path, *picture.place), copied.pictures[0].data);
        } else {
            EXPECT_EQ(picture.data, copied.pictures[0].data);
        }
    }
}
