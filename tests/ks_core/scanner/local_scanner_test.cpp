#include "ks_core/base/error.h"
#include "ks_core/library_db/local_db.h"
#include "ks_core/library_db/local_reads.h"
#include "ks_core/scanner/cover_art.h"
#include "ks_core/scanner/embedded_cover.h"
#include "ks_core/scanner/local_scanner.h"
#include "ks_core/scanner/path_set.h"
#include "ks_core/tags/tag_reader.h"

#include "tests/ks_core/tags/file_bytes.h"
#include "tests/ks_core/tags/id3v2_bytes.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using kstest::AudioFixtures;
using kstest::AudioFormat;
using kstest::FixtureSound;
using kstest::soundOf;
using ks::ScanProgress;

namespace {



// The real file system, except for folders a test declares unlistable, devices a test names, and
// a hook on status calls. Made case-blind, it answers as a case-insensitive file system does
// (vfat, exFAT, CIFS): any spelling of a name reaches the entry, and listings name the entries as
// stored, below the folder's path as asked.
class TestLister final : public ks::FolderLister {
public:
    std::optional<QList<Entry>> list(const QString& folder) const override {
        if (unlistable.contains(folder)) return std::nullopt;
        if (!caseBlind) return system().list(folder);
        auto entries = system().list(stored(folder));
        if (entries) {
            for (auto& entry : *entries) entry.path = folder + QLatin1Char('/') + entry.name;
        }
        return entries;
    }
    std::optional<QList<Entry>> listNative(const QByteArray& folder) const override { return system().listNative(folder); }
    std::optional<Status> status(const QString& path) const override {
        if (onStatus) onStatus(path);
        auto status = system().status(caseBlind ? stored(path) : path);
        if (status && devices.contains(path)) status->device = devices.value(path);
        return status;
    }

    // The path as the file system stores it: each name matched without regard to case.
    static QString stored(const QString& path) {
        QString real;
        for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            QString match = name;
            if (!QFileInfo::exists(real + QLatin1Char('/') + name)) {
                for (const QString& entry : QDir(real.isEmpty() ? QStringLiteral("/") : real)
                                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                    if (entry.compare(name, Qt::CaseInsensitive) == 0) match = entry;
                }
            }
            real += QLatin1Char('/') + match;
        }
        return real.isEmpty() ? QStringLiteral("/") : real;
    }

    QSet<QString> unlistable;
    QHash<QString, quint64> devices;
    bool caseBlind = false;
    std::function<void(const QString&)> onStatus;
};

// Follows a task started elsewhere, so that a test can run several at once.
struct Running {
    std::atomic<bool> done = false;
    std::exception_ptr failure;
};

QCoro::Task<void> follow(std::shared_ptr<Running> running, QCoro::Task<void> task) {
    try {
        co_await task;
    } catch (...) {
        running->failure = std::current_exception();
    }
    running->done = true;
}

// The picture an embedded cover's key names, as the file holds it now; empty for another key.
QByteArray coverBytes(const QString& key) {
    const auto cover = ks::EmbeddedCover::fromKey(key);
    return cover ? cover->bytes() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    kstest::writeBytesToFile(path, bytes);
}

class ScannerTest : public testing::Test {
protected:
    void SetUp() override {
        music = QDir(dir.path()).filePath(QStringLiteral("music"));
        art = QDir(dir.path()).filePath(QStringLiteral("art"));
        QDir().mkpath(music);
        local.emplace(ks::LocalDb::open(databasePath(), clock));
        libraryId = local->addLibrary(QStringLiteral("Music"), music);
    }

    QString databasePath() const { return QDir(dir.path()).filePath(QStringLiteral("library.db")); }
    QString at(const QString& relative) const { return QDir(music).filePath(relative); }

    ks::ScanArgs argsFor(std::optional<QStringList> changed, const ks::ScanCancel* cancel) const {
        return {databasePath(), libraryId, music, art, cancel ? cancel->cell() : nullptr, std::move(changed), {}};
    }

    // Runs the scanner on this thread with its own connection, as the worker would.
    std::vector<ScanProgress> scan(std::optional<QStringList> changed = std::nullopt, const ks::ScanCancel* cancel = nullptr,
                                   const std::function<void(const ScanProgress&)>& onMessage = {}) {
        std::vector<ScanProgress> messages;
        auto db = ks::LocalDb::open(databasePath(), clock);
        ks::LocalScanner scanner(
            db, argsFor(std::move(changed), cancel),
            [&](const ScanProgress& progress) {
                messages.push_back(progress);
                if (onMessage) onMessage(progress);
            },
            *lister, clock);
        scanner.run();
        flushes = scanner.flushCount();
        picturedReads = scanner.picturedReadCount();
        return messages;
    }

    // The same through scanLibrary: a worker thread and queued messages.
    std::vector<ScanProgress> scanInWorker(std::optional<QStringList> changed = std::nullopt,
                                           const QString& databaseFile = {}) {
        std::vector<ScanProgress> messages;
        ks::ScanCancel cancel;
        kstest::runTask(ks::scanLibrary(
            art, &cancel, databaseFile.isEmpty() ? databasePath() : databaseFile, libraryId,
            [&](const ScanProgress& progress) { messages.push_back(progress); }, std::move(changed), music,
            {lister, sharedClock}), std::chrono::seconds(60)); // sanitized scans on a busy machine are slow
        return messages;
    }

    std::optional<qint64> idOf(const QString& relative) {
        auto query = local->db().prepare(QStringLiteral("SELECT id FROM tracks WHERE path = ?"));
        query.bind(1, at(relative));
        if (!query.step()) return std::nullopt;
        return query.int64(0);
    }

    QString value(const QString& relative, const QString& column) {
        auto query = local->db().prepare(QStringLiteral("SELECT %1 FROM tracks WHERE path = ?").arg(column));
        query.bind(1, at(relative));
        if (!query.step()) return QStringLiteral("<no row>");
        if (query.isNull(0)) return QStringLiteral("NULL");
        return query.text(0).replace(QChar(0x1F), QLatin1Char('|'));
    }

    qint64 trackCount() {
        auto query = local->db().prepare(QStringLiteral("SELECT COUNT(*) FROM tracks"));
        query.step();
        return query.int64(0);
    }

    QStringList albumTitles() {
        QStringList titles;
        for (const auto& album : ks::LocalReads(*local, {}).albumsWhere(std::nullopt))
            titles.append(QStringLiteral("%1 (%2)").arg(album.title).arg(album.trackCount.value_or(0)));
        return titles;
    }

    static bool anyRebuild(const std::vector<ScanProgress>& messages) {
        return std::any_of(messages.begin(), messages.end(), [](const auto& m) { return m.rebuilding; });
    }

    QTemporaryDir dir;
    QString music;
    QString art;
    std::shared_ptr<kstest::FakeClock> sharedClock = std::make_shared<kstest::FakeClock>();
    kstest::FakeClock& clock = *sharedClock;
    std::optional<ks::LocalDb> local;
    qint64 libraryId = 0;
    std::shared_ptr<TestLister> lister = std::make_shared<TestLister>();
    int flushes = 0;
    int picturedReads = 0;
};

TEST(PathSet, coversAPathAndWhatLiesBelowItExactlyAsTheFileSystemNamesIt) {
    const ks::PathSet set(QStringList{"/lib/Abba", "/lib/x.flac"});
    EXPECT_TRUE(set.covers(QStringLiteral("/lib/Abba")));
    EXPECT_TRUE(set.covers(QStringLiteral("/lib/Abba/Gold/1.flac")));
    EXPECT_TRUE(set.covers(QStringLiteral("/lib/x.flac")));
    EXPECT_FALSE(set.covers(QStringLiteral("/lib/abba/1.flac"))); // another folder here
    EXPECT_FALSE(set.covers(QStringLiteral("/lib/AbbaX/1.flac")));
    EXPECT_FALSE(set.covers(QStringLiteral("/lib")));
    EXPECT_FALSE(ks::PathSet().covers(QStringLiteral("/")));
}

TEST(CodecFor, namesTheCodecByExtensionAndMp4SampleEntry) {
    ks::AudioMetadata alac;
    alac.mp4Codec = QStringLiteral("alac");
    const std::vector<std::tuple<QString, std::optional<ks::AudioMetadata>, QString>> cases{
        {"/a/x.M4A", alac, "alac"}, {"/a/x.m4b", std::nullopt, "aac"}, {"/a/x.mp4", ks::AudioMetadata{}, "aac"},
        {"/a/x.oga", std::nullopt, "ogg"}, {"/a/x.AIF", std::nullopt, "aiff"}, {"/a/x.flac", alac, "flac"},
        {"/a.b/x.wma", std::nullopt, "wma"}, {"/a/x.ape", std::nullopt, "ape"}, {"/a/x.aac", std::nullopt, "aac"}};
    for (const auto& [path, metadata, codec] : cases) EXPECT_EQ(ks::codecFor(path, metadata), codec) << path.toStdString();
}

