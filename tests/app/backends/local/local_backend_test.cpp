/*
 * These tests run the local backend on a temporary database and folders, with a fake clock in
 * place of timers and, in most cases, the real inotify watcher. Scans, reads and file events need
 * the event loop, so tests wait with runTask or runUntil, while delays pass only when the clock is
 * advanced. Each notification is recorded with the scan state of that moment, which later shows
 * whether a scan was whole or partial. A test reopens the backend by calling close() and then
 * open() on the same database path, which is how a restart is played through.
 */
#include "app/backends/local/local_backend.h"

#include "ks_core/shares/share_connect.h"
#include "platform/linux/inotify_folder_watch.h"
#include "tests/ks_core/library_db/local_db_rows.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/inotify.h>

#include <cerrno>

#include <algorithm>
#include <chrono>

namespace {

using app::LocalBackend;
using kstest::AudioFixtures;
using kstest::AudioFormat;
using kstest::runTask;
using kstest::runUntil;
using kstest::soundOf;
using namespace std::chrono_literals;

// The machine's watcher, remembering the last watch it started.
class RecordingWatcher final : public platform::FolderWatcher {
public:
    // Ownership passes to the caller; the watcher keeps just a pointer, through which tests emit
    // the watch's signals themselves.
    std::unique_ptr<platform::FolderWatch> watch(const QString& folder) override {
        auto watch = real.watch(folder);
        last = watch.get();
        return watch;
    }

    platform::InotifyFolderWatcher real;
    // A QPointer turns null when the backend destroys the watch, so tests can assert that it is
    // still alive before they emit on it.
    QPointer<platform::FolderWatch> last;
};

// What the sources panel would have shown at each notification.
struct Shown {
    bool scanning;
    bool updating;
    std::optional<QString> scanId;
};

// Parent folders are made on the way, so a name such as "Old/Song.lrc" can be passed as it is.
void putLocalFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Lets the event loop run for a while, so that file events arrive.
void settle(std::chrono::milliseconds time = 300ms) { runUntil([] { return false; }, time); }

class LocalBackendTest : public ::testing::Test {
protected:
    // Closing here also covers tests that leave early through a failed ASSERT; after a test that
    // closed by itself it does nothing.
    void TearDown() override { close(); }

    // An empty path means the test's own database file.
    void open(const QString& path = {}) {
        LocalBackend::Options options;
        options.clock = &clock;
        options.watcher = &watcher;
        source = runTask(LocalBackend::open(art, path.isEmpty() ? dbPath : path, options));
        // Records of an earlier open are dropped, so showedScan() speaks only of the backend that
        // is open now.
        shown.clear();
        // The backend is also the context object, so the connection ends with it and cannot call
        // into a source that was reset.
        QObject::connect(source.get(), &LocalBackend::changed, source.get(),
                         [this] { shown.push_back({source->scanning(), source->updating(), source->scanId()}); });
    }

    void close() {
        if (!source) return;
        // Running scans are given time to finish before the connections are closed under them.
        runUntil([&] { return !source->isDraining(); });
        source->dispose();
        source.reset();
    }

    // A folder whose rows are written straight into the database, marked as scanned.
    QString syntheticFolder(const QString& name, int tracks) {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        // The folder is registered through the backend, so it gets a real library id and shows in
        // the list; just the track rows are made up.
        const ks::Library library = runTask(source->addFolder(folder));
        auto& db = source->db().db();
        // One transaction holds all inserts; with 2001 tracks a commit for each row would make the
        // tests slow.
        db.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < tracks; ++i) {
            kstest::TrackRow row;
            // Ids are a letter followed by the row number, so mid(1) yields the number that the
            // tables use.
            row.library = library.id.mid(1).toLongLong();
            row.path = folder + QStringLiteral("/%1.flac").arg(i);
            row.artist = QStringLiteral("Artist");
            row.albumArtist = QStringLiteral("Artist");
            row.album = QStringLiteral("Album");
            kstest::insertTrack(db, row);
        }
        db.exec(QStringLiteral("COMMIT"));
        // Without this mark resume() would treat the folder as never scanned and start a whole
        // scan, and no files exist behind these rows.
        db.run(QStringLiteral("UPDATE libraries SET scanned = 1 WHERE id = ?"), library.id.mid(1).toLongLong());
        return library.id;
    }

