#include "app/core/file_tags/failure_texts.h"
#include "app/core/file_tags/file_tag_store.h"

#include "ks_core/db/sqlite_database.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using app::FileTagMeta;
using app::FileTagRow;
using app::FileTagStore;
using kstest::runTask;

namespace {

FileTagRow rowOf(const QString& id, std::optional<QString> work = {}, std::optional<QString> failure = {}) {
    FileTagRow row{id, QStringLiteral("sig-") + id, 1'700'000'000'123, QStringLiteral("album-1"), std::nullopt, failure};
    if (work) {
        app::FileValues values;
        values.work = work;
        row.values = values;
    }
    return row;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

std::function<QCoro::Task<QString>()> folderOf(QString path) {
    return [path]() -> QCoro::Task<QString> { co_return path; };
}

// The operations behave alike on the database and in memory.
class FileTagStoreModes : public testing::TestWithParam<bool> {
protected:
    std::shared_ptr<FileTagStore> make() {
        if (GetParam()) return FileTagStore::inMemory();
        return FileTagStore::onFile(dir_.filePath(QStringLiteral("deep/folder/file_tags.db")));
    }
    QTemporaryDir dir_;
};

TEST_P(FileTagStoreModes, keepsRowsAndRunFlagsPerSource) {
    auto store = make();
    EXPECT_FALSE(runTask(store->isComplete()));

    const FileTagRow bare = rowOf(QStringLiteral("t1"));
    runTask(store->write(QStringLiteral("plex:a"), {bare, rowOf(QStringLiteral("t2"), QStringLiteral("Old"))}));
    runTask(store->write(QStringLiteral("plex:a"), {rowOf(QStringLiteral("t2"), QStringLiteral("New"), QStringLiteral("HTTP 404"))}));
    runTask(store->write(QStringLiteral("plex:b"), {rowOf(QStringLiteral("t1"), QStringLiteral("Other"))}));
    auto rows = runTask(store->load(QStringLiteral("plex:a")));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value(QStringLiteral("t1")), bare);
    EXPECT_FALSE(rows.value(QStringLiteral("t1")).values);
    EXPECT_EQ(rows.value(QStringLiteral("t2")).values->work, QStringLiteral("New")); // replaced
    EXPECT_EQ(rows.value(QStringLiteral("t2")).failure, QStringLiteral("HTTP 404"));

    runTask(store->remove(QStringLiteral("plex:a"), {QStringLiteral("t1"), QStringLiteral("missing")}));
    EXPECT_EQ(runTask(store->load(QStringLiteral("plex:a"))).keys(), QStringList{QStringLiteral("t2")});

    EXPECT_EQ(runTask(store->meta(QStringLiteral("plex:a"))), FileTagMeta{});
    runTask(store->setRetryAt(QStringLiteral("plex:a"), 42));
    EXPECT_EQ(runTask(store->meta(QStringLiteral("plex:a"))), (FileTagMeta{false, 42}));
    runTask(store->setComplete(QStringLiteral("plex:a"), true));
    EXPECT_EQ(runTask(store->meta(QStringLiteral("plex:a"))), (FileTagMeta{true, 42})); // keeps the time
    runTask(store->setRetryAt(QStringLiteral("plex:a"), std::nullopt));
    EXPECT_EQ(runTask(store->meta(QStringLiteral("plex:a"))), (FileTagMeta{true, std::nullopt}));

    runTask(store->forget(QStringLiteral("plex:a")));
    EXPECT_TRUE(runTask(store->load(QStringLiteral("plex:a"))).isEmpty());
    EXPECT_EQ(runTask(store->meta(QStringLiteral("plex:a"))), FileTagMeta{});
    EXPECT_EQ(runTask(store->load(QStringLiteral("plex:b"))).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, FileTagStoreModes, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "memory" : "database"; });

TEST(FileTagStore, writesInTheOrderAskedAndSkipsRowsWhoseValuesDoNotFit) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file_tags.db"));
    auto store = FileTagStore::onFile(path);
    // Not awaited one by one: the chain keeps their order.
    std::vector<QCoro::Task<void>> writes;
    for (int i = 0; i < 5; ++i)
        writes.push_back(store->write(QStringLiteral("s"), {rowOf(QStringLiteral("t"), QString::number(i))}));
    for (auto& write : writes) runTask(std::move(write));
    EXPECT_EQ(runTask(store->load(QStringLiteral("s"))).value(QStringLiteral("t")).values->work, QStringLiteral("4"));

