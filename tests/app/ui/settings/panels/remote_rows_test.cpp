// The remote-control rows over the real remote control on 127.0.0.1: the status line as it
// listens, fails and stops, and "Copy URLs", which copies only while it listens.
#include "app/commands/command_runner.h"
#include "app/commands/remote_control.h"
#include "app/state/secret_store.h"
#include "app/ui/settings/panels/remote_rows.h"
#include "platform/linux/desktop_secret_store.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace app;
using kstest::runTask;
using kstest::runUntil;

// The steps build on one another, from no remote control through a stopped and a listening one to
// one whose port is taken, so their order matters. The runner, the secrets and the settings are
// declared before the remote control that is given them, and so are destroyed after it.
TEST(RemoteRows, theStatusLineFollowsTheRemoteControlAndUrlsAreCopiedOnlyWhileItListens) {
    QTemporaryDir dir;
    // No session bus: the secret store keeps the token in its file of last resort.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The environment belongs to the whole process: it has to change before the secret store is
    // made, and it is put back at the end. The path lies in the fresh temporary folder, where no
    // socket exists.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus"))));
    kstest::SettingsWorld world;
    CommandRunner runner;
    // One command that does nothing is enough to give the copied text a line with a known name.
    runner.bind({{QStringLiteral("playback.playPause"), {[] {}, {}}}});
    SecretStore secrets(std::make_unique<platform::DesktopSecretStore>(
        QStringLiteral("Kestrand"), dir.filePath(QStringLiteral("secrets.json")), [](const QString&) {}));
    RemoteControl remote(runner, secrets, world.settings);

    RemoteRowsModel rows;
    EXPECT_EQ(rows.statusText(), QStringLiteral("Off")); // no remote control at all
    EXPECT_FALSE(rows.canCopy());
    rows.setRemote(&remote);
    EXPECT_EQ(rows.statusText(), QStringLiteral("Off"));
    // A known text goes in first, so that a copy made while the remote control is off would show
    // as a change.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    rows.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    // The port is chosen here, before the start, so that the expected status line and URL can name
    // it.
    const quint16 port = kstest::closedLoopbackPort();
    runTask(world.settings.setRemotePort(port));
    runTask(world.settings.setRemoteOn(true));
    remote.start();
    ASSERT_TRUE(runUntil([&] { return std::holds_alternative<RemoteListening>(remote.status()); }));
    EXPECT_EQ(rows.statusText(), QStringLiteral("Listening on 127.0.0.1:%1").arg(port));
    ASSERT_TRUE(rows.canCopy());
    EXPECT_EQ(rows.copyLabel(), QStringLiteral("Copy URLs"));
    rows.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *remote.urls());
    // The match stops at "token=", so the test does not depend on the token's value. The leading
    // tab shows that the URL is the second column of its line.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(
        QStringLiteral("\thttp://127.0.0.1:%1/v1/commands/playback.playPause/run?token=").arg(port)))
        << QGuiApplication::clipboard()->text().left(200).toStdString();
    EXPECT_EQ(rows.copyLabel(), QStringLiteral("Copied"));
    // The label has to go back by itself, with no further call on the rows.
    ASSERT_TRUE(runUntil([&] { return rows.copyLabel() == QStringLiteral("Copy URLs"); }, std::chrono::seconds(5)));

    // Without a port argument, Qt picks a free one, and this server holds it to the end of the
    // test. Moving the running remote control onto it has to fail, with no second start() needed.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost));
    runTask(world.settings.setRemotePort(holder.serverPort()));
    ASSERT_TRUE(runUntil([&] { return std::holds_alternative<RemoteFailed>(remote.status()); }));
    EXPECT_EQ(rows.statusText(), QStringLiteral("Can\u2019t listen on port %1. Pick another.").arg(holder.serverPort()));
    EXPECT_FALSE(rows.canCopy());

    remote.dispose();
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}