    // Pass true to look for a partial scan and false for a whole one; notifications sent while
    // nothing was scanning do not count.
    bool showedScan(bool updating) const {
        return std::any_of(shown.begin(), shown.end(), [&](const Shown& s) { return s.scanning && s.updating == updating; });
    }

    // Order matters here: the paths below are built from dir, and source is declared after the
    // clock and the watcher it points to, so it is destroyed before them.
    kstest::FakeClock clock;
    RecordingWatcher watcher;
    QTemporaryDir dir;
    QString dbPath = dir.filePath(QStringLiteral("support/library.db"));
    QString art = dir.filePath(QStringLiteral("support/art"));
    QString music = dir.filePath(QStringLiteral("Music"));
    std::unique_ptr<LocalBackend> source;
    std::vector<Shown> shown;
};

TEST_F(LocalBackendTest, resumeScansWhatWasNeverScannedRereadsOldTracksAndOtherwiseOnlyWatches) {
    AudioFixtures::makeAll(music, {{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})},
                                   {"A/2.flac", soundOf(AudioFormat::Flac, {{"title", {"Two"}}})}});
    open();
    // Adding a folder does not mark it as scanned, so closing now leaves the state that the next
    // open has to notice.
    const QString id = runTask(source->addFolder(music)).id;
    close();

    // Never scanned: a whole scan.
    open();
    runTask(source->resume(), 60s);
    EXPECT_TRUE(showedScan(false));
    EXPECT_FALSE(showedScan(true));
    EXPECT_EQ(runTask(source->trackTotal()), 2);
    EXPECT_EQ(source->generation(), 1);
    close();

    // One track read by an older tag reader: a partial scan that reads only that one again.
    open();
    // Only 'Two' is set back to a lower reader version, so a scan that read both files again would
    // report 2 changes instead of 1.
    source->db().db().run(QStringLiteral("UPDATE tracks SET reader_version = 15 WHERE title = 'Two'"));
    runTask(source->resume(), 60s);
    EXPECT_TRUE(showedScan(true));
    EXPECT_FALSE(showedScan(false));
    EXPECT_EQ(source->scanChanged(), 1);
    close();

    // Up to date: no scan, the folder is watched.
    open();
    runTask(source->resume(), 60s);
    EXPECT_FALSE(source->isDraining());
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](const Shown& s) { return s.scanning; }));
    // The watch may start after resume() has returned, hence the wait instead of a direct check.
    EXPECT_TRUE(runUntil([&] { return source->isWatched(id); }));
    // The revision starts at 0 with each open, and a start that finds nothing to do must not raise
    // it.
    EXPECT_EQ(source->revision(), 0);
}

