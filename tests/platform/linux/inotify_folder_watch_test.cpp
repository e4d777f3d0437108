#include "platform/linux/inotify_folder_watch.h"

#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

using platform::FolderEvent;
using platform::InotifyFolderWatch;
using platform::WatchFailure;
using Kind = FolderEvent::Kind;
using namespace std::chrono_literals;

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

    explicit Reports(platform::FolderWatch& watch) {
        QObject::connect(&watch, &platform::FolderWatch::changed, [this](const FolderEvent& e) { events.append(e); });
        QObject::connect(&watch, &platform::FolderWatch::missed, [this] { ++missed; });
        QObject::connect(&watch, &platform::FolderWatch::failed,
                         [this](WatchFailure f, const QString&) { failure = f; });
    }

    bool has(Kind kind, const QString& path, bool isFolder = false) const {
        for (const FolderEvent& e : events) {
            if (e.kind == kind && e.path == path && e.isFolder == isFolder) return true;
        }
        return false;
    }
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
    EXPECT_EQ(watch.folderCount(), 3);

    putFile(path(QStringLiteral("A/B/old.flac")));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Created, path(QStringLiteral("A/B/old.flac"))); }));

    QDir().mkpath(path(QStringLiteral("New")));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Created, path(QStringLiteral("New")), true); }));
    putFile(path(QStringLiteral("New/1.flac")));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Modified, path(QStringLiteral("New/1.flac"))); }));
    EXPECT_EQ(watch.folderCount(), 4);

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

    ASSERT_TRUE(QFile::rename(path(QStringLiteral("In/a.flac")), path(QStringLiteral("b.flac"))));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.moveOf(path(QStringLiteral("In/a.flac"))).has_value(); }));
    EXPECT_EQ(reports.moveOf(path(QStringLiteral("In/a.flac")))->destination, path(QStringLiteral("b.flac")));

    // A moved folder is watched under its new name.
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("In/Album")), path(QStringLiteral("Album"))));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.moveOf(path(QStringLiteral("In/Album"))).has_value(); }));
    putFile(path(QStringLiteral("Album/1.flac")));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Created, path(QStringLiteral("Album/1.flac"))); }));

    ASSERT_TRUE(QFile::rename(path(QStringLiteral("b.flac")), outside.filePath(QStringLiteral("b.flac"))));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.has(Kind::Deleted, path(QStringLiteral("b.flac"))); }));
}

TEST_F(InotifyWatchTest, theWatchEndsWhenItsFolderGoes) {
    const QString watched = path(QStringLiteral("Music"));
    QDir().mkpath(watched + QStringLiteral("/Sub"));
    InotifyFolderWatch watch(watched, {});
    Reports reports(watch);
    ASSERT_TRUE(QDir(watched).removeRecursively());
    ASSERT_TRUE(kstest::runUntil([&] { return reports.failure.has_value(); }));
    EXPECT_EQ(reports.failure, WatchFailure::Gone);
}

TEST_F(InotifyWatchTest, runningOutOfWatchesFailsTheWatchAtStartAndWhenAFolderAppears) {
    QDir().mkpath(path(QStringLiteral("A")));
    QDir().mkpath(path(QStringLiteral("B")));
    // The system's call, until the third folder: then no watches are left.
    auto limited = [](int allowed) {
        auto given = std::make_shared<int>(0);
        return platform::AddWatch([given, allowed](int fd, const QByteArray& folder, std::uint32_t mask) {
            if (++*given > allowed) {
                errno = ENOSPC;
                return -1;
            }
            return inotify_add_watch(fd, folder.constData(), mask);
        });
    };
    try {
        InotifyFolderWatch watch(root, limited(2));
        FAIL() << "the watch started without enough watches";
    } catch (const platform::FolderWatchError& error) {
        EXPECT_EQ(error.failure(), WatchFailure::OutOfWatches);
    }

    InotifyFolderWatch watch(root, limited(3));
    Reports reports(watch);
    QDir().mkpath(path(QStringLiteral("C")));
    ASSERT_TRUE(kstest::runUntil([&] { return reports.failure.has_value(); }));
    EXPECT_EQ(reports.failure, WatchFailure::OutOfWatches);
    EXPECT_TRUE(reports.has(Kind::Created, path(QStringLiteral("C")), true));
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
    EXPECT_FALSE(reports.failure);
}

} // namespace
