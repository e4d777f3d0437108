#include "ks_core/base/picked_file.h"

#include "tests/support/named_pipe.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

namespace {

using namespace std::chrono_literals;

QString made(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) throw std::runtime_error("no fixture file");
    return file.fileName();
}

// What the read gave: the bytes, or the sentence it failed with.
QString outcomeOf(const std::function<QByteArray()>& read) {
    try {
        return QStringLiteral("read ") + QString::fromUtf8(read());
    } catch (const ks::PickedFileTooLarge& error) {
        return QStringLiteral("too large: ") + error.message();
    } catch (const ks::Error& error) {
        return error.message();
    }
}

// Nothing that is not a regular file is opened for a read, so none of these holds the reader; a
// named pipe without a writer would hold an open for ever.
TEST(PickedFile, onlyRegularFilesAreReadAndEveryRefusalIsASentence) {
    QTemporaryDir dir;
    const kstest::NamedPipe named(dir.filePath(QStringLiteral("pipe.json")));
    const QString pipe = named.path();
    const QString linkToPipe = dir.filePath(QStringLiteral("link.json"));
    ASSERT_TRUE(QFile::link(pipe, linkToPipe));
    QDir(dir.path()).mkdir(QStringLiteral("folder.json"));
    struct Case {
        QString path;
        QString outcome;
    };
    const std::vector<Case> cases{
        {made(dir, QStringLiteral("small.json"), "{}"), QStringLiteral("read {}")},
        {made(dir, QStringLiteral("full.json"), QByteArray(16, 'x')), QStringLiteral("read xxxxxxxxxxxxxxxx")},
        {made(dir, QStringLiteral("over.json"), QByteArray(17, 'x')),
         QStringLiteral("too large: \u201cover.json\u201d is larger than 16 bytes, so it was not read.")},
        {pipe, QStringLiteral("\u201cpipe.json\u201d is a named pipe, not a file, so it was not read.")},
        {linkToPipe, QStringLiteral("\u201clink.json\u201d is a named pipe, not a file, so it was not read.")},
        {QStringLiteral("/dev/zero"), QStringLiteral("\u201czero\u201d is a device, not a file, so it was not read.")},
        {dir.filePath(QStringLiteral("folder.json")),
         QStringLiteral("\u201cfolder.json\u201d is a folder, not a file, so it was not read.")},
        {dir.filePath(QStringLiteral("gone.json")),
         QStringLiteral("\u201cgone.json\u201d could not be read: No such file or directory.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(outcomeOf([&] { return ks::readPickedFile(c.path, 16); }), c.outcome);
        EXPECT_EQ(outcomeOf([&] { return kstest::runTask(ks::readPickedFileInBackground(c.path, 16), 5s); }), c.outcome);
    }
    EXPECT_FALSE(named.wasOpened());
}

TEST(PickedFile, aReadThatRunsPastItsTimeIsStopped) {
    QTemporaryDir dir;
    const QString big = made(dir, QStringLiteral("big.bin"), QByteArray(1024 * 1024, 'x'));
    EXPECT_EQ(outcomeOf([&] { return kstest::runTask(ks::readPickedFileInBackground(big, 2 * 1024 * 1024, 0ms), 5s); }),
              QStringLiteral("Reading \u201cbig.bin\u201d took longer than 1 second, so it was stopped."));
    EXPECT_EQ(kstest::runTask(ks::readPickedFileInBackground(big, 2 * 1024 * 1024)).size(), 1024 * 1024);
}

TEST(PickedFile, onlyAFileOrNothingIsTakenAsAPlaceToSaveTo) {
    QTemporaryDir dir;
    const kstest::NamedPipe named(dir.filePath(QStringLiteral("pipe")));
    const QString pipe = named.path();
    const QString file = made(dir, QStringLiteral("file.txt"), "x");
    EXPECT_NO_THROW(ks::checkPickedTarget(file));
    EXPECT_NO_THROW(ks::checkPickedTarget(dir.filePath(QStringLiteral("new.txt"))));
    const auto sentenceOf = [](const std::function<void()>& check) {
        try {
            check();
        } catch (const ks::Error& error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(sentenceOf([&] { ks::checkPickedTarget(pipe); }),
              QStringLiteral("\u201cpipe\u201d is a named pipe, not a file, so nothing was saved there."));
    EXPECT_EQ(sentenceOf([&] { ks::checkPickedTarget(QStringLiteral("/dev/null")); }),
              QStringLiteral("\u201cnull\u201d is a device, not a file, so nothing was saved there."));
    EXPECT_FALSE(named.wasOpened());
}

} // namespace