// A fixture tree with the edge cases, scanned by the worker thread.
TEST_F(ScannerTest, aFullScanWritesTheTreeAndItsIndex) {
    FixtureSound withPicture = soundOf(AudioFormat::Flac, {{"title", {"Song"}},
                                                     {"artist", {"Ann feat. Bo"}},
                                                     {"album", {"X"}},
                                                     {"albumartist", {"Ann"}},
                                                     {"genre", {"Rock", "Pop"}},
                                                     {"tracknumber", {"1"}},
                                                     {"composer", {"Carl; Dora"}}});
    withPicture.picture = kstest::FixturePicture{AudioFixtures::pngPicture(4, 4, 0x112233)};
    FixtureSound covered = soundOf(AudioFormat::Flac, {{"title", {"Covered"}}});
    covered.picture = kstest::FixturePicture{AudioFixtures::pngPicture(4, 4, 0x445566)};
    AudioFixtures::makeAll(music, {
        {"Ann/X/01.flac", withPicture},
        {"Ann/X/02.mp3", soundOf(AudioFormat::Mp3, {{"title", {"Two"}}, {"artist", {"Ann", "Bo"}}, {"album", {"X"}}, {"albumartist", {"Ann"}}})},
        {"Comp/Best/a.m4a", soundOf(AudioFormat::M4aAac, {{"title", {"A"}}, {"artist", {"Cy"}}, {"album", {"Best"}}}, {{"cpil", {"1"}}})},
        {"Comp/Best/b.m4a", soundOf(AudioFormat::M4aAlac, {{"title", {"B"}}, {"album", {"Best"}}})},
        {"Kinds/k/1.ogg", soundOf(AudioFormat::OggVorbis)},
        {"Kinds/k/2.oga", soundOf(AudioFormat::OggVorbis)},
        {"Kinds/k/3.opus", soundOf(AudioFormat::Opus)},
        {"Kinds/k/4.aif", soundOf(AudioFormat::Aiff)},
        {"Kinds/k/5.aiff", soundOf(AudioFormat::Aiff)},
        {"Kinds/k/6.m4b", soundOf(AudioFormat::M4aAac)},
        {"Untagged/Folder/track name.wav", soundOf(AudioFormat::Wav)},
        {"Covers/Album/t.flac", covered},
        {"Locked/Album/hidden.flac", soundOf(AudioFormat::Flac)},
    });
    writeBytes(at("Covers/Album/folder.jpg"), "jpeg");
    writeBytes(at("Covers/Album/cover.png"), "png");
    writeBytes(at("Covers/Album/notes.txt"), "not audio");
    lister->unlistable.insert(at("Locked"));

    const auto messages = scanInWorker();
    ASSERT_FALSE(messages.empty());
    const ScanProgress& last = messages.back();
    EXPECT_TRUE(last.done);
    EXPECT_EQ(last.error, QStringLiteral("Couldn't read ") + at("Locked"));
    EXPECT_EQ(last.seen, 12);
    EXPECT_EQ(last.changed, 12);
    EXPECT_TRUE(anyRebuild(messages));
    EXPECT_EQ(messages.front().seen, 1); // the first file is reported at once
    EXPECT_EQ(trackCount(), 12);

    EXPECT_EQ(value("Ann/X/01.flac", "artist"), QStringLiteral("Ann feat. Bo"));
    EXPECT_EQ(value("Ann/X/01.flac", "artists"), QStringLiteral("Ann|Bo"));
    EXPECT_EQ(value("Ann/X/01.flac", "genres"), QStringLiteral("Rock; Pop"));
    EXPECT_EQ(value("Ann/X/01.flac", "reader_version"), QStringLiteral("17"));
    EXPECT_EQ(value("Ann/X/02.mp3", "artists"), QStringLiteral("Ann|Bo"));
    EXPECT_EQ(value("Comp/Best/a.m4a", "album_artist"), QStringLiteral("Various Artists"));
    EXPECT_EQ(value("Comp/Best/a.m4a", "compilation"), QStringLiteral("1"));
    EXPECT_EQ(value("Comp/Best/b.m4a", "artist"), QStringLiteral("Comp")); // the folder above the album's
    EXPECT_EQ(value("Untagged/Folder/track name.wav", "title"), QStringLiteral("track name"));
    EXPECT_EQ(value("Untagged/Folder/track name.wav", "album"), QStringLiteral("Folder"));
    EXPECT_EQ(value("Untagged/Folder/track name.wav", "artist"), QStringLiteral("Untagged"));
    EXPECT_EQ(value("Untagged/Folder/track name.wav", "album_artist"), QStringLiteral("Untagged"));

    const std::vector<std::pair<QString, QString>> codecs{
        {"Ann/X/01.flac", "flac"}, {"Ann/X/02.mp3", "mp3"},   {"Comp/Best/a.m4a", "aac"}, {"Comp/Best/b.m4a", "alac"},
        {"Kinds/k/1.ogg", "ogg"},  {"Kinds/k/2.oga", "ogg"},  {"Kinds/k/3.opus", "opus"}, {"Kinds/k/4.aif", "aiff"},
        {"Kinds/k/5.aiff", "aiff"}, {"Kinds/k/6.m4b", "aac"}, {"Untagged/Folder/track name.wav", "wav"}};
    for (const auto& [file, codec] : codecs) EXPECT_EQ(value(file, "codec"), codec) << file.toStdString();

    // The embedded picture is the folder's cover, left in its file; a folder's own image wins over it.
    const QString embedded = value("Ann/X/01.flac", "art_path");
    EXPECT_EQ(ks::EmbeddedCover::fromKey(embedded)->file, at("Ann/X/01.flac"));
    EXPECT_EQ(value("Ann/X/02.mp3", "art_path"), embedded);
    EXPECT_EQ(coverBytes(embedded), AudioFixtures::pngPicture(4, 4, 0x112233));
    EXPECT_EQ(value("Covers/Album/t.flac", "art_path"), at("Covers/Album/cover.png"));
    EXPECT_TRUE(QDir(art).isEmpty()); // no copy of a cover is written

    auto credits = local->db().prepare(QStringLiteral("SELECT group_concat(role || ':' || name, ',') FROM track_credits"));
    credits.step();
    EXPECT_EQ(credits.text(0), QStringLiteral("composer:Carl,composer:Dora"));

    EXPECT_TRUE(albumTitles().contains(QStringLiteral("X (2)")));
    EXPECT_TRUE(albumTitles().contains(QStringLiteral("Best (1)"))); // twice: Various Artists, and Comp
    // The root was listed, so the library counts as scanned even though one folder was not.
    EXPECT_EQ(value("Ann/X/01.flac", "(SELECT scanned IS NOT NULL FROM libraries)"), QStringLiteral("1"));
}

TEST_F(ScannerTest, anUnchangedFileIsNotReadAgainUnlessAnOlderReaderWroteIt) {
    AudioFixtures::makeAll(music, {{"A/B/1.flac", soundOf(AudioFormat::Flac)}, {"A/B/2.flac", soundOf(AudioFormat::Flac)}});
    scan();
    const auto again = scan();
    EXPECT_EQ(again.back().seen, 2);
    EXPECT_EQ(again.back().changed, 0);
    EXPECT_EQ(flushes, 0);

    local->db().run(QStringLiteral("UPDATE tracks SET reader_version = 15, title = 'stale' WHERE path = ?"), at("A/B/1.flac"));
    const auto reread = scan();
    EXPECT_EQ(reread.back().changed, 1);
    EXPECT_EQ(value("A/B/1.flac", "title"), QStringLiteral("1"));

    // A partial scan with nothing changed reads the rows of older readers too.
    local->db().run(QStringLiteral("UPDATE tracks SET reader_version = 15, title = 'stale' WHERE path = ?"), at("A/B/2.flac"));
    EXPECT_EQ(scan(QStringList{}).back().changed, 1);
    EXPECT_EQ(value("A/B/2.flac", "title"), QStringLiteral("2"));
}

// A full rescan that finds nothing changed has its rebuild step but does not derive the index
// again; one that read a changed file does. An album title set behind the index's back (no input
// of the index moves) shows which happened: only a derivation puts it right.
TEST_F(ScannerTest, aFullRescanDerivesTheIndexAgainOnlyWhenAFileChanged) {
    const auto tagged = [](const char* album) { return soundOf(AudioFormat::Flac, {{"album", {album}}}); };
    AudioFixtures::makeAll(music, {{"A/1.flac", tagged("Old")}, {"A/2.flac", tagged("Old")}});
    scan();
    ASSERT_EQ(albumTitles(), QStringList{QStringLiteral("Old (2)")});
    local->db().exec(QStringLiteral("UPDATE albums SET title = 'Set aside'"));

    const qint64 generation = local->generation();
    const auto unchanged = scan();
    EXPECT_EQ(unchanged.back().changed, 0);
    EXPECT_TRUE(anyRebuild(unchanged));
    EXPECT_EQ(local->generation(), generation + 1);
    EXPECT_EQ(albumTitles(), QStringList{QStringLiteral("Set aside (2)")});

    AudioFixtures::makeAll(music, {{"A/1.flac", tagged("New")}});
    local->db().run(QStringLiteral("UPDATE tracks SET mtime = 0 WHERE path = ?"), at("A/1.flac"));
    const auto changed = scan();
    EXPECT_EQ(changed.back().changed, 1);
    EXPECT_TRUE(anyRebuild(changed));
    EXPECT_EQ(albumTitles(), (QStringList{QStringLiteral("New (1)"), QStringLiteral("Old (1)")}));
}

