/*
 * Checks how lyrics are chosen from a sidecar beside the track and from the track's own tags, and
 * how running reads are shared. The tests of the choice work on real files in a temporary folder:
 * generated audio, copied or rebuilt with chosen tags, is read back through the public functions.
 * The tests of sharing use no files; a hand-driven reader leaves each read unfinished until the
 * test ends it, so requests can be placed before, during and after a read. A last test runs both
 * halves of the path together, with a real read in the background and a real failure.
 */
#include "ks_core/lyrics/local_lyrics.h"

#include "ks_core/base/error.h"
#include "ks_core/tags/bounded_inflate.h"
#include "tests/ks_core/tags/file_bytes.h"
#include "tests/ks_core/tags/id3v2_bytes.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <memory>

namespace {

using kstest::AudioFormat;
using kstest::FixtureSound;

QString firstText(const std::optional<ks::Lyrics>& lyrics) {
    return lyrics && !lyrics->lines.isEmpty() ? lyrics->lines.first().text : QStringLiteral("<none>");
}

// Wraps the pending read in a task, which is what runTask takes. The parameter is held by value,
// so it lives in the coroutine frame until the read ends.
QCoro::Task<std::optional<ks::Lyrics>> awaited(ks::PendingLyrics pending) { co_return co_await pending; }

// With nullopt the track still gets its title tag but no lyrics, so it has tags to read and
// nothing to find in them.
FixtureSound withLyrics(AudioFormat format, std::optional<QString> lyrics) {
    FixtureSound sound;
    sound.format = format;
    sound.durationMs = 200;
    sound.tags = {{QStringLiteral("title"), {QStringLiteral("Song")}}};
    sound.lyrics = std::move(lyrics);
    return sound;
}

// Having times counts first and the place second: a sidecar wins over embedded lyrics of the same
// kind, but a plain sidecar loses to synced embedded lyrics.
TEST(ReadLyrics, prefersSyncedSidecarThenSyncedEmbeddedThenPlainSidecarThenPlainEmbedded) {
    QTemporaryDir dir;
    const QStringList tracks = kstest::AudioFixtures::makeAll(
        dir.path(), {{QStringLiteral("none.mp3"), withLyrics(AudioFormat::Mp3, std::nullopt)},
                     {QStringLiteral("plain.mp3"), withLyrics(AudioFormat::Mp3, QStringLiteral("plain embedded"))},
                     {QStringLiteral("synced.mp3"),
                      withLyrics(AudioFormat::Mp3, QStringLiteral("[00:01.00]synced embedded"))}});
    // The entry for "none" is never written to disk. "blank" is written, but holds only white
    // space and line ends, and has to give way to the embedded lyrics as if it were not there.
    const QMap<QString, QByteArray> sidecars{
        {QStringLiteral("none"), {}},
        {QStringLiteral("blank"), " \r\n\r\n"},
        {QStringLiteral("plain"), "plain sidecar\n"},
        {QStringLiteral("synced"), "[00:02.00]synced sidecar\n"},
    };
    struct Case {
        const char* sidecar;
        int track; // 0 none, 1 plain, 2 synced embedded lyrics
        // The wording carries two more expectations, checked below: a text ending in "sidecar"
        // must come from the sidecar, and one starting with "synced" must be reported as synced.
        const char* wins;
    };
    // All twelve pairings of four sidecars and three tracks. For "plain" with track 2 the sidecar
    // has words but no times, so "synced embedded" wins; with track 1 neither has times, so "plain
    // sidecar" wins.
    const QList<Case> cases{
        {"none", 0, "<none>"},         {"none", 1, "plain embedded"},   {"none", 2, "synced embedded"},
        {"blank", 0, "<none>"},        {"blank", 1, "plain embedded"},  {"blank", 2, "synced embedded"},
        {"plain", 0, "plain sidecar"}, {"plain", 1, "plain sidecar"},   {"plain", 2, "synced embedded"},
        {"synced", 0, "synced sidecar"}, {"synced", 1, "synced sidecar"}, {"synced", 2, "synced sidecar"},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, such as "blank-2", because track and sidecar have the
        // same names in all of them and would otherwise mix.
        const QString folder = dir.filePath(QStringLiteral("%1-%2").arg(QLatin1String(c.sidecar)).arg(c.track));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString audio = folder + QStringLiteral("/Song.mp3");
        ASSERT_TRUE(QFile::copy(tracks[c.track], audio));
        // The comparison goes through std::string because two const char pointers would be
        // compared by address, not by text.
        if (c.sidecar != std::string("none")) kstest::writeBytesToFile(folder + QStringLiteral("/Song.lrc"), sidecars[QLatin1String(c.sidecar)]);
        const auto lyrics = ks::readLyrics(audio);
        const QString name = QStringLiteral("sidecar %1, track %2").arg(QLatin1String(c.sidecar)).arg(c.track);
        EXPECT_EQ(firstText(lyrics), QLatin1String(c.wins)) << name.toStdString();
        if (lyrics) {
            EXPECT_EQ(lyrics->source, QString::fromLatin1(c.wins).endsWith(QLatin1String("sidecar"))
                                          ? ks::LyricsSource::sidecar
                                          : ks::LyricsSource::embedded)
                << name.toStdString();
            EXPECT_EQ(lyrics->synced, QString::fromLatin1(c.wins).startsWith(QLatin1String("synced"))) << name.toStdString();
        }
    }
}

TEST(ReadLyrics, findsTheLyricsOfEveryTagFormatAndTellsWhetherTheyAreSynced) {
    QTemporaryDir dir;
    FixtureSound unsynced = withLyrics(AudioFormat::Flac, std::nullopt);
    // The usual lyrics field is left unset, so the words can only be found under this raw key.
    unsynced.raw = {{QStringLiteral("UNSYNCEDLYRICS"), {QStringLiteral("other key")}}};
    const QStringList files = kstest::AudioFixtures::makeAll(
        dir.path(), {{QStringLiteral("a.mp3"), withLyrics(AudioFormat::Mp3, QStringLiteral("[00:01.00]mp3"))},
                     {QStringLiteral("a.flac"), withLyrics(AudioFormat::Flac, QStringLiteral("[00:01.00]flac"))},
                     {QStringLiteral("a.m4a"), withLyrics(AudioFormat::M4aAac, QStringLiteral("[00:01.00]m4a"))},
                     {QStringLiteral("a.ogg"), withLyrics(AudioFormat::OggVorbis, QStringLiteral("plain ogg"))},
                     {QStringLiteral("b.flac"), unsynced}});
    EXPECT_EQ(firstText(ks::readLyrics(files[0])), QStringLiteral("mp3"));
    EXPECT_EQ(firstText(ks::readLyrics(files[1])), QStringLiteral("flac"));
    EXPECT_EQ(firstText(ks::readLyrics(files[2])), QStringLiteral("m4a"));
    EXPECT_EQ(firstText(ks::readLyrics(files[3])), QStringLiteral("plain ogg"));
    EXPECT_EQ(firstText(ks::readLyrics(files[4])), QStringLiteral("other key"));
    EXPECT_TRUE(ks::embeddedLyricsAreSynced(files[0]));
    EXPECT_TRUE(ks::embeddedLyricsAreSynced(files[2]));
    EXPECT_FALSE(ks::embeddedLyricsAreSynced(files[3]));
    // A missing file answers false here, while readLyrics throws for one.
    EXPECT_FALSE(ks::embeddedLyricsAreSynced(dir.filePath(QStringLiteral("gone.mp3"))));

    const QString notAudio = dir.filePath(QStringLiteral("notes.mp3"));
    kstest::writeBytesToFile(notAudio, "not audio at all");
    EXPECT_FALSE(ks::readLyrics(notAudio)) << "a file the tag reader cannot read has no embedded lyrics";
}

// Lyrics are read from the same ID3v2 tags as the rest of the tags, and with the same bound on
// compressed frames: a frame that inflates past it is not read, and the lyrics after it are.
TEST(ReadLyrics, compressedLyricsFramesBeyondTheBoundAreNotInflatedAndTheRealLyricsAreRead) {
    QTemporaryDir dir;
    // Latin-1, English, no description; says 20 bytes and inflates to one byte past the bound.
    const QByteArray uslt("\0eng\0", 5);
    // The five header bytes plus the bound less four make the bound plus one. The declared size of
    // 20 is far below that, so the frame is caught only if the bound is held against what really
    // comes out while inflating.
    const QByteArray bomb = kstest::id3v24Frame(
        "USLT", kstest::synchsafe(20) + kstest::zlibOf(uslt + QByteArray(ks::maxInflatedTagBytes - 4, 'a')), 0x0009);
    // The oversized frame comes first on purpose: a reader that gave up on the whole tag there
    // would never reach the real words.
    const QByteArray tag =
        kstest::id3v2Tag(4, 0, bomb + kstest::id3v24Frame("USLT", uslt + "[00:01.00]the real words"));
    struct Case {
        AudioFormat format;
        const char* name;
        const char* chunk; // the chunk that holds the tag; none: the tag leads the file
        bool bigEndian;
    };
    for (const Case& each : {Case{AudioFormat::Mp3, "a.mp3", nullptr, false}, Case{AudioFormat::Wav, "a.wav", "id3 ", false},
                             Case{AudioFormat::Aiff, "a.aiff", "ID3 ", true}}) {
        // The untagged audio goes into a subfolder, so that the tagged file of the same name can
        // be written next to it from its bytes.
        const QString bare =
            kstest::AudioFixtures::make(dir.path(), QStringLiteral("bare/") + QLatin1String(each.name), kstest::soundOf(each.format));
        const QByteArray audio = kstest::bytesOfFile(bare);
        const QString path = dir.filePath(QLatin1String(each.name));
        kstest::writeBytesToFile(path, each.chunk ? kstest::withChunk(audio, each.chunk, tag, each.bigEndian) : tag + audio);

        const auto lyrics = ks::readLyrics(path);
        ASSERT_TRUE(lyrics) << each.name;
        ASSERT_EQ(lyrics->lines.size(), 1) << each.name << ": the frame past the bound is not read";
        const QString& text = lyrics->lines.first().text;
        // Compared inside EXPECT_TRUE and cut to 40 characters, since a failure could otherwise
        // print the whole inflated text.
        EXPECT_TRUE(text == QStringLiteral("the real words")) << each.name << ": " << text.left(40).toStdString();
        EXPECT_TRUE(lyrics->synced) << each.name;
        EXPECT_TRUE(ks::embeddedLyricsAreSynced(path)) << each.name;
    }
}

TEST(ReadLyrics, aMissingTrackFailsWithASentence) {
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("Song.mp3"));
    try {
        ks::readLyrics(gone);
        FAIL() << "a missing track gave lyrics";
    } catch (const ks::Error& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("The track is gone"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(gone));
    }
}

