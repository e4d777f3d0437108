/*
 * These tests follow a deleted file through its stages: renamed aside with a ".ks-deleted" ending,
 * held for a while, then moved to the trash or put back. A list beside the database names the held
 * files, so that a later start can finish what an earlier run left behind. The fake clock decides
 * when a hold ends, while renames, trash and list are real files in a temporary folder. Several
 * tests close and reopen the backend on the same database, and one has a child process killed in
 * the middle of a delete, to check that no stage loses a file.
 */
#include "tests/app/backends/local/local_writes_fixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "ks_core/db/sqlite_error.h"
#include "tests/ks_core/tags/file_bytes.h"

namespace {

using kstest::AudioFormat;
using kstest::runTask;
using kstest::runUntil;
using kstest::soundOf;

class LocalFileDeletesTest : public kstest::LocalWritesTest {
protected:
    // The trash lies under XDG_DATA_HOME, so this has to be set before the backend opens;
    // otherwise the tests would fill the trash of whoever runs them.
    void SetUp() override {
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    }
    void TearDown() override {
        // The backend closes first, so that nothing it still does can reach the user's own trash
        // once the variable is back.
        close();
        qputenv("XDG_DATA_HOME", oldDataHome);
    }

    // The desktop trash keeps the file under "files" and a note of the same name with ".trashinfo"
    // added under "info".
    QString trashed(const QString& name) const { return dataHome + QStringLiteral("/Trash/files/") + name; }
    QString trashInfo(const QString& name) const {
        return dataHome + QStringLiteral("/Trash/info/") + name + QStringLiteral(".trashinfo");
    }
    // Take the key before the delete: once the row is gone trackIdOf() gives -1, and the result
    // would be "t-1".
    QString key(const QString& path) { return QStringLiteral("t") + QString::number(trackIdOf(path)); }

    QByteArray oldDataHome;
    QString dataHome = dir.filePath(QStringLiteral("data"));
};

TEST_F(LocalFileDeletesTest, anUndoWithinTheHoldPutsBackTheFileItsRowItsPlaylistPlaceAndItsWaitingTags) {
    open();
    const QStringList paths = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})},
                                        {"A/2.flac", soundOf(AudioFormat::Flac, {{"title", {"Two"}}})}});
    const qint64 id = trackIdOf(paths[1]);
    const ks::Playlist playlist = runTask(source->createPlaylist(QStringLiteral("Mix"), {key(paths[0]), key(paths[1])}));
    // A tag change waiting to be written hangs on the track's row number, so it shows whether the
    // undo brings back the same row or a new one.
    source->db().db().run(QStringLiteral("INSERT INTO waiting_tags (track_id, changes) VALUES (?, '{\"title\":\"Later\"}')"), id);

    // The second argument is the hold in milliseconds during which an undo is offered.
    const app::FilesDeleted deleted = runTask(source->deleteFiles({key(paths[1])}, 8000));
    EXPECT_EQ(deleted.ids, QStringList{QStringLiteral("t") + QString::number(id)});
    EXPECT_FALSE(deleted.error);
    EXPECT_FALSE(QFileInfo::exists(paths[1]));
    // The file stays in its own folder under the longer name, so putting it back is only another
    // rename.
    EXPECT_TRUE(QFileInfo::exists(paths[1] + QStringLiteral(".ks-deleted")));
    EXPECT_EQ(trackIdOf(paths[1]), -1) << "the scan removed the row";
    EXPECT_TRUE(QFileInfo::exists(source->heldListPath()));

    // The full 8000 ms are used up, yet an undo that arrives at this very moment must still find
    // the file held.
    clock.advance(8000);
    const auto restored = runTask(source->restoreFiles(deleted.ids));
    // The first value counts the files that could not be put back, and the second holds the reason
    // for the failure, if there was one.
    EXPECT_EQ(restored.first, 0);
    EXPECT_FALSE(restored.second);
    EXPECT_TRUE(QFileInfo::exists(paths[1]));
    // The row returns with its old number, not a new one, so the playlist item and the waiting
    // tags still point at it.
    EXPECT_EQ(trackIdOf(paths[1]), id);
    EXPECT_EQ(textAt(QStringLiteral("SELECT title FROM tracks WHERE id = ?"), id), QStringLiteral("Two"));
    const QList<ks::PlaylistItem> items = runTask(source->playlistItems(playlist.id));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].track.id, QStringLiteral("t") + QString::number(id));
    EXPECT_TRUE(source->waitingFor(id));
    EXPECT_FALSE(QFileInfo::exists(source->heldListPath()));
    // Whoever waits for the trash is told that the matter ended without an error, although the
    // file never went there.
    EXPECT_EQ(runTask(deleted.later->wait()), std::nullopt);

    // The hold is over: nothing goes to the trash later.
    clock.advance(5000);
    runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(QFileInfo::exists(trashed(QStringLiteral("2.flac"))));
}

