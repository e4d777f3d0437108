/*
 * Builds small audio files, changes their tags with ks::writeTagChanges and checks what is then on
 * disk. The field-by-field tests are tables run through checkCases, which makes one fixture per
 * row, writes its changes and compares selected keys with what readTagsIndependently reports. The
 * other tests build or damage a file byte by byte, or pass in a ks::FileReplacer of their own, to
 * check the order of frames and blocks, refusals, retries and leftover temporary files. Results
 * are mostly read by a reader other than ks::TagReader, so that a mistake shared by the project's
 * writer and reader does not pass unseen; ks::TagReader is used where its own view matters. Each
 * test works in its own QTemporaryDir, so the counts of files left in the directory are exact.
 */
#include "ks_core/tags/tag_writer.h"

#include "ks_core/tags/id3v2_tag.h"
#include "ks_core/tags/tag_reader.h"

#include "ks_core/unsupported_error.h"
#include "tests/ks_core/tags/file_bytes.h"
#include "tests/ks_core/tags/id3v2_bytes.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using kstest::filesIn;

using kstest::AudioFormat;
using kstest::FixtureSound;
using Tags = std::vector<std::pair<QString, QStringList>>;
using Values = std::optional<std::vector<std::string>>;
using Expected = std::vector<std::pair<std::string, Values>>;

// In an Expected list this demands that the key be missing from the file. It is not the same as an
// empty vector, which would demand a key that is present and has no values.
const Values absent = std::nullopt;
const std::string copyright = "\xc2\xa9"; // MP4 atom names begin with the copyright sign

QString key(const std::string& name) { return QString::fromStdString(name); }

using kstest::soundOf;

QByteArray gifPicture() {
    // The picture holds zero bytes, so its length has to come from sizeof; a plain C-string
    // conversion would stop at the first zero. The 1 taken off is the terminator that the compiler
    // adds to the literal.
    static const char bytes[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00;";
    return QByteArray(bytes, sizeof bytes - 1);
}
QByteArray webpPicture() {
    // The zero written at the end of the literal belongs to the picture. Taking 1 off sizeof
    // removes only the terminator that follows it.
    static const char bytes[] = "RIFF\x1a\x00\x00\x00WEBPVP8L\x0d\x00\x00\x00/\x00\x00\x00\x10\x07\x10\x11\x11\x88\x88\xfe\x07\x00";
    return QByteArray(bytes, sizeof bytes - 1);
}

// Turns each picture into its MIME type and type number, such as "image/gif 3", and keeps the
// order of the reader's report. Comparing the whole list therefore checks the kind, the number and
// the order of the pictures at once.
std::vector<std::string> picturesOf(const nlohmann::json& read) {
    std::vector<std::string> pictures;
    for (const auto& picture : read["pictures"])
        pictures.push_back(picture["mime"].get<std::string>() + " " + std::to_string(picture["type"].get<int>()));
    return pictures;
}

// Takes the first element of each entry and keeps repeats, so a file with two COMM frames gives
// "COMM" twice. Tests of order depend on that.
std::vector<std::string> orderedKeys(const nlohmann::json& read) {
    std::vector<std::string> keys;
    for (const auto& entry : read["ordered"]) keys.push_back(entry[0].get<std::string>());
    return keys;
}


// One row of a table: tags and raw describe the file before the write, changes is what gets
// written, and expected names the keys to check afterwards. Keys that are in the file but not in
// expected are not looked at, so a row that cares about a side effect has to list it.
struct WriteCase {
    std::string name;
    Tags tags;
    Tags raw;
    ks::TagChanges changes;
    Expected expected;
};

// Makes one file per case, writes the case's changes into it and checks what mutagen reads back.
void checkCases(AudioFormat format, const std::vector<WriteCase>& cases) {
    QTemporaryDir dir;
    std::vector<std::pair<QString, FixtureSound>> files;
    // Files are named by their index, and paths, cases and read are later used with the same
    // index. Two rows can thus share a description without sharing a file.
    for (std::size_t i = 0; i < cases.size(); ++i)
        files.push_back({QStringLiteral("case%1%2").arg(i).arg(kstest::extensionOf(format)),
                         soundOf(format, cases[i].tags, cases[i].raw)});
    const QStringList paths = kstest::AudioFixtures::makeAll(dir.path(), files);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A row whose write throws is reported by name and the loop goes on, so one failure does
        // not hide the results of the rows after it. Its expectations are still checked below,
        // against whatever its file then holds.
        try {
            ks::writeTagChanges(paths[int(i)], cases[i].changes);
        } catch (const std::exception& failure) {
            ADD_FAILURE() << cases[i].name << ": " << failure.what();
        }
    }
    // Reading happens once for all the files, after the last write, so the result must have one
    // entry per path in the order of paths.
    const std::vector<nlohmann::json> read = kstest::readTagsIndependently(paths);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const WriteCase& c = cases[i];
        const nlohmann::json& tags = read[i]["tags"];
        for (const auto& [key, values] : c.expected) {
            // The dump in the message is evaluated only when the expectation fails, which is when
            // the key exists. That matters because operator[] on a const json object must not be
            // given a missing key.
            if (!values) {
                EXPECT_FALSE(tags.contains(key)) << c.name << ": " << key << " is still there: " << tags[key].dump();
            } else if (!tags.contains(key)) {
                ADD_FAILURE() << c.name << ": " << key << " is missing from " << tags.dump();
            } else {
                // Compares number and order of the values as well as their text: {"Ann", "Bo"}
                // differs from {"Ann; Bo"} and from {"Bo", "Ann"}.
                EXPECT_EQ(tags[key].get<std::vector<std::string>>(), *values) << c.name << ": " << key;
            }
        }
    }
    // One file per case must remain, so a temporary file that a write left beside its target makes
    // the count too high.
    EXPECT_EQ(filesIn(dir.path()).size(), cases.size()) << "no temporary file is left";
}

