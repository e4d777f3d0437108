#include "platform/linux/share_connection_linux.h"

#include <gtest/gtest.h>

#include <QFile>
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
    table.write("proc /proc proc rw,relatime 0 0\n"
                "//nas/Music\\040Library /mnt/music cifs rw,vers=3.0 0 0\n"
                "//backup.lan/photos/2024 /mnt/photos cifs rw 0 0\n");
    table.close();
    platform::LinuxShareConnection connection(table.fileName());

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
    platform::LinuxShareConnection connection(QStringLiteral("/nonexistent/mounts"));
    EXPECT_EQ(connection.connect(QStringLiteral(R"(\\nas\music)"), QString(), QString()),
              platform::share_result::badNetName);
}

} // namespace