TEST_F(ScannerTest, writesFlushAtAHundredPendingOrAfterTwoSeconds) {
    std::vector<std::pair<QString, FixtureSound>> files;
    for (int i = 0; i < 101; ++i) files.push_back({QStringLiteral("A/B/%1.wav").arg(i, 3, 10, QLatin1Char('0')), soundOf(AudioFormat::Wav)});
    AudioFixtures::makeAll(music, files);
    const auto messages = scan();
    EXPECT_EQ(flushes, 2); // at 100 pending and at the end
    EXPECT_EQ(trackCount(), 101);
    // The clock never moved: the first file is reported, then only the rebuild and the end.
    EXPECT_EQ(messages.size(), 3u);

    local->db().exec(QStringLiteral("DELETE FROM tracks"));
    for (int i = 3; i < 101; ++i) QFile::remove(at(files[i].first));
    // Time passes during the first file: the second file's write goes out on its own.
    const auto timed = scan(std::nullopt, nullptr, [&](const ScanProgress& progress) {
        if (progress.seen == 1 && !progress.done) clock.advance(2001);
    });
    EXPECT_EQ(flushes, 2);
    EXPECT_EQ(timed.at(1).seen, 2); // 250 ms had passed: reported again
}

TEST_F(ScannerTest, aBatchThatFailsToCommitEndsTheScanAndOnlyEarlierBatchesStay) {
    std::vector<std::pair<QString, FixtureSound>> files;
    for (int i = 0; i < 101; ++i) files.push_back({QStringLiteral("A/B/%1.wav").arg(i, 3, 10, QLatin1Char('0')), soundOf(AudioFormat::Wav)});
    AudioFixtures::makeAll(music, files);
    struct Case {
        const char* failingFile;
        qint64 rowsKept;
    };
    // In the first batch, while the walk goes on; in the last, after the walk.
    for (const Case& test : {Case{"050.wav", 0}, Case{"100.wav", 100}}) {
        SCOPED_TRACE(test.failingFile);
        local->db().exec(QStringLiteral("DELETE FROM tracks; DROP TRIGGER IF EXISTS fail_one"));
        local->db().exec(QStringLiteral("CREATE TRIGGER fail_one BEFORE INSERT ON tracks WHEN NEW.path LIKE '%/%1' "
                                        "BEGIN SELECT RAISE(ABORT, 'no room for this row'); END")
                             .arg(QLatin1String(test.failingFile)));
        const auto messages = scanInWorker();
        ASSERT_FALSE(messages.empty());
        EXPECT_TRUE(messages.back().done);
        ASSERT_TRUE(messages.back().error.has_value());
        EXPECT_TRUE(messages.back().error->contains(QStringLiteral("no room for this row"))) << messages.back().error->toStdString();
        EXPECT_FALSE(anyRebuild(messages));
        EXPECT_EQ(trackCount(), test.rowsKept);
    }
}

TEST_F(ScannerTest, aCaseOnlyRenameKeepsTheRowAndAFileBesideItKeepsItsOwn) {
    AudioFixtures::makeAll(music, {{"Abba/Song.flac", soundOf(AudioFormat::Flac)}, {"Abba/x.flac", soundOf(AudioFormat::Flac)}});
    scan();
    const auto song = idOf("Abba/Song.flac");
    const auto x = idOf("Abba/x.flac");
    ASSERT_TRUE(song && x);

    ASSERT_TRUE(QFile::rename(at("Abba/Song.flac"), at("Abba/song.flac")));
    QDir().mkpath(at("abba"));
    ASSERT_TRUE(QFile::copy(at("Abba/x.flac"), at("abba/x.flac")));
    const auto messages = scan();
    EXPECT_EQ(idOf("Abba/song.flac"), song);
    EXPECT_FALSE(idOf("Abba/Song.flac"));
    EXPECT_EQ(idOf("Abba/x.flac"), x);
    EXPECT_TRUE(idOf("abba/x.flac").has_value());
    EXPECT_NE(idOf("abba/x.flac"), x);
    EXPECT_EQ(trackCount(), 3);
    EXPECT_EQ(messages.back().changed, 2); // the rename and the new file
}

TEST_F(ScannerTest, aCancelDropsWhatIsPendingAndSkipsDeletionsAndTheRebuild) {
    std::vector<std::pair<QString, FixtureSound>> files;
    for (int i = 0; i < 103; ++i) files.push_back({QStringLiteral("A/B/%1.wav").arg(i, 3, 10, QLatin1Char('0')), soundOf(AudioFormat::Wav)});
    AudioFixtures::makeAll(music, files);
    local->db().run(QStringLiteral("INSERT INTO tracks(library_id, path, mtime, size, title, sort_title, artist, "
                                   "album_artist, album, reader_version) VALUES (?, ?, 0, 0, 'gone', 'gone', 'a', 'a', 'a', 17)"),
                    libraryId, at("A/B/gone.wav"));

    ks::ScanCancel cancel;
    lister->onStatus = [&](const QString& path) {
        if (path == at("A/B/100.wav")) cancel.cancel(); // the 101st file: the first 100 are flushed
    };
    const auto messages = scan(std::nullopt, &cancel);
    ASSERT_EQ(messages.back(), (ScanProgress{101, 101, true, false, std::nullopt}));
    EXPECT_FALSE(anyRebuild(messages));
    EXPECT_EQ(trackCount(), 101); // 100 flushed, the 101st dropped, the gone row kept
    EXPECT_TRUE(idOf("A/B/gone.wav").has_value());
    EXPECT_TRUE(albumTitles().isEmpty());

    // The next scan, even a partial one that finds nothing to change, rebuilds for them.
    lister->onStatus = {};
    const auto next = scan(QStringList{});
    EXPECT_EQ(next.back().changed, 0);
    EXPECT_TRUE(anyRebuild(next));
    EXPECT_EQ(albumTitles(), (QStringList{QStringLiteral("a (1)"), QStringLiteral("B (100)")}));
}

TEST_F(ScannerTest, partialScansDeleteOnlyWhatIsProvablyGone) {
    AudioFixtures::makeAll(music, {{"Kept/a.flac", soundOf(AudioFormat::Flac)},
                                   {"Walked/b.flac", soundOf(AudioFormat::Flac)},
                                   {"Walked/sub/c.flac", soundOf(AudioFormat::Flac)},
                                   {"Gone/d.flac", soundOf(AudioFormat::Flac)},
                                   {"Abba/x.flac", soundOf(AudioFormat::Flac)},
                                   {"abba/x.flac", soundOf(AudioFormat::Flac)},
                                   {"Dark/e.flac", soundOf(AudioFormat::Flac)}});
    scan();
    ASSERT_EQ(trackCount(), 7);

    QFile::remove(at("Kept/a.flac"));      // unseen, but outside the rewalked folder
    QFile::remove(at("Walked/sub/c.flac")); // inside the rewalked folder
    QDir(at("Gone")).removeRecursively();   // named as changed
    QFile::remove(at("abba/x.flac"));       // named; its case twin lives on
    QFile::remove(at("Dark/e.flac"));       // named, but its folder cannot be listed
    lister->unlistable.insert(at("Dark"));
    const auto messages = scan(QStringList{at("Walked"), at("Gone/d.flac"), at("abba/x.flac"), at("Dark/e.flac")});
    EXPECT_FALSE(messages.back().error.has_value());
    EXPECT_TRUE(idOf("Kept/a.flac"));
    EXPECT_TRUE(idOf("Walked/b.flac"));
    EXPECT_FALSE(idOf("Walked/sub/c.flac"));
    EXPECT_FALSE(idOf("Gone/d.flac"));
    EXPECT_FALSE(idOf("abba/x.flac"));
    EXPECT_TRUE(idOf("Abba/x.flac"));
    EXPECT_TRUE(idOf("Dark/e.flac")); // the library's folder lists Dark, which cannot be listed itself

    // A missing file in a missing folder is gone once a listed folder lacks that folder.
    lister->unlistable.clear();
    QDir(at("Dark")).removeRecursively();
    scan(QStringList{at("Dark/e.flac")});
    EXPECT_FALSE(idOf("Dark/e.flac"));
}