// The rows on artists fix one rule: a line that already names the new artists is kept. "Ann & Bo"
// stays in TPE1 for Ann and Bo, with the single names listed in TXXX:ARTISTS; a line of several
// values is replaced by "Ann; Bo". With one artist there is no list, so an old TXXX:ARTISTS has to
// go or it would contradict the line.
TEST(TagWriterMp3, writesEveryFieldAsID3v24Frames) {
    // Other rows show values worked out from the old tag. Track 5 over "3/12" gives "5/12", but
    // disc 2 over "1/2" gives a bare "2". Year 2001 over "2001-05-03" changes nothing, while 2002
    // replaces the whole date. The composers "A; B" and "a" become A and B, since names are split
    // at the semicolon and a repeat in another case is dropped. A blank grouping takes the work
    // frame with it unless a movement is there to need that frame.
    checkCases(
        AudioFormat::Mp3,
        {
            {"title, album and artist", {{"title", {"Old"}}}, {},
             {.title = "New", .album = "Album", .artist = "Ann"},
             {{"TIT2", {{"New"}}}, {"TALB", {{"Album"}}}, {"TPE1", {{"Ann"}}}}},
            {"artists named by the current line keep it", {{"artist", {"Ann & Bo"}}}, {},
             {.artists = QStringList{"Ann", "Bo"}},
             {{"TPE1", {{"Ann & Bo"}}}, {"TXXX:ARTISTS", {{"Ann", "Bo"}}}}},
            {"one artist drops the list", {{"artist", {"Ann & Bo"}}}, {{"TXXX:ARTISTS", {"Ann", "Bo"}}},
             {.artists = QStringList{"Cy"}},
             {{"TPE1", {{"Cy"}}}, {"TXXX:ARTISTS", absent}}},
            {"a multi-valued line is dropped for the joined names", {{"artist", {"Ann", "Bo"}}}, {},
             {.artists = QStringList{"Ann", "Bo"}},
             {{"TPE1", {{"Ann; Bo"}}}, {"TXXX:ARTISTS", {{"Ann", "Bo"}}}}},
            {"an untouched multi-valued frame keeps its values", {{"artist", {"Ann", "Bo"}}}, {},
             {.title = "T"},
             {{"TPE1", {{"Ann", "Bo"}}}}},
            {"album artists", {{"albumartist", {"Zed"}}}, {},
             {.albumArtists = QStringList{"Ann", "Bo"}},
             {{"TPE2", {{"Ann; Bo"}}}, {"TXXX:ALBUMARTISTS", {{"Ann", "Bo"}}}}},
            {"compilation on", {}, {}, {.compilation = true}, {{"TCMP", {{"1"}}}}},
            {"compilation off", {}, {{"TCMP", {"1"}}}, {.compilation = false}, {{"TCMP", absent}}},
            {"track keeps its total, disc loses it", {{"tracknumber", {"3/12"}}, {"discnumber", {"1/2"}}}, {},
             {.trackNumber = 5, .discNumber = 2},
             {{"TRCK", {{"5/12"}}}, {"TPOS", {{"2"}}}}},
            {"a year equal to the date's keeps the full date", {{"date", {"2001-05-03"}}}, {}, {.year = 2001},
             {{"TDRC", {{"2001-05-03"}}}}},
            {"another year replaces the date", {{"date", {"2001-05-03"}}}, {}, {.year = 2002},
             {{"TDRC", {{"2002"}}}}},
            {"genres are joined", {{"genre", {"Rock"}}}, {}, {.genres = QStringList{"Rock", "Pop"}},
             {{"TCON", {{"Rock; Pop"}}}}},
            {"genres equal to those read stay untouched", {{"genre", {"Rock", "Pop"}}}, {},
             {.genres = QStringList{"Rock", "Pop"}},
             {{"TCON", {{"Rock", "Pop"}}}}},
            {"no genres remove the frame", {{"genre", {"Rock"}}}, {}, {.genres = QStringList{}}, {{"TCON", absent}}},
            {"composers are split and kept one by one", {}, {}, {.composers = QStringList{"A; B", "a"}},
             {{"TCOM", {{"A", "B"}}}}},
            {"a narrator goes into the composers' frame", {{"composer", {"C"}}}, {}, {.narrator = "N"},
             {{"TCOM", {{"N"}}}}},
            {"a blank series removes the movement frames",
             {{"movementname", {"M"}}, {"movement", {"2"}}}, {{"TXXX:SERIES", {"S"}}},
             {.series = "  "},
             {{"TXXX:SERIES", absent}, {"MVNM", absent}, {"MVIN", absent}}},
            {"a blank part removes only the movement number",
             {{"movementname", {"M"}}, {"movement", {"2"}}}, {{"TXXX:SERIES-PART", {"3"}}},
             {.seriesPart = ""},
             {{"TXXX:SERIES-PART", absent}, {"MVNM", {{"M"}}}, {"MVIN", absent}}},
            {"other spellings of the part are replaced", {},
             {{"TXXX:SERIES_PART", {"3"}}, {"TXXX:SeriesPart", {"3"}}},
             {.series = " Saga ", .seriesPart = "4"},
             {{"TXXX:SERIES", {{"Saga"}}}, {"TXXX:SERIES-PART", {{"4"}}}, {"TXXX:SERIES_PART", absent},
              {"TXXX:SeriesPart", absent}}},
            {"people and moods", {{"lyricist", {"L"}}}, {},
             {.conductors = QStringList{"A", "B"}, .lyricists = QStringList{}, .moods = QStringList{"Calm", "Dark"}},
             {{"TPE3", {{"A", "B"}}}, {"TEXT", absent}, {"TMOO", {{"Calm", "Dark"}}}}},
            {"a blank grouping removes the work without movement frames", {{"grouping", {"G"}}, {"work", {"W"}}}, {},
             {.grouping = " "},
             {{"GRP1", absent}, {"TIT1", absent}}},
            {"a blank grouping keeps the work of a movement",
             {{"grouping", {"G"}}, {"work", {"W"}}, {"movement", {"1"}}}, {},
             {.grouping = ""},
             {{"GRP1", absent}, {"TIT1", {{"W"}}}}},
            {"disc subtitle and label", {{"label", {"Old label"}}}, {},
             {.discSubtitle = "Live", .label = "Label"},
             {{"TSST", {{"Live"}}}, {"TPUB", {{"Label"}}}}},
            {"an original year equal to the one read changes nothing", {{"originaldate", {"1999-02-01"}}}, {},
             {.originalYear = 1999},
             {{"TDOR", {{"1999-02-01"}}}}},
            {"an original year of 0 removes both frames", {{"originaldate", {"1999"}}}, {{"TORY", {"1999"}}},
             {.originalYear = 0},
             {{"TDOR", absent}, {"TORY", absent}}},
            {"another original year", {}, {{"TORY", {"1999"}}}, {.originalYear = 2000}, {{"TDOR", {{"2000"}}}}},
            {"the main comment is replaced, others stay", {{"comment", {"old"}}}, {{"COMM:Other", {"keep"}}},
             {.comment = "new"},
             {{"COMM::eng", {{"new"}}}, {"COMM:Other:eng", {{"keep"}}}}},
            {"a blank comment removes the main one", {{"comment", {"old"}}}, {{"COMM:Other", {"keep"}}},
             {.comment = " "},
             {{"COMM::eng", absent}, {"COMM:Other:eng", {{"keep"}}}}},
            {"tempo", {{"bpm", {"90"}}}, {}, {.bpm = 120}, {{"TBPM", {{"120"}}}}},
            {"a tempo below 1 removes it", {{"bpm", {"90"}}}, {}, {.bpm = 0}, {{"TBPM", absent}}},
            {"the release type is trimmed and lower-cased", {}, {{"TXXX:RELEASETYPE", {"EP"}}},
             {.releaseType = " Album "},
             {{"TXXX:MusicBrainz Album Type", {{"album"}}}, {"TXXX:RELEASETYPE", absent}}},
        });
}

// The fixture starts with a picture of type 4 only. A new cover is written with type 3 and placed
// before it, a second cover replaces the first instead of adding a third picture, and the type 4
// picture survives both writes.
TEST(TagWriterMp3, aNewCoverComesFirstAndKeepsTheOtherPictures) {
    QTemporaryDir dir;
    FixtureSound sound = soundOf(AudioFormat::Mp3, {{"title", {"T"}}});
    sound.picture = kstest::FixturePicture{kstest::AudioFixtures::pngPicture(), QStringLiteral("image/png"), 4, "back"};
    const QString path = kstest::AudioFixtures::make(dir.path(), QStringLiteral("a.mp3"), sound);

    ks::writeTagChanges(path, {.cover = gifPicture()});
    EXPECT_EQ(picturesOf(kstest::readTagsIndependently(path)), (std::vector<std::string>{"image/gif 3", "image/png 4"}));
    ks::writeTagChanges(path, {.cover = webpPicture()});
    EXPECT_EQ(picturesOf(kstest::readTagsIndependently(path)), (std::vector<std::string>{"image/webp 3", "image/png 4"}));
    // Removing the cover empties the whole picture list, so the type 4 picture goes as well. That
    // differs from setting a cover, which leaves it alone.
    ks::writeTagChanges(path, {.removeCover = true});
    EXPECT_EQ(picturesOf(kstest::readTagsIndependently(path)), std::vector<std::string>{});
}