TEST_F(LocalFileDeletesTest, afterNineSecondsTheFileIsInTheTrashWithItsInfoAndUndoSaysSo) {
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})}}).front();
    const QString id = key(path);
    const app::FilesDeleted deleted = runTask(source->deleteFiles({id}, 8000));
    ASSERT_EQ(deleted.ids.size(), 1);

    // The move comes one second after the 8000 ms hold: at 8999 the file is still aside, at 9000
    // it goes.
    clock.advance(8999);
    EXPECT_FALSE(QFileInfo::exists(trashed(QStringLiteral("1.flac"))));
    clock.advance(1);
    EXPECT_EQ(runTask(deleted.later->wait()), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(trashed(QStringLiteral("1.flac"))));
    QFile info(trashInfo(QStringLiteral("1.flac")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // Without its Path entry a file manager could not tell where to restore the file to.
    EXPECT_TRUE(info.readAll().contains("Path="));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".ks-deleted")));
    EXPECT_FALSE(QFileInfo::exists(source->heldListPath()));

    // An undo that comes too late fails by count and message; it does not fetch the file back from
    // the trash.
    const auto restored = runTask(source->restoreFiles({id}));
    EXPECT_EQ(restored.first, 1);
    EXPECT_EQ(restored.second, QStringLiteral("It has gone to the Trash."));
}

TEST_F(LocalFileDeletesTest, aNewFileAtTheOldPlaceStaysAndTheHeldOneGoesToTheTrashUnderItsHeldName) {
    open();
    const QStringList paths = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})},
                                        {"A/2.flac", soundOf(AudioFormat::Flac, {{"title", {"Two"}}})}});
    const app::FilesDeleted deleted =
        runTask(source->deleteFiles({key(paths[0]), QStringLiteral("t99999"), key(paths[1])}, 8000));
    EXPECT_EQ(deleted.ids.size(), 2);
    EXPECT_EQ(deleted.error, QStringLiteral("The file is gone already."));

    // The new file takes the old name while the held one is aside, and an undo must not overwrite
    // it.
    kstest::AudioFixtures::make(music, QStringLiteral("A/1.flac"), soundOf(AudioFormat::Flac, {{"title", {"New"}}}));
    // Undo of the first fails, as its place is taken; it goes to the trash at once.
    const auto restored = runTask(source->restoreFiles({deleted.ids[0]}));
    EXPECT_EQ(restored.first, 1);
    EXPECT_EQ(restored.second, QStringLiteral("A file is at its old place again"));
    // The held file cannot take its old name back first, so it reaches the trash with the
    // ".ks-deleted" ending still on it.
    ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(trashed(QStringLiteral("1.flac.ks-deleted"))); }));
    EXPECT_TRUE(QFileInfo::exists(paths[0]));
    // The failed undo released just the first file; the second goes on with its own hold.
    EXPECT_EQ(source->heldCount(), 1);
}

