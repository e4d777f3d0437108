/*
 * Checks how a Windows share path is matched to a folder on Linux, and how a share is mounted with
 * a login. Most tests write a mount table of their own and hand its path to LinuxShareConnection,
 * so they need no server. The last one runs a real Samba server and goes through refused logins, a
 * missing share, the mount and a read of a served file, in that order, because each step relies on
 * what is mounted so far.
 */
#include "platform/linux/share_connection_linux.h"
#include "tests/support/samba_share.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QTemporaryDir>

namespace {

struct ConnectCase {
    QString share;
    int result;
};

TEST(LinuxShareConnection, aShareIsConnectedWhereItIsMountedOrWhereItsFolderExists) {
    QTemporaryDir dir;
    QFile table(dir.filePath(QStringLiteral("mounts")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // A mount table writes a space as the octal escape \040, so the first share is named Music
    // Library. The proc line is an ordinary mount that must not be taken for a share.
    table.write("proc /proc proc rw,relatime 0 0\n"
                "//nas/Music\\040Library /mnt/music cifs rw,vers=3.0 0 0\n"
                "//backup.lan/photos/2024 /mnt/photos cifs rw 0 0\n");
    table.close();
    platform::LinuxShareConnection connection(table.fileName(), false);

    // Slashes of either kind, upper or lower case and a trailing backslash make no difference.
    // Mounting photos/2024 does not connect photos above it. A local path counts only when it is
    // an existing folder, so the table file itself is refused.
    const ConnectCase cases[] = {
        {QStringLiteral(R"(\\nas\Music Library)"), platform::share_result::success},
        {QStringLiteral(R"(\\NAS\music library\)"), platform::share_result::success},
        {QStringLiteral("//nas/Music Library"), platform::share_result::success},
        {QStringLiteral(R"(\\nas\other)"), platform::share_result::badNetName},
        {QStringLiteral(R"(\\backup.lan\photos)"), platform::share_result::badNetName},
        {QStringLiteral(R"(\\backup.lan\photos\2024)"), platform::share_result::success},
        {dir.path(), platform::share_result::success},
        {dir.filePath(QStringLiteral("gone")), platform::share_result::badNetName},
        {table.fileName(), platform::share_result::badNetName},
    };
    for (const auto& c : cases)
        EXPECT_EQ(connection.connect(c.share, QStringLiteral("ann"), QStringLiteral("secret")), c.result)
            << c.share.toStdString();
}

TEST(LinuxShareConnection, anUnreadableMountTableMeansNothingIsMounted) {
    // A table that cannot be read gives the same answer as one without the share.
    platform::LinuxShareConnection connection(QStringLiteral("/nonexistent/mounts"), false);
    EXPECT_EQ(connection.connect(QStringLiteral(R"(\\nas\music)"), QString(), QString()),
              platform::share_result::badNetName);
}

} // namespace

namespace share_mounting {

TEST(LinuxShareConnection, aCifsMountHoldsThePathsBelowItsShare) {
    QTemporaryDir dir;
    QFile table(dir.filePath(QStringLiteral("mounts")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // The folder it is mounted on has an escaped space too, so both columns have to be decoded.
    table.write("//nas/Music\\040Library /mnt/music\\040here cifs rw,vers=3.0 0 0\n");
    table.close();
    platform::LinuxShareConnection connection(table.fileName(), false);
    // The share is matched without regard to case, and the rest is added to the mount folder with
    // its case kept and its backslashes turned: \Jazz\Live becomes /Jazz/Live below /mnt/music
    // here.
    EXPECT_EQ(connection.folderOf(QStringLiteral(R"(\\NAS\music library\Jazz\Live)")), QStringLiteral("/mnt/music here/Jazz/Live"));
    EXPECT_EQ(connection.folderOf(QStringLiteral("//nas/Music Library")), QStringLiteral("/mnt/music here"));
    EXPECT_EQ(connection.folderOf(QStringLiteral(R"(\\nas\other\Jazz)")), std::nullopt);
    EXPECT_EQ(connection.folderOf(dir.path()), dir.path()); // a folder of this machine is read where it is
}

// A real share: smbd on 127.0.0.1, mounted through GIO by GVfs on a private bus.
TEST(ShareMounting, aShareIsMountedWithItsLoginAndReadWhereGvfsShowsIt) {
    kstest::SambaShare share;
    if (!share.failure().isEmpty()) GTEST_SKIP() << "skipped: " << share.failure().toStdString();
    ASSERT_TRUE(QDir(share.folder()).mkpath(QStringLiteral("Albums/Low Tide")));
    // Written straight into the folder that the server shares, so that the read at the end can be
    // compared with known bytes.
    QFile song(share.folder() + QStringLiteral("/Albums/Low Tide/01 Harbour Wall.txt"));
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    song.write("the served bytes");
    song.close();
    platform::LinuxShareConnection connection;
    const QString albums = share.address() + QStringLiteral(R"(\Albums\Low Tide)");

    // Not mounted, and no guest may in.
    EXPECT_EQ(connection.folderOf(albums), std::nullopt);
    // The two refusals are told apart: no login at all is accessDenied, a wrong password is
    // logonFailure. Neither may leave a mount behind, which the folderOf after them checks.
    EXPECT_EQ(connection.connect(share.address(), QString(), QString()), platform::share_result::accessDenied);
    EXPECT_EQ(connection.connect(share.address(), share.user(), QStringLiteral("wrong")), platform::share_result::logonFailure);
    EXPECT_EQ(connection.folderOf(albums), std::nullopt);
    // A share the server does not have, with a login it takes.
    const QString server = share.address().left(share.address().lastIndexOf(QLatin1Char('\\')));
    EXPECT_EQ(connection.connect(server + QStringLiteral(R"(\nosuchshare)"), share.user(), kstest::SambaShare::password()),
              platform::share_result::badNetName);

    ASSERT_EQ(connection.connect(share.address(), share.user(), kstest::SambaShare::password()), platform::share_result::success);
    const std::optional<QString> folder = connection.folderOf(albums);
    // The folder is dereferenced from here on, so the test has to stop if there is none.
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->startsWith(share.bridgeFolder())) << folder->toStdString();
    QFile read(*folder + QStringLiteral("/01 Harbour Wall.txt"));
    // GVfs's FUSE folder can show a new mount a moment after the mount itself has answered.
    ASSERT_TRUE(kstest::runUntil([&] { return read.open(QIODevice::ReadOnly); }, std::chrono::seconds(5))) << folder->toStdString();
    EXPECT_EQ(read.readAll(), "the served bytes");
    // Mounted now: connecting again asks nothing.
    EXPECT_EQ(connection.connect(share.address() + QStringLiteral(R"(\Albums)"), share.user(), kstest::SambaShare::password()),
              platform::share_result::success);
}

} // namespace share_mounting
