#include "ks_core/library_db/local_db.h"
#include "ks_core/scanner/local_scanner.h"

#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

qint64 triggerCount(ks::SqliteDb& db) {
    auto count = db.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"));
    count.step();
    return count.int64(0);
}

} // namespace

// The owner migrates the file when it opens it; a scan's worker connection must not do it again
// (two migrations at once race each other), so the worker leaves the schema as it finds it.
TEST(ScanWorker, theWorkerConnectionDoesNotMigrateTheFile) {
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("library.db"));
    const QString music = dir.filePath(QStringLiteral("music"));
    ASSERT_TRUE(QDir().mkpath(music));
    kstest::FakeClock clock;
    auto owner = ks::LocalDb::open(database, clock);
    const qint64 library = owner.addLibrary(QStringLiteral("Music"), music);
    owner.db().exec(QStringLiteral("DROP TRIGGER tracks_gen_insert")); // a layout the migration would mend
    ASSERT_EQ(triggerCount(owner.db()), 6);

    std::vector<ks::ScanProgress> messages;
    ks::ScanCancel cancel;
    kstest::runTask(ks::scanLibrary(
        dir.filePath(QStringLiteral("art")), &cancel, database, library,
        [&](const ks::ScanProgress& progress) { messages.push_back(progress); }, std::nullopt, music, {nullptr, &clock}));
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().done);
    EXPECT_EQ(messages.back().error, std::nullopt);
    EXPECT_EQ(triggerCount(owner.db()), 6);
}
