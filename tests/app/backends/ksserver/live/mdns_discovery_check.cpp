// Finding a KS Server on the local network by multicast DNS, against a DNS-SD responder no one
// here wrote (python3-zeroconf) in a network namespace of its own (see with_announcer.sh).

#include "app/backends/ksserver/ks_discovery.h"
#include "app/backends/ksserver/mdns_browser.h"
#include "tests/support/task_runner.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Runs each test against an announcer process started from KS_ANNOUNCER_COMMAND. The tests call
// announce() themselves, because they differ in whether the announcer comes up before or after
// discovery starts; TearDown() stops one that is still running.
class AnnouncedServerTest : public testing::Test {
protected:
    void SetUp() override {
        const QString skip = qEnvironmentVariable("KS_ANNOUNCER_SKIP");
        if (!skip.isEmpty()) GTEST_SKIP() << "skipped: " << skip.toStdString();
        if (qEnvironmentVariableIsEmpty("KS_ANNOUNCER_COMMAND"))
            GTEST_SKIP() << "skipped: run through with_announcer.sh, which makes the network";
        stopFile = qEnvironmentVariable("KS_ANNOUNCER_STOP");
        // A stop file left by an earlier run would be there before this run has asked for
        // anything, so it goes first.
        QFile::remove(stopFile);
    }
    void TearDown() override { stopAnnouncing(); }

    void announce() {
        announcer.setProcessChannelMode(QProcess::MergedChannels);
        announcer.startCommand(qEnvironmentVariable("KS_ANNOUNCER_COMMAND"));
        ASSERT_TRUE(announcer.waitForStarted(10'000));
        const bool said = kstest::runUntil(
            [this] {
                // Output can arrive in pieces, so it is gathered: "announced" may be split between
                // two reads. An announcer that exits ends the wait at once rather than after 30 s,
                // and what it said goes into the failure message.
                said_ += announcer.readAll();
                return said_.contains("announced") || announcer.state() == QProcess::NotRunning;
            },
            30s);
        ASSERT_TRUE(said && announcer.state() == QProcess::Running) << "the announcer said: " << said_.toStdString();
    }
    void stopAnnouncing() {
        // Also the way out when no process was started (a skipped test) or when the test body
        // stopped it before TearDown().
        if (announcer.state() == QProcess::NotRunning) return;
        QFile stop(stopFile);
        // The file's existence is the request to stop; nothing is written to it. The process is
        // left to end by itself, so it can say goodbye on the network, which the first test waits
        // for.
        stop.open(QIODevice::WriteOnly);
        stop.close();
        kstest::runUntil([this] { return announcer.state() == QProcess::NotRunning; }, 20s);
        QFile::remove(stopFile);
    }
    std::unique_ptr<app::KsDiscovery> discovery() {
        const ks::MulticastRoute route{{QHostAddress(qEnvironmentVariable("KS_TEST_ADDRESS"))},
                                       QHostAddress(QStringLiteral("224.0.0.251")), 5353};
        // The route is captured by value because the factory can outlive this call.
        return std::make_unique<app::KsDiscovery>([route] {
            return std::make_unique<app::MdnsBrowser>(QStringLiteral("_ksserver._tcp"), route);
        });
    }

    QString stopFile;
    QProcess announcer;
    QByteArray said_;
};

const app::KsFound den{QStringLiteral("Den"), QStringLiteral("10.81.0.2:3650"),
                       QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")};

TEST_F(AnnouncedServerTest, AServerThatComesUpIsFoundWithItsKeyAndGoesWhenItSaysGoodbye) {
    auto found = discovery();
    kstest::runTask(found->start());
    announce();
    ASSERT_TRUE(kstest::runUntil([&found] { return !found->found().isEmpty(); }, 30s));
    EXPECT_EQ(found->found(), QList<app::KsFound>{den});
    stopAnnouncing();
    EXPECT_TRUE(kstest::runUntil([&found] { return found->found().isEmpty(); }, 30s));
}

TEST_F(AnnouncedServerTest, AServerAlreadyUpAnswersTheQuery) {
    announce();
    auto found = discovery();
    kstest::runTask(found->start());
    ASSERT_TRUE(kstest::runUntil([&found] { return !found->found().isEmpty(); }, 30s));
    EXPECT_EQ(found->found(), QList<app::KsFound>{den});
}

} // namespace