TEST(TagWriterMp3, framesItDoesNotTouchStayInPlace) {
    QTemporaryDir dir;
    const QString path = kstest::AudioFixtures::make(
        dir.path(), QStringLiteral("a.mp3"),
        soundOf(AudioFormat::Mp3,
               {{"title", {"Old"}}, {"artistsort", {"Sort"}}, {"album", {"A"}}, {"comment", {"c"}}, {"genre", {"G"}}},
               {{"TXXX:FOO", {"foo"}}, {"TKEY", {"Am"}}, {"TCOP", {"(c)"}}}));
    // The state before the write is the yardstick: order and contents afterwards are compared with
    // it, so frames the writer has no field for, such as TXXX:FOO and TKEY, are covered too.
    const nlohmann::json before = kstest::readTagsIndependently(path);
    ks::writeTagChanges(path, {.title = "New", .comment = "d"});
    const nlohmann::json after = kstest::readTagsIndependently(path);
    EXPECT_EQ(after["id3Version"], "2.4");
    EXPECT_EQ(orderedKeys(after), orderedKeys(before));
    // Starts from all the old tags and changes just the two that were written. The comparison
    // below then fails on a lost, added or altered frame, which a check of single keys would miss.
    nlohmann::json expected = before["tags"];
    // The braces make an array of one string, because the reader gives the values of a key as an
    // array even when there is only one.
    expected["TIT2"] = {"New"};
    expected["COMM::eng"] = {"d"};
    EXPECT_EQ(after["tags"], expected);
}

TEST(TagWriterMp3, aVersion3TagBecomesVersion4WithItsFramesKept) {
    QTemporaryDir dir;
    const QString path = kstest::AudioFixtures::make(dir.path(), QStringLiteral("a.mp3"), soundOf(AudioFormat::Mp3));
    // Lengths are given because the frames contain zero bytes. Where a digit follows the leading
    // zero the literal is split: written as one, "\02001" would be read as the octal escape \020
    // followed by "01". With the split, 5 bytes are the encoding byte and four digits. The PRIV
    // frame carries 0xff before 0xe0 and before 0x00, sequences that unsynchronisation has to
    // alter, so it shows whether the bytes are restored exactly.
    const QByteArray frames =
        kstest::id3v23Frame("TIT2", QByteArray("\x01\xff\xfeO\0l\0d\0", 9)) + kstest::id3v23Frame("TYER", QByteArray("\0" "2001", 5)) +
        kstest::id3v23Frame("TDAT", QByteArray("\0" "0305", 5)) + kstest::id3v23Frame("PRIV", QByteArray("owner\0\xff\xe0\xff\x00\x01", 11)) +
        kstest::id3v23Frame("COMM", QByteArray("\0deuComment\0old", 15)) + kstest::id3v23Frame("COMM", QByteArray("\0engOther\0keep", 14)) +
        kstest::id3v23Frame("APIC", QByteArray("\0image/png\0\x04\0", 13) + kstest::AudioFixtures::pngPicture()) +
        kstest::id3v23Frame("TXXX", QByteArray("\0FOO\0bar", 8));
    // A version 2.3 extended header: its size field says 6 and does not count itself, and the six
    // bytes after it are the flags and the padding size.
    const QByteArray extended = QByteArray("\0\0\0\x06", 4) + QByteArray(6, '\0');
    // In version 2.3 unsynchronisation covers all that follows the tag header, so the extended
    // header, the frames and the 64 bytes of padding are transformed together.
    const QByteArray body = kstest::unsynchronised(extended + frames + QByteArray(64, '\0'));
    // The flags 0xc0 announce unsynchronisation (0x80) and an extended header (0x40). The size is
    // that of the body after unsynchronisation, which can be longer than before it. The old
    // contents are read while the argument is built, before the file is written over.
    kstest::writeBytesToFile(path, QByteArray("ID3\x03\x00\xc0", 6) + kstest::synchsafe(quint32(body.size())) + body + kstest::bytesOfFile(path));
    const nlohmann::json before = kstest::readTagsIndependently(path);
    // Makes sure the handmade tag is readable as version 2.3. Otherwise the checks after the write
    // would say nothing about a conversion.
    ASSERT_EQ(before["id3Version"], "2.3");

    // The year equals the one in TYER, so the date must stay complete: TYER "2001" and TDAT
    // "0305", day before month, together become "2001-05-03" and not a bare "2001".
    ks::writeTagChanges(path, {.title = "New", .year = 2001, .comment = "new"});
    const nlohmann::json after = kstest::readTagsIndependently(path);
    EXPECT_EQ(after["id3Version"], "2.4");
    // The ordered list holds bare frame names, without the description or language that the keys
    // in "tags" carry. TYER and TDAT leave a single TDRC at the place of TYER. APIC does not
    // appear in this list and is checked through picturesOf.
    EXPECT_EQ(orderedKeys(after), (std::vector<std::string>{"TIT2", "TDRC", "PRIV", "COMM", "COMM", "TXXX"}));
    EXPECT_EQ(after["tags"]["TIT2"], nlohmann::json({"New"}));
    EXPECT_EQ(after["tags"]["TDRC"], nlohmann::json({"2001-05-03"}));
    // The frame described as "Comment" counts as the main comment. It is rewritten with an empty
    // description, hence the key COMM::deu, while the one described as "Other" is left as it was.
    EXPECT_EQ(after["tags"]["COMM::deu"], nlohmann::json({"new"})) << "the main comment keeps its language";
    EXPECT_EQ(after["tags"]["COMM:Other:eng"], nlohmann::json({"keep"}));
    EXPECT_EQ(after["tags"]["TXXX:FOO"], nlohmann::json({"bar"}));
    EXPECT_EQ(picturesOf(after), std::vector<std::string>{"image/png 4"});
    // The key of a PRIV frame has more after the frame name, so it is found by its prefix and then
    // looked up under the same full key after the write.
    for (const auto& [key, values] : before["tags"].items())
        if (key.rfind("PRIV", 0) == 0) {
            EXPECT_EQ(after["tags"][key], values) << "the private frame is kept byte for byte";
        }
}

TEST(TagWriterMp3, aVersion3TagKeepsItsInvolvedPeopleAndOriginalYear) {
    QTemporaryDir dir;
    const QString path = kstest::AudioFixtures::make(dir.path(), QStringLiteral("a.mp3"), soundOf(AudioFormat::Mp3));
    // IPLS holds an encoding byte and then role and name in turn, separated by zeros: 1 + 8 + 1 +
    // 3 + 1 + 8 + 1 + 3 makes the 26 bytes given.
    const QByteArray frames = kstest::id3v23Frame("TIT2", QByteArray("\0Old", 4)) +
                              kstest::id3v23Frame("IPLS", QByteArray("\0producer\0Pat\0engineer\0Eve", 26)) +
                              kstest::id3v23Frame("TORY", QByteArray("\0" "1969", 5));
    kstest::writeBytesToFile(path, kstest::id3v2Tag(3, 0, frames) + kstest::bytesOfFile(path));
    // Confirms that the reader finds the year in TORY before the write, so that the same value
    // afterwards shows it was carried over.
    ASSERT_EQ(ks::TagReader::read(path, false).originalYear, 1969);

    ks::writeTagChanges(path, {.title = "New"});
    // Read back by our own reader: that is where a frame of the wrong name goes unread.
    const auto read = ks::TagReader::read(path, false);
    EXPECT_EQ(read.title, QStringLiteral("New"));
    EXPECT_EQ(read.originalYear, 1969);
    // Credits are reduced to pairs of role and name so that the list can be compared as a whole,
    // order included. A swap of role and name would show up here.
    std::vector<std::pair<QString, QString>> credits;
    for (const auto& credit : read.credits) credits.emplace_back(credit.role, credit.name);
    EXPECT_EQ(credits, (std::vector<std::pair<QString, QString>>{{"producer", "Pat"}, {"engineer", "Eve"}}));
    // The frames are also read as they are stored, because the values alone do not show which
    // frame names carry them.
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const auto tag = ks::Id3v2Tag::readFrom(written, path);
    // Stops the test when no tag was found, since the lines below dereference the result.
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->versionRead(), 4);
    QList<QByteArray> ids;
    for (const auto& frame : tag->frames) ids.append(frame.id);
    // IPLS has become TIPL and TORY has become TDOR, the version 2.4 names, and each stands where
    // its predecessor stood. Under the old names in a version 2.4 tag they would go unread.
    EXPECT_EQ(ids, (QList<QByteArray>{"TIT2", "TIPL", "TDOR"}));
}

