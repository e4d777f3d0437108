#include "ks_core/shares/share_connect.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <semaphore>

namespace {

// A root of nullopt means that the path names no share.
struct ShareRootCase {
    const char* path;
    std::optional<QString> root;
};

// The root is the server and the first folder, whatever follows: slashes become backslashes,
// repeated separators count as one and blanks around the path are dropped. A server alone, with or
// without a trailing backslash, has no root, and neither has a drive path or a path with a single
// leading slash.
TEST(ShareRoot, findsServerAndShareOfSharePathsOnly) {
    const ShareRootCase cases[] = {
        {R"(\\nas\music)", QStringLiteral(R"(\\nas\music)")},
        {R"(\\nas\music\Albums\2024)", QStringLiteral(R"(\\nas\music)")},
        {"//nas/music/Albums", QStringLiteral(R"(\\nas\music)")},
        {"  //nas/music/  ", QStringLiteral(R"(\\nas\music)")},
        {R"(\\nas\\\music\\Albums)", QStringLiteral(R"(\\nas\music)")},
        {R"(\\\nas\music)", QStringLiteral(R"(\\nas\music)")},
        {R"(\\nas)", std::nullopt},
        {R"(\\nas\)", std::nullopt},
        {R"(C:\Music\Albums)", std::nullopt},
        {"/home/ann/Music", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ks::shareRoot(QString::fromUtf8(c.path)), c.root) << c.path;
}

// Answers a fixed result code and records what it was asked.
class FixedShareConnection final : public platform::ShareConnection {
public:
    explicit FixedShareConnection(int result) : result_(result) {}

    int connect(const QString& share, const QString& user, const QString& password) override {
        // connect can be called on another thread than the one that reads asked(), so both take
        // the lock.
        std::lock_guard lock(mutex_);
        // Each call adds three entries, in the order share, user, password.
        asked_ << share << user << password;
        return result_;
    }
    QStringList asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    int result_;
    // Mutable so that the const asked() can lock it.
    mutable std::mutex mutex_;
    QStringList asked_;
};

// Blocks until released, as a share that does not answer does.
class HangingShareConnection final : public platform::ShareConnection {
public:
    int connect(const QString&, const QString&, const QString&) override {
        // Holds the calling thread, not the event loop, until the test releases the semaphore.
        release.acquire();
        // Set last, after which the call touches no member any more; a test that sees it knows
        // that the connection is no longer in use.
        returned = true;
        return platform::share_result::success;
    }
    // Starts at zero, so the first acquire blocks; a release made earlier would let connect pass
    // at once.
    std::binary_semaphore release{0};
    std::atomic<bool> returned = false;
};

const QString share = QStringLiteral(R"(\\nas\music)");
const QString user = QStringLiteral("ann");

// Runs a connection that answers the given code and hands back a copy of the exception it ends in.
// A code that does not fail marks the test as failed and yields an empty exception, so the
// caller's own checks still run. Exceptions of other types pass through.
ks::ShareConnectException failureOf(int result, const QString& shareName = share) {
    FixedShareConnection connection(result);
    kstest::FakeClock clock;
    try {
        kstest::runTask(ks::connectShare(shareName, QStringLiteral("secret"), user, connection, clock));
    } catch (const ks::ShareConnectException& failure) {
        return failure;
    }
    ADD_FAILURE() << "code " << result << " did not fail";
    return ks::ShareConnectException(QString(), false);
}

// connectShare takes the password before the user, but the connection is asked with the user
// first; the comparison would catch the two being swapped.
TEST(ConnectShare, succeedsOnResultZeroAndHandsTheCredentialsToTheSystem) {
    FixedShareConnection connection(0);
    kstest::FakeClock clock;
    kstest::runTask(ks::connectShare(share, QStringLiteral("pa55 word"), user, connection, clock));
    EXPECT_EQ(connection.asked(), (QStringList{share, user, QStringLiteral("pa55 word")}));
}

struct ExplainCase {
    int code;
    QString message;
    bool unreachable;
};

// The unreachable flag separates a share that could not be got at from one that answered and
// refused: 53 sets it, while 5 and 1326 do not. Codes without a text of their own share a general
// message that carries the number, yet the flag still depends on the code, so 59 is unreachable
// but 1240 and -1 are not.
TEST(ConnectShare, explainsEveryResultCodeAndTellsWhetherTheShareWasReachable) {
    const QString otherLogin = QStringLiteral(
        "Windows is already signed in to nas with a different login. Use the same login, or sign out of nas "
        "(restarting Windows does it) and try again.");
    const ExplainCase cases[] = {
        {5, QStringLiteral(R"(ann is not allowed into \\nas\music)"), false},
        {53, QStringLiteral("Can't find the server nas"), true},
        {1203, QStringLiteral("Can't find the server nas"), true},
        {67, QStringLiteral(R"(Can't find the share \\nas\music)"), true},
        {86, QStringLiteral(R"(Wrong username or password for \\nas\music)"), false},
        {1326, QStringLiteral(R"(Wrong username or password for \\nas\music)"), false},
        {1219, otherLogin, false},
        {1222, QStringLiteral("There is no network connection"), true},
        {1330, QStringLiteral("The password for that account has expired"), false},
        {1907, QStringLiteral("The password for that account has expired"), false},
        {1331, QStringLiteral("That account is disabled"), false},
        {1909, QStringLiteral("That account is locked"), false},
        {59, QStringLiteral(R"(Windows couldn't connect to \\nas\music (error 59))"), true},
        {64, QStringLiteral(R"(Windows couldn't connect to \\nas\music (error 64))"), true},
        {1231, QStringLiteral(R"(Windows couldn't connect to \\nas\music (error 1231))"), true},
        {1232, QStringLiteral(R"(Windows couldn't connect to \\nas\music (error 1232))"), true},
        {1240, QStringLiteral(R"(Windows couldn't connect to \\nas\music (error 1240))"), false},
        {1460, QStringLiteral(R"(Windows couldn't connect to \\nas\music (error 1460))"), true},
        {-1, QStringLiteral(R"(Windows couldn't connect to \\nas\music (error -1))"), false},
    };
    for (const auto& c : cases) {
        const auto failure = failureOf(c.code);
        EXPECT_EQ(failure.message(), c.message) << c.code;
        EXPECT_EQ(failure.unreachable(), c.unreachable) << c.code;
    }
}

// For 53 the server is "files.example.lan", cut at the backslash before "music"; in the second
// path no backslash follows, so all of "nas" is taken.
TEST(ConnectShare, theServerOfAShareIsTheTextUpToTheFirstBackslash) {
    EXPECT_EQ(failureOf(53, QStringLiteral(R"(\\files.example.lan\music\Albums)")).message(),
              QStringLiteral("Can't find the server files.example.lan"));
    EXPECT_EQ(failureOf(1219, QStringLiteral(R"(\\nas)")).message(),
              QStringLiteral("Windows is already signed in to nas with a different login. Use the same login, or "
                             "sign out of nas (restarting Windows does it) and try again."));
}

TEST(ConnectShare, aSystemThatNeverAnswersFailsUnreachableAfterTwoMinutesWithoutHoldingTheCaller) {
    HangingShareConnection connection;
    kstest::FakeClock clock;
    auto task = ks::connectShare(share, QString(), user, connection, clock);
    // One millisecond short of 120,000 the task must still be waiting; the next one ends it.
    clock.advance(119'999);
    EXPECT_FALSE(task.isReady());
    clock.advance(1);
    try {
        kstest::runTask(std::move(task));
        ADD_FAILURE() << "a connection that never answered succeeded";
    } catch (const ks::ShareConnectException& failure) {
        // The time limit is reported like the system's own code 1460, so it has the same message
        // and flag as that row of the table above.
        EXPECT_EQ(failure.message(), QStringLiteral(R"(Windows couldn't connect to \\nas\music (error 1460))"));
        EXPECT_TRUE(failure.unreachable()); // not a refused sign-in
    }
    // The call is still blocked on this connection although the task has already failed, so it is
    // let go and waited for before the connection is destroyed.
    connection.release.release();
    EXPECT_TRUE(kstest::runUntil([&] { return connection.returned.load(); }));
}

TEST(PathExists, answersForFoldersAndFalseForFilesMissingPathsAndFailures) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("track.flac")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(kstest::runTask(ks::pathExists(dir.path())));
    EXPECT_FALSE(kstest::runTask(ks::pathExists(file.fileName())));
    EXPECT_FALSE(kstest::runTask(ks::pathExists(dir.filePath(QStringLiteral("gone")))));
    EXPECT_FALSE(kstest::runTask(ks::pathExists(QString())));

    kstest::FakeClock clock;
    // An exception from the folder test is answered with false and does not reach the caller.
    EXPECT_FALSE(kstest::runTask(ks::pathExists(dir.path(), clock, [](const QString&) -> bool {
        throw std::runtime_error("the share went away");
    })));
}

TEST(PathExists, aFolderTestThatHangsGivesFalseAfterThirtySeconds) {
    kstest::FakeClock clock;
    std::binary_semaphore release{0};
    std::atomic<bool> returned = false;
    // The folder test would answer true once released, so a false result can come only from the
    // time limit. The lambda holds references to release and returned, which is why the end of the
    // test waits for it.
    auto task = ks::pathExists(QStringLiteral(R"(\\nas\music)"), clock, [&](const QString&) {
        release.acquire();
        returned = true;
        return true;
    });
    clock.advance(29'999);
    EXPECT_FALSE(task.isReady());
    clock.advance(1);
    EXPECT_FALSE(kstest::runTask(std::move(task)));
    release.release();
    EXPECT_TRUE(kstest::runUntil([&] { return returned.load(); }));
}

} // namespace