TEST_F(LocalFileDeletesTest, filesHeldWhenTheSourceStoppedGoToTheTrashAtTheNextStart) {
    open();
    const QStringList paths = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})},
                                        {"A/2.flac", soundOf(AudioFormat::Flac, {{"title", {"Two"}}})}});
    const app::FilesDeleted deleted = runTask(source->deleteFiles({key(paths[0]), key(paths[1])}, 8000));
    // Stopped within the hold, as a quit or a kill would stop it: the files stay aside, listed,
    // and whoever waits for them hears that they are not in the trash yet.
    close();
    EXPECT_TRUE(QFileInfo::exists(paths[0] + QStringLiteral(".ks-deleted")));
    // The path is written out here because the closed backend can no longer be asked for
    // heldListPath().
    EXPECT_TRUE(QFileInfo::exists(dbPath + QStringLiteral(".deleting")));
    // The result object outlives the backend, so a waiting caller gets an answer instead of
    // hanging.
    EXPECT_EQ(runTask(deleted.later->wait()),
              QStringLiteral("The folders closed before the file went to the Trash; it goes there at the next start."));

    open();
    // The clock is not advanced anywhere in this test: files left from an earlier run go at the
    // start, without a new hold.
    runTask(source->resume(), std::chrono::seconds(30));
    ASSERT_TRUE(runUntil([&] { return !QFileInfo::exists(dbPath + QStringLiteral(".deleting")); }));
    // Their old places are still free, so both arrive in the trash under their real names and not
    // the held ones.
    for (const QString& name : {QStringLiteral("1.flac"), QStringLiteral("2.flac")}) {
        EXPECT_TRUE(QFileInfo::exists(trashed(name))) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(trashInfo(name))) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(paths[0] + QStringLiteral(".ks-deleted")));
    EXPECT_EQ(runTask(source->trackTotal()), 0) << "no row comes back";
}

TEST_F(LocalFileDeletesTest, aHeldListThatCannotBeReadIsKeptAsideAndItsFilesAreFoundInTheFolders) {
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})}}).front();
    runTask(source->deleteFiles({key(path)}, 8000));
    close();
    // The list is overwritten with JSON that breaks off halfway, so it names no file that could be
    // finished.
    kstest::writeBytesToFile(dbPath + QStringLiteral(".deleting"), "[{\"path\": 12");

    open();
    runTask(source->resume(), std::chrono::seconds(30));
    // With no usable list, the file has to be found by its ending in the music folder.
    ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(trashed(QStringLiteral("1.flac"))); }));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".ks-deleted")));
    // The broken list is moved to another name instead of being thrown away, and the normal name
    // is free for a new one.
    EXPECT_TRUE(QFileInfo::exists(dbPath + QStringLiteral(".deleting.bad")));
    ASSERT_TRUE(runUntil([&] { return !QFileInfo::exists(dbPath + QStringLiteral(".deleting")); }));
}

TEST_F(LocalFileDeletesTest, aFailedFolderReadAtStartStillFinishesHeldDeletesAndRetriesWaitingTags) {
    open();
    const QStringList paths = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})},
                                        {"A/2.flac", soundOf(AudioFormat::Flac, {{"title", {"Two"}}})}});
    // The number is taken before the delete and the restart; the row is needed for the waiting
    // tags below.
    const qint64 waiting = trackIdOf(paths[1]);
    runTask(source->deleteFiles({key(paths[0])}, 8000));
    source->db().db().run(QStringLiteral("INSERT INTO waiting_tags (track_id, changes) VALUES (?, '{\"title\":\"Later\"}')"),
                          waiting);
    close();

    open();
    // The read of folders with old tracks fails: the column it asks for is not there.
    source->db().db().exec(QStringLiteral("ALTER TABLE tracks RENAME COLUMN reader_version TO reader_version_gone"));
    // The error still reaches the caller, but the two other jobs of a start, held files and
    // waiting tags, must not depend on this read.
    EXPECT_THROW(runTask(source->resume()), ks::SqliteError);
    EXPECT_EQ(source->waitingCount(), 1);
    EXPECT_TRUE(source->retryPending());
    ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(trashed(QStringLiteral("1.flac"))); }));
    EXPECT_FALSE(QFileInfo::exists(paths[0] + QStringLiteral(".ks-deleted")));
    ASSERT_TRUE(runUntil([&] { return !QFileInfo::exists(source->heldListPath()); }));
}