TEST_F(LocalBackendTest, tracksByIdAsksAtMostFiveHundredIdsPerStatement) {
    open();
    syntheticFolder(QStringLiteral("Many"), 1001);
    QStringList ids;
    // In a fresh database the inserted rows are numbered from 1, so these ids match the 1001
    // tracks.
    for (int i = 1; i <= 1001; ++i) ids.append(QStringLiteral("t%1").arg(i));
    // An id without a row still takes a place in the third statement but yields no track: 1002 ids
    // go in and 1001 tracks come out.
    ids.append(QStringLiteral("t99999"));

    int statements = 0;
    // SQLite takes a plain function pointer, so the lambda can capture nothing and reaches the
    // count through the context argument.
    auto counter = [](unsigned, void* context, void* statement, void*) -> int {
        const QByteArray sql(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        // Other statements on this connection are traced as well; the prefix picks out just the
        // lookups by id.
        if (sql.startsWith("SELECT * FROM tracks WHERE id IN")) ++*static_cast<int*>(context);
        return 0;
    };
    sqlite3_trace_v2(source->db().db().handle(), SQLITE_TRACE_STMT, counter, &statements);
    const QList<ks::Track> tracks = runTask(source->tracksById(ids));
    // The trace is taken off again because the callback holds the address of a local variable.
    sqlite3_trace_v2(source->db().db().handle(), 0, nullptr, nullptr);
    EXPECT_EQ(statements, 3); // 500, 500 and 2 ids
    EXPECT_EQ(tracks.size(), 1001);

    // "x" and "t5a" do not have the form of a track id and are not reported as gone; "t99999" has
    // the form but no row, and "t5" exists.
    const QSet<QString> gone = runTask(source->tracksGone({QStringLiteral("t5"), QStringLiteral("t99999"),
                                                           QStringLiteral("x"), QStringLiteral("t5a")}));
    EXPECT_EQ(gone, QSet<QString>{QStringLiteral("t99999")});
}

TEST_F(LocalBackendTest, wholeLibraryReadsRunInTheReaderWorkerAndItemReadsOnTheMainConnection) {
    struct Case {
        bool onDisk;
        bool workerReadsAfterClose;
    };
    // The two cases are a database file, which a second connection can open too, and a database in
    // memory, which the reader cannot get at by itself.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        open(c.onDisk ? dbPath : LocalBackend::inMemory);
        syntheticFolder(QStringLiteral("Few%1").arg(c.onDisk), 3);
        EXPECT_EQ(runTask(source->tracks(std::nullopt)).size(), 3);
        // Once the main connection is closed, only the reader worker's own connection still reads.
        source->dispose();
        bool workerRead = false;
        // A refused read leaves workerRead false, so both outcomes end in the one comparison
        // below.
        try {
            workerRead = runTask(source->tracks(std::nullopt)).size() == 3;
        } catch (const ks::Error&) {
        }
        EXPECT_EQ(workerRead, c.workerReadsAfterClose) << c.onDisk;
        // Counting tracks and looking them up by id go through the main connection, so they fail
        // in both cases.
        EXPECT_THROW(runTask(source->trackTotal()), ks::Error);
        EXPECT_THROW(runTask(source->tracksById({QStringLiteral("t1")})), ks::Error);
        source.reset();
    }
}

TEST_F(LocalBackendTest, readsThatAnswerWithoutAQuery) {
    open();
    syntheticFolder(QStringLiteral("Few"), 2);
    // A text of blanks counts as no search at all, not as one that matches everything.
    const ks::SearchResults blank = runTask(source->search(QStringLiteral("   "), 10));
    EXPECT_TRUE(blank.artists.isEmpty() && blank.albums.isEmpty() && blank.tracks.isEmpty() &&
                blank.playlists.isEmpty() && blank.composers.isEmpty());
    // None of the three seed kinds may fail here; each answers with an empty list.
    for (const ks::RadioKind kind : {ks::RadioKind::album, ks::RadioKind::artist, ks::RadioKind::track}) {
        ks::RadioSeed seed;
        seed.kind = kind;
        seed.id = QStringLiteral("t1");
        EXPECT_TRUE(runTask(source->radioTracks(seed, std::nullopt, 10)).isEmpty());
    }
}

