/*
 * Sends real messages between a sender and a mailbox within one process. The fixture points
 * XDG_RUNTIME_DIR at a folder of its own before a mailbox listens, so the sockets lie there. The
 * mailbox answers from the test thread's event loop while send() waits on a second thread; its
 * callback records the message, and the value it returns travels back as the sender's result.
 * Messages refused before the callback show up in refusals instead.
 */
#include "platform/instance_hand_over.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A runtime folder of the test's own, for the test process and the instances it starts.
class HandOver : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    // Read while the members are set up, before the constructor's body changes the variable.
    QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    QList<std::pair<quint32, QByteArray>> received;
    // The callback's answer for the next message; false plays an instance that turns a launch
    // down.
    bool take = true;
    // The first callback describes the window to those who ask, the second takes the messages, and
    // the last value is the largest payload in bytes.
    platform::InstanceMailbox mailbox{[] { return platform::InstanceWindow{QStringLiteral("Kestrand")}; },
                                      [this](quint32 tag, const QByteArray& payload) {
                                          received.append({tag, payload});
                                          return take;
                                      },
                                      1'024};
    QStringList refusals;

    HandOver() {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QObject::connect(&mailbox, &platform::InstanceMailbox::refused, [this](const QString& line) { refusals << line; });
    }
    ~HandOver() override { qputenv("XDG_RUNTIME_DIR", savedRuntime); }

    // Sends from another thread, as a later launch would, while this one listens.
    bool send(quint32 tag, const QByteArray& payload) {
        const platform::RunningInstance target{mailbox.address(), qint64(::getpid()), {}};
        auto sent = std::async(std::launch::async, [=] { return platform::InstanceHandOver::send(target, tag, payload, 5s); });
        // Sending on this thread would block the loop that has to answer. The 10 seconds outlast
        // the sender's own 5, so a failed send ends by itself first.
        EXPECT_TRUE(kstest::runUntil([&] { return sent.wait_for(0s) == std::future_status::ready; }, 10s));
        return sent.get();
    }
};

TEST_F(HandOver, theInstanceGetsThePayloadWholeAndItsAnswerReachesTheSender) {
    ASSERT_TRUE(mailbox.listen());
    EXPECT_TRUE(mailbox.address().startsWith(platform::InstanceHandOver::folder()));
    QByteArray payload = "/music/a.flac\n/music/b é.mp3\n";
    // 30 bytes and 900 more make 930, below the limit of 1,024. Line feeds, a space and a two-byte
    // character must arrive unchanged.
    payload += QByteArray(900, 'x');
    EXPECT_TRUE(send(0x4B534649, payload));
    take = false;
    // The message is delivered although it is turned down, so received holds two entries below.
    EXPECT_FALSE(send(0x4B534C4B, "kestrand://open"));
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0], std::make_pair(quint32(0x4B534649), payload));
    EXPECT_EQ(received[1].second, QByteArray("kestrand://open"));
    EXPECT_TRUE(refusals.isEmpty());
}

TEST_F(HandOver, aPeerOfAnotherUserIsNotHeard) {
    ASSERT_TRUE(mailbox.listen());
    mailbox.setPeerUser([](qintptr) -> std::optional<quint32> { return quint32(::getuid()) + 1; });
    EXPECT_FALSE(send(0x4B534649, "/music/a.flac\n"));
    // When the user at the other end cannot be found out, the connection is refused just like that
    // of another user.
    mailbox.setPeerUser([](qintptr) -> std::optional<quint32> { return std::nullopt; });
    EXPECT_FALSE(send(0x4B534649, "/music/a.flac\n"));
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(refusals.count(QStringLiteral("hand-over: refused a connection from another user")), 2);
}

TEST_F(HandOver, aMessageOverTheLimitIsRefusedUnread) {
    ASSERT_TRUE(mailbox.listen());
    EXPECT_FALSE(send(0x4B534649, QByteArray(1'025, 'a')));
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(refusals, QStringList{QStringLiteral("hand-over: refused a message of 1025 bytes")});
    // Exactly 1,024 bytes pass, and the refusal before has not stopped the mailbox from listening.
    EXPECT_TRUE(send(0x4B534649, QByteArray(1'024, 'a')));
}

TEST_F(HandOver, noInstanceListensOrIsFoundInAFolderOthersMayEnter) {
    const QString folder = platform::InstanceHandOver::folder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);

    // Mode 0755 lets other users enter. The folder must then be refused by each of the three calls
    // below, not quietly used.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    EXPECT_TRUE(platform::InstanceHandOver::folder().isEmpty());
    EXPECT_FALSE(mailbox.listen());
    EXPECT_TRUE(platform::InstanceHandOver::runningInstances(1s).isEmpty());

    // Nor through a link to a folder elsewhere.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    // The folder behind the link is private, as QTemporaryDir makes it, so it is the link itself
    // that is refused.
    EXPECT_TRUE(platform::InstanceHandOver::folder().isEmpty());
    // Removes the link and not the folder it points to; after that the usual folder is accepted
    // again.
    ASSERT_TRUE(QFile::remove(folder));
    EXPECT_EQ(platform::InstanceHandOver::folder(), folder);
}

TEST_F(HandOver, aSocketLeftByAnEndedInstanceIsClearedAway) {
    const QString folder = platform::InstanceHandOver::folder();
    // A socket file that nobody listens on any more, named like an instance.
    const QString stale = QDir(folder).filePath(QStringLiteral("999999"));
    {
        platform::InstanceMailbox other([] { return platform::InstanceWindow{}; }, [](quint32, const QByteArray&) { return true; }, 16);
        ASSERT_TRUE(other.listen());
        // Renamed while it is still listening, so the socket file is out of reach of the mailbox's
        // own clean-up and stays when the mailbox ends.
        ASSERT_TRUE(QFile::rename(other.address(), stale));
    }
    ASSERT_TRUE(QFileInfo::exists(stale));
    // Looking for instances is what clears the file away: nobody answers on it, so it is neither
    // listed nor kept.
    EXPECT_TRUE(platform::InstanceHandOver::runningInstances(1s).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(stale));
}

} // namespace
