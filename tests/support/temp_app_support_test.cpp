/*
 * Checks that TempAppSupport redirects the standard folders, restores them and removes its
 * directory, and that two living objects have different folders.
 */
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

TEST(TempAppSupport, pointsTheStandardFoldersIntoATemporaryFolderAndCleansUp) {
    const QString before = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QString root;
    {
        // The inner block ends the object's life before the checks on what it leaves behind. The
        // root path is copied out first, since it can't be asked for afterwards.
        kstest::TempAppSupport support;
        root = support.root();
        const QString dir = support.supportDir();
        EXPECT_TRUE(dir.startsWith(root)) << dir.toStdString();
        EXPECT_TRUE(dir.endsWith(QStringLiteral("/Kestrand"))) << dir.toStdString();
        EXPECT_TRUE(support.cacheDir().startsWith(root));
        EXPECT_TRUE(support.configDir().startsWith(root));
        // A real file is left inside, so the removal is tested on a folder that isn't empty.
        QFile file(support.filePath(QStringLiteral("library.db")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    EXPECT_FALSE(QDir(root).exists());
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), before);
}

TEST(TempAppSupport, givesEachTestItsOwnFolder) {
    kstest::TempAppSupport first;
    const QString firstDir = first.supportDir();
    kstest::TempAppSupport second;
    EXPECT_NE(second.supportDir(), firstDir);
}