// Searches run on a worker that keeps the search text between them: what another connection
// commits in between is found by the next search, and searches asked at once all answer.
TEST_F(LocalBackendTest, searchesSeeWhatWasCommittedSinceTheLastOne) {
    open();
    const QString folder = syntheticFolder(QStringLiteral("Few"), 3); // titles are the paths: ".../0.flac"
    // Cutting a title down to its file name keeps the temporary folder out of the comparison; a
    // title without slashes, such as "Renamed", stays as it is.
    const auto titles = [](const ks::SearchResults& found) {
        QStringList list;
        for (const ks::Track& track : found.tracks) list.append(QFileInfo(track.title).fileName());
        return list;
    };
    // The capitals show that matching ignores case.
    EXPECT_EQ(titles(runTask(source->search(QStringLiteral("0.FLAC"), 10))), (QStringList{"0.flac"}));

    auto& db = source->db().db();
    kstest::TrackRow row;
    row.library = folder.mid(1).toLongLong();
    row.path = dir.filePath(QStringLiteral("Few/10.flac"));
    // The row is written straight to the database, so the backend is not told; the search has to
    // find out for itself that its kept text is stale.
    kstest::insertTrack(db, row);
    db.run(QStringLiteral("UPDATE tracks SET title = 'Renamed', sort_title = 'Renamed' WHERE path LIKE '%/1.flac'"));
    // "10.flac" contains "0.flac", so the new row must turn up beside the old one.
    EXPECT_EQ(titles(runTask(source->search(QStringLiteral("0.flac"), 10))), (QStringList{"0.flac", "10.flac"}));
    EXPECT_EQ(titles(runTask(source->search(QStringLiteral("renamed"), 10))), (QStringList{"Renamed"}));

    // Both searches are started before either is awaited, and the later one is awaited first, so
    // neither may drop or replace the other's answer.
    QCoro::Task<ks::SearchResults> first = source->search(QStringLiteral("2.flac"), 10);
    QCoro::Task<ks::SearchResults> second = source->search(QStringLiteral(".flac"), 2);
    // The titles "0.flac", "10.flac" and "2.flac" all match; the limit of 2 keeps the first two in
    // text order, where "10" comes before "2".
    EXPECT_EQ(titles(runTask(std::move(second))), (QStringList{"0.flac", "10.flac"}));
    EXPECT_EQ(titles(runTask(std::move(first))), (QStringList{"2.flac"}));
}