TEST(SidecarNameAmong, picksTheBestSpellingOfTheSameBase) {
    struct Case {
        const char* audio;
        QStringList names;
        std::optional<QString> chosen;
    };
    // The spelling of the base weighs more than that of the extension: for Song.mp3, "Song.Lrc"
    // beats "song.lrc". With equal bases, "lrc" beats "LRC", which beats mixed case, whatever the
    // order in the list. Only the last extension is dropped, so "Song.flac.lrc" belongs to
    // Song.flac and not to Song.mp3.
    const QList<Case> cases{
        {"Song.mp3", {"song.lrc", "Song.Lrc"}, QStringLiteral("Song.Lrc")},
        {"Song.mp3", {"Song.LRC", "Song.lrc", "Song.Lrc"}, QStringLiteral("Song.lrc")},
        {"Song.mp3", {"Song.lRc", "Song.LRC"}, QStringLiteral("Song.LRC")},
        {"Song.mp3", {"SONG.lrc", "song.lrc"}, QStringLiteral("SONG.lrc")},
        {"Song.mp3", {"Song.flac.lrc", "Song.txt", "Song.mp3"}, std::nullopt},
        {"Song.flac", {"Song.lrc"}, QStringLiteral("Song.lrc")},
        {"Song.mp3", {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ks::sidecarNameAmong(QLatin1String(c.audio), c.names), c.chosen) << c.audio << " " << c.names.join(' ').toStdString();
}

TEST(SidecarFile, findsOnlyPlainFilesBesideTheTrack) {
    QTemporaryDir dir;
    const QString audio = dir.filePath(QStringLiteral("Song.mp3"));
    kstest::writeBytesToFile(audio, "audio");
    EXPECT_EQ(ks::sidecarFile(audio), std::nullopt);

    // The names from here on differ only in case, so the test relies on a file system that keeps
    // them apart.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Song.Lrc"))));
    kstest::writeBytesToFile(dir.filePath(QStringLiteral("elsewhere.lrc")), "x");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere.lrc")), dir.filePath(QStringLiteral("SONG.lrc"))));
    EXPECT_EQ(ks::sidecarFile(audio), std::nullopt) << "folders and links are not sidecars";

    kstest::writeBytesToFile(dir.filePath(QStringLiteral("song.LRC")), "x");
    // The folder Song.Lrc has the better spelling of the base, yet the plain file is chosen: what
    // is not a plain file must not take part in the ranking.
    EXPECT_EQ(ks::sidecarFile(audio), dir.filePath(QStringLiteral("song.LRC")));
    kstest::writeBytesToFile(dir.filePath(QStringLiteral("Song.LRC")), "x");
    EXPECT_EQ(ks::sidecarFile(audio), dir.filePath(QStringLiteral("Song.LRC")));
    kstest::writeBytesToFile(dir.filePath(QStringLiteral("Song.lrc")), "x");
    EXPECT_EQ(ks::sidecarFile(audio), dir.filePath(QStringLiteral("Song.lrc")));
}

// A reader whose reads end when the test says so, counting the reads it starts.
class HeldReads {
public:
    // The returned function keeps a pointer to this object, so the object has to outlive the
    // LyricsReads that calls it; the tests declare it first.
    ks::LyricsReads::Reader reader() {
        return [this](const QString& path) {
            paths.append(path);
            promises.push_back(std::make_shared<QPromise<std::optional<ks::Lyrics>>>());
            promises.back()->start();
            return promises.back()->future();
        };
    }

    // The index counts the reads in the order they were started, from 0, as in paths. The result
    // is added before finish(), because a finished promise takes no more results.
    void finish(int index, const QString& text) {
        ks::Lyrics lyrics;
        lyrics.lines = {{text, std::nullopt}};
        promises[index]->addResult(std::optional(lyrics));
        promises[index]->finish();
    }

    QStringList paths;
    // Kept until the end of the test, since a QPromise destroyed before it is finished cancels its
    // future.
    std::vector<std::shared_ptr<QPromise<std::optional<ks::Lyrics>>>> promises;
};

TEST(LyricsReads, requestsForTheSameFileAndRevisionShareOneReadWhileItRuns) {
    HeldReads held;
    ks::LyricsReads reads(held.reader());
    auto first = reads.read(QStringLiteral("/music/Song.mp3"), 1);
    auto second = reads.read(QStringLiteral("/music/Song.mp3"), 1);
    auto otherRevision = reads.read(QStringLiteral("/music/Song.mp3"), 2);
    // Three requests, two reads: the first two share read 0, and the other revision starts read 1.
    EXPECT_EQ(held.paths.size(), 2);

    held.finish(0, QStringLiteral("words"));
    EXPECT_EQ(firstText(kstest::runTask(awaited(first))), QStringLiteral("words"));
    EXPECT_EQ(firstText(kstest::runTask(awaited(second))), QStringLiteral("words"));
    // Waits instead of checking at once, as the entry may be dropped only after the result has
    // been delivered. The one left is revision 2.
    ASSERT_TRUE(kstest::runUntil([&] { return reads.pendingCount() == 1; }));

    reads.read(QStringLiteral("/music/Song.mp3"), 1);
    EXPECT_EQ(held.paths.size(), 3) << "a request after the read ended starts a new one";
    held.finish(1, QStringLiteral("other"));
    held.finish(2, QStringLiteral("again"));
    EXPECT_TRUE(kstest::runUntil([&] { return reads.pendingCount() == 0; }));
}

TEST(LyricsReads, forgettingASidecarDropsTheReadsOfItsTrackWhateverTheirRevision) {
    HeldReads held;
    ks::LyricsReads reads(held.reader());
    reads.read(QStringLiteral("C:\\Music\\Song.mp3"), 0);
    reads.read(QStringLiteral("c:\\music\\song.MP3"), 4);
    reads.read(QStringLiteral("C:\\Music\\Song.flac.mp3"), 0);
    reads.forget(QStringLiteral("C:\\Music\\Song.lrc"));
    // Both spellings of Song.mp3 go, though case and revision differ. Song.flac.mp3 stays, since
    // its base is Song.flac.
    EXPECT_EQ(reads.pendingCount(), 1);

    reads.read(QStringLiteral("c:\\music\\song.MP3"), 4);
    EXPECT_EQ(held.paths.size(), 4) << "the next request starts a fresh read";
    // The forgotten read ends after the fresh one began: the fresh one stays shared.
    held.finish(1, QStringLiteral("stale"));
    // Lets anything queued by the end of the stale read run before the next request; without it, a
    // wrongly dropped fresh entry could go unnoticed.
    QCoreApplication::processEvents();
    reads.read(QStringLiteral("c:\\music\\song.MP3"), 4);
    EXPECT_EQ(held.paths.size(), 4);
    // Read 1 has already ended; 0 was forgotten but is still open, 2 is the other track and 3 the
    // fresh read.
    for (int i : {0, 2, 3}) held.finish(i, QStringLiteral("x"));
    EXPECT_TRUE(kstest::runUntil([&] { return reads.pendingCount() == 0; }));
}

TEST(ReadLyricsInBackground, readsOnAWorkerAndPassesItsFailureOn) {
    QTemporaryDir dir;
    const QString audio = kstest::AudioFixtures::make(dir.path(), QStringLiteral("Song.flac"),
                                                      withLyrics(AudioFormat::Flac, QStringLiteral("embedded")));
    kstest::writeBytesToFile(dir.filePath(QStringLiteral("Song.lrc")), "[00:01.00]from the sidecar");
    const auto lyrics = kstest::runTask(awaited(ks::readLyricsInBackground(audio)));
    EXPECT_EQ(firstText(lyrics), QStringLiteral("from the sidecar"));
    // The worker's exception has to travel through the future and be thrown again where the read
    // is awaited, with its type kept.
    EXPECT_THROW(kstest::runTask(awaited(ks::readLyricsInBackground(dir.filePath(QStringLiteral("gone.flac")), 7))),
                 ks::Error);
}

} // namespace