// The files under the folder whose names end so.
QStringList filesEndingIn(const QString& folder, const QString& end) {
    QStringList found;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        // A held "5.flac.ks-deleted" does not end in ".flac", so held files and files in place are
        // counted apart.
        if (path.endsWith(end)) found.append(path);
    }
    return found;
}

// The child process of the test below: deletes every track of the folders in the database it is
// given and kills itself the moment the first file is renamed aside. Run only by that test.
TEST(LocalFileDeletesChild, DISABLED_deletesEveryTrackAndIsKilledAtTheFirstRename) {
    // The variable doubles as a guard: a run that includes disabled tests by hand has no such
    // folder and skips.
    const QString root = qEnvironmentVariable("KS_DELETING_CHILD_ROOT");
    if (root.isEmpty()) GTEST_SKIP() << "run by the kill test only";
    const int events = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(events, 0);
    // The watch is in place before anything is deleted, so the first rename cannot be missed. It
    // covers the folder "A" alone, where the tracks of the kill test lie.
    ASSERT_GE(inotify_add_watch(events, QFile::encodeName(root + QStringLiteral("/Music/A")).constData(), IN_MOVED_TO), 0);
    // The thread sleeps in read() until the first event. SIGKILL cannot be caught and ends the
    // whole process, so no destructor runs and nothing is tidied up, as in a real kill.
    std::thread killer([events] {
        alignas(inotify_event) char buffer[4096];
        if (::read(events, buffer, sizeof buffer) > 0) ::raise(SIGKILL);
    });
    // A std::thread that is still joinable when destroyed ends the program by itself, and this one
    // is never joined.
    killer.detach();

    kstest::FakeClock clock;
    app::LocalBackend::Options options;
    options.clock = &clock;
    auto source = runTask(app::LocalBackend::open(root + QStringLiteral("/support/art"),
                                                  root + QStringLiteral("/support/library.db"), options));
    QStringList ids;
    auto rows = source->db().db().prepare(QStringLiteral("SELECT id FROM tracks ORDER BY id"));
    while (rows.step()) ids.append(QStringLiteral("t") + QString::number(rows.int64(0)));
    // This lets go of the finished query before the delete starts to write to the same database.
    rows = {};
    runTask(source->deleteFiles(ids, 8000), std::chrono::seconds(60));
    ::raise(SIGKILL); // the hold is cut short all the same
}

TEST_F(LocalFileDeletesTest, aKillInTheMiddleOfADeleteHidesNoFile) {
    // Enough files that the kill can fall while others are still to be renamed.
    constexpr int fileCount = 200;
    open();
    // One file is generated and the others are plain copies, so the rescan is what gives them
    // their rows.
    const QString first = addMusic({{"A/0.flac", soundOf(AudioFormat::Flac)}}).front();
    for (int i = 1; i < fileCount; ++i)
        ASSERT_TRUE(QFile::copy(first, music + QStringLiteral("/A/%1.flac").arg(i)));
    runTask(source->rescanAll(), std::chrono::seconds(60));
    ASSERT_EQ(countOf(QStringLiteral("SELECT COUNT(*) FROM tracks")), fileCount);
    // The child opens the same database, so this process lets go of it first.
    close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KS_DELETING_CHILD_ROOT"), dir.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The test program starts itself again, with a filter that runs just the child test; the extra
    // flag is needed because that test is disabled.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=LocalFileDeletesChild.DISABLED_deletesEveryTrackAndIsKilledAtTheFirstRename")});
    ASSERT_TRUE(child.waitForFinished(120'000));
    // Death by a signal is reported as CrashExit. A child that skipped or finished normally would
    // end otherwise and prove nothing.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    // At least one file must have been caught aside, or the restart below would have nothing to
    // repair.
    ASSERT_FALSE(filesEndingIn(music, QStringLiteral(".ks-deleted")).isEmpty());

    // The next start finishes what the list names: no file stays aside, none is lost.
    open();
    runTask(source->resume(), std::chrono::seconds(60));
    ASSERT_TRUE(runUntil([&] { return !QFileInfo::exists(source->heldListPath()); }, std::chrono::seconds(30)));
    EXPECT_EQ(filesEndingIn(music, QStringLiteral(".ks-deleted")), QStringList());
    const qsizetype left = filesEndingIn(music, QStringLiteral(".flac")).size();
    const qsizetype trashedCount = filesEndingIn(dataHome + QStringLiteral("/Trash/files"), QStringLiteral(".flac")).size();
    // The kill may fall after any number of renames, so only the sum is fixed: the files still in
    // place and those in the trash make 200 together.
    EXPECT_EQ(left + trashedCount, fileCount);
    EXPECT_GT(trashedCount, 0);
}

TEST_F(LocalFileDeletesTest, aDeleteWhoseHeldListCannotBeWrittenTouchesNoFile) {
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})}}).front();
    // A folder where the list's ".tmp" sibling would go: the list cannot be written.
    ASSERT_TRUE(QDir().mkpath(source->heldListPath() + QStringLiteral(".tmp")));
    // The list is written before any file is renamed, so a failure there stops the delete while
    // nothing has been touched. The other order could leave a file aside that no list names.
    const app::FilesDeleted deleted = runTask(source->deleteFiles({key(path)}, 8000));
    EXPECT_TRUE(deleted.ids.isEmpty());
    EXPECT_EQ(deleted.error,
              QStringLiteral("The files can't be deleted now: the list of deleted files could not be written."));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".ks-deleted")));
    // The row stays as well, so the track does not vanish from the library while its file is still
    // there.
    EXPECT_NE(trackIdOf(path), -1);
    EXPECT_EQ(source->heldCount(), 0);
}

