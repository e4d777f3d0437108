/*
 * Checks how timed lyrics become an SRT file and where that file goes. toSrt() and nameOf() are
 * tested alone, as plain input and output. save() is then tested for its choice of place: a server
 * that takes SRT files, the folder of an audio file on this computer, or lyrics/srt in the support
 * folder under the name from nameOf(). It answers with the place, or with nothing when there is no
 * text to write or writing fails, and the tests look into the folders and the fake server to see
 * what really arrived.
 */
#include "app/core/lyrics/srt_lyrics_files.h"

#include "app/core/lyrics/sends_srt.h"
#include "ks_core/lyrics/lrc.h"
#include "tests/app/core/lyrics/lyrics_test_support.h"
#include "tests/support/fake_backend.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using app::SrtLyricsFiles;

// The parse result is used without a check, so the text must be one that parseLyrics() accepts.
// Words without times are accepted too; they give lyrics that toSrt() turns down.
ks::Lyrics lrc(const QString& text) { return *ks::parseLyrics(text, ks::LyricsSource::online); }

// The gaps are 2 s and 18 s: after the first the cue lasts until the next line, in the second it
// ends long before it.
const QString threeLines = QStringLiteral("[00:10.00]A\n[00:12.00]B\n[00:30.00]C\n");

// A server that takes SRT files, or does not, and counts what it was sent.
class SrtServer : public kstest::FakeBackend, public app::SendsSrt {
public:
    SrtServer() : kstest::FakeBackend(QStringLiteral("ks:1"), QStringLiteral("Home server")) {}
    // The call is recorded before the answer is chosen, so a refused file counts as sent too.
    // Refusing gives an empty optional and no exception.
    QCoro::Task<std::optional<QString>> sendSrt(QString rawTrackId, QString srtText) override {
        sent.append({rawTrackId, srtText});
        if (!takes) co_return std::nullopt;
        co_return rawTrackId + QStringLiteral(".srt");
    }
    bool takes = true;
    QList<std::pair<QString, QString>> sent;
};