    {
        ks::SqliteDb db = ks::SqliteDb::open(path);
        const QString insert = QStringLiteral("INSERT INTO file_tags VALUES ('s', ?, 'sig', 1, NULL, NULL, ?)");
        db.run(insert, QStringLiteral("not-json"), QStringLiteral("{work"));
        db.run(insert, QStringLiteral("number-work"), QStringLiteral("{\"work\": 5}"));
        db.run(insert, QStringLiteral("number-name"), QStringLiteral("{\"artists\": [\"A\", 2]}"));
        db.run(insert, QStringLiteral("fits"), QStringLiteral("{\"moods\": [\"Calm\"], \"compilation\": 1}"));
    }
    const auto rows = runTask(store->load(QStringLiteral("s")));
    EXPECT_EQ(rows.size(), 2);
    ASSERT_TRUE(rows.contains(QStringLiteral("fits")));
    EXPECT_EQ(rows.value(QStringLiteral("fits")).values->moods, QStringList{QStringLiteral("Calm")});
    EXPECT_FALSE(rows.value(QStringLiteral("fits")).values->compilation); // only exactly true counts
}

// Mended: the damaged database goes aside with its log and shared-memory files (an old log would
// otherwise be replayed into the fresh file), and only once when several workers find it; no worker
// meets "disk I/O error" from the file being renamed under its open connection.
TEST(FileTagStore, setsADamagedDatabaseAsideWithItsCompanionsOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file_tags.db"));
    writeFile(path, QByteArray("this is text, not a database").repeated(200));
    writeFile(path + QStringLiteral("-wal"), QByteArray("old log"));
    writeFile(path + QStringLiteral("-shm"), QByteArray("old index"));
    const QByteArray damaged = readAll(path);

    auto store = FileTagStore::onFile(path);
    std::vector<QCoro::Task<app::FileTagMeta>> probes;
    for (int i = 0; i < 6; ++i) probes.push_back(store->meta(QStringLiteral("s")));
    std::vector<QCoro::Task<QHash<QString, FileTagRow>>> loads;
    for (int i = 0; i < 6; ++i) loads.push_back(store->load(QStringLiteral("s")));
    for (auto& probe : probes) EXPECT_EQ(runTask(std::move(probe)), FileTagMeta{});
    for (auto& load : loads) EXPECT_TRUE(runTask(std::move(load)).isEmpty());

    EXPECT_EQ(readAll(path + QStringLiteral(".bad")), damaged); // set aside once, not the fresh file again
    // SQLite itself may drop a log it cannot use; what it leaves goes aside with the file.
    EXPECT_NE(readAll(path + QStringLiteral("-wal")), QByteArray("old log"));
    EXPECT_NE(readAll(path + QStringLiteral("-shm")), QByteArray("old index"));
    runTask(store->write(QStringLiteral("s"), {rowOf(QStringLiteral("t1"))}));
    EXPECT_EQ(runTask(store->load(QStringLiteral("s"))).size(), 1);
    EXPECT_TRUE(readAll(path).startsWith("SQLite format 3"));
}