// In version 2.4 the header flag 0x10 announces a 10-byte footer after the tag. If the writer
// believed the flag without looking for the footer, it would take the first 10 bytes of audio for
// part of the tag and drop them.
TEST(TagWriterMp3, aFooterFlagWithoutAFooterKeepsEveryAudioByte) {
    QTemporaryDir dir;
    const QString path = kstest::AudioFixtures::make(dir.path(), QStringLiteral("bare.mp3"), soundOf(AudioFormat::Mp3));
    // The file made without tags is used whole as the audio that has to reappear unchanged behind
    // each rewritten tag.
    const QByteArray audio = kstest::bytesOfFile(path);
    const QByteArray body4 = kstest::id3v24Frame("TIT2", QByteArray("\3Old", 4));
    struct Case {
        const char* name;
        QByteArray tag;
    };
    // The flag is tried with no footer behind it, in version 2.3, where it does not mean a footer,
    // and with a real footer. The real one is "3DI", version and flags in 6 bytes, then the body
    // size in 4; these 10 bytes belong to the tag and must not turn up in front of the audio.
    const QList<Case> cases{
        {"version 2.4 with the flag and no footer", kstest::id3v2Tag(4, 0x10, body4)},
        {"version 2.3 with the flag", kstest::id3v2Tag(3, 0x10, kstest::id3v23Frame("TIT2", QByteArray("\0Old", 4)))},
        {"version 2.4 with its footer",
         kstest::id3v2Tag(4, 0x10, body4) + QByteArray("3DI\x04\x00\x10", 6) + kstest::synchsafe(quint32(body4.size()))},
    };
    for (const auto& c : cases) {
        const QString file = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".mp3"));
        kstest::writeBytesToFile(file, c.tag + audio);
        ks::writeTagChanges(file, {.title = "New"});
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.name;
        // The length is measured on the written file, because the new tag need not be as long as
        // the old one. All that follows it is compared with the audio.
        const qint64 tagLength = ks::Id3v2Tag::lengthOfTagsAtStart(written);
        ASSERT_GT(tagLength, 0) << c.name;
        // The comparison is made inside EXPECT_TRUE so that a failure prints the message and not
        // two whole audio files.
        EXPECT_TRUE(kstest::bytesOfFile(file).mid(tagLength) == audio) << c.name << ": the audio after the tag changed";
        EXPECT_EQ(ks::TagReader::read(file, false).title, QStringLiteral("New")) << c.name;
    }
}

// Two kinds of file start without an ID3v2 tag: one with no tag at all, and one with only an ID3v1
// tag at its end. For the second the new tag must also take over the old values that the change
// does not mention.
TEST(TagWriterMp3, aFileWithoutAnID3v2TagGetsOne) {
    QTemporaryDir dir;
    const QStringList paths = kstest::AudioFixtures::makeAll(
        dir.path(), {{QStringLiteral("bare.mp3"), soundOf(AudioFormat::Mp3)}, {QStringLiteral("old.mp3"), soundOf(AudioFormat::Mp3)}});
    ks::writeTagChanges(paths[0], {.title = "Title"});
    const nlohmann::json bare = kstest::readTagsIndependently(paths[0]);
    EXPECT_EQ(bare["id3Version"], "2.4");
    EXPECT_EQ(bare["tags"]["TIT2"], nlohmann::json({"Title"}));

    // An ID3v1 tag: title, artist, album, year, comment, track 7, genre 17 (Rock).
    QByteArray v1("TAG", 3);
    // Text fields in ID3v1 have a fixed width of 30 bytes, so shorter texts are filled up with
    // zeros.
    for (const char* field : {"Old title", "Old artist", "Old album"}) v1 += QByteArray(field).leftJustified(30, '\0');
    // The comment has 28 bytes and not 30, because a zero byte and the track number use its last
    // two places. The sum is 3 + 3 × 30 + 4 + 28 + 3 = 128 bytes, the fixed length of an ID3v1
    // tag, which the next line checks.
    v1 += "1999" + QByteArray("A comment").leftJustified(28, '\0') + '\0' + '\x07' + '\x11';
    ASSERT_EQ(v1.size(), 128);
    kstest::writeBytesToFile(paths[1], kstest::bytesOfFile(paths[1]) + v1);
    // Only the artist changes. The title, album, year, track, genre and comment expected below can
    // come only from the ID3v1 tag.
    ks::writeTagChanges(paths[1], {.artist = "New artist"});
    const QString withoutV1 = dir.filePath(QStringLiteral("without-v1.mp3"));
    const QByteArray written = kstest::bytesOfFile(paths[1]);
    // The ID3v1 tag has to remain byte for byte, so it still says "Old artist" while the new ID3v2
    // tag says "New artist".
    ASSERT_TRUE(written.endsWith(v1)) << "the ID3v1 tag stays";
    // The last 128 bytes are cut off in a copy, so that the independent reader cannot take any
    // value from the ID3v1 tag. What it reports must stand in the ID3v2 tag.
    kstest::writeBytesToFile(withoutV1, written.left(written.size() - 128));
    const nlohmann::json tags = kstest::readTagsIndependently(withoutV1)["tags"];
    EXPECT_EQ(tags["TPE1"], nlohmann::json({"New artist"}));
    EXPECT_EQ(tags["TIT2"], nlohmann::json({"Old title"}));
    EXPECT_EQ(tags["TALB"], nlohmann::json({"Old album"}));
    EXPECT_EQ(tags["TDRC"], nlohmann::json({"1999"}));
    EXPECT_EQ(tags["TRCK"], nlohmann::json({"7"}));
    EXPECT_EQ(tags["TCON"], nlohmann::json({"Rock"}));
    EXPECT_EQ(tags["COMM::eng"], nlohmann::json({"A comment"}));
}