// A cue ends at the next line when that is near, otherwise 4 s after its start, and no later than
// a known end of the track. Here A ends at 12 s with the start of B; B has 18 s until C and ends
// at 12 + 4 = 16 s; C would end at 34 s but the track stops at 32 s.
TEST(SrtText, writesOneCuePerStartEndedByTheNextLineOrFourSeconds) {
    EXPECT_EQ(SrtLyricsFiles::toSrt(lrc(threeLines), std::chrono::seconds(32)),
              QStringLiteral("1\r\n00:00:10,000 --> 00:00:12,000\r\nA\r\n\r\n"
                             "2\r\n00:00:12,000 --> 00:00:16,000\r\nB\r\n\r\n"
                             "3\r\n00:00:30,000 --> 00:00:32,000\r\nC\r\n\r\n"));
    struct Case {
        const char* name;
        QList<std::pair<qint64, QString>> lines; // start in ms, text
        // Without a duration the last cue gets its full 4 s.
        std::optional<ks::Duration> duration;
        std::optional<QString> srt;
    };
    // The start 3,723,045 ms is 1 h, 2 min, 3 s and 45 ms, hence 01:02:03,045. Lines that share a
    // start are trimmed and stacked in one cue. A gap of 8 s still counts as near, so that cue
    // lasts 8 s and not 4. From a hundred hours on, the hour field grows to three digits instead
    // of starting over.
    const Case cases[] = {
        {"a blank line ends the cue before it and gives none",
         {{1000, QStringLiteral("A")}, {2500, QString()}, {5000, QStringLiteral("B")}}, std::nullopt,
         QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,500\r\nA\r\n\r\n2\r\n00:00:05,000 --> 00:00:09,000\r\nB\r\n\r\n")},
        {"two lines with one start make one cue",
         {{3'723'045, QStringLiteral("A")}, {3'723'045, QStringLiteral(" B ")}}, std::nullopt,
         QStringLiteral("1\r\n01:02:03,045 --> 01:02:07,045\r\nA\r\nB\r\n\r\n")},
        {"a track ending after the last cue's 4 s", {{10'000, QStringLiteral("A")}}, std::chrono::seconds(20),
         QStringLiteral("1\r\n00:00:10,000 --> 00:00:14,000\r\nA\r\n\r\n")},
        {"a next line exactly 8 s on", {{10'000, QStringLiteral("A")}, {18'000, QStringLiteral("B")}}, std::nullopt,
         QStringLiteral("1\r\n00:00:10,000 --> 00:00:18,000\r\nA\r\n\r\n2\r\n00:00:18,000 --> 00:00:22,000\r\nB\r\n\r\n")},
        {"only blank lines", {{10'000, QStringLiteral("  ")}, {12'000, QString()}}, std::chrono::seconds(20), std::nullopt},
        {"a hundred hours in", {{360'000'000, QStringLiteral("late")}}, std::nullopt,
         QStringLiteral("1\r\n100:00:00,000 --> 100:00:04,000\r\nlate\r\n\r\n")},
    };
    // The lines are built directly and not parsed from text, so blank lines and equal starts reach
    // toSrt() just as the table lists them.
    for (const auto& c : cases) {
        ks::Lyrics lyrics;
        lyrics.synced = true;
        lyrics.source = ks::LyricsSource::online;
        for (const auto& [ms, text] : c.lines) lyrics.lines.append({text, std::chrono::milliseconds(ms)});
        EXPECT_EQ(SrtLyricsFiles::toSrt(lyrics, c.duration), c.srt) << c.name;
    }
    EXPECT_EQ(SrtLyricsFiles::toSrt(*ks::parseLyrics(QStringLiteral("plain\nwords"), ks::LyricsSource::online), {}),
              std::nullopt);
    // Marked as synced but without a line to show: the result is no text at all, not an empty
    // file.
    ks::Lyrics instrumental;
    instrumental.synced = true;
    instrumental.instrumental = true;
    EXPECT_EQ(SrtLyricsFiles::toSrt(instrumental, {}), std::nullopt);
}

// Parts are trimmed, blank ones are left out along with their separator, and the rest are joined
// with " - ". Characters that a file name may not hold become one underscore each, so a slash in a
// title cannot lead into another folder.
TEST(SrtText, namesFilesByArtistAlbumAndTitleSafely) {
    struct Case {
        const char* name;
        QString artist, album, title;
        QString file;
    };
    // Trimming comes before replacing: the tab at the end of the Why title is cut off as white
    // space, which leaves four underscores for ?, |, * and the backslash. The long title has 149 +
    // 5 = 154 characters; the cut at 150 would leave a space at the end, and that is removed as
    // well, so 149 remain.
    const Case cases[] = {
        {"all three", QStringLiteral(" Artist "), QStringLiteral("Album"), QStringLiteral("Title"),
         QStringLiteral("Artist - Album - Title.srt")},
        {"a blank album", QStringLiteral("Artist"), QStringLiteral("  "), QStringLiteral("Title"),
         QStringLiteral("Artist - Title.srt")},
        {"nothing at all", QString(), QString(), QString(), QStringLiteral("Untitled.srt")},
        {"a title ending in dots and a space", QStringLiteral("A"), QString(), QStringLiteral("Wait... "),
         QStringLiteral("A - Wait.srt")},
        {"characters no file name may hold", QStringLiteral("AC/DC"), QStringLiteral("<Live>: \"1\""),
         QStringLiteral("Why?|*\\\t"), QStringLiteral("AC_DC - _Live__ _1_ - Why____.srt")},
        {"a path in the title", QString(), QString(), QStringLiteral("../../etc/passwd"),
         QStringLiteral(".._.._etc_passwd.srt")},
        {"a long title", QString(), QString(), QString(149, QLatin1Char('x')) + QStringLiteral(" yyyy"),
         QString(149, QLatin1Char('x')) + QStringLiteral(".srt")},
    };
    for (const auto& c : cases) {
        auto track = kstest::lyricsTrack(QStringLiteral("s1~1"), c.artist, c.title, 200'000, c.album);
        EXPECT_EQ(SrtLyricsFiles::nameOf(track), c.file) << c.name;
    }
    // The limit of 150 characters does not include the ending .srt.
    auto long200 = kstest::lyricsTrack(QStringLiteral("s1~1"), QString(), QString(200, QLatin1Char('t')), 1000);
    EXPECT_EQ(SrtLyricsFiles::nameOf(long200), QString(150, QLatin1Char('t')) + QStringLiteral(".srt"));
}

class SrtLyricsFilesTest : public ::testing::Test {
protected:
    std::optional<QString> save(const ks::Track& track, const QString& text, ks::MusicBackend* owner = nullptr) {
        return kstest::runTask(files.save(track, lrc(text), owner));
    }
    QString inSupport(const QString& name) const { return support.filePath(QStringLiteral("lyrics/srt/") + name); }

    kstest::TempAppSupport support;
    // Plays the user's music folder. It is apart from the support folder, so a file written to the
    // wrong one of the two is noticed.
    QTemporaryDir music;
    // Declared after support, which its lambda reads: members are destroyed in reverse order, so
    // files goes first.
    SrtLyricsFiles files{[this] { return support.supportDir(); }};
};

TEST_F(SrtLyricsFilesTest, goesBesideALocalFileAndNeverReplacesOne) {
    const QString audio = music.filePath(QStringLiteral("Song.flac"));
    kstest::putFile(audio, "");
    auto track = kstest::lyricsTrack(QStringLiteral("f~t1"), QStringLiteral("A"), QStringLiteral("Song"), 32'000);
    // lyricsTrack() puts the id into mediaKey. For a local track the audio path is taken from
    // there, so the real path has to be set by hand.
    track.mediaKey = audio;
    const QString srt = music.filePath(QStringLiteral("Song.srt"));
    EXPECT_EQ(save(track, threeLines), srt);
    // The expected text is made with the track's 32 s, so this also shows that save() passes the
    // duration on: without it the last cue would end at 34 s.
    EXPECT_EQ(kstest::fileBytes(srt), SrtLyricsFiles::toSrt(lrc(threeLines), track.duration)->toUtf8());

    // When the .srt is already there, save() answers with its path as if it had written it, but
    // leaves the content alone.
    kstest::putFile(srt, "the user's own");
    EXPECT_EQ(save(track, threeLines), srt);
    EXPECT_EQ(kstest::fileBytes(srt), QByteArray("the user's own"));
    // The listing would also show a second file under a changed name.
    EXPECT_EQ(QDir(music.path()).entryList(QDir::Files), (QStringList{QStringLiteral("Song.flac"), QStringLiteral("Song.srt")}));

    // Plain lyrics give no file at all.
    QFile::remove(srt);
    EXPECT_EQ(save(track, QStringLiteral("plain words")), std::nullopt);
    EXPECT_FALSE(QFile::exists(srt));
}

// The file path of a server track describes the server's disk. It must not be used here even when
// the same path happens to exist, so the text goes to the support folder.
TEST_F(SrtLyricsFilesTest, aServerTrackNeverWritesWhereItsServerSaysItsFileIs) {
    // A path that the server reports and that happens to exist here.
    const QString elsewhere = music.filePath(QStringLiteral("Song.flac"));
    kstest::putFile(elsewhere, "");
    auto track = kstest::lyricsTrack(QStringLiteral("s1~77"), QStringLiteral("A"), QStringLiteral("Song"), 32'000);
    track.file = elsewhere;
    EXPECT_EQ(save(track, threeLines), inSupport(QStringLiteral("A - Song.srt")));
    EXPECT_TRUE(QFile::exists(inSupport(QStringLiteral("A - Song.srt"))));
    EXPECT_FALSE(QFile::exists(music.filePath(QStringLiteral("Song.srt"))));

    // An opened file's own path is a file on this computer.
    auto opened = track;
    // The tag o and a real path in mediaKey bring the file beside the audio. The file field is the
    // same in both saves, so it is not what decides.
    opened.id = QStringLiteral("o~1");
    opened.mediaKey = elsewhere;
    EXPECT_EQ(save(opened, threeLines), music.filePath(QStringLiteral("Song.srt")));
}

TEST_F(SrtLyricsFilesTest, aServerThatTakesSrtFilesGetsEachTrackOnce) {
    SrtServer server;
    auto track = kstest::lyricsTrack(QStringLiteral("s3~a/b"), QStringLiteral("A"), QStringLiteral("Song"), 32'000);
    // The tag s3 is taken off before sending, so the server sees a/b. The second save gives the
    // same answer without another call, which the count below proves.
    EXPECT_EQ(save(track, threeLines, &server), QStringLiteral("a/b.srt"));
    EXPECT_EQ(save(track, threeLines, &server), QStringLiteral("a/b.srt"));
    ASSERT_EQ(server.sent.size(), 1);
    EXPECT_EQ(server.sent[0].first, QStringLiteral("a/b"));
    EXPECT_TRUE(server.sent[0].second.startsWith(QStringLiteral("1\r\n00:00:10,000")));
    // What the server has taken is not stored a second time in the support folder.
    EXPECT_FALSE(QDir(support.filePath(QStringLiteral("lyrics/srt"))).exists());

    // A server that does not take them: the file goes into the support folder.
    SrtServer refusing;
    refusing.takes = false;
    auto other = track;
    // A new id makes this a track that has not been saved before.
    other.id = QStringLiteral("s4~c");
    EXPECT_EQ(save(other, threeLines, &refusing), inSupport(QStringLiteral("A - Song.srt")));
    // The server is asked first, and its refusal leads to the support folder.
    EXPECT_EQ(refusing.sent.size(), 1);
}

TEST_F(SrtLyricsFilesTest, twoSavesOfOnePathAtOnceWriteOnceAndAFailureGivesNone) {
    auto track = kstest::lyricsTrack(QStringLiteral("s1~1"), QStringLiteral("A"), QStringLiteral("Song"), 32'000);
    // start() leaves the task running, whereas runTask() would end the first save before the
    // second began. Both must give the same path and leave one file.
    auto first = kstest::start(files.save(track, lrc(threeLines), nullptr));
    auto second = kstest::start(files.save(track, lrc(threeLines), nullptr));
    ASSERT_TRUE(first.finish());
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(first.value(), inSupport(QStringLiteral("A - Song.srt")));
    EXPECT_EQ(second.value(), inSupport(QStringLiteral("A - Song.srt")));
    EXPECT_EQ(QDir(support.filePath(QStringLiteral("lyrics/srt"))).entryList(QDir::Files),
              QStringList{QStringLiteral("A - Song.srt")});

    // A file where the folder should be: nothing can be written, and the save gives none.
    SrtLyricsFiles blocked([dir = music.path()] { return dir; });
    // With a file named lyrics in the way, lyrics/srt cannot be made below it. The separate
    // SrtLyricsFiles object keeps the earlier saves of this track out of the result.
    kstest::putFile(music.filePath(QStringLiteral("lyrics")), "");
    EXPECT_EQ(kstest::runTask(blocked.save(track, lrc(threeLines), nullptr)), std::nullopt);
}

} // namespace