TEST_F(ScannerTest, changedPathsOutsideTheFolderAreSkippedAfterDotsAndLinks) {
    const QString outside = QDir(dir.path()).filePath(QStringLiteral("outside"));
    AudioFixtures::makeAll(dir.path(), {{"outside/o.flac", soundOf(AudioFormat::Flac)}, {"music/A/in.flac", soundOf(AudioFormat::Flac)}});
    ASSERT_TRUE(QFile::link(outside, at("A/link")));
    const auto messages = scan(QStringList{at("../outside/o.flac"), at("A/link/o.flac"), at("A/link"), outside,
                                           at("A/x/../in.flac")});
    EXPECT_EQ(messages.back().seen, 1);
    EXPECT_TRUE(idOf("A/in.flac"));
    EXPECT_EQ(trackCount(), 1);
}

// Writes an MP3 whose ID3v2.4 tag holds a title and a 16 MB private frame.
void writeMp3WithHugeFrame(const QString& path, const QString& bareMp3) {
    const QByteArray frames = kstest::id3v24Frame("TIT2", QByteArray("\x03Huge", 5)) +
                              kstest::id3v24Frame("PRIV", QByteArray("owner\0", 6) + QByteArray(16 << 20, 'x'));
    writeBytes(path, kstest::id3v2Tag(4, 0, frames) + kstest::bytesOfFile(bareMp3));
}

TEST_F(ScannerTest, hostileFilesAreReportedOrSkippedAndTheGoodOnesGetIn) {
    const QStringList good = AudioFixtures::makeAll(music, {{"A/good.flac", soundOf(AudioFormat::Flac, {{"title", {"Good"}}})},
                                                           {"A/good.mp3", soundOf(AudioFormat::Mp3)},
                                                           {"B/good.opus", soundOf(AudioFormat::Opus)}});
    writeBytes(at("A/empty.flac"), {});
    const QByteArray mp3 = kstest::bytesOfFile(good[1]);
    writeBytes(at("A/truncated.mp3"), mp3.left(mp3.size() / 3));
    writeBytes(at("A/text.m4a"), "just some text, not a movie at all");
    writeBytes(at("A/text.ape"), "neither");
    writeMp3WithHugeFrame(at("B/huge.mp3"), good[1]);
    ASSERT_TRUE(QFile::link(music, at("B/loop"))); // a link back up: never followed
    const QByteArray badName = QFile::encodeName(at("B/")) + QByteArray("caf\xe9.flac");
    const int fd = ::open(badName.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, mp3.constData(), 16), 16);
    ::close(fd);

    const auto messages = scanInWorker();
    EXPECT_TRUE(messages.back().done);
    EXPECT_EQ(messages.back().error, QStringLiteral("1 file with a name that cannot be read was skipped"));
    for (const char* file : {"A/good.flac", "A/good.mp3", "B/good.opus"}) EXPECT_TRUE(idOf(file)) << file;
    EXPECT_EQ(value("A/good.flac", "title"), QStringLiteral("Good"));
    EXPECT_EQ(value("B/huge.mp3", "title"), QStringLiteral("Huge"));
    EXPECT_NE(value("B/huge.mp3", "duration_ms"), QStringLiteral("0"));
    // Files whose tags cannot be read still get rows, from the fallbacks.
    for (const char* file : {"A/empty.flac", "A/truncated.mp3", "A/text.m4a", "A/text.ape"})
        EXPECT_EQ(value(file, "album"), QStringLiteral("A")) << file;
    EXPECT_EQ(value("A/text.m4a", "codec"), QStringLiteral("aac"));
    // The file whose name is not UTF-8 cannot be named faithfully, so it is skipped, and said so.
    EXPECT_EQ(trackCount(), 8);
}

TEST_F(ScannerTest, coversOfTwoNonLatinFoldersStayApart) {
    // U+03A9 and U+00A9 share their low byte: a key made of low bytes would name one file.
    FixtureSound omega = soundOf(AudioFormat::Flac);
    omega.picture = kstest::FixturePicture{AudioFixtures::pngPicture(2, 2, 0xff0000)};
    FixtureSound copyright = soundOf(AudioFormat::Mp3);
    copyright.picture = kstest::FixturePicture{AudioFixtures::pngPicture(2, 2, 0x00ff00), QStringLiteral("image/jpeg")};
    AudioFixtures::makeAll(music, {{QStringLiteral("A/\u03a9/1.flac"), omega}, {QStringLiteral("A/\u00a9/1.mp3"), copyright}});
    scan();
    const QString first = value(QStringLiteral("A/\u03a9/1.flac"), "art_path");
    const QString second = value(QStringLiteral("A/\u00a9/1.mp3"), "art_path");
    EXPECT_NE(first, second);
    EXPECT_EQ(coverBytes(first), omega.picture->data);
    EXPECT_EQ(coverBytes(second), copyright.picture->data);
}

TEST_F(ScannerTest, aFailingProgressCallbackStopsTheWorkerAndReachesTheCaller) {
    std::vector<std::pair<QString, FixtureSound>> files;
    for (int i = 0; i < 120; ++i) files.push_back({QStringLiteral("A/B/%1.wav").arg(i), soundOf(AudioFormat::Wav)});
    AudioFixtures::makeAll(music, files);
    std::atomic<bool> thrown = false;
    std::atomic<int> statusCalls = 0;
    // The worker waits at its second file until the owner's callback has failed.
    lister->onStatus = [&](const QString& path) {
        ++statusCalls;
        if (path == at("A/B/1.wav")) kstest::runUntil([&] { return thrown.load(); }, std::chrono::seconds(10));
    };
    ks::ScanCancel cancel;
    EXPECT_THROW(kstest::runTask(ks::scanLibrary(
                     art, &cancel, databasePath(), libraryId,
                     [&](const ScanProgress&) {
                         thrown = true;
                         throw std::runtime_error("the screen went away");
                     },
                     std::nullopt, music, {lister, sharedClock})),
                 std::runtime_error);
    // The worker stopped like a cancelled scan and had ended when the call returned.
    const int calls = statusCalls;
    EXPECT_LT(calls, 120);
    EXPECT_EQ(trackCount(), 0);
    EXPECT_EQ(statusCalls, calls);
}

TEST_F(ScannerTest, failuresEndTheScanWithADoneMessage) {
    const QString missing = at("nowhere");
    const auto unreachable = [&] {
        std::vector<ScanProgress> messages;
        auto db = ks::LocalDb::open(databasePath(), clock);
        ks::ScanArgs args = argsFor(std::nullopt, nullptr);
        args.folder = missing;
        ks::LocalScanner(db, args, [&](const ScanProgress& p) { messages.push_back(p); }, *lister, clock).run();
        return messages;
    }();
    EXPECT_EQ(unreachable, (std::vector<ScanProgress>{{0, 0, true, false, QStringLiteral("Can't reach ") + missing}}));

    const auto noDatabase = scanInWorker(std::nullopt, at("no/such/folder/library.db"));
    ASSERT_EQ(noDatabase.size(), 1u);
    EXPECT_TRUE(noDatabase[0].done);
    EXPECT_TRUE(noDatabase[0].error.has_value());
    EXPECT_EQ(noDatabase[0].seen, 0);
}

// A lister whose status() of one path waits until the test lets it go, as on a network mount
// that stopped answering.
class StuckLister final : public ks::FolderLister {
public:
    explicit StuckLister(QString stuckAt) : stuckAt_(std::move(stuckAt)) {}

    std::optional<QList<Entry>> list(const QString& folder) const override { return system().list(folder); }
    std::optional<Status> status(const QString& path) const override {
        ++calls;
        if (callerDone && *callerDone) ++callsAfterCallerDone;
        if (path == stuckAt_) {
            stuck = true;
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, std::chrono::seconds(20), [&] { return free_; });
        }
        return system().status(path);
    }
    void release() {
        const std::lock_guard lock(mutex_);
        free_ = true;
        released_.notify_all();
    }

    mutable std::atomic<bool> stuck = false;
    mutable std::atomic<int> calls = 0;
    mutable std::atomic<int> callsAfterCallerDone = 0;
    const std::atomic<bool>* callerDone = nullptr;

private:
    QString stuckAt_;
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    bool free_ = false;
};

std::vector<std::pair<QString, FixtureSound>> wavFiles(int count) {
    std::vector<std::pair<QString, FixtureSound>> files;
    for (int i = 0; i < count; ++i) files.push_back({QStringLiteral("A/B/%1.wav").arg(i), soundOf(AudioFormat::Wav)});
    return files;
}