// Vorbis comments can repeat a key, so genres, composers and people are stored one value per
// comment where the MP3 table expects "Rock; Pop" for genres. Track and disc totals have keys of
// their own and survive without being merged into the number. A key that comes in several
// spellings, such as LABEL, ORGANIZATION and PUBLISHER, is written under one of them and the
// others are removed.
TEST(TagWriterFlac, writesEveryFieldAsVorbisComments) {
    // A year is padded to four digits, so 987 is stored as "0987". An original year is compared
    // with the one read first: 1999 over ORIGINALYEAR "1999" writes nothing and adds no
    // ORIGINALDATE, while 2000 removes ORIGINALYEAR and writes ORIGINALDATE.
    checkCases(
        AudioFormat::Flac,
        {
            {"title, album and the artist lines", {{"title", {"A", "B"}}}, {},
             {.title = "New", .album = "Album", .artist = "Ann", .albumArtist = "Bo"},
             {{"TITLE", {{"New"}}}, {"ALBUM", {{"Album"}}}, {"ARTIST", {{"Ann"}}}, {"ALBUMARTIST", {{"Bo"}}}}},
            {"two artists, one by one", {{"artist", {"Old"}}}, {}, {.artists = QStringList{"Ann", "Bo"}},
             {{"ARTIST", {{"Ann; Bo"}}}, {"ARTISTS", {{"Ann", "Bo"}}}}},
            {"one artist drops the list", {{"artist", {"Ann & Bo"}}}, {{"ARTISTS", {"Ann", "Bo"}}},
             {.artists = QStringList{"Cy"}},
             {{"ARTIST", {{"Cy"}}}, {"ARTISTS", absent}}},
            {"album artists named by the line keep it", {{"albumartist", {"Ann & Bo"}}}, {},
             {.albumArtists = QStringList{"Ann", "Bo"}},
             {{"ALBUMARTIST", {{"Ann & Bo"}}}, {"ALBUMARTISTS", {{"Ann", "Bo"}}}}},
            {"compilation, track and disc", {}, {{"TRACKTOTAL", {"12"}}, {"DISCTOTAL", {"2"}}},
             {.compilation = true, .trackNumber = 5, .discNumber = 2},
             {{"COMPILATION", {{"1"}}}, {"TRACKNUMBER", {{"5"}}}, {"TRACKTOTAL", {{"12"}}}, {"DISCNUMBER", {{"2"}}},
              {"DISCTOTAL", {{"2"}}}}},
            {"a year equal to the date's keeps the full date", {{"date", {"2001-05-03"}}}, {}, {.year = 2001},
             {{"DATE", {{"2001-05-03"}}}}},
            {"another year is written in four digits", {{"date", {"2001-05-03"}}}, {}, {.year = 987},
             {{"DATE", {{"0987"}}}}},
            {"genres, composers and people one by one", {{"genre", {"Old"}}}, {},
             {.genres = QStringList{"Rock", "Pop"}, .composers = QStringList{"A; B"},
              .conductors = QStringList{"C"}, .lyricists = QStringList{"L", "M"}, .moods = QStringList{"Calm"}},
             {{"GENRE", {{"Rock", "Pop"}}}, {"COMPOSER", {{"A", "B"}}}, {"CONDUCTOR", {{"C"}}},
              {"LYRICIST", {{"L", "M"}}}, {"MOOD", {{"Calm"}}}}},
            {"a blank series removes the movement", {}, {{"SERIES", {"S"}}, {"MOVEMENTNAME", {"M"}}, {"MOVEMENT", {"2"}}},
             {.series = ""},
             {{"SERIES", absent}, {"MOVEMENTNAME", absent}, {"MOVEMENT", absent}}},
            {"a blank part removes only the movement number", {},
             {{"SERIES_PART", {"3"}}, {"MOVEMENTNAME", {"M"}}, {"MOVEMENT", {"2"}}},
             {.seriesPart = " "},
             {{"SERIES_PART", absent}, {"MOVEMENTNAME", {{"M"}}}, {"MOVEMENT", absent}}},
            {"grouping, disc subtitle, comment and tempo", {{"grouping", {"G"}}}, {},
             {.grouping = "", .discSubtitle = " Live ", .comment = "Note", .bpm = 128},
             {{"GROUPING", absent}, {"DISCSUBTITLE", {{"Live"}}}, {"COMMENT", {{"Note"}}}, {"BPM", {{"128"}}}}},
            {"an original year equal to the one read changes nothing", {}, {{"ORIGINALYEAR", {"1999"}}},
             {.originalYear = 1999},
             {{"ORIGINALYEAR", {{"1999"}}}, {"ORIGINALDATE", absent}}},
            {"another original year replaces both spellings", {}, {{"ORIGINALYEAR", {"1999"}}},
             {.originalYear = 2000},
             {{"ORIGINALYEAR", absent}, {"ORIGINALDATE", {{"2000"}}}}},
            {"release type and label replace their other spellings", {},
             {{"MUSICBRAINZ_ALBUMTYPE", {"ep"}}, {"ORGANIZATION", {"O"}}, {"PUBLISHER", {"P"}}},
             {.releaseType = "Single", .label = "L"},
             {{"RELEASETYPE", {{"single"}}}, {"MUSICBRAINZ_ALBUMTYPE", absent}, {"LABEL", {{"L"}}},
              {"ORGANIZATION", absent}, {"PUBLISHER", absent}}},
        });
}

// The metadata blocks of a FLAC file in order, as metaflac lists them.
std::vector<std::string> blockTypesOf(const QString& path) {
    std::vector<std::string> types;
    const QList<QByteArray> lines =
        kstest::runTool(QStringLiteral("metaflac"), {QStringLiteral("--list"), path}).split('\n');
    // Each block heading is followed by the line with its type, so the loop stops one line early
    // to keep lines[i + 1] within the list.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith("METADATA block #")) {
            const QByteArray& type = lines[i + 1];
            // The name stands in brackets at the end of the line, as in "type: 4
            // (VORBIS_COMMENT)". The text after the bracket is taken and its last character, the
            // closing bracket, is cut off.
            types.push_back(type.mid(type.indexOf('(') + 1).chopped(1).toStdString());
        }
    }
    return types;
}

TEST(TagWriterFlac, commentsKeepTheirPlacesAndSpellingsAndTheVendorStays) {
    QTemporaryDir dir;
    const QString path = kstest::AudioFixtures::make(
        dir.path(), QStringLiteral("a.flac"),
        soundOf(AudioFormat::Flac, {}, {{"Title", {"Old"}}, {"MyKey", {"mine"}}, {"Genre", {"G1", "G2"}}, {"zeta", {"z"}}}));
    // Adds padding so that the file has a PADDING block whose place can be checked after the
    // write.
    kstest::runTool(QStringLiteral("metaflac"), {QStringLiteral("--add-padding=512"), path});
    // Runs metaflac anew on each call, so the same lambda gives the vendor before and after the
    // write.
    const auto vendorOf = [&] {
        return kstest::runTool(QStringLiteral("metaflac"), {QStringLiteral("--show-vendor-tag"), path}).trimmed();
    };
    const QByteArray vendor = vendorOf();
    // An empty vendor string would make the later comparison pass even if the writer had dropped
    // the vendor, so the test needs one that has text.
    ASSERT_FALSE(vendor.isEmpty());
    const nlohmann::json before = kstest::readTagsIndependently(path);

    ks::writeTagChanges(path, {.title = "New", .genres = QStringList{"Rock"}, .label = "L"});
    const nlohmann::json after = kstest::readTagsIndependently(path);
    // Replaced comments keep the place of the first one they replace; the others keep their spelling.
    nlohmann::json expectedOrder = nlohmann::json::array();
    // Derives the wanted order from the order before the write. Title turns into TITLE in place,
    // the first Genre ("G1") turns into the only GENRE, and the second ("G2") disappears. The keys
    // MyKey and zeta pass through with their spelling, and so does whatever else the fixture
    // holds.
    for (const auto& [key, value] : before["ordered"].get<std::vector<std::pair<std::string, std::string>>>()) {
        if (key == "Genre") {
            if (value == "G1") expectedOrder.push_back({"GENRE", "Rock"});
        } else if (key == "Title") {
            expectedOrder.push_back({"TITLE", "New"});
        } else {
            expectedOrder.push_back({key, value});
        }
    }
    // No comment for a label existed, so there is no place to take over and the new one goes to
    // the end.
    expectedOrder.push_back({"LABEL", "L"});
    EXPECT_EQ(after["ordered"], expectedOrder);
    EXPECT_EQ(vendorOf(), vendor);
    EXPECT_EQ(blockTypesOf(path).back(), "PADDING");
}

TEST(TagWriterFlac, picturesFollowTheCommentsWithTheNewCoverFirst) {
    QTemporaryDir dir;
    FixtureSound sound = soundOf(AudioFormat::Flac, {{"title", {"T"}}});
    sound.picture = kstest::FixturePicture{kstest::AudioFixtures::pngPicture(), QStringLiteral("image/png"), 4, "back"};
    const QString path = kstest::AudioFixtures::make(dir.path(), QStringLiteral("a.flac"), sound);

    ks::writeTagChanges(path, {.cover = gifPicture()});
    EXPECT_EQ(picturesOf(kstest::readTagsIndependently(path)), (std::vector<std::string>{"image/gif 3", "image/png 4"}));
    // The new cover has the same MIME type as the picture of type 4, so only the type numbers show
    // that the GIF cover was replaced and the other picture was kept.
    ks::writeTagChanges(path, {.cover = kstest::AudioFixtures::pngPicture(2, 2)});
    EXPECT_EQ(picturesOf(kstest::readTagsIndependently(path)), (std::vector<std::string>{"image/png 3", "image/png 4"}));
    const auto blocks = blockTypesOf(path);
    // The range below reads four blocks, so the test stops here if there are fewer.
    ASSERT_GE(blocks.size(), 4u);
    // Pictures must come directly after the comments, ahead of any padding. Only the first four
    // blocks are compared; what follows them is left open.
    EXPECT_EQ(std::vector<std::string>(blocks.begin(), blocks.begin() + 4),
              (std::vector<std::string>{"STREAMINFO", "VORBIS_COMMENT", "PICTURE", "PICTURE"}));
    ks::writeTagChanges(path, {.removeCover = true});
    EXPECT_EQ(picturesOf(kstest::readTagsIndependently(path)), std::vector<std::string>{});
}

