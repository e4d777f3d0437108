/*
 * Runs the folder watch against real folders and the system's own inotify, and checks what it
 * reports when files and folders are made, moved and removed. A test makes the watch, attaches a
 * recorder to its signals, changes the disk and then runs the event loop until the expected report
 * is there. Folders below the root are added after the watch has been constructed, so tests wait
 * for a folder count or for the walk to end before they rely on a subfolder being watched. Limits
 * and thread use are tested by passing in a replacement for the system call that adds a watch.
 */
#include "platform/linux/inotify_folder_watch.h"

#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>

namespace {

using platform::FolderEvent;
using platform::InotifyFolderWatch;
using platform::WatchFailure;
using Kind = FolderEvent::Kind;
using namespace std::chrono_literals;

// The default single byte matters: an empty file would be created and closed without a write, and
// so without a modification. The file is closed when the helper returns.
void putFile(const QString& path, const QByteArray& bytes = "x") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Everything one watch reported.
struct Reports {
    QList<FolderEvent> events;
    int missed = 0;
    std::optional<WatchFailure> failure;

    // Make this right after the watch and before the event loop runs, since reports sent earlier
    // are not recorded. The handlers keep a pointer to this object, so it must not be copied or
    // moved.
    explicit Reports(platform::FolderWatch& watch) {
        QObject::connect(&watch, &platform::FolderWatch::changed, [this](const FolderEvent& e) { events.append(e); });
        QObject::connect(&watch, &platform::FolderWatch::missed, [this] { ++missed; });
        QObject::connect(&watch, &platform::FolderWatch::failed,
                         [this](WatchFailure f, const QString&) { failure = f; });
    }

    // The folder flag has to match too, so a folder reported as a file is not found. Later events
    // do not cancel earlier ones: this says that something was reported at some time, not that it
    // still holds.
    bool has(Kind kind, const QString& path, bool isFolder = false) const {
        for (const FolderEvent& e : events) {
            if (e.kind == kind && e.path == path && e.isFolder == isFolder) return true;
        }
        return false;
    }
    // Looks a move up by the path it left; the new path is in the destination of the event.
    std::optional<FolderEvent> moveOf(const QString& path) const {
        for (const FolderEvent& e : events) {
            if (e.kind == Kind::Moved && e.path == path) return e;
        }
        return std::nullopt;
    }
};

class InotifyWatchTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root = dir.path();
    QString path(const QString& relative) const { return root + QLatin1Char('/') + relative; }
};

TEST_F(InotifyWatchTest, reportsChangesInFoldersThatExistedAndInFoldersMadeLater) {
    QDir().mkpath(path(QStringLiteral("A/B")));
    InotifyFolderWatch watch(root, {});
    Reports reports(watch);
    // Three folders: the root, A and A/B. Without this wait the file could be made before A/B is
    // watched, and no event for it would be certain.
    ASSERT_TRUE(kstest::runUntil([&] { return watch.folderCount() == 3; }));

    putFile(path(QStringLiteral("A/B/old.flac")));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Created, path(QStringLiteral("A/B/old.flac"))); }));

    QDir().mkpath(path(QStringLiteral("New")));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Created, path(QStringLiteral("New")), true); }));
    // The event for the new folder can come before the folder itself is watched, so the count is
    // awaited separately: three folders before, four now.
    ASSERT_TRUE(kstest::runUntil([&] { return watch.folderCount() == 4; }));
    putFile(path(QStringLiteral("New/1.flac")));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Modified, path(QStringLiteral("New/1.flac"))); }));

    ASSERT_TRUE(QFile::remove(path(QStringLiteral("A/B/old.flac"))));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Deleted, path(QStringLiteral("A/B/old.flac"))); }));
    ASSERT_TRUE(QDir(path(QStringLiteral("New"))).removeRecursively());
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Deleted, path(QStringLiteral("New")), true); }));
    EXPECT_FALSE(reports.failure);
}