TEST_F(ScannerTest, aStoppedScanOwnsWhatItTouchesAndItsCallEndsOnlyWithItsWorker) {
    AudioFixtures::makeAll(music, wavFiles(4));
    auto stuckLister = std::make_shared<StuckLister>(at("A/B/1.wav"));
    StuckLister& stuck = *stuckLister;
    const std::weak_ptr<StuckLister> listerAlive = stuckLister;
    auto ownClock = std::make_shared<kstest::FakeClock>();
    const std::weak_ptr<kstest::FakeClock> clockAlive = ownClock;
    auto cancel = std::make_unique<ks::ScanCancel>();
    bool thrown = false;

    auto running = std::make_shared<Running>();
    stuck.callerDone = &running->done;
    auto followed = follow(running, ks::scanLibrary(
                                        art, cancel.get(), databasePath(), libraryId,
                                        [&](const ScanProgress&) {
                                            thrown = true;
                                            throw std::runtime_error("the screen went away");
                                        },
                                        std::nullopt, music, {std::move(stuckLister), std::move(ownClock)}));
    ASSERT_TRUE(kstest::runUntil([&] { return thrown && stuck.stuck.load(); }));
    // The owner lets go of everything it handed over while the worker hangs on the file system.
    cancel.reset();
    EXPECT_FALSE(kstest::runUntil([&] { return running->done.load(); }, std::chrono::milliseconds(300)));

    stuck.release();
    ASSERT_TRUE(kstest::runUntil([&] { return running->done.load(); }));
    EXPECT_THROW(std::rethrow_exception(running->failure), std::runtime_error);
    EXPECT_EQ(stuck.callsAfterCallerDone, 0);
    EXPECT_TRUE(kstest::runUntil([&] { return listerAlive.expired() && clockAlive.expired(); }));
    EXPECT_EQ(trackCount(), 0);
}

TEST_F(ScannerTest, twoScansOfOneLibraryTakeTurns) {
    AudioFixtures::makeAll(music, wavFiles(3));
    auto first = std::make_shared<StuckLister>(at("A/B/1.wav"));
    auto second = std::make_shared<StuckLister>(QString());
    auto third = std::make_shared<StuckLister>(QString());
    std::vector<ScanProgress> firstMessages, secondMessages, thirdMessages;
    const auto start = [&](std::shared_ptr<StuckLister> lister, std::vector<ScanProgress>& messages,
                           ks::ScanCancel* cancel, const QString& databaseFile) {
        auto running = std::make_shared<Running>();
        auto followed = follow(running, ks::scanLibrary(
                                            art, cancel, databaseFile, libraryId,
                                            [&messages](const ScanProgress& progress) { messages.push_back(progress); },
                                            std::nullopt, music, {std::move(lister), sharedClock}));
        return std::make_pair(running, std::move(followed));
    };

    auto [firstRunning, firstTask] = start(first, firstMessages, nullptr, databasePath());
    ASSERT_TRUE(kstest::runUntil([&] { return first->stuck.load(); }));
    // The same library under another name of its database file waits; so does a scan whose
    // owner then cancels it, which ends without touching anything.
    ks::ScanCancel thirdCancel;
    auto [secondRunning, secondTask] = start(second, secondMessages, nullptr, at("../library.db"));
    auto [thirdRunning, thirdTask] = start(third, thirdMessages, &thirdCancel, databasePath());
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(second->calls, 0);
    EXPECT_TRUE(secondMessages.empty());
    thirdCancel.cancel();
    ASSERT_TRUE(kstest::runUntil([&] { return thirdRunning->done.load(); }));
    EXPECT_EQ(thirdMessages, (std::vector<ScanProgress>{{0, 0, true, false, std::nullopt}}));
    EXPECT_EQ(third->calls, 0);

    second->callerDone = &firstRunning->done;
    first->release();
    ASSERT_TRUE(kstest::runUntil([&] { return firstRunning->done.load() && secondRunning->done.load(); }));
    EXPECT_FALSE(firstRunning->failure);
    EXPECT_FALSE(secondRunning->failure);
    EXPECT_GT(second->calls, 0);
    EXPECT_EQ(second->callsAfterCallerDone, second->calls); // every one after the first scan had ended
    ASSERT_FALSE(firstMessages.empty());
    ASSERT_FALSE(secondMessages.empty());
    EXPECT_EQ(firstMessages.back(), (ScanProgress{3, 3, true, false, std::nullopt}));
    EXPECT_EQ(secondMessages.back(), (ScanProgress{3, 0, true, false, std::nullopt}));
    EXPECT_EQ(trackCount(), 3);
}

TEST_F(ScannerTest, aFolderThatListsNothingDeletesNothing) {
    AudioFixtures::makeAll(music, {{"A/x.flac", soundOf(AudioFormat::Flac)}, {"B/y.flac", soundOf(AudioFormat::Flac)}});
    scan();
    const QString scanned = value("A/x.flac", "(SELECT scanned FROM libraries)");
    QDir(at("A")).removeRecursively();
    QDir(at("B")).removeRecursively();
    for (const auto& changed : {std::optional<QStringList>(), std::optional<QStringList>(QStringList{at("A/x.flac")})}) {
        SCOPED_TRACE(changed ? "partial" : "full");
        clock.advance(1000);
        const auto messages = scan(changed);
        EXPECT_EQ(messages.back().error, QStringLiteral("Couldn't read ") + music);
        EXPECT_EQ(trackCount(), 2);
        EXPECT_EQ(value("A/x.flac", "(SELECT scanned FROM libraries)"), scanned);
    }
    // A library without rows has nothing to lose: its empty folder is simply empty.
    local->db().exec(QStringLiteral("DELETE FROM tracks"));
    EXPECT_FALSE(scan().back().error.has_value());
}

TEST_F(ScannerTest, aMountPointWhoseFileSystemIsGoneDeletesNothing) {
    const QString realMusic = QFileInfo(music).canonicalFilePath();
    lister->devices.insert(realMusic, 4242); // mounted: not the device of the folder above
    AudioFixtures::makeAll(music, {{"A/x.flac", soundOf(AudioFormat::Flac)}, {"A/y.flac", soundOf(AudioFormat::Flac)}});
    scan();
    const auto x = idOf("A/x.flac");
    ASSERT_TRUE(x);

    // Unmounted: the bare folder of the parent's file system, with something written into it.
    QDir(at("A")).removeRecursively();
    AudioFixtures::makeAll(music, {{"stray.flac", soundOf(AudioFormat::Flac)}});
    lister->devices.clear();
    const auto unmounted = scan();
    EXPECT_EQ(unmounted.back().error, QStringLiteral("Couldn't read ") + music);
    EXPECT_EQ(trackCount(), 2);
    EXPECT_FALSE(idOf("stray.flac"));

    // Mounted again (under a new device number, as network file systems get): a normal scan.
    QFile::remove(at("stray.flac"));
    AudioFixtures::makeAll(music, {{"A/x.flac", soundOf(AudioFormat::Flac)}});
    lister->devices.insert(realMusic, 4343);
    const auto remounted = scan();
    EXPECT_FALSE(remounted.back().error.has_value());
    EXPECT_EQ(idOf("A/x.flac"), x);
    EXPECT_FALSE(idOf("A/y.flac"));

    // Moved onto the parent's file system for good: its rows' files are found there, so it is
    // the library, and from then on an ordinary folder.
    lister->devices.clear();
    AudioFixtures::makeAll(music, {{"A/z.flac", soundOf(AudioFormat::Flac)}});
    EXPECT_FALSE(scan().back().error.has_value());
    EXPECT_EQ(idOf("A/x.flac"), x);
    EXPECT_TRUE(idOf("A/z.flac"));
    EXPECT_FALSE(local->onOwnDevice(libraryId));
}

TEST_F(ScannerTest, aFolderWithNoMusicLeftDeletesNothing) {
    struct Case {
        const char* name;
        bool coverOnly; // else the album folders stay, empty
        bool partial;
    };
    for (const Case& test : {Case{"only a cover, full scan", true, false}, Case{"only a cover, partial scan", true, true},
                             Case{"empty folders, full scan", false, false}, Case{"empty folders, partial scan", false, true}}) {
        SCOPED_TRACE(test.name);
        local->db().exec(QStringLiteral("DELETE FROM tracks"));
        QDir(music).removeRecursively();
        AudioFixtures::makeAll(music, {{"A/x.flac", soundOf(AudioFormat::Flac)}, {"B/y.flac", soundOf(AudioFormat::Flac)}});
        scan();
        ASSERT_EQ(trackCount(), 2);
        const QString scanned = value("A/x.flac", "(SELECT scanned FROM libraries)");

        if (test.coverOnly) {
            QDir(at("A")).removeRecursively();
            QDir(at("B")).removeRecursively();
            writeBytes(at("cover.jpg"), "jpeg");
        } else {
            ASSERT_TRUE(QFile::remove(at("A/x.flac")));
            ASSERT_TRUE(QFile::remove(at("B/y.flac")));
        }
        clock.advance(1000);
        const auto messages =
            scan(test.partial ? std::optional<QStringList>(QStringList{at("A/x.flac"), at("B")}) : std::nullopt);
        EXPECT_EQ(messages.back().error, QStringLiteral("Couldn't read ") + music);
        EXPECT_EQ(trackCount(), 2);
        EXPECT_EQ(value("A/x.flac", "(SELECT scanned FROM libraries)"), scanned);

        // One piece of music beside them: the folder is the library, and the rest is gone.
        AudioFixtures::makeAll(music, {{"C/z.flac", soundOf(AudioFormat::Flac)}});
        const auto withMusic =
            scan(test.partial ? std::optional<QStringList>(QStringList{at("A/x.flac"), at("B"), at("C")}) : std::nullopt);
        EXPECT_FALSE(withMusic.back().error.has_value());
        EXPECT_FALSE(idOf("A/x.flac"));
        EXPECT_FALSE(idOf("B/y.flac"));
        EXPECT_TRUE(idOf("C/z.flac"));
    }
}