TEST(TagWriterFlac, aFileWithoutCommentsGetsThem) {
    QTemporaryDir dir;
    const QString path = kstest::AudioFixtures::make(dir.path(), QStringLiteral("a.flac"), soundOf(AudioFormat::Flac));
    // Takes the comment block out of the fixture so that the writer has to create one. The
    // assertion after it confirms that just STREAMINFO and PADDING remain.
    kstest::runTool(QStringLiteral("metaflac"), {QStringLiteral("--remove"), QStringLiteral("--block-type=VORBIS_COMMENT"), path});
    ASSERT_EQ(blockTypesOf(path), (std::vector<std::string>{"STREAMINFO", "PADDING"}));
    ks::writeTagChanges(path, {.title = "Title"});
    EXPECT_EQ(kstest::readTagsIndependently(path)["tags"]["TITLE"], nlohmann::json({"Title"}));
    // The new block goes between the two old ones: STREAMINFO must be the first block of a FLAC
    // file, and the padding stays last.
    EXPECT_EQ(blockTypesOf(path), (std::vector<std::string>{"STREAMINFO", "VORBIS_COMMENT", "PADDING"}));
}

TEST(TagWriterMp4, writesEveryFieldAsMetadataItems) {
    // Items without a four-character atom of their own are stored as freeform atoms, and the
    // independent reader reports them under this prefix followed by their name.
    const std::string freeform = "----:com.apple.iTunes:";
    // Numbers follow the atoms here. Track and disc atoms hold number and total together, so disc
    // 2 over "1/2" gives "2/2", where the MP3 table expects a bare "2". The tempo 70000 does not
    // fit the atom and is stored as 32767, and a tempo of 0 removes the atom. Several genres or
    // composers stay separate values of one atom and are not joined with a semicolon.
    checkCases(
        AudioFormat::M4aAac,
        {
            {"title, album and artist", {{"title", {"Old"}}}, {}, {.title = "New", .album = "Album", .artist = "Ann"},
             {{copyright + "nam", {{"New"}}}, {copyright + "alb", {{"Album"}}}, {copyright + "ART", {{"Ann"}}}}},
            {"an empty title removes the atom", {{"title", {"Old"}}}, {}, {.title = ""}, {{copyright + "nam", absent}}},
            {"artists keep the line that names them and are listed one by one", {{"artist", {"Ann & Bo"}}},
             {{key(freeform + "ARTISTS"), {"Ann"}}},
             {.artists = QStringList{"Ann", "Bo"}},
             {{copyright + "ART", {{"Ann & Bo"}}}, {freeform + "ARTISTS", {{"Ann", "Bo"}}}}},
            {"one artist leaves no list", {{"artist", {"Ann", "Bo"}}}, {{key(freeform + "ARTISTS"), {"Ann", "Bo"}}},
             {.artists = QStringList{"Solo"}},
             {{copyright + "ART", {{"Solo"}}}, {freeform + "ARTISTS", absent}}},
            {"album artists", {{"albumartist", {"Ann & Bo"}}}, {}, {.albumArtists = QStringList{"Ann", "Cy"}},
             {{"aART", {{"Ann; Cy"}}}, {freeform + "ALBUMARTISTS", {{"Ann", "Cy"}}}}},
            {"compilation, track and disc keep their totals", {{"tracknumber", {"3/12"}}, {"discnumber", {"1/2"}}}, {},
             {.compilation = true, .trackNumber = 5, .discNumber = 2},
             {{"cpil", {{"True"}}}, {"trkn", {{"5/12"}}}, {"disk", {{"2/2"}}}}},
            {"year, genres and composers", {{"date", {"2001-05-03"}}}, {},
             {.year = 2002, .genres = QStringList{"Rock", "Pop"}, .composers = QStringList{"A", "B"}},
             {{copyright + "day", {{"2002"}}}, {copyright + "gen", {{"Rock", "Pop"}}}, {copyright + "wrt", {{"A", "B"}}}}},
            {"a blank series removes the movement", {{"movementname", {"M"}}},
             {{key(copyright + "mvi"), {"2"}}, {key(freeform + "SERIES"), {"S"}}},
             {.series = " "},
             {{freeform + "SERIES", absent}, {copyright + "mvn", absent}, {copyright + "mvi", absent}}},
            {"a blank part removes only the movement number", {{"movementname", {"M"}}}, {{key(copyright + "mvi"), {"2"}}},
             {.seriesPart = ""},
             {{copyright + "mvn", {{"M"}}}, {copyright + "mvi", absent}}},
            {"people and moods as freeform atoms of several values, and the disc subtitle", {}, {},
             {.series = "Saga", .seriesPart = "2", .conductors = QStringList{"C", "D"}, .lyricists = QStringList{"L"},
              .discSubtitle = "Live", .moods = QStringList{"Calm", "Dark"}},
             {{freeform + "SERIES", {{"Saga"}}}, {freeform + "SERIES-PART", {{"2"}}}, {freeform + "CONDUCTOR", {{"C", "D"}}},
              {freeform + "LYRICIST", {{"L"}}}, {freeform + "DISCSUBTITLE", {{"Live"}}}, {freeform + "MOOD", {{"Calm", "Dark"}}}}},
            {"grouping and comment", {{"grouping", {"G"}}}, {}, {.grouping = "", .comment = "Note"},
             {{copyright + "grp", absent}, {copyright + "cmt", {{"Note"}}}}},
            {"a tempo beyond the signed 16 bits of the atom is clamped", {}, {}, {.bpm = 70000}, {{"tmpo", {{"32767"}}}}},
            {"a tempo below 1 removes it", {}, {{"tmpo", {"90"}}}, {.bpm = 0}, {{"tmpo", absent}}},
            {"original year, release type and label replace their spellings", {},
             {{key(freeform + "ORIGINALYEAR"), {"1999"}}, {key(freeform + "RELEASETYPE"), {"ep"}}, {key(freeform + "ORGANIZATION"), {"O"}}},
             {.originalYear = 2000, .releaseType = "Album", .label = "L"},
             {{freeform + "ORIGINALDATE", {{"2000"}}}, {freeform + "ORIGINALYEAR", absent},
              {freeform + "MusicBrainz Album Type", {{"album"}}}, {freeform + "RELEASETYPE", absent},
              {freeform + "LABEL", {{"L"}}}, {freeform + "ORGANIZATION", absent}}},
            {"an original year equal to the one read changes nothing", {}, {{key(freeform + "ORIGINALYEAR"), {"1999"}}},
             {.originalYear = 1999},
             {{freeform + "ORIGINALYEAR", {{"1999"}}}, {freeform + "ORIGINALDATE", absent}}},
        });
}

// The type of the first picture of the covr atom: the flags of its data atom.
int coverDataTypeIn(const QByteArray& file) {
    // The search for "data" begins at "covr", so the data atoms of the tags before it are passed
    // over.
    const qsizetype data = file.indexOf("data", file.indexOf("covr"));
    // The 4 bytes after the name "data" are one byte of version and three of flags, stored
    // big-endian; the mask keeps the flags. The result is -1 when no data atom is found.
    return data < 0 ? -1 : int(qFromBigEndian<quint32>(file.constData() + data + 4) & 0xffffff);
}