TEST_F(LocalBackendTest, playlistWritesKeepPositionsAndAFailedWriteChangesNothing) {
    open();
    syntheticFolder(QStringLiteral("Few"), 3);
    // Positions are read from the table because the playlist calls return items in order but not
    // the numbers behind that order.
    auto positions = [&](const QString& playlistId) {
        QList<qint64> found;
        auto rows = source->db().db().prepare(
            QStringLiteral("SELECT position FROM playlist_items WHERE playlist_id = ? ORDER BY position"));
        rows.bindAll(playlistId.mid(1).toLongLong());
        while (rows.step()) found.append(rows.int64(0));
        return found;
    };

    const ks::Playlist mix = runTask(source->createPlaylist(QStringLiteral("Mix"), {QStringLiteral("t1"), QStringLiteral("t2")}));
    EXPECT_EQ(mix.trackCount, 2);
    EXPECT_EQ(positions(mix.id), (QList<qint64>{0, 1}));
    // This makes a gap, so that the next add tells the two ways of numbering apart: highest
    // position plus one gives 8, the number of items would give 2.
    source->db().db().run(QStringLiteral("UPDATE playlist_items SET position = 7 WHERE track_id = 2"));
    runTask(source->addToPlaylist(mix.id, {QStringLiteral("t3")}));
    EXPECT_EQ(positions(mix.id), (QList<qint64>{0, 7, 8}));

    // The second track has no row: the first must not stay added either.
    EXPECT_THROW(runTask(source->addToPlaylist(mix.id, {QStringLiteral("t1"), QStringLiteral("t404")})), ks::Error);
    EXPECT_EQ(positions(mix.id), (QList<qint64>{0, 7, 8}));
    // A playlist that could not take all of its tracks must not be left behind empty or half
    // filled, which is why one playlist is listed below.
    EXPECT_THROW(runTask(source->createPlaylist(QStringLiteral("Broken"), {QStringLiteral("t1"), QStringLiteral("t404")})),
                 ks::Error);
    const QList<ks::Playlist> all = runTask(source->playlists());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().title, QStringLiteral("Mix"));

    const QList<ks::PlaylistItem> items = runTask(source->playlistItems(mix.id));
    ASSERT_EQ(items.size(), 3);
    // With no item to follow, the moved one goes to the front: 1, 2, 3 becomes 3, 1, 2. The rows
    // are numbered anew from 0, which closes the gap between 0 and 7.
    runTask(source->movePlaylistItem(mix.id, items[2].itemId, std::nullopt));
    const QList<ks::PlaylistItem> moved = runTask(source->playlistItems(mix.id));
    EXPECT_EQ(moved[0].itemId, items[2].itemId);
    EXPECT_EQ(moved[1].itemId, items[0].itemId);
    EXPECT_EQ(positions(mix.id), (QList<qint64>{0, 1, 2}));
    // Placed after the second item, the third returns to the end, so the order is 1, 2, 3 again.
    runTask(source->movePlaylistItem(mix.id, items[2].itemId, items[1].itemId));
    EXPECT_EQ(runTask(source->playlistItems(mix.id)).last().itemId, items[2].itemId);

    runTask(source->renamePlaylist(mix.id, QStringLiteral("Mix"), QStringLiteral("For the road")));
    // Called without a summary, the rename leaves the stored one alone; "For the road" from the
    // line before has to survive.
    runTask(source->renamePlaylist(mix.id, QStringLiteral("Road mix")));
    const ks::Playlist renamed = runTask(source->playlists()).first();
    EXPECT_EQ(renamed.title, QStringLiteral("Road mix"));
    EXPECT_EQ(renamed.summary, QStringLiteral("For the road"));

    runTask(source->setPlaylistCover(mix.id, QByteArray("jpeg bytes")));
    // The cover file is named after the playlist's row number, without the letter of its id.
    const QString cover = QDir(art).filePath(QStringLiteral("playlist_%1.jpg").arg(mix.id.mid(1)));
    EXPECT_EQ(runTask(source->playlists()).first().thumb, cover);

    source->dispose();
    // After dispose() a write fails with a message that can be shown, instead of reaching a closed
    // database.
    EXPECT_EQ(kstest::failureOf(source->createPlaylist(QStringLiteral("Late"), {})), QStringLiteral("The playlists are closed"));
    EXPECT_EQ(kstest::failureOf(source->addFolder(music)), QStringLiteral("The folders are closed"));
}

class WatchedFolderTest : public LocalBackendTest {
protected:
    // The first open scans the folder so that it counts as known; the second starts from there, as
    // after a restart, and only watches. Tests below thus begin with a revision of 0, one track
    // and no record of the setup scan.
    void SetUp() override {
        QDir().mkpath(music);
        AudioFixtures::make(music, QStringLiteral("Old/1.flac"), soundOf(AudioFormat::Flac, {{"title", {"Old"}}}));
        open();
        id = runTask(source->addFolder(music)).id;
        runTask(source->rescanFolder(id), 60s);
        close();
        open();
        runTask(source->resume());
        ASSERT_TRUE(runUntil([&] { return source->isWatched(id); }));
    }

    QString id;
};

