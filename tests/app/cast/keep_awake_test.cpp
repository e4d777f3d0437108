// Keeping the computer awake while casting: the login manager's sleep lock over a private bus,
// where the test itself answers as the login manager and hands out one end of a pipe as the lock.

#include "app/cast/keep_awake.h"
#include "platform/linux/logind_sleep_inhibitor.h"
#include "tests/support/log_capture.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/task_runner.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

namespace {

// The login manager's Inhibit: records what it was asked and keeps the read end of each lock.
class FakeLogin final : public QDBusVirtualObject {
public:
    ~FakeLogin() override {
        for (int fd : readEnds) ::close(fd);
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves the message unhandled, and Qt then answers the caller with an
        // error.
        if (message.member() != QLatin1String("Inhibit")) return false;
        QStringList args;
        // The arguments are joined with bars, so that a test can compare a whole request as one
        // string.
        for (const QVariant& argument : message.arguments()) args.append(argument.toString());
        asked.append(args.join(QLatin1Char('|')));
        int fds[2];
        if (::pipe(fds) != 0) return false;
        readEnds.append(fds[0]);
        // The descriptor object holds a duplicate of the write end. The original must be closed as
        // well, or the pipe would stay open on this side and the lock would never look released.
        QDBusMessage reply = message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fds[1])));
        ::close(fds[1]);
        connection.send(reply);
        return true;
    }
    // Whether every copy of the lock's write end has been closed.
    bool released(int lock) const {
        // A pipe reports a hang-up at its read end once no write end is open any more. The timeout
        // of zero makes this a look at the present state, so callers repeat it until it holds.
        pollfd p{readEnds.value(lock), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
    }

    QStringList asked;
    QList<int> readEnds;
};

class KeepAwakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus_.failure().isEmpty()) GTEST_SKIP() << "skipped: " << bus_.failure().toStdString();
        // Two named connections make the login manager and the client separate peers on the bus,
        // although both live in this process.
        login_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), QStringLiteral("ks-login")));
        client_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), QStringLiteral("ks-client")));
        ASSERT_TRUE(login_->isConnected());
        ASSERT_TRUE(client_->isConnected());
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when neither connection was made. Each handle
        // is dropped before its connection is closed by name.
        if (login_) {
            login_->unregisterObject(QStringLiteral("/org/freedesktop/login1"));
            login_.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("ks-login"));
        }
        if (client_) {
            client_.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("ks-client"));
        }
    }
    void answerAsTheLoginManager() {
        ASSERT_TRUE(login_->registerService(QStringLiteral("org.freedesktop.login1")));
        ASSERT_TRUE(login_->registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &fake_));
    }

    kstest::PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> login_;
    std::unique_ptr<QDBusConnection> client_;
    FakeLogin fake_;
};

} // namespace

TEST_F(KeepAwakeTest, HoldingTwiceTakesOneSleepLockAndOneReleaseLetsTheComputerSleep) {
    answerAsTheLoginManager();
    auto inhibitor = std::make_unique<platform::LogindSleepInhibitor>(*client_);
    // Ownership goes to the KeepAwake below. This pointer stays behind to ask whether the lock has
    // arrived, which can be later than hold().
    platform::LogindSleepInhibitor* lock = inhibitor.get();
    app::KeepAwake awake(std::move(inhibitor));
    awake.hold();
    ASSERT_TRUE(kstest::runUntil([&] { return lock->holdsLock(); }));
    awake.hold();
    // The condition is never true, so this simply waits 200 ms, time enough for a second request
    // to show up in the list.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(fake_.asked, (QStringList{"sleep|Kestrand|Playing on a speaker|block"}));
    EXPECT_TRUE(awake.held());
    EXPECT_FALSE(fake_.released(0));

    awake.release();
    EXPECT_FALSE(awake.held());
    EXPECT_TRUE(kstest::runUntil([&] { return fake_.released(0); })) << "the sleep lock is still open";

    // Released again: nothing more; held again: a new lock.
    awake.release();
    awake.hold();
    // The second hold has to ask again, so its lock is the one with index 1.
    ASSERT_TRUE(kstest::runUntil([&] { return fake_.asked.size() == 2 && lock->holdsLock(); }));
    awake.release();
    EXPECT_TRUE(kstest::runUntil([&] { return fake_.released(1); }));
}

TEST_F(KeepAwakeTest, ALockThatArrivesAfterTheReleaseIsLetGoAtOnce) {
    answerAsTheLoginManager();
    auto inhibitor = std::make_unique<platform::LogindSleepInhibitor>(*client_);
    platform::LogindSleepInhibitor* lock = inhibitor.get();
    app::KeepAwake awake(std::move(inhibitor));
    awake.hold();
    // The release comes before the event loop has run, so the login manager's answer can only
    // arrive afterwards. The lock in it must be closed on arrival, or the computer would be kept
    // awake with nobody left to release it.
    awake.release();
    ASSERT_TRUE(kstest::runUntil([&] { return fake_.asked.size() == 1; }));
    EXPECT_TRUE(kstest::runUntil([&] { return fake_.released(0); }));
    EXPECT_FALSE(lock->holdsLock());
}

TEST_F(KeepAwakeTest, WithoutALoginManagerTheFailureOnlyReachesTheLog) {
    kstest::LogCapture log;
    app::KeepAwake awake(std::make_unique<platform::LogindSleepInhibitor>(*client_));
    awake.hold();
    EXPECT_TRUE(kstest::runUntil([&] { return log.contains(QStringLiteral("keep awake: ")); }));
    // The hold counts as held even though no lock was obtained: held() tells what was asked for,
    // not what the system granted.
    EXPECT_TRUE(awake.held());
    awake.release();
    EXPECT_FALSE(awake.held());
}