// The mount's device is given by the lister: mounts cannot be made in a test.
TEST_F(ScannerTest, aFileSystemNoLongerMountedWhereTheRowsCameFromDeletesNothing) {
    const QString realMusic = QFileInfo(music).canonicalFilePath();
    const QString realAbove = QFileInfo(dir.path()).canonicalFilePath();
    struct Case {
        const char* name;
        bool mountedAbove;       // the folder lies inside the mount, else it is the mount point
        const char* bareFile;    // what the folder of the unmounted mount point holds
    };
    for (const Case& test : {Case{"the mount point itself, a row's file in the bare folder", false, "A/x.flac"},
                             Case{"inside the mount, a stray file in the bare folder", true, "stray.flac"},
                             Case{"inside the mount, a row's file in the bare folder", true, "A/x.flac"}}) {
        SCOPED_TRACE(test.name);
        local->removeLibrary(libraryId);
        libraryId = local->addLibrary(QStringLiteral("Music"), music);
        QDir(music).removeRecursively();
        const auto mount = [&](quint64 device) {
            lister->devices.clear();
            lister->devices.insert(realMusic, device);
            if (test.mountedAbove) lister->devices.insert(realAbove, device);
        };
        mount(4242);
        AudioFixtures::makeAll(music, {{"A/x.flac", soundOf(AudioFormat::Flac)}, {"A/y.flac", soundOf(AudioFormat::Flac)}});
        scan();
        ASSERT_EQ(trackCount(), 2);

        lister->devices.clear();
        QDir(music).removeRecursively();
        AudioFixtures::makeAll(music, {{QString::fromLatin1(test.bareFile), soundOf(AudioFormat::Flac)}});
        const auto unmounted = scan();
        EXPECT_EQ(unmounted.back().error, QStringLiteral("Couldn't read ") + music);
        EXPECT_EQ(trackCount(), 2);
        EXPECT_FALSE(idOf("stray.flac"));

        // Mounted again at the same place under a new device number: an ordinary scan.
        QDir(music).removeRecursively();
        AudioFixtures::makeAll(music, {{"A/x.flac", soundOf(AudioFormat::Flac)}});
        mount(4343);
        const auto remounted = scan();
        EXPECT_FALSE(remounted.back().error.has_value());
        EXPECT_TRUE(idOf("A/x.flac"));
        EXPECT_FALSE(idOf("A/y.flac"));
    }
    lister->devices.clear();
}

// A file system of its own (a tmpfs) mounted on a folder inside the library, then unmounted: its
// rows wait as those of an unreadable folder until it is back, full and partial scans alike. Once
// its files are found in the bare folder itself, the folder is an ordinary one again.
TEST_F(ScannerTest, aSubfolderWhoseMountIsGoneKeepsItsRows) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    const QString mountPoint = at("Mounted");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QByteArray native = QFile::encodeName(mountPoint);
    const auto mount = [&] { return ::mount("ks-scan-test", native.constData(), "tmpfs", 0, "size=16m") == 0; };
    if (!mount()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs: " << std::strerror(errno);
    bool mounted = true;
    const auto unmount = [&] {
        if (mounted) mounted = ::umount2(native.constData(), 0) != 0;
        return !mounted;
    };
    const auto unmountAtEnd = qScopeGuard([&] { unmount(); });

    const std::vector<std::pair<QString, FixtureSound>> below{{"Mounted/B/1.flac", soundOf(AudioFormat::Flac)},
                                                              {"Mounted/B/2.flac", soundOf(AudioFormat::Flac)},
                                                              {"Mounted/3.flac", soundOf(AudioFormat::Flac)}};
    AudioFixtures::makeAll(music, {{"A/1.flac", soundOf(AudioFormat::Flac)},
                                   {"A/2.flac", soundOf(AudioFormat::Flac)},
                                   {"A/3.flac", soundOf(AudioFormat::Flac)}});
    AudioFixtures::makeAll(music, below);
    EXPECT_FALSE(scan().back().error.has_value());
    ASSERT_EQ(trackCount(), 6);
    const auto mountedId = idOf("Mounted/B/1.flac");

    ASSERT_TRUE(unmount());
    ASSERT_FALSE(QFileInfo::exists(at("Mounted/B/1.flac")));
    for (const auto& changed : {std::optional<QStringList>(), std::optional<QStringList>(QStringList{at("Mounted/B/1.flac")}),
                                std::optional<QStringList>(QStringList{at("Mounted")}), std::optional<QStringList>()}) {
        SCOPED_TRACE(changed ? changed->join(u' ').toStdString() : "full");
        clock.advance(1000);
        const auto messages = scan(changed);
        EXPECT_EQ(messages.back().error, QStringLiteral("Couldn't read ") + mountPoint);
        EXPECT_EQ(trackCount(), 6);
    }

    // Mounted again: an ordinary scan, the rows kept under their ids.
    ASSERT_TRUE(mount());
    mounted = true;
    AudioFixtures::makeAll(music, below);
    EXPECT_FALSE(scan().back().error.has_value());
    EXPECT_EQ(trackCount(), 6);
    EXPECT_EQ(idOf("Mounted/B/1.flac"), mountedId);

    // Its files copied into the bare folder for good: an ordinary folder, whose deletions count.
    ASSERT_TRUE(unmount());
    AudioFixtures::makeAll(music, below);
    EXPECT_FALSE(scan().back().error.has_value());
    EXPECT_EQ(trackCount(), 6);
    ASSERT_TRUE(QFile::remove(at("Mounted/3.flac")));
    EXPECT_FALSE(scan().back().error.has_value());
    EXPECT_EQ(trackCount(), 5);
    EXPECT_FALSE(idOf("Mounted/3.flac"));
}

TEST_F(ScannerTest, aCaseOnlyRenameOnACaseInsensitiveFileSystemKeepsTheRow) {
    AudioFixtures::makeAll(music, {{"Abba/Song.flac", soundOf(AudioFormat::Flac)},
                                   {"Beta/x.flac", soundOf(AudioFormat::Flac)},
                                   {"Gamma/Kept.flac", soundOf(AudioFormat::Flac)}});
    lister->caseBlind = true;
    scan();
    const auto song = idOf("Abba/Song.flac");
    const auto x = idOf("Beta/x.flac");
    ASSERT_TRUE(song && x);

    ASSERT_TRUE(QFile::rename(at("Abba/Song.flac"), at("Abba/song.flac")));
    ASSERT_TRUE(QDir(music).rename(QStringLiteral("Beta"), QStringLiteral("BETA")));
    ASSERT_TRUE(lister->status(at("Abba/Song.flac"))); // the old letters still answer
    const auto messages = scan();
    EXPECT_EQ(idOf("Abba/song.flac"), song);
    EXPECT_EQ(idOf("BETA/x.flac"), x);
    EXPECT_FALSE(idOf("Abba/Song.flac"));
    EXPECT_FALSE(idOf("Beta/x.flac"));
    EXPECT_EQ(trackCount(), 3);
    EXPECT_EQ(messages.back().changed, 2);
}

TEST_F(ScannerTest, aScanThatEndsAfterWritingRowsLeavesTheRebuildToTheNext) {
    struct Case {
        const char* name;
        bool cancelAtThird; // else the third file's row fails to commit
    };
    for (const Case& test : {Case{"cancelled", true}, Case{"failed", false}}) {
        SCOPED_TRACE(test.name);
        local->db().exec(QStringLiteral("DELETE FROM tracks; DROP TRIGGER IF EXISTS fail_third"));
        const auto tagged = [](const char* album) { return soundOf(AudioFormat::Flac, {{"album", {album}}}); };
        AudioFixtures::makeAll(music, {{"A/1.flac", tagged("Old")}, {"A/2.flac", tagged("Old")}, {"A/3.flac", tagged("Old")}});
        scan();
        ASSERT_EQ(albumTitles(), QStringList{QStringLiteral("Old (3)")});

        AudioFixtures::makeAll(music, {{"A/1.flac", tagged("New")}, {"A/2.flac", tagged("New")}, {"A/3.flac", tagged("New")}});
        local->db().run(QStringLiteral("UPDATE tracks SET mtime = 0"));
        if (!test.cancelAtThird)
            local->db().exec(QStringLiteral("CREATE TRIGGER fail_third BEFORE INSERT ON tracks WHEN NEW.path LIKE '%/3.flac' "
                                            "BEGIN SELECT RAISE(ABORT, 'no room for this row'); END"));
        // Two seconds pass at the second file, so the first two rows are committed on their own.
        ks::ScanCancel cancel;
        lister->onStatus = [&](const QString& path) {
            if (path == at("A/2.flac")) clock.advance(2001);
            if (path == at("A/3.flac") && test.cancelAtThird) cancel.cancel();
        };
        std::vector<ScanProgress> ended;
        if (test.cancelAtThird) {
            ended = scan(std::nullopt, &cancel);
        } else {
            ended = scanInWorker();
        }
        lister->onStatus = {};
        local->db().exec(QStringLiteral("DROP TRIGGER IF EXISTS fail_third"));
        EXPECT_FALSE(anyRebuild(ended));
        EXPECT_EQ(value("A/1.flac", "album"), QStringLiteral("New"));
        EXPECT_EQ(value("A/3.flac", "album"), QStringLiteral("Old"));
        // Recorded with the rows, so that a scan killed here would leave the same.
        EXPECT_TRUE(ks::LocalDb::open(databasePath(), clock).indexBehind(libraryId));

        const auto next = scan(QStringList{});
        EXPECT_EQ(next.back().changed, 0);
        EXPECT_TRUE(anyRebuild(next));
        EXPECT_EQ(albumTitles(), (QStringList{QStringLiteral("New (2)"), QStringLiteral("Old (1)")}));
        EXPECT_FALSE(local->indexBehind(libraryId));
        EXPECT_FALSE(anyRebuild(scan(QStringList{})));
    }
}

