#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(AtomicFile, replacesTheTargetAndLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("settings.json"));
    ks::writeFileAtomically(target, QByteArray("{\"a\":1}"));
    EXPECT_EQ(contentOf(target), "{\"a\":1}");
    ks::writeFileAtomically(target, QByteArray("{}"));
    EXPECT_EQ(contentOf(target), "{}");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.json")});
}

TEST(AtomicFile, aFailingWriterKeepsTheOldContentAndRemovesTheTemporaryFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("queue.json"));
    ks::writeFileAtomically(target, QByteArray("old"));
    EXPECT_THROW(ks::writeFileAtomically(target,
                                         [](QIODevice& out) {
                                             out.write("half of the new");
                                             throw ks::Error(QStringLiteral("The queue could not be encoded."));
                                         }),
                 ks::Error);
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_FALSE(QFile::exists(ks::temporarySiblingOf(target)));
}

TEST(AtomicFile, aTargetThatCannotBeReplacedFailsWithASentenceAndCleansUp) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("occupied"));
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/inside"))); // a non-empty folder cannot be replaced by a file
    try {
        ks::writeFileAtomically(target, QByteArray("x"));
        FAIL() << "the write was reported as done";
    } catch (const ks::Error& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Could not write occupied: "))) << error.what();
    }
    EXPECT_FALSE(QFile::exists(ks::temporarySiblingOf(target)));
    EXPECT_TRUE(QDir(target).exists());

    EXPECT_THROW(ks::writeFileAtomically(dir.filePath(QStringLiteral("no/such/folder/file")), QByteArray("x")), ks::Error);
}