TEST(TagWriterMp4, coversAreTypedByTheirBytesAndOnesTheFileCannotHoldAreRefused) {
    QTemporaryDir dir;
    // The freeform item, the atom with the unknown name and the description are not among the
    // changes, so they show whether the rewrite carries over items it has no field for.
    FixtureSound sound = soundOf(AudioFormat::M4aAac, {{"title", {"T"}}},
                            {{"----:com.apple.iTunes:FOO", {"foo"}}, {key(copyright + "xyz"), {"unknown atom"}},
                             {"desc", {"a description"}}});
    sound.picture = kstest::FixturePicture{kstest::AudioFixtures::pngPicture(), QStringLiteral("image/png"), 3, {}};
    const QString path = kstest::AudioFixtures::make(dir.path(), QStringLiteral("a.m4a"), sound);

    ks::writeTagChanges(path, {.cover = gifPicture()});
    const nlohmann::json read = kstest::readTagsIndependently(path);
    ASSERT_EQ(read["pictures"].size(), 1u);
    // The reader's MIME type would not tell a GIF here, so the size of the picture and the type
    // stored in the atom are compared instead.
    EXPECT_EQ(read["pictures"][0]["size"], gifPicture().size());
    EXPECT_EQ(coverDataTypeIn(kstest::bytesOfFile(path)), 12) << "mutagen tells only JPEG and PNG apart, so the atom is read here";
    EXPECT_EQ(read["tags"]["----:com.apple.iTunes:FOO"], nlohmann::json({"foo"}));
    EXPECT_EQ(read["tags"][copyright + "xyz"], nlohmann::json({"unknown atom"}));
    EXPECT_EQ(read["tags"]["desc"], nlohmann::json({"a description"}));

    // The refused write asks for a new title as well. Comparing the whole file shows that a change
    // is refused as a unit: the title is not written when the cover cannot be.
    const QByteArray before = kstest::bytesOfFile(path);
    try {
        ks::writeTagChanges(path, {.title = "Other", .cover = webpPicture()});
        // Reached only if the write did not throw. An exception of another type is not caught
        // below and fails the test too.
        FAIL() << "a WebP cover was written into an MP4 file";
    } catch (const ks::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The cover was not saved: an MP4 file holds only JPEG, PNG, GIF and BMP pictures."));
    }
    EXPECT_EQ(kstest::bytesOfFile(path), before);
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("a.m4a")});

    ks::writeTagChanges(path, {.removeCover = true});
    // The GIF cover from the first write is still there after the refusal, so this removal has a
    // picture to take away.
    EXPECT_TRUE(kstest::readTagsIndependently(path)["pictures"].empty());
}

// What the writer puts into an MP4 file as several values, the reader gives back value by value.
TEST(TagWriterMp4, severalValuesAreReadBackOneByOne) {
    QTemporaryDir dir;
    const QString path = kstest::AudioFixtures::make(dir.path(), QStringLiteral("a.m4a"),
                                                     soundOf(AudioFormat::M4aAac, {{"artist", {"Old"}}}));
    // The artist line and the list are both given and each is kept as it is. For the album artists
    // only the list is given, so the line read back is the joined "Ann; Cy".
    ks::writeTagChanges(path, {.artist = "Ann & Bo",
                               .artists = QStringList{"Ann", "Bo"},
                               .albumArtists = QStringList{"Ann", "Cy"},
                               .genres = QStringList{"Rock", "Pop"},
                               .composers = QStringList{"Carl", "Dora"},
                               .moods = QStringList{"Calm", "Dark"}});
    const ks::AudioMetadata read = ks::TagReader::read(path, false);
    EXPECT_EQ(read.artist, QStringLiteral("Ann & Bo"));
    EXPECT_EQ(read.artists, (QStringList{"Ann", "Bo"}));
    EXPECT_EQ(read.albumArtist, QStringLiteral("Ann; Cy"));
    EXPECT_EQ(read.albumArtists, (QStringList{"Ann", "Cy"}));
    EXPECT_EQ(read.genres, (QStringList{"Rock", "Pop"}));
    EXPECT_EQ(read.moods, (QStringList{"Calm", "Dark"}));
    // Composers are read back as credits. The fixture is given no other people, so the names of
    // all credits must be exactly the two composers, in order.
    QStringList composers;
    for (const ks::CreditEntry& credit : read.credits) composers.append(credit.name);
    EXPECT_EQ(composers, (QStringList{"Carl", "Dora"}));
}

TEST(TagWriter, refusesWhatItCannotWriteAndLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    const QStringList paths = kstest::AudioFixtures::makeAll(
        dir.path(), {{QStringLiteral("a.wav"), soundOf(AudioFormat::Wav)},
                     {QStringLiteral("a.ogg"), soundOf(AudioFormat::OggVorbis, {{"title", {"T"}}})},
                     {QStringLiteral("a.aiff"), soundOf(AudioFormat::Aiff)}});
    // WAV, Ogg and AIFF files are refused by the type of exception as well as the message. Another
    // exception would escape the handler and fail the test.
    for (const QString& path : paths) {
        const QByteArray before = kstest::bytesOfFile(path);
        try {
            ks::writeTagChanges(path, {.title = "New"});
            ADD_FAILURE() << path.toStdString() << " was written";
        } catch (const ks::UnsupportedError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Tag writing is not supported for ") + path);
        }
        EXPECT_EQ(kstest::bytesOfFile(path), before);
    }

    const QString broken = dir.filePath(QStringLiteral("broken.mp3"));
    // The header announces a tag of 10 bytes that consists of a single frame header with a
    // lower-case name, which is not a valid frame name. The 0xff bytes behind it stand in the
    // place of audio.
    kstest::writeBytesToFile(broken, QByteArray("ID3\x04\x00\x00\x00\x00\x00\x0a" "tit2\x00\x00\x00\x00\x00\x00", 20) + QByteArray(100, '\xff'));
    const QByteArray brokenBefore = kstest::bytesOfFile(broken);
    // Here the format is one that can be written, but the tag cannot be understood. The writer has
    // to give up and not replace a tag it could only read in part.
    EXPECT_THROW(ks::writeTagChanges(broken, {.title = "New"}), ks::Error);
    EXPECT_EQ(kstest::bytesOfFile(broken), brokenBefore);
    // Three fixtures and the broken file make 4, so none of the refused writes left a temporary
    // file.
    EXPECT_EQ(filesIn(dir.path()).size(), 4);
}

TEST(TagWriter, aDamagedID3v2HeaderIsRefusedWithASentenceAndTheFileIsKept) {
    QTemporaryDir dir;
    const QString bare = kstest::AudioFixtures::make(dir.path(), QStringLiteral("bare.mp3"), soundOf(AudioFormat::Mp3));
    const QByteArray audio = kstest::bytesOfFile(bare);
    // A 10-byte frame header and 4 bytes of content make 14 bytes, or 0x0e, the size that a
    // correct tag header would give for this frame.
    const QByteArray frame = kstest::id3v24Frame("TIT2", QByteArray("\3Old", 4));
    struct Case {
        const char* name;
        QByteArray header;
        QString reason;
    };
    // A synchsafe number uses 7 bits of each byte. In the first case the last byte is 0x8e, which
    // is 0x0e with the top bit set, so the size cannot be taken as it stands. In the second the
    // size is right and only the version byte is impossible.
    const QList<Case> cases{
        {"a size that is not synchsafe", QByteArray("ID3\x04\x00\x00\x00\x00\x00\x8e", 10),
         QStringLiteral("its header gives a size that is not synchsafe")},
        {"version 0xFF", QByteArray("ID3\xff\x00\x00", 6) + kstest::synchsafe(quint32(frame.size())),
         QStringLiteral("its header gives the version 0xFF, which no tag has")},
    };
    // The same bytes are written under both names, with MP3 audio behind the tag even in
    // song.flac. The damaged header must lead to the same sentence for either name.
    for (const QString& name : {QStringLiteral("song.mp3"), QStringLiteral("song.flac")}) {
        for (const auto& c : cases) {
            const QString path = dir.filePath(QString::fromLatin1(c.name) + QLatin1Char(' ') + name);
            kstest::writeBytesToFile(path, c.header + frame + audio);
            const QByteArray before = kstest::bytesOfFile(path);
            try {
                ks::writeTagChanges(path, {.title = "New"});
                ADD_FAILURE() << c.name << " in " << name.toStdString() << " was written";
            } catch (const ks::Error& error) {
                // Both arguments go into one arg call, which replaces them in a single pass, so a
                // percent sign in the path could not be taken for a placeholder.
                EXPECT_EQ(error.message(), QStringLiteral("The ID3v2 tag of %1 cannot be rewritten: %2.").arg(path, c.reason));
            }
            EXPECT_TRUE(kstest::bytesOfFile(path) == before) << c.name << ": the file changed";
        }
    }
    // The bare file and two names times two cases make 5.
    EXPECT_EQ(filesIn(dir.path()).size(), 5) << "no temporary file is left";
}