TEST_F(ScannerTest, companionFilesAreSkippedAndUnreadableNamesAreCounted) {
    AudioFixtures::makeAll(music, {{"A/song.flac", soundOf(AudioFormat::Flac)}, {"Locked/x.flac", soundOf(AudioFormat::Flac)}});
    writeBytes(at("A/._song.flac"), QByteArray("\x00\x05\x16\x07\x00\x02\x00\x00Mac OS X        ", 24));
    writeBytes(at("._top.mp3"), QByteArray("\x00\x05\x16\x07", 4));
    const QByteArray song = kstest::bytesOfFile(at("A/song.flac"));
    // Files whose names are not UTF-8, and files of any name in folders whose names are not: the
    // audio among them (two beside B's other files, three below the folder "Ny\xe5") is counted.
    QDir().mkpath(at("B"));
    // Qt cannot remove what it cannot name: the temporary folder goes with these gone first.
    const auto removeRaw = qScopeGuard([this] {
        const std::string root = QFile::encodeName(music).toStdString();
        std::error_code ignored;
        std::filesystem::remove_all(root + "/B", ignored);
        std::filesystem::remove_all(root + "/Ny\xe5", ignored);
    });
    for (const QByteArray& folder : {QByteArray("Ny\xe5"), QByteArray("Ny\xe5/Disc \xb2")})
        ASSERT_EQ(::mkdir((QFile::encodeName(music) + '/' + folder).constData(), 0755), 0);
    for (const QByteArray& name : {QByteArray("B/caf\xe9.flac"), QByteArray("B/\xff\xfe.MP3"), QByteArray("B/r\xe9sum\xe9.txt"),
                                   QByteArray("Ny\xe5/one.flac"), QByteArray("Ny\xe5/cover.jpg"),
                                   QByteArray("Ny\xe5/Disc \xb2/two.flac"), QByteArray("Ny\xe5/Disc \xb2/thr\xe9\xe9.ogg")}) {
        const QByteArray path = QFile::encodeName(music) + '/' + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, song.constData(), size_t(song.size())), song.size());
        ::close(fd);
    }
    lister->unlistable.insert(at("Locked"));

    const auto messages = scan();
    EXPECT_EQ(messages.back().seen, 1);
    EXPECT_EQ(trackCount(), 1);
    EXPECT_TRUE(idOf("A/song.flac"));
    EXPECT_EQ(messages.back().error,
              QStringLiteral("Couldn't read ") + at("Locked") + QStringLiteral("; 5 files with names that cannot be read were skipped"));
}

TEST_F(ScannerTest, aFolderTakesItsCoverFromTheFirstFileThatHasOneWhateverIsReadAhead) {
    const auto withPicture = [](AudioFormat format, unsigned rgb) {
        FixtureSound sound = soundOf(format);
        sound.picture = kstest::FixturePicture{AudioFixtures::pngPicture(2, 2, rgb)};
        return sound;
    };
    AudioFixtures::makeAll(music, {{"Mixed/1.flac", soundOf(AudioFormat::Flac)},
                                   {"Mixed/2.flac", withPicture(AudioFormat::Flac, 0xff0000)},
                                   {"Mixed/3.mp3", withPicture(AudioFormat::Mp3, 0x00ff00)},
                                   {"Mixed/4.flac", withPicture(AudioFormat::Flac, 0x0000ff)},
                                   {"Every/1.mp3", withPicture(AudioFormat::Mp3, 0x111111)},
                                   {"Every/2.mp3", withPicture(AudioFormat::Mp3, 0x222222)},
                                   {"Every/3.flac", withPicture(AudioFormat::Flac, 0x333333)}});
    scan();
    EXPECT_EQ(value("Mixed/1.flac", "art_path"), QStringLiteral("NULL"));
    const QString mixed = value("Mixed/2.flac", "art_path");
    EXPECT_EQ(coverBytes(mixed), AudioFixtures::pngPicture(2, 2, 0xff0000));
    EXPECT_EQ(value("Mixed/3.mp3", "art_path"), mixed);
    EXPECT_EQ(value("Mixed/4.flac", "art_path"), mixed);
    const QString every = value("Every/1.mp3", "art_path");
    EXPECT_EQ(coverBytes(every), AudioFixtures::pngPicture(2, 2, 0x111111));
    EXPECT_EQ(value("Every/3.flac", "art_path"), every);
}

TEST_F(ScannerTest, onlyTheReadsHandedOutBeforeAFolderHasItsCoverAskForPictures) {
    // Every track embeds a large picture of its own: the folder's first read gives the cover, and
    // the reads handed out while it runs, or after, leave the pictures in the files.
    const auto largePicture = [](char fill) {
        QByteArray bytes = AudioFixtures::pngPicture(2, 2, 0x102030);
        bytes += QByteArray(1 << 20, fill);
        return bytes;
    };
    std::vector<std::pair<QString, FixtureSound>> files;
    for (const QString& folder : {QStringLiteral("First"), QStringLiteral("Second")}) {
        for (int i = 1; i <= 4; ++i) {
            auto sound = soundOf(i % 2 ? AudioFormat::Flac : AudioFormat::Mp3);
            sound.picture = kstest::FixturePicture{largePicture(char(folder.size() * 10 + i))};
            files.push_back({QStringLiteral("%1/%2.%3").arg(folder).arg(i).arg(i % 2 ? "flac" : "mp3"), sound});
        }
    }
    AudioFixtures::makeAll(music, files);
    scan();
    EXPECT_EQ(picturedReads, 2);
    for (const QString& folder : {QStringLiteral("First"), QStringLiteral("Second")}) {
        SCOPED_TRACE(folder.toStdString());
        const QString cover = value(folder + QStringLiteral("/1.flac"), "art_path");
        EXPECT_EQ(coverBytes(cover), largePicture(char(folder.size() * 10 + 1)));
        EXPECT_TRUE(ks::EmbeddedCover::fromKey(cover)->place); // the picture's bytes are named by their place
        for (int i = 2; i <= 4; ++i)
            EXPECT_EQ(value(QStringLiteral("%1/%2.%3").arg(folder).arg(i).arg(i % 2 ? "flac" : "mp3"), "art_path"), cover);
    }
}

// A library that an earlier scan filled names copies of its covers in the art folder: those rows
// keep them while their files stay as they were, a file read again names its cover where it is,
// and the user's rating of it stays.
TEST_F(ScannerTest, rowsThatNameACopiedCoverKeepItUntilTheirFileIsReadAgainAndKeepTheirRating) {
    FixtureSound sound = soundOf(AudioFormat::Flac);
    sound.picture = kstest::FixturePicture{AudioFixtures::pngPicture(2, 2, 0x00ff00)};
    AudioFixtures::makeAll(music, {{"Old/1.flac", sound}, {"Old/2.flac", sound}});
    scan();
    const QString copied = QDir(art).filePath(QStringLiteral("copied.png"));
    writeBytes(copied, AudioFixtures::pngPicture(2, 2, 0x00ff00));
    local->db().run(QStringLiteral("UPDATE tracks SET art_path = ?, rating = 4"), copied);

    scan();
    EXPECT_EQ(value("Old/1.flac", "art_path"), copied);
    EXPECT_EQ(value("Old/2.flac", "art_path"), copied);

    sound.picture = kstest::FixturePicture{AudioFixtures::pngPicture(2, 2, 0xff0000)};
    AudioFixtures::makeAll(music, {{"Old/1.flac", sound}});
    scan();
    const QString now = value("Old/1.flac", "art_path");
    EXPECT_EQ(coverBytes(now), AudioFixtures::pngPicture(2, 2, 0xff0000));
    EXPECT_EQ(value("Old/1.flac", "rating"), QStringLiteral("4.0"));
    EXPECT_EQ(value("Old/2.flac", "art_path"), copied);
    EXPECT_TRUE(QFileInfo::exists(copied));
}