TEST_F(InotifyWatchTest, aMoveInsideIsOneEventWithItsDestinationAndAMoveOutADeletion) {
    QDir().mkpath(path(QStringLiteral("In/Album")));
    QTemporaryDir outside;
    putFile(path(QStringLiteral("In/a.flac")));
    InotifyFolderWatch watch(root, {});
    Reports reports(watch);
    // The file to be moved lies in a subfolder, so that subfolder has to be watched before the
    // rename, or the watch would not see where the file came from.
    ASSERT_TRUE(kstest::runUntil([&] { return !watch.walking(); }));

    ASSERT_TRUE(QFile::rename(path(QStringLiteral("In/a.flac")), path(QStringLiteral("b.flac"))));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.moveOf(path(QStringLiteral("In/a.flac"))).has_value(); }));
    EXPECT_EQ(reports.moveOf(path(QStringLiteral("In/a.flac")))->destination, path(QStringLiteral("b.flac")));

    // A moved folder is watched under its new name.
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("In/Album")), path(QStringLiteral("Album"))));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.moveOf(path(QStringLiteral("In/Album"))).has_value(); }));
    // The moved folder is walked again. The file is made after that, so its event has to carry the
    // new name, Album/1.flac.
    ASSERT_TRUE(kstest::runUntil([&] { return !watch.walking(); }));
    putFile(path(QStringLiteral("Album/1.flac")));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Created, path(QStringLiteral("Album/1.flac"))); }));

    // The destination lies outside the watched tree, so the watch can see the file leave but not
    // arrive, and reports a deletion.
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("b.flac")), outside.filePath(QStringLiteral("b.flac"))));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Deleted, path(QStringLiteral("b.flac"))); }));
}

TEST_F(InotifyWatchTest, theWatchEndsWhenItsFolderGoes) {
    const QString watched = path(QStringLiteral("Music"));
    QDir().mkpath(watched + QStringLiteral("/Sub"));
    InotifyFolderWatch watch(watched, {});
    Reports reports(watch);
    // Nothing waits for the walk here, so the removal may overlap with it. The outcome has to be
    // the same in both cases: the folder is gone.
    ASSERT_TRUE(QDir(watched).removeRecursively());
    ASSERT_TRUE(kstest::runUntil([&] { return reports.failure.has_value(); }));
    EXPECT_EQ(reports.failure, WatchFailure::Gone);
}

TEST_F(InotifyWatchTest, runningOutOfWatchesFailsTheWatchAtStartAndWhenAFolderAppears) {
    QDir().mkpath(path(QStringLiteral("A")));
    QDir().mkpath(path(QStringLiteral("B")));
    // The system's call, until the third folder: then no watches are left.
    auto limited = [](int allowed) {
        // The counter is shared because a function object may be copied, and its copies have to
        // count together against one limit.
        auto given = std::make_shared<int>(0);
        return platform::AddWatch([given, allowed](int fd, const QByteArray& folder, std::uint32_t mask) {
            if (++*given > allowed) {
                // Fails in the way the system call does when the user's watches are used up: it
                // returns -1 with this error code.
                errno = ENOSPC;
                return -1;
            }
            return inotify_add_watch(fd, folder.constData(), mask);
        });
    };
    {
        // The folders below are added after the watch is made: their failure ends it then.
        InotifyFolderWatch watch(root, limited(2));
        Reports reports(watch);
        ASSERT_TRUE(kstest::runUntil([&] { return reports.failure.has_value(); }));
        EXPECT_EQ(reports.failure, WatchFailure::OutOfWatches);
    }
    try {
        // With no watch allowed the root itself fails. That happens inside the constructor, before
        // a signal could be connected, so it is reported by an exception.
        InotifyFolderWatch watch(root, limited(0));
        FAIL() << "the watch started without a watch for its folder";
    } catch (const platform::FolderWatchError& error) {
        EXPECT_EQ(error.failure(), WatchFailure::OutOfWatches);
    }

    // Three watches are exactly enough for the start, so the walk ends without a failure. Folder C
    // then needs a fourth.
    InotifyFolderWatch watch(root, limited(3));
    Reports reports(watch);
    ASSERT_TRUE(kstest::runUntil([&] { return !watch.walking(); }));
    QDir().mkpath(path(QStringLiteral("C")));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.failure.has_value(); }));
    EXPECT_EQ(reports.failure, WatchFailure::OutOfWatches);
    // The failure was awaited first, so this also requires the new folder to be reported no later
    // than the failure it causes.
    EXPECT_TRUE(reports.has(Kind::Created, path(QStringLiteral("C")), true));
}