TEST(TagWriter, theLeftoversOfAKilledWriteGoAtTheNextWriteOfTheFile) {
    QTemporaryDir dir;
    const QString path = kstest::AudioFixtures::make(dir.path(), QStringLiteral("a.mp3"), soundOf(AudioFormat::Mp3));
    // An hour old is old enough for the writer to treat a file as left over, while a temporary
    // file with the present time is spared.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    // Makes a file that looks like the temporary copy of an interrupted write. The time is set
    // after the contents, since writing the contents would move it to the present again.
    const auto leave = [&](const QString& name, const QDateTime& modified) {
        const QString file = dir.filePath(name);
        kstest::writeBytesToFile(file, kstest::bytesOfFile(path));
        QFile handle(file);
        EXPECT_TRUE(handle.open(QIODevice::ReadWrite) && handle.setFileTime(modified, QFileDevice::FileModificationTime));
        return file;
    };
    leave(QStringLiteral("a.mp3.Ab12Cd.tmp"), old);
    leave(QStringLiteral("a.mp3.zzzzzz.tmp"), old);
    leave(QStringLiteral("a.mp3.Xy34Zw.tmp"), QDateTime::currentDateTime()); // another write's, just begun
    leave(QStringLiteral("a.mp3.tmp"), old);                                  // not a name the writer makes
    leave(QStringLiteral("a.mp3.Ab12C.tmp"), old);
    leave(QStringLiteral("b.mp3.Ab12Cd.tmp"), old); // of another file
    // One that a write under way holds locked.
    const QString held = leave(QStringLiteral("a.mp3.Held00.tmp"), old);
    // The lock is taken on an open file of its own. A flock lock belongs to the open file and not
    // to the process, so the writer meets it as a foreign lock although it runs in the same
    // process. Read access is enough for an exclusive flock.
    const int lock = ::open(QFile::encodeName(held).constData(), O_RDONLY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    // The write has to happen while the lock is held; closing the descriptor earlier would release
    // the lock and make Held00 an ordinary leftover.
    ks::writeTagChanges(path, {.title = "New"});
    ::close(lock);
    // Only the two old, unlocked files with six characters between "a.mp3." and ".tmp" are gone.
    // The others remain because of their age, their lock, their name ("Ab12C" has five characters)
    // or because they belong to b.mp3.
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{"a.mp3", "a.mp3.Ab12C.tmp", "a.mp3.Held00.tmp", "a.mp3.Xy34Zw.tmp", "a.mp3.tmp", "b.mp3.Ab12Cd.tmp"}));
    EXPECT_EQ(kstest::readTagsIndependently(path)["tags"]["TIT2"], nlohmann::json({"New"}));
}

TEST(TagWriter, emptyChangesDoNotOpenTheFile) {
    QTemporaryDir dir;
    // The path does not exist, so an attempt to open it would be reported as an error. Returning
    // without one shows that an empty set of changes ends the call before the file is touched.
    EXPECT_NO_THROW(ks::writeTagChanges(dir.filePath(QStringLiteral("not there.mp3")), {}));
}

TEST(TagWriter, aFailedReplaceLeavesTheOriginalByteForByteAndNoTemporaryFile) {
    QTemporaryDir dir;
    const QString path = kstest::AudioFixtures::make(dir.path(), QStringLiteral("a.flac"),
                                                     soundOf(AudioFormat::Flac, {{"title", {"Old"}}}));
    const QByteArray before = kstest::bytesOfFile(path);
    // A FileReplacer takes the function that moves the finished file over the original. This one
    // fails each time, so the write gets as far as its last step and then has to clean up.
    const ks::FileReplacer failing(
        [](const QString&, const QString& to) {
            // The last argument is false here and true in the test of the held file, where the
            // move is tried again.
            throw ks::ReplaceFailure(to, EACCES, QStringLiteral("permission denied"), false);
        },
        ks::Clock::system());
    // The same exception type must reach the caller, and the finished temporary file must have
    // been removed by then.
    EXPECT_THROW(ks::writeTagChanges(path, {.title = "New"}, failing), ks::ReplaceFailure);
    EXPECT_EQ(kstest::bytesOfFile(path), before);
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("a.flac")});
}

TEST(TagWriter, aFileHeldByAnotherProgramIsWrittenWhenItIsLetGo) {
    QTemporaryDir dir;
    const QString path = kstest::AudioFixtures::make(dir.path(), QStringLiteral("a.m4a"), soundOf(AudioFormat::M4aAac));
    kstest::FakeClock clock;
    QTimer pump; // moves the fake clock on while the writer waits
    // Each timeout adds one millisecond. The timer has an interval of 0, so it fires whenever the
    // event loop runs, and the fake clock moves only while the writer lets events through during
    // its wait.
    QObject::connect(&pump, &QTimer::timeout, [&clock] { clock.advance(1); });
    pump.start(0);
    std::vector<qint64> attempts;
    // Notes the time of each attempt, reports the file as busy for the first two and does the real
    // move at the third. The clock is passed in too, so the waits are measured in fake time.
    const ks::FileReplacer heldTwice(
        [&](const QString& from, const QString& to) {
            attempts.push_back(clock.monotonicMs());
            if (attempts.size() <= 2) throw ks::ReplaceFailure(to, EBUSY, QStringLiteral("busy"), true);
            ks::moveFileOver(from, to);
        },
        clock);
    ks::writeTagChanges(path, {.title = "Held"}, heldTwice);
    // The first attempt comes at 0, the second after a wait of 10 ms and the third after a further
    // 20 ms, at 30. The pause doubles, and the exact times hold only because the clock advances in
    // steps of one.
    EXPECT_EQ(attempts, (std::vector<qint64>{0, 10, 30}));
    EXPECT_EQ(kstest::readTagsIndependently(path)["tags"][copyright + "nam"], nlohmann::json({"Held"}));
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("a.m4a")});
}

TEST(TagWriter, theBackgroundWriteWritesOnAWorkerAndPassesItsFailureOn) {
    QTemporaryDir dir;
    const QString path = kstest::AudioFixtures::make(dir.path(), QStringLiteral("a.mp3"), soundOf(AudioFormat::Mp3));
    kstest::runTask(ks::writeTagChangesInBackground(path, {.title = "Background"}));
    EXPECT_EQ(kstest::readTagsIndependently(path)["tags"]["TIT2"], nlohmann::json({"Background"}));
    // The file does not exist, so the write fails inside the task. The exception has to come out
    // of runTask as ks::Error and not be lost with the task.
    EXPECT_THROW(kstest::runTask(ks::writeTagChangesInBackground(dir.filePath(QStringLiteral("gone.mp3")), {.title = "x"})),
                 ks::Error);
}

} // namespace