TEST_F(WatchedFolderTest, aCopiedAlbumIsOnePartialScanOfItsFolderThreeSecondsAfterTheFirstChange) {
    // The files are built outside the watched folder, because writing tags in place would raise
    // events of its own; only the finished copies are seen.
    QTemporaryDir staging;
    const QStringList made = AudioFixtures::makeAll(
        staging.path(), {{"1.flac", soundOf(AudioFormat::Flac, {{"title", {"A"}}, {"album", {"New"}}})},
                         {"2.flac", soundOf(AudioFormat::Flac, {{"title", {"B"}}, {"album", {"New"}}})},
                         {"3.flac", soundOf(AudioFormat::Flac, {{"title", {"C"}}, {"album", {"New"}}})}});
    const QString album = music + QStringLiteral("/New Album");
    ASSERT_TRUE(QDir().mkpath(album));
    // An inotify watch does not cover subfolders, so the backend needs a moment to start watching
    // the new folder before files land in it.
    settle(100ms);
    for (const QString& file : made) ASSERT_TRUE(QFile::copy(file, album + QLatin1Char('/') + QFileInfo(file).fileName()));
    settle();

    // The fake clock stood still while the files were copied, so the delay runs in full from here:
    // one millisecond short of it nothing is queued, and the last one queues the scan.
    clock.advance(LocalBackend::seenSettleMs - 1);
    EXPECT_TRUE(source->queued().empty());
    clock.advance(1);
    ASSERT_EQ(source->queued().size(), 1u);
    EXPECT_EQ(source->queued().front().first, id);
    // Three files and their folder were seen, but the folder covers them, so it is the single path
    // to scan.
    EXPECT_EQ(source->queued().front().second, QStringList{album});

    ASSERT_TRUE(runUntil([&] { return !source->isDraining(); }, 60s));
    // One old track and three new ones make 4. A revision of 1 shows that the whole album arrived
    // as a single change.
    EXPECT_EQ(runTask(source->trackTotal()), 4);
    EXPECT_EQ(source->generation(), 1);
    EXPECT_EQ(source->revision(), 1);
}

TEST_F(WatchedFolderTest, picturesLyricsAndOtherIgnoredKindsStartNoScan) {
    // The names include a subfolder and an ending in capitals, so the ignored kinds must be told
    // by their ending at any depth and in any case.
    for (const char* name : {"cover.jpg", "Old/Song.lrc", "notes.TXT", "download.part", "list.m3u8"})
        putLocalFile(music + QLatin1Char('/') + QString::fromLatin1(name));
    settle();
    // No timer is running, so the changes were dismissed as they came in and not merely put off.
    EXPECT_EQ(clock.activeTimerCount(), 0);
    clock.advance(LocalBackend::seenSettleMs);
    EXPECT_TRUE(source->queued().empty());

    // A folder counts whatever its name.
    ASSERT_TRUE(QDir().mkpath(music + QStringLiteral("/Scans.jpg")));
    // A running timer is the sign that the event has arrived; advancing the clock any earlier
    // would pass the delay before it began.
    ASSERT_TRUE(runUntil([&] { return clock.activeTimerCount() > 0; }));
    clock.advance(LocalBackend::seenSettleMs);
    ASSERT_EQ(source->queued().size(), 1u);
    EXPECT_EQ(source->queued().front().second, QStringList{music + QStringLiteral("/Scans.jpg")});
}

TEST_F(WatchedFolderTest, anOverflowOfChangesLeadsToAWholeRescanTenSecondsLater) {
    ASSERT_TRUE(watcher.last);
    // The signal is sent by hand, which spares the test from flooding the kernel's event queue.
    Q_EMIT watcher.last->missed();
    // The mark is set at once and stays until a whole scan has gone through; the end of this test
    // checks that it is gone.
    EXPECT_TRUE(source->isMissed(id));
    clock.advance(LocalBackend::catchUpAfterMs - 1);
    EXPECT_TRUE(source->queued().empty());
    clock.advance(1);
    ASSERT_EQ(source->queued().size(), 1u);
    EXPECT_FALSE(source->queued().front().second); // whole
    ASSERT_TRUE(runUntil([&] { return !source->isDraining(); }, 60s));
    EXPECT_FALSE(source->isMissed(id));
    EXPECT_TRUE(showedScan(false));
}

TEST_F(WatchedFolderTest, aWatchThatEndsIsStartedAgainAfterAMinuteAndCatchesUpTenSecondsLater) {
    ASSERT_TRUE(watcher.last);
    // A watch that ends is lost immediately, and two delays follow one another: first the new
    // watch, then the scan for what happened in between.
    Q_EMIT watcher.last->failed(platform::WatchFailure::Gone, QStringLiteral("gone"));
    EXPECT_FALSE(source->isWatched(id));
    clock.advance(LocalBackend::rewatchAfterMs);
    ASSERT_TRUE(runUntil([&] { return source->isWatched(id); }));
    clock.advance(LocalBackend::catchUpAfterMs);
    ASSERT_EQ(source->queued().size(), 1u);
    // No paths are named because nobody saw what changed while the folder was unwatched, so the
    // scan has to be a whole one.
    EXPECT_FALSE(source->queued().front().second);
}

