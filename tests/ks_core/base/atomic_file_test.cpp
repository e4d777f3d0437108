/*
 * Writes whole files into temporary folders and looks at what is left on disk: the new content or
 * the old one, and no temporary sibling. The cases go from a plain replacement through a writer
 * that throws and a target that cannot be replaced to two threads writing one target, where the
 * second thread is started from inside the first one's writer.
 */
#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A file that cannot be opened gives a marker text, so a lost target does not pass for an empty
// one.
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
    // The whole listing is compared, so a leftover under some other visible name would show too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.json")});
}

TEST(AtomicFile, aFailingWriterKeepsTheOldContentAndRemovesTheTemporaryFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("queue.json"));
    ks::writeFileAtomically(target, QByteArray("old"));
    EXPECT_THROW(ks::writeFileAtomically(target,
                                         [](QIODevice& out) {
                                             // Half of the output is already written when the
                                             // writer throws, so the old content survives only if
                                             // these bytes went somewhere other than the target.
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
        // Only the beginning is compared: the file's bare name without its folder. What follows
        // the colon is left open.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Could not write occupied: "))) << error.what();
    }
    EXPECT_FALSE(QFile::exists(ks::temporarySiblingOf(target)));
    EXPECT_TRUE(QDir(target).exists());

    // Missing parent folders are not made on the way; they are a failure.
    EXPECT_THROW(ks::writeFileAtomically(dir.filePath(QStringLiteral("no/such/folder/file")), QByteArray("x")), ks::Error);
}

TEST(AtomicFile, twoWritersOfOneTargetEachWriteWholly) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("queue.json"));
    // The two contents differ in letter and length (65,536 bytes against 32,768), so a mix or a
    // leftover tail would not equal either.
    const QByteArray first(64 * 1024, 'a');
    const QByteArray second(32 * 1024, 'b');
    std::atomic<bool> firstWriting = false;
    std::atomic<bool> secondWriting = false;
    std::exception_ptr secondFailure;

    // The first writer is halfway through when the second starts. The second must wait for it:
    // sharing the ".tmp" sibling, it would truncate the first one's bytes and then find its own
    // sibling renamed away.
    std::thread other;
    ks::writeFileAtomically(target, [&](QIODevice& out) {
        out.write(first.left(first.size() / 2));
        firstWriting = true;
        other = std::thread([&] {
            try {
                // The same file, named through another path.
                ks::writeFileAtomically(dir.path() + QStringLiteral("/./queue.json"), [&](QIODevice& out) {
                    secondWriting = true;
                    out.write(second);
                });
            } catch (...) {
                // An exception that leaves a thread's function ends the process, so it is kept
                // here and looked at after the join.
                secondFailure = std::current_exception();
            }
        });
        // Long enough for an unguarded second writer to get in; a guarded one cannot.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!secondWriting && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        out.write(first.mid(first.size() / 2));
    });
    // Joined only once the first write has returned: inside its writer, the join would wait for a
    // thread that is itself waiting for that write.
    other.join();
    EXPECT_FALSE(secondFailure) << ks::messageOf(secondFailure).toStdString();
    EXPECT_EQ(contentOf(target), second);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("queue.json")});
}