TEST(FileTagStore, setsTheFileAsideWithItsLogAndIndex) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file_tags.db"));
    writeFile(path, "damaged");
    writeFile(path + QStringLiteral("-wal"), "old log");
    writeFile(path + QStringLiteral("-shm"), "old index");
    writeFile(path + QStringLiteral(".bad"), "older");
    writeFile(path + QStringLiteral(".bad-wal"), "older log");
    FileTagStore::setAside(path);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
    EXPECT_EQ(readAll(path + QStringLiteral(".bad")), QByteArray("damaged"));
    EXPECT_EQ(readAll(path + QStringLiteral(".bad-wal")), QByteArray("old log"));
    EXPECT_EQ(readAll(path + QStringLiteral(".bad-shm")), QByteArray("old index"));

    // Without a log of its own, an older set-aside log does not stay paired with the new ".bad".
    writeFile(path, "damaged again");
    FileTagStore::setAside(path);
    EXPECT_EQ(readAll(path + QStringLiteral(".bad")), QByteArray("damaged again"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bad-wal")));
}

TEST(FileTagStore, opensOnFirstStartAndFallsBackToMemoryWhenItCannot) {
    kstest::LogCapture log;
    QTemporaryDir dir;
    QStringList errors;
    const auto onError = [&errors](const QString& error) { errors.append(error); };

    auto fresh = runTask(app::openFileTagStore(folderOf(dir.filePath(QStringLiteral("new/support"))), onError));
    EXPECT_EQ(fresh->path(), dir.filePath(QStringLiteral("new/support/file_tags.db")));
    EXPECT_TRUE(QFile::exists(*fresh->path()));
    EXPECT_TRUE(errors.isEmpty());

    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    writeFile(blocked, "a file where the folder should be");
    auto memory = runTask(app::openFileTagStore(folderOf(blocked + QStringLiteral("/support")), onError));
    EXPECT_FALSE(memory->path());
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("the tags read from the files could not be opened, so they are kept for this session only: ")));
    runTask(memory->write(QStringLiteral("s"), {rowOf(QStringLiteral("t1"), QStringLiteral("W"))}));
    EXPECT_EQ(runTask(memory->load(QStringLiteral("s"))).size(), 1);
}

TEST(FailureTexts, sortFailuresIntoServerTroubleAndFileFaults) {
    struct Case {
        const char* text;
        bool serverTrouble;
        bool fileFault;
    };
    const Case cases[] = {
        {"Timed out", true, false},
        {"Network: Connection refused", true, false},
        {"HTTP 500", true, false},
        {"HTTP 599", true, false},
        {"HTTP 429", true, false},
        {"HTTP 401", true, false},
        {"HTTP 403", true, false},
        {"HTTP 404", false, false},
        {"HTTP 5000", false, false},
        {"http 500", false, false},
        {"Needs more than 16 MB", false, true},
        {"Needs more than 10 requests", false, true},
        {"Unreadable: The file could not be read as audio.", false, true},
        {"Read past the end of the file", false, true},
        {"Failed: something else", false, false},
        {"The server ignores Range", false, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(app::isServerTrouble(QString::fromUtf8(each.text)), each.serverTrouble);
        EXPECT_EQ(app::isFileFault(QString::fromUtf8(each.text)), each.fileFault);
    }
}

TEST(FailureTexts, briefFormsAndTextsWithoutSecrets) {
    const QString longText = QStringLiteral("word\n\t ").repeated(60); // 300 characters with line breaks
    const QString brief = app::briefOf(longText);
    EXPECT_EQ(brief.size(), 203);
    EXPECT_TRUE(brief.endsWith(QStringLiteral("...")));
    EXPECT_FALSE(brief.contains(u'\n'));
    EXPECT_EQ(app::briefOf(QStringLiteral("  a \n b  ")), QStringLiteral("a b"));

    struct Case {
        const char* text;
        const char* clean;
    };
    const Case cases[] = {
        {"Error transferring http://10.0.0.2:32400/library/parts/1/file.flac?download=1&X-Plex-Token=s3cr3t - server "
         "replied: Bad",
         "Error transferring http://10.0.0.2:32400/library/parts/1/file.flac - server replied: Bad"},
        {"https://user:pass@host/Audio/1/stream?static=true&api_key=k3y#x failed",
         "https://host/Audio/1/stream failed"},
        {"header X-Plex-Token: s3cr3t was refused", "header X-Plex-Token: … was refused"},
        {"api_key=k3y&static=true", "api_key=…&static=true"},
        {"Connection refused", "Connection refused"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(app::withoutSecrets(QString::fromUtf8(each.text)), QString::fromUtf8(each.clean));
}

} // namespace