TEST_F(LocalBackendTest, aFolderThatIsALinkIsWatchedAndItsChangesScanned) {
    const QString disk = dir.filePath(QStringLiteral("Disk"));
    AudioFixtures::make(disk, QStringLiteral("Old/1.flac"), soundOf(AudioFormat::Flac, {{"title", {"Old"}}}));
    // The music path is now a symbolic link to "Disk", and the backend is given only the link.
    ASSERT_TRUE(QFile::link(disk, music));
    open();
    const QString id = runTask(source->addFolder(music)).id;
    runTask(source->rescanFolder(id), 60s);
    ASSERT_EQ(runTask(source->trackTotal()), 1);
    close();

    open();
    runTask(source->resume());
    ASSERT_TRUE(runUntil([&] { return source->isWatched(id); }));
    EXPECT_FALSE(source->isMissed(id));
    ASSERT_TRUE(QDir().mkpath(music + QStringLiteral("/New")));
    ASSERT_TRUE(runUntil([&] { return clock.activeTimerCount() > 0; }));
    clock.advance(LocalBackend::seenSettleMs);
    ASSERT_EQ(source->queued().size(), 1u);
    // The change is reported under the link's path and not under "Disk"; the stored tracks use
    // that same path, so the two can be matched.
    EXPECT_EQ(source->queued().front().second, QStringList{music + QStringLiteral("/New")});
}

TEST_F(LocalBackendTest, runningOutOfWatchesIsAFailedWatchRetriedEveryMinuteAndSaidOnce) {
    kstest::LogCapture log;
    int attempts = 0;
    // The function stands in for the system call that adds a watch. It fails with ENOSPC, the
    // error inotify gives when the user's limit of watches is reached.
    platform::InotifyFolderWatcher exhausted([&attempts](int, const QByteArray&, std::uint32_t) {
        ++attempts;
        errno = ENOSPC;
        return -1;
    });
    LocalBackend::Options options;
    options.clock = &clock;
    options.watcher = &exhausted;
    source = runTask(LocalBackend::open(art, dbPath, options));
    // The folder is already marked as scanned, so resume() goes straight to watching it.
    const QString id = syntheticFolder(QStringLiteral("Watched"), 1);
    runTask(source->resume());
    // Each round waits for its own attempt before the clock moves on, as the next delay starts
    // only after a failure. One attempt at the start and three delays make the 4 below.
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(runUntil([&] { return attempts == round; })) << round;
        clock.advance(LocalBackend::rewatchAfterMs);
    }
    ASSERT_TRUE(runUntil([&] { return attempts == 4; }));
    EXPECT_FALSE(source->isWatched(id));
    EXPECT_TRUE(source->isMissed(id));
    // Four failures must leave a single line in the log, or a machine without free watches would
    // fill it minute by minute.
    const QStringList lines = log.lines();
    EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(),
                            [](const QString& line) { return line.contains(QStringLiteral("no folder watches left")); }),
              1);
}

