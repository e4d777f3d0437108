/*
 * Runs FileReplacer against real files in a temporary folder and checks what is in the folder
 * afterwards and how failures are told. replace hands its callback the path of a new version,
 * which the callback fills, and then moves that file over the target. The retry tests swap the
 * move for one that fails on demand and pair a fake clock with a ClockPump, so the times of the
 * attempts can be compared exactly.
 */
#include "ks_core/tags/file_replacer.h"

#include "tests/ks_core/tags/file_bytes.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Throws where writeBytesToFile only marks the test as failed, because it runs inside replace and
// has to break that call off.
void writeNew(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) throw std::runtime_error("write");
}

// Keeps only the permission bits, with setuid, setgid and sticky; a failed stat leaves the zeroed
// struct and so gives 0.
int modeOf(const QString& path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return int(status.st_mode & 07777);
}

// Moves the fake clock on by a millisecond each time the event loop turns, so that the replacer's
// waits end without real time passing.
class ClockPump {
public:
    // Holds the clock by reference, so the clock must outlive the pump. A zero-interval timer
    // fires as the event loop turns, so the waiting code has to let that loop run.
    explicit ClockPump(kstest::FakeClock& clock) {
        QObject::connect(&timer_, &QTimer::timeout, [&clock] { clock.advance(1); });
        timer_.start(0);
    }

private:
    QTimer timer_;
};

class FileReplacerTest : public ::testing::Test {
protected:
    // dir comes before target because members are initialised in order of declaration and target's
    // path is made from dir.
    QTemporaryDir dir;
    QString target = dir.filePath(QStringLiteral("Song.mp3"));
    kstest::FakeClock clock;

    void SetUp() override { kstest::writeBytesToFile(target, "old audio"); }

    QStringList filesInFolder() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // A move that fails `failures` times with the given error before it moves, noting the clock's
    // time at each attempt.
    ks::FileReplacer failingMoves(int failures, int code, bool sharingConflict, std::vector<qint64>& attempts) {
        // The move keeps references to attempts and to the fixture, so both must outlive the
        // replacer.
        return ks::FileReplacer(
            [this, failures, code, sharingConflict, &attempts](const QString& from, const QString& to) {
                // Noted before the check, so the count includes the present attempt: with failures
                // at 3, attempts 1 to 3 throw and the fourth moves the file.
                attempts.push_back(clock.monotonicMs());
                if (int(attempts.size()) <= failures)
                    throw ks::ReplaceFailure(to, code, QStringLiteral("the file is busy"), sharingConflict);
                ks::moveFileOver(from, to);
            },
            clock);
    }
};

TEST_F(FileReplacerTest, putsTheNewVersionInPlaceWithTheOldPermissionsAndLeavesNoOtherFile) {
    // 0640 differs from the 0644 that a new file gets under the usual umask of 022, so the check
    // below shows that the mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ks::FileReplacer().replace(target, [](const QString& newVersion) { writeNew(newVersion, "new audio"); });
    EXPECT_EQ(kstest::bytesOfFile(target), "new audio");
    EXPECT_EQ(modeOf(target), 0640);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("Song.mp3")});
}

TEST_F(FileReplacerTest, aUserFileNamedLikeTheTemporaryFileIsLeftAlone) {
    const QString users = target + QStringLiteral(".tmp");
    kstest::writeBytesToFile(users, "the user's own file");
    QString used;
    ks::FileReplacer().replace(target, [&](const QString& newVersion) {
        used = newVersion;
        writeNew(newVersion, "new audio");
    });
    EXPECT_NE(used, users);
    // A rename works only within one file system, hence a new version in the target's own folder.
    EXPECT_EQ(QFileInfo(used).path(), QFileInfo(target).path());
    EXPECT_EQ(kstest::bytesOfFile(users), "the user's own file");
    EXPECT_EQ(kstest::bytesOfFile(target), "new audio");
}