// A trash that takes nothing.
class RefusingTrash final : public platform::FileTrash {
public:
    // The co_return makes this a coroutine, so the refusal arrives through the task, as the
    // failure of a real trash would.
    QCoro::Task<void> trash(QString path) override {
        ++refused;
        throw platform::FileSystemFailure(QStringLiteral("The Trash did not take it (7)"), path);
        co_return;
    }
    // The answer is yes, so the backend goes ahead and meets the refusal only when it tries to
    // move the file.
    bool canTrash(const QString&) const override { return true; }

    int refused = 0;
};

TEST_F(LocalFileDeletesTest, aFileTheTrashRefusesAtTheEndOfTheHoldComesBackWithItsRow) {
    RefusingTrash refusing;
    // The fixture's trash is set before open(), so that the backend starts with it.
    trash = &refusing;
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})}}).front();
    const qint64 id = trackIdOf(path);
    const app::FilesDeleted deleted = runTask(source->deleteFiles({key(path)}, 8000));
    // This is the moment of the move, 8000 ms of hold and one second more. The refused file is put
    // back with its old row number, as after an undo.
    clock.advance(9000);
    EXPECT_EQ(runTask(deleted.later->wait()), QStringLiteral("The Trash did not take it (7)"));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(trackIdOf(path), id);
    EXPECT_FALSE(QFileInfo::exists(source->heldListPath()));
}

TEST_F(LocalFileDeletesTest, aHeldFileTheTrashRefusesAtTheNextStartKeepsItsEntryInTheList) {
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})}}).front();
    runTask(source->deleteFiles({key(path)}, 8000));
    close();

    RefusingTrash refusing;
    trash = &refusing;
    open();
    runTask(source->resume(), std::chrono::seconds(30));
    ASSERT_TRUE(runUntil([&] { return refusing.refused == 1; }));
    // A little more real time, so that a list removed after the refusal would be noticed.
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    // Not hidden for ever: the list still names it, for the next start.
    QFile list(dbPath + QStringLiteral(".deleting"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // The entry names the file as it is on disk now, with the ending, so the next start can find
    // it.
    EXPECT_TRUE(list.readAll().contains("1.flac.ks-deleted"));
    close();
    // With the refusing trash taken out, the third start can finish the delete, and only then does
    // the list go.
    trash = nullptr;
    open();
    runTask(source->resume(), std::chrono::seconds(30));
    ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(trashed(QStringLiteral("1.flac"))); }));
    ASSERT_TRUE(runUntil([&] { return !QFileInfo::exists(dbPath + QStringLiteral(".deleting")); }));
}

} // namespace