TEST_F(ScannerTest, aFolderKeepsTheCoverOfItsFilesAsTheyChangeGoAndAreRenamed) {
    const auto withPicture = [](AudioFormat format, unsigned rgb) {
        FixtureSound sound = soundOf(format);
        sound.picture = kstest::FixturePicture{AudioFixtures::pngPicture(2, 2, rgb)};
        return sound;
    };
    AudioFixtures::makeAll(music, {{"Open/1.mp3", withPicture(AudioFormat::Mp3, 0x00ff00)},
                                   {"Open/2.flac", withPicture(AudioFormat::Flac, 0xff0000)},
                                   {"Open/3.m4a", withPicture(AudioFormat::M4aAac, 0x0000ff)},
                                   {"Other/1.flac", withPicture(AudioFormat::Flac, 0x123456)}});
    scan();
    const QString first = value("Open/1.mp3", "art_path");
    EXPECT_EQ(coverBytes(first), AudioFixtures::pngPicture(2, 2, 0x00ff00));
    for (const char* file : {"Open/2.flac", "Open/3.m4a"}) EXPECT_EQ(value(file, "art_path"), first) << file;
    const QString other = value("Other/1.flac", "art_path");

    // The file changes: its key gives the picture it holds now, before any scan, and after the
    // scan every row of the folder names the new key.
    AudioFixtures::makeAll(music, {{"Open/1.mp3", withPicture(AudioFormat::Mp3, 0xffff00)}});
    EXPECT_EQ(coverBytes(first), AudioFixtures::pngPicture(2, 2, 0xffff00));
    scan();
    const QString changed = value("Open/1.mp3", "art_path");
    EXPECT_NE(changed, first);
    for (const char* file : {"Open/2.flac", "Open/3.m4a"}) EXPECT_EQ(value(file, "art_path"), changed) << file;

    // The file loses its picture: the folder takes the cover of its first file that holds one.
    AudioFixtures::makeAll(music, {{"Open/1.mp3", soundOf(AudioFormat::Mp3)}});
    EXPECT_THROW(coverBytes(changed), ks::Error);
    scan();
    const QString second = value("Open/2.flac", "art_path");
    EXPECT_EQ(coverBytes(second), AudioFixtures::pngPicture(2, 2, 0xff0000));
    EXPECT_EQ(value("Open/3.m4a", "art_path"), second);

    // The file gets its picture back and then goes: its key gives nothing, and the scan gives
    // the folder the cover of its first file that holds one.
    AudioFixtures::makeAll(music, {{"Open/1.mp3", withPicture(AudioFormat::Mp3, 0x00ff00)}});
    scan();
    const QString again = value("Open/1.mp3", "art_path");
    EXPECT_EQ(coverBytes(again), AudioFixtures::pngPicture(2, 2, 0x00ff00));
    QFile::remove(at("Open/1.mp3"));
    EXPECT_THROW(coverBytes(again), ks::Error);
    scan();
    EXPECT_EQ(value("Open/2.flac", "art_path"), second);
    EXPECT_EQ(value("Open/3.m4a", "art_path"), second);

    // Renamed, the file's row names it under its new name, and so does the folder.
    ASSERT_TRUE(QFile::rename(at("Open/2.flac"), at("Open/2.FLAC")));
    scan();
    const QString renamed = value("Open/2.FLAC", "art_path");
    EXPECT_EQ(ks::EmbeddedCover::fromKey(renamed)->file, at("Open/2.FLAC"));
    EXPECT_EQ(coverBytes(renamed), AudioFixtures::pngPicture(2, 2, 0xff0000));
    EXPECT_EQ(value("Open/3.m4a", "art_path"), renamed);

    // The other folder was never touched; nothing was copied.
    EXPECT_EQ(value("Other/1.flac", "art_path"), other);
    EXPECT_TRUE(QDir(art).isEmpty());
}

} // namespace

TEST(EmbeddedCover, aKeyNamesItsFileAndPlaceWhateverThePathHolds) {
    const QStringList paths{QStringLiteral("/music/a b/01 song.flac"), QStringLiteral("/music/100%/x?y#z.mp3"),
                            QStringLiteral("/music/\u03a9 \u05d0/\u00e9.m4a"), QStringLiteral("/music/a+b&c=d/;.flac")};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const ks::EmbeddedCover placed{path, 1234, 5678, ks::PicturePlace{42, 4096}, 0};
        const ks::EmbeddedCover indexed{path, 1, 2, std::nullopt, 3};
        for (const ks::EmbeddedCover* cover : {&placed, &indexed}) {
            const auto back = ks::EmbeddedCover::fromKey(cover->key());
            ASSERT_TRUE(back);
            EXPECT_EQ(back->file, path);
            EXPECT_EQ(back->modifiedMs, cover->modifiedMs);
            EXPECT_EQ(back->size, cover->size);
            EXPECT_EQ(back->place.has_value(), cover->place.has_value());
            if (cover->place) {
                EXPECT_EQ(back->place->offset, cover->place->offset);
                EXPECT_EQ(back->place->size, cover->place->size);
            }
            EXPECT_EQ(back->index, cover->index);
            EXPECT_TRUE(ks::EmbeddedCover::isKey(cover->key()));
        }
    }
    const QStringList notKeys{QStringLiteral("/art/cover.jpg"),
                              QStringLiteral("kestrand-cover:relative/a.flac?modified=1&size=2&picture=0"),
                              QStringLiteral("kestrand-cover:/a/../b.flac?modified=1&size=2&picture=0"),
                              QStringLiteral("kestrand-cover:/a.flac?modified=1&picture=0"),
                              QStringLiteral("kestrand-cover:/a.flac?modified=1&size=2"),
                              QStringLiteral("kestrand-cover:/a.flac?modified=x&size=2&picture=0"),
                              QStringLiteral("kestrand-cover:/a.flac?modified=1&size=-2&picture=0"),
                              QStringLiteral("kestrand-coverx:/a.flac?modified=1&size=2&picture=0"),
                              QStringLiteral("file:///a.flac?modified=1&size=2&picture=0")};
    for (const QString& key : notKeys) EXPECT_FALSE(ks::EmbeddedCover::fromKey(key)) << key.toStdString();
}

TEST(EmbeddedCover, readsThePictureAtItsPlaceOnlyWhileTheFileIsAsItWasRead) {
    QTemporaryDir dir;
    // Only a picture of a large block is left where it stands (smaller ones are held, by index):
    // bytes after the PNG's end make it one.
    const QByteArray small = AudioFixtures::pngPicture(3, 3, 0xabcdef);
    const QByteArray picture = small + QByteArray(100 << 10, '\0');
    FixtureSound sound = soundOf(AudioFormat::Flac, {{QStringLiteral("title"), {QStringLiteral("Harbour")}}});
    sound.picture = kstest::FixturePicture{picture};
    FixtureSound smallSound = soundOf(AudioFormat::Flac);
    smallSound.picture = kstest::FixturePicture{small};
    AudioFixtures::makeAll(dir.path(), {{"a.flac", sound}, {"small.flac", smallSound}});
    const QString smallFile = QDir(dir.path()).filePath(QStringLiteral("small.flac"));
    const ks::FolderLister::Status smallStatus = *ks::FolderLister::system().status(smallFile);
    const ks::EmbeddedCover indexed{smallFile, smallStatus.modifiedMs, smallStatus.size, std::nullopt, 0};
    EXPECT_EQ(indexed.bytes(), small);

    const QString file = QDir(dir.path()).filePath(QStringLiteral("a.flac"));
    const ks::AudioMetadata metadata = ks::TagReader::readLeavingPicturesInPlace(file);
    ASSERT_EQ(metadata.pictures.size(), 1u);
    ASSERT_TRUE(metadata.pictures.front().place);
    EXPECT_TRUE(metadata.pictures.front().data.isEmpty());
    EXPECT_EQ(metadata.pictures.front().mime, QStringLiteral("image/png"));
    EXPECT_EQ(metadata.title, QStringLiteral("Harbour")); // the blocks around the picture are read
    const ks::FolderLister::Status status = *ks::FolderLister::system().status(file);
    const ks::EmbeddedCover cover{file, status.modifiedMs, status.size, metadata.pictures.front().place, 0};
    EXPECT_TRUE(cover.fileUnchanged());
    EXPECT_EQ(cover.bytes(), picture);

    // A place that no longer holds a picture (a stamp that says the file changed) is not read:
    // the cover is found in the tags again.
    ks::EmbeddedCover moved = cover;
    moved.place->offset += 1;
    moved.modifiedMs -= 1000;
    EXPECT_FALSE(moved.fileUnchanged());
    EXPECT_EQ(moved.bytes(), picture);

    // Cut short inside the picture, the file holds no cover: a sentence, never other bytes.
    const QByteArray whole = kstest::bytesOfFile(file);
    kstest::writeBytesToFile(file, whole.left(cover.place->offset + 10));
    EXPECT_THROW(cover.bytes(), ks::Error);
    QFile::remove(file);
    EXPECT_THROW(cover.bytes(), ks::Error);
}