TEST_F(FileReplacerTest, aFailingWriteLeavesTheFileAsItWasAndRemovesTheNewVersion) {
    EXPECT_THROW(ks::FileReplacer().replace(target,
                                            [](const QString& newVersion) {
                                                writeNew(newVersion, "half");
                                                throw ks::Error(QStringLiteral("The tag could not be made."));
                                            }),
                 ks::Error);
    EXPECT_EQ(kstest::bytesOfFile(target), "old audio");
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("Song.mp3")});
}

TEST_F(FileReplacerTest, throughALinkTheLinkedFileIsReplacedAndTheLinkStays) {
    const QString link = dir.filePath(QStringLiteral("Link.mp3"));
    ASSERT_TRUE(QFile::link(target, link));
    ks::FileReplacer().replace(link, [](const QString& newVersion) { writeNew(newVersion, "new audio"); });
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(kstest::bytesOfFile(target), "new audio");
}

TEST_F(FileReplacerTest, aSharingConflictIsRetriedAfterTheGivenWaitsAndThenSucceeds) {
    ClockPump pump(clock);
    std::vector<qint64> attempts;
    failingMoves(3, EBUSY, true, attempts).replace(target, [](const QString& v) { writeNew(v, "new audio"); });
    // Waits of 10, 20 and 40 ms separate the four attempts.
    EXPECT_EQ(attempts, (std::vector<qint64>{0, 10, 30, 70}));
    EXPECT_EQ(kstest::bytesOfFile(target), "new audio");
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("Song.mp3")});
}

TEST_F(FileReplacerTest, aLastingSharingConflictFailsAfterSixRetriesAndTellsThatTheFileIsInUse) {
    ClockPump pump(clock);
    std::vector<qint64> attempts;
    try {
        failingMoves(100, EBUSY, true, attempts).replace(target, [](const QString& v) { writeNew(v, "new audio"); });
        FAIL() << "the write was reported as done";
    } catch (const ks::ReplaceFailure& failure) {
        // The waits are 10, 20, 40, 80, 150 and 200 ms, 500 in all, and the seventh failure ends
        // it.
        EXPECT_EQ(attempts, (std::vector<qint64>{0, 10, 30, 70, 150, 300, 500}));
        EXPECT_EQ(failure.path(), target);
        EXPECT_EQ(failure.osErrorCode(), EBUSY);
        EXPECT_TRUE(ks::fileInUse(failure, target));
        // The same failure is judged again after the file has changed: fileInUse looks at the file
        // as it is now, not only at the failure.
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
        EXPECT_FALSE(ks::fileInUse(failure, target)) << "a read-only file is not in use, it cannot be written";
        EXPECT_FALSE(ks::fileInUse(failure, dir.filePath(QStringLiteral("gone.mp3"))));
    }
    EXPECT_EQ(kstest::bytesOfFile(target), "old audio");
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("Song.mp3")});
}

TEST_F(FileReplacerTest, anyOtherMoveFailureIsNotRetriedAndIsNotAFileInUse) {
    std::vector<qint64> attempts;
    try {
        failingMoves(100, EACCES, false, attempts).replace(target, [](const QString& v) { writeNew(v, "x"); });
        FAIL() << "the write was reported as done";
    } catch (const ks::ReplaceFailure& failure) {
        // No ClockPump is needed, since no wait follows a failure without a sharing conflict.
        EXPECT_EQ(attempts.size(), 1u);
        EXPECT_FALSE(ks::fileInUse(failure, target));
    }
    EXPECT_FALSE(ks::fileInUse(ks::Error(QStringLiteral("Something else failed.")), target));
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("Song.mp3")});
}

TEST_F(FileReplacerTest, aMissingTargetFailsWithASentenceBeforeAnythingIsWritten) {
    bool wrote = false;
    EXPECT_THROW(ks::FileReplacer().replace(dir.filePath(QStringLiteral("none.mp3")),
                                            [&](const QString&) { wrote = true; }),
                 ks::Error);
    EXPECT_FALSE(wrote);
}

} // namespace