TEST_F(LocalBackendTest, anUnreachableShareIsTriedEveryMinuteAndARefusedOneIsNot) {
    for (const bool unreachable : {true, false}) {
        open();
        const QString id = syntheticFolder(QStringLiteral("Share%1").arg(unreachable), 1);
        int tries = 0;
        // The co_return after the throw is never reached, but it makes the lambda a coroutine;
        // without it the exception would leave the call itself instead of arriving through the
        // task.
        source->shareSignIn = [&tries, unreachable](QString) -> QCoro::Task<void> {
            ++tries;
            throw ks::ShareConnectException(QStringLiteral("The share cannot be reached."), unreachable);
            co_return;
        };
        runTask(source->resume());
        EXPECT_EQ(tries, 1);
        EXPECT_EQ(source->errors().value(id), QStringLiteral("The share cannot be reached."));
        // Two delays pass, each followed by real time for the retry to run. An unreachable share
        // ends at 3 tries, the first one included; a refused one stays at 1.
        clock.advance(LocalBackend::rewatchAfterMs);
        settle(50ms);
        clock.advance(LocalBackend::rewatchAfterMs);
        settle(50ms);
        EXPECT_EQ(tries, unreachable ? 3 : 1) << unreachable;
        EXPECT_FALSE(source->isWatched(id));
        // The callback holds a reference to tries, which ends with this pass of the loop, so it is
        // taken out first.
        source->shareSignIn = nullptr;
        // Both passes use the same database file, so the folder has to go or the second pass would
        // resume it as well.
        runTask(source->removeFolder(id));
        close();
    }
}

TEST_F(LocalBackendTest, bigFoldersLeaveTheListAtOnceAndGoInTheBackground) {
    open();
    // The expected count below compares with the limit strictly: a folder of exactly that many
    // tracks is still removed in place, and one more sends it to the background.
    for (const int tracks : {2000, 2001}) {
        const QString id = syntheticFolder(QStringLiteral("Folder%1").arg(tracks), tracks);
        const qint64 revision = source->revision();
        // The task is started but not awaited yet, so the next checks see what a caller sees right
        // after asking for the removal.
        QCoro::Task<void> removal = source->removeFolder(id);
        EXPECT_FALSE(source->pathForLibrary(id));
        EXPECT_TRUE(std::none_of(source->libraries().cbegin(), source->libraries().cend(),
                                 [&](const ks::Library& library) { return library.id == id; }));
        // In place the rows are gone at once; in the background only once the removal completes.
        EXPECT_EQ(source->trackCountFor(id), tracks > LocalBackend::inPlaceRemovalLimit ? tracks : 0) << tracks;
        runTask(std::move(removal), 30s);
        EXPECT_EQ(source->trackCountFor(id), 0);
        // Either way of removing counts as one change, however many rows went.
        EXPECT_EQ(source->revision(), revision + 1);
    }
}

TEST(LocalBackendNames, folderNamesAndOutermostPaths) {
    // A folder is named after the last part of its path; the root has none and keeps "/".
    EXPECT_EQ(LocalBackend::folderName(QStringLiteral("/home/me/Music")), QStringLiteral("Music"));
    EXPECT_EQ(LocalBackend::folderName(QStringLiteral("/")), QStringLiteral("/"));
    // "/m/A" covers its own file and the one in "Sub", even though one of them is listed before
    // it. "/m/B/2.flac" has nothing above it in the list and stays.
    EXPECT_EQ(LocalBackend::outermost({QStringLiteral("/m/A/1.flac"), QStringLiteral("/m/A"), QStringLiteral("/m/B/2.flac"),
                                       QStringLiteral("/m/A/Sub/x.flac")}),
              (QStringList{QStringLiteral("/m/A"), QStringLiteral("/m/B/2.flac")}));
}

TEST_F(LocalBackendTest, foldersAreAddedOnceAndRenamedToTheirDefaultNameWhenBlank) {
    open();
    QDir().mkpath(music);
    const ks::Library added = runTask(source->addFolder(music));
    EXPECT_EQ(added.name, QStringLiteral("Music"));
    // Adding the same path again returns the folder that is there and does not fail.
    EXPECT_EQ(runTask(source->addFolder(music)).id, added.id);
    runTask(source->renameFolder(added.id, QStringLiteral("  Mine ")));
    EXPECT_EQ(source->libraries().first().name, QStringLiteral("Mine"));
    // After trimming nothing is left, so the name goes back to the one taken from the path. The
    // blanks around "Mine" are cut in the same way.
    runTask(source->renameFolder(added.id, QStringLiteral("   ")));
    EXPECT_EQ(source->libraries().first().name, QStringLiteral("Music"));
}

} // namespace
