// The first start of the real program on a desktop whose keyring has no "login" collection: any
// write to the secret store there makes the keyring ask for a new keyring's password, which
// would hold the start.
#include "tests/host/host_launch.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Every message on the private bus, as dbus-monitor prints it.
class BusMonitor {
public:
    explicit BusMonitor(const kstest::PrivateSessionBus& bus) : address_(bus.address()) {
        monitor_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&monitor_, &QProcess::readyRead, [this] { seen_ += monitor_.readAll(); });
        monitor_.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--address"), address_});
    }
    ~BusMonitor() {
        monitor_.disconnect();
        monitor_.kill();
        monitor_.waitForFinished(5000);
    }

    // Whether it prints the messages of the bus: a call of the test's own came through.
    bool listening() {
        if (!monitor_.waitForStarted(5000)) return false;
        return kstest::runUntil([this] {
            QProcess::execute(QStringLiteral("dbus-send"),
                              {QStringLiteral("--address=") + address_, QStringLiteral("--dest=org.freedesktop.DBus"),
                               QStringLiteral("--type=method_call"), QStringLiteral("/kstest/listening"),
                               QStringLiteral("org.freedesktop.DBus.Peer.Ping")});
            return seen_.contains("path=/kstest/listening");
        });
    }
    // The method calls on objects under the path.
    QStringList callsUnder(const QString& path) const {
        QStringList calls;
        for (const QByteArray& line : seen_.split('\n'))
            if (line.startsWith("method call") && line.contains("path=" + path.toUtf8())) calls.append(QString::fromUtf8(line));
        return calls;
    }

private:
    QString address_;
    QProcess monitor_;
    QByteArray seen_;
};

TEST(FirstStart, onAKeyringWithoutALoginCollectionTheSplashGivesWayToTheSignInScreenAndTheKeyringIsNotAsked) {
    kstest::PrivateSessionBus bus;
    if (!bus.failure().isEmpty()) GTEST_SKIP() << "no private session bus: " << bus.failure().toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-monitor")).isEmpty()) GTEST_SKIP() << "dbus-monitor is not installed";
    const QString keyring = bus.startKeyring(kstest::PrivateSessionBus::Keyring::noLogin);
    if (!keyring.isEmpty()) GTEST_SKIP() << "the keyring daemon cannot run here: " << keyring.toStdString();
    BusMonitor monitor(bus);
    ASSERT_TRUE(monitor.listening());

    QProcessEnvironment environment = bus.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A fresh profile, but for the intro, which would play a sound on this machine's speakers.
    const QString config = QDir(environment.value(QStringLiteral("XDG_CONFIG_HOME"))).filePath(QStringLiteral("Kestrand"));
    ASSERT_TRUE(QDir().mkpath(config));
    {
        QFile preferences(QDir(config).filePath(QStringLiteral("preferences.json")));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write(R"({"intro.played": "2026-01-01T00:00:00.000"})");
    }

    kstest::HostLaunch program(QStringLiteral(KS_HOST_PROGRAM), {}, environment);
    const auto gaveWay = [&] { return program.errors().contains(QStringLiteral("launch: the splash gave way to the SignInScreen")); };
    // The splash shows every step at least a little and leaves at its cap at the latest.
    EXPECT_TRUE(kstest::runUntil(gaveWay, std::chrono::seconds(40))) << program.errors().toStdString();
    EXPECT_EQ(monitor.callsUnder(QStringLiteral("/org/freedesktop/secrets")), QStringList());
    // No keyring was made either.
    EXPECT_FALSE(QFile::exists(QDir(bus.keyringFolder()).filePath(QStringLiteral("login.keyring"))));

    program.process().terminate();
    EXPECT_EQ(program.exitCode(), 0) << program.errors().toStdString();
}

} // namespace