TEST_F(InotifyWatchTest, aRootThatIsALinkIsFollowedAndLinksBelowItAreNot) {
    QTemporaryDir outside;
    QDir().mkpath(path(QStringLiteral("Disk/Album")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("Disk")), path(QStringLiteral("Music"))));
    ASSERT_TRUE(QFile::link(outside.path(), path(QStringLiteral("Disk/Elsewhere"))));
    InotifyFolderWatch watch(path(QStringLiteral("Music")), {});
    Reports reports(watch);
    // Two folders: the root reached through the link, and Album. Had the link Elsewhere been
    // followed, it would have been counted as a third.
    ASSERT_TRUE(kstest::runUntil([&] { return watch.folderCount() == 2; }));

    // Made before the file in Album, so that an event for it, if the outer folder were watched,
    // would come ahead of the one awaited below.
    putFile(outside.filePath(QStringLiteral("away.flac")));
    putFile(path(QStringLiteral("Disk/Album/1.flac")));
    // Named below the link, as the folder was given.
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Created, path(QStringLiteral("Music/Album/1.flac"))); }));
    for (const FolderEvent& event : reports.events) EXPECT_FALSE(event.path.contains(QStringLiteral("away")));
    EXPECT_FALSE(reports.failure);
}

TEST_F(InotifyWatchTest, theFoldersOfATreeAreWalkedAndAddedOffTheThreadThatWatches) {
    for (int i = 0; i < 30; ++i) QDir().mkpath(path(QStringLiteral("Music/Artist %1/Album").arg(i)));
    // Staging lies beside Music, outside the watched tree, so it does not count until its
    // subfolder is moved in.
    QDir().mkpath(path(QStringLiteral("Staging/Moved/In")));
    struct Calls {
        std::mutex mutex;
        QStringList onWatchingThread;
        int count = 0;
    };
    // Shared with the recording function, which runs on more than one thread; the mutex guards
    // both the count and the list.
    auto calls = std::make_shared<Calls>();
    QThread* const watching = QThread::currentThread();
    const platform::AddWatch recording = [calls, watching](int fd, const QByteArray& folder, std::uint32_t mask) {
        {
            // The inner scope releases the lock before the system call, so threads adding folders
            // do not wait for each other there.
            const std::lock_guard lock(calls->mutex);
            ++calls->count;
            if (QThread::currentThread() == watching) calls->onWatchingThread.append(QFile::decodeName(folder));
        }
        return inotify_add_watch(fd, folder.constData(), mask);
    };
    const QString music = path(QStringLiteral("Music"));
    InotifyFolderWatch watch(music, recording);
    Reports reports(watch);
    // The root, 30 artist folders and 30 album folders: 1 + 30 + 30 = 61. The tree moved in below
    // adds Moved and Moved/In, which makes 63.
    ASSERT_TRUE(kstest::runUntil([&] { return watch.folderCount() == 61; }));

    // A tree moved in is walked there too.
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("Staging/Moved")), path(QStringLiteral("Music/Moved"))));
    ASSERT_TRUE(kstest::runUntil([&] { return watch.folderCount() == 63; }));
    putFile(path(QStringLiteral("Music/Moved/In/1.flac")));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Created, path(QStringLiteral("Music/Moved/In/1.flac"))); }));

    const std::lock_guard lock(calls->mutex);
    // As many requests as folders: no folder was added a second time, neither by the first walk
    // nor after the move.
    EXPECT_EQ(calls->count, 63);
    EXPECT_EQ(calls->onWatchingThread, QStringList{music}); // only the root, as the watch is made
    EXPECT_FALSE(reports.failure);
}

TEST_F(InotifyWatchTest, anOverflowingQueueIsReportedAsMissedChanges) {
    InotifyFolderWatch watch(root, {});
    Reports reports(watch);
    // No event is read while the files are made: the system's queue (16384 events by default) overflows.
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
    const int queued = limit.readAll().trimmed().toInt();
    ASSERT_GT(queued, 0);
    // Each empty file made and closed is two events.
    for (int i = 0; i <= queued / 2; ++i) {
        const int fd = ::open(QFile::encodeName(path(QStringLiteral("f%1").arg(i))).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_TRUE(kstest::runUntil([&] { return reports.missed > 0; }));
    // Losing events does not end the watch: it reports that changes were missed and stays in
    // place.
    EXPECT_FALSE(reports.failure);
}

} // namespace
