/*
 * Checks the SQLite wrapper against the real library, in memory where possible and in a temporary
 * directory where a file matters. Each test opens its own database, so none depends on another.
 * Most work through prepare, run or exec and then look at the outcome through firstCell and count.
 * Failures are expected as SqliteError and told apart by primaryCode. Transactions, savepoints and
 * cached statement leases end with their scope, so the bare blocks in the tests are part of what
 * is tested.
 */
#include "ks_core/db/sqlite_database.h"
#include "ks_core/db/sqlite_error.h"
#include "ks_core/db/sqlite_savepoint.h"
#include "ks_core/db/sqlite_transaction.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

using ks::SqliteDb;

namespace {

SqliteDb::Options libraryOptions() {
    SqliteDb::Options options;
    options.wal = true;
    options.foreignKeys = true;
    options.busyTimeoutMs = 5000;
    return options;
}

// Gives a null string when the query has no row. Use it where the query is sure to have one, or a
// missing row looks like an empty cell.
QString firstCell(SqliteDb& db, const QString& sql) {
    auto statement = db.prepare(sql);
    return statement.step() ? statement.text(0) : QString();
}

// The table name is joined into the SQL because SQLite cannot bind identifiers, so pass only
// literals. COUNT(*) yields a row even for an empty table, which is why the result of step() is
// not checked.
qint64 count(SqliteDb& db, const QString& table) {
    auto statement = db.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    statement.step();
    return statement.int64(0);
}

} // namespace

TEST(SqliteDb, opensWithTheRequestedJournalKeysAndTimeOut) {
    // Needs a file: an in-memory database cannot use WAL.
    QTemporaryDir dir;
    auto db = SqliteDb::open(dir.filePath(QStringLiteral("library.db")), libraryOptions());
    EXPECT_EQ(firstCell(db, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(firstCell(db, QStringLiteral("PRAGMA foreign_keys")), QStringLiteral("1"));
    EXPECT_EQ(firstCell(db, QStringLiteral("PRAGMA busy_timeout")), QStringLiteral("5000"));

    // The table must exist before the reader tries to insert. Otherwise the INSERT would fail for
    // the missing table and not for the query-only setting.
    db.exec(QStringLiteral("CREATE TABLE t(x)"));
    auto options = libraryOptions();
    options.queryOnly = true;
    auto reader = SqliteDb::open(dir.filePath(QStringLiteral("library.db")), options);
    try {
        reader.run(QStringLiteral("INSERT INTO t VALUES (1)"));
        FAIL() << "a query-only connection wrote";
    } catch (const ks::SqliteError& error) {
        EXPECT_EQ(error.primaryCode(), SQLITE_READONLY);
    }
}

TEST(SqliteDb, bindsEveryKindOfValueAndReadsThemBack) {
    auto db = SqliteDb::inMemory();
    db.exec(QStringLiteral("CREATE TABLE v(i INTEGER, r REAL, t TEXT, b BLOB, n)"));
    // The quote would end a literal if the value were pasted into the SQL. The check mark also
    // takes the text beyond ASCII.
    const QString hostile = QStringLiteral("Robert'); DROP TABLE v;-- ✓");
    // 1 << 40 does not fit in 32 bits, 0.25 is exact in binary and so can be compared for
    // equality, and the blob starts with a zero byte, which is why its length is given. The empty
    // optional becomes NULL.
    db.run(QStringLiteral("INSERT INTO v VALUES (?, ?, ?, ?, ?)"), qint64(1) << 40, 0.25, hostile,
           QByteArray("\x00\x01", 2), std::optional<QString>());
    auto row = db.prepare(QStringLiteral("SELECT i, r, t, b, n FROM v WHERE t = :t"));
    // The name is given with its colon.
    row.bind(":t", hostile);
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.int64(0), qint64(1) << 40);
    EXPECT_EQ(row.real(1), 0.25);
    EXPECT_EQ(row.text(2), hostile);
    EXPECT_EQ(row.blob(3), QByteArray("\x00\x01", 2));
    EXPECT_TRUE(row.isNull(4));
    EXPECT_EQ(row.optionalText(4), std::nullopt);
    EXPECT_EQ(row.optionalInt64(0), qint64(1) << 40);
    EXPECT_FALSE(row.step());
    EXPECT_EQ(count(db, QStringLiteral("v")), 1);
}

TEST(SqliteDb, refusesSeveralStatementsInOnePrepareButRunsScriptsOneByOne) {
    auto db = SqliteDb::inMemory();
    db.exec(QStringLiteral("CREATE TABLE a(x)"));
    // SQLite's own prepare compiles the first statement and merely hands back the rest, so without
    // this check the DROP would be skipped silently.
    EXPECT_THROW(db.prepare(QStringLiteral("SELECT 1; DROP TABLE a")), ks::SqliteError);
    // Blanks after the semicolon are not a second statement.
    EXPECT_NO_THROW(db.prepare(QStringLiteral("SELECT 1;  ")));

    // The trigger body has a semicolon of its own, so cutting the script at each semicolon would
    // break it. The one row in a can only come from the trigger, which shows that it was created
    // whole and before the INSERT ran.
    db.execEachStatement(QStringLiteral(
        "CREATE TABLE b(y);\n-- a comment\nCREATE TRIGGER bt AFTER INSERT ON b BEGIN INSERT INTO a VALUES (new.y); END;\n"
        "INSERT INTO b VALUES (3);"));
    EXPECT_EQ(count(db, QStringLiteral("a")), 1);
}

TEST(SqliteDb, exposesPrimaryResultCodes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("not-a-database.db"));
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    // Writes out Qt's buffer, so that SQLite finds the junk bytes on disk.
    junk.close();

    struct Case {
        const char* what;
        std::function<void()> fail;
        int primary;
    };
    auto memory = SqliteDb::inMemory();
    memory.exec(QStringLiteral("CREATE TABLE u(k PRIMARY KEY)"));
    memory.run(QStringLiteral("INSERT INTO u VALUES (1)"));
    // SQLite reads a file's header only when a statement needs it, so the first case also runs a
    // SELECT. The read-only case fails because that mode does not create a missing file.
    const Case cases[] = {
        {"not a database", [&] { SqliteDb::open(path).exec(QStringLiteral("SELECT * FROM sqlite_master")); }, SQLITE_NOTADB},
        {"constraint", [&] { memory.run(QStringLiteral("INSERT INTO u VALUES (1)")); }, SQLITE_CONSTRAINT},
        {"missing file read-only",
         [&] { SqliteDb::open(dir.filePath(QStringLiteral("none.db")), {.mode = SqliteDb::Mode::ReadOnly}); },
         SQLITE_CANTOPEN},
        {"syntax", [&] { memory.prepare(QStringLiteral("SELEC 1")); }, SQLITE_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.fail();
            ADD_FAILURE() << "no failure";
        } catch (const ks::SqliteError& error) {
            // SQLite may report a finer code, such as 1555 for a repeated primary key. Its low
            // byte, 19, is SQLITE_CONSTRAINT, the primary code.
            EXPECT_EQ(error.primaryCode(), c.primary) << error.what();
            EXPECT_TRUE(error.message().endsWith(QLatin1Char('.')));
        }
    }
}

TEST(SqliteDb, transactionsRollBackUnlessCommitted) {
    auto db = SqliteDb::inMemory();
    db.exec(QStringLiteral("CREATE TABLE t(x)"));
    {
        ks::SqliteTransaction transaction(db, ks::SqliteTransaction::Kind::Immediate);
        db.run(QStringLiteral("INSERT INTO t VALUES (1)"));
    }
    EXPECT_EQ(count(db, QStringLiteral("t")), 0);
    // The rollback must also close the transaction, since BEGIN does not nest and the next block
    // starts another.
    EXPECT_FALSE(db.inTransaction());
    {
        ks::SqliteTransaction transaction(db);
        db.run(QStringLiteral("INSERT INTO t VALUES (1)"));
        transaction.commit();
    }
    EXPECT_EQ(count(db, QStringLiteral("t")), 1);
}

TEST(SqliteDb, savepointsNestAndUndoOnlyTheirOwnPart) {
    auto db = SqliteDb::inMemory();
    db.exec(QStringLiteral("CREATE TABLE t(x)"));
    ks::SqliteTransaction transaction(db);
    db.run(QStringLiteral("INSERT INTO t VALUES (1)"));
    {
        // Row 3 goes when inner ends without a release, while row 2 stays because outer is
        // released. With row 1 that leaves two rows.
        ks::SqliteSavepoint outer(db, QStringLiteral("remove_library"));
        db.run(QStringLiteral("INSERT INTO t VALUES (2)"));
        {
            ks::SqliteSavepoint inner(db, QStringLiteral("inner_step"));
            db.run(QStringLiteral("INSERT INTO t VALUES (3)"));
        } // rolled back
        // Releasing only merges the changes into the enclosing transaction; they still depend on
        // its commit.
        outer.release();
    }
    transaction.commit();
    EXPECT_EQ(count(db, QStringLiteral("t")), 2);
    // A savepoint name is an identifier and cannot be bound, so a name like this one must be
    // refused before it reaches the SQL.
    EXPECT_THROW(ks::SqliteSavepoint(db, QStringLiteral("x; DROP TABLE t")), ks::SqliteError);
    EXPECT_EQ(count(db, QStringLiteral("t")), 2);
}

TEST(SqliteDb, aSecondWriterWaitsForTheBusyTimeOutThenFailsBusy) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.db"));
    auto first = SqliteDb::open(path, libraryOptions());
    first.exec(QStringLiteral("CREATE TABLE t(x)"));
    auto options = libraryOptions();
    // Keeps the wait short; the shared options would hold the test for five seconds.
    options.busyTimeoutMs = 50;
    auto second = SqliteDb::open(path, options);
    // Immediate takes the write lock at BEGIN. A deferred transaction would take it at its first
    // write, and the second BEGIN would then succeed.
    ks::SqliteTransaction holding(first, ks::SqliteTransaction::Kind::Immediate);
    try {
        ks::SqliteTransaction blocked(second, ks::SqliteTransaction::Kind::Immediate);
        FAIL() << "two writers at once";
    } catch (const ks::SqliteError& error) {
        EXPECT_EQ(error.primaryCode(), SQLITE_BUSY);
    }
    // Readers are not blocked by the writer under WAL.
    EXPECT_EQ(count(second, QStringLiteral("t")), 0);
}

TEST(SqliteDb, cachedStatementsArePreparedOnceAndLeftResetAndClear) {
    auto db = SqliteDb::inMemory();
    db.exec(QStringLiteral("CREATE TABLE t(x)"));
    db.run(QStringLiteral("INSERT INTO t VALUES (1), (2)"));
    const QString sql = QStringLiteral("SELECT x FROM t WHERE x >= ? ORDER BY x");
    // Kept as a raw pointer to tell whether later leases get the same compiled statement.
    sqlite3_stmt* first = nullptr;
    {
        auto select = db.cached(sql);
        first = select->handle();
        select->bind(1, 1);
        ASSERT_TRUE(select->step());
        EXPECT_EQ(select->int64(0), 1);
        // Two rows match and only one was read, so the statement is still in the middle of its run
        // when the lease ends.
        EXPECT_NE(sqlite3_stmt_busy(first), 0);
    }
    EXPECT_EQ(sqlite3_stmt_busy(first), 0); // a read does not keep its snapshot after the lease
    {
        auto select = db.cached(sql);
        EXPECT_EQ(select->handle(), first);
        // The value of the last lease is gone: NULL compares as nothing.
        EXPECT_FALSE(select->step());
    }
    // The cache has to move with the connection: the same text still finds the statement compiled
    // before the move, and it still runs.
    SqliteDb moved = std::move(db);
    auto select = moved.cached(sql);
    EXPECT_EQ(select->handle(), first);
    select->bind(1, 2);
    ASSERT_TRUE(select->step());
    EXPECT_EQ(select->int64(0), 2);
}

TEST(SqliteDb, lowerFoldsEveryLetterAsQtDoes) {
    auto db = SqliteDb::inMemory();
    // SQLite's built-in lower() folds ASCII letters only, so most of these texts would fail with
    // it. The last two must come back unchanged.
    const QString texts[] = {
        QStringLiteral("ABBA"),          QStringLiteral("BJÖRK"),        QStringLiteral("Ærøskøbing ÆØÅ"),
        QStringLiteral("СПЛИН"),         QStringLiteral("ΣΊΣΥΦΟΣ"),      QStringLiteral("İstanbul"),
        QStringLiteral("ǅemal ǄEMAL"),   QStringLiteral("已经 ＡＢＣ"),  QStringLiteral("Straße STRASSE"),
        QStringLiteral("already lower"), QStringLiteral(""),
    };
    for (const QString& text : texts) {
        // typeof guards the empty text, which must come back as a text and not as NULL.
        auto lower = db.prepare(QStringLiteral("SELECT lower(?), typeof(lower(?))"));
        lower.bindAll(text, text);
        ASSERT_TRUE(lower.step());
        EXPECT_EQ(lower.text(0), text.toLower()) << text.toStdString();
        EXPECT_EQ(lower.text(1), QStringLiteral("text"));
    }

    // A text holding U+0000 is folded whole, as the album keys are; NULL stays NULL, a number
    // becomes its text.
    EXPECT_EQ(firstCell(db, QStringLiteral("SELECT lower('ÖL' || char(0) || 'ÄR') = 'öl' || char(0) || 'är'")), QStringLiteral("1"));
    EXPECT_EQ(firstCell(db, QStringLiteral("SELECT lower(NULL) IS NULL")), QStringLiteral("1"));
    EXPECT_EQ(firstCell(db, QStringLiteral("SELECT typeof(lower(42)) || ' ' || lower(42)")), QStringLiteral("text 42"));

    // Every connection folds so, also one opened on a file.
    QTemporaryDir dir;
    auto file = SqliteDb::open(dir.filePath(QStringLiteral("library.db")), libraryOptions());
    // Both sides fold to the same text only if Ö is folded as well.
    EXPECT_EQ(firstCell(file, QStringLiteral("SELECT lower('BJÖRK') = lower('Björk')")), QStringLiteral("1"));
}

TEST(SqliteDb, emptyTextsAreBoundAsEmptyTextsAndOnlyNulloptAsNull) {
    auto db = SqliteDb::inMemory();
    db.exec(QStringLiteral("CREATE TABLE v(t TEXT NOT NULL, n TEXT)"));
    // Three ways to get an empty QString, the first of them null. SQLite binds a null text pointer
    // as NULL, which the NOT NULL column would refuse.
    const QString texts[] = {QString(), QStringLiteral(""), QString::fromUtf8(QByteArray()), QStringLiteral("x")};
    for (const QString& text : texts) db.run(QStringLiteral("INSERT INTO v VALUES (?, ?)"), text, std::optional<QString>());
    // Each row reads as type of t, length of t, type of n: "text:0:null" is an empty text beside a
    // real NULL.
    EXPECT_EQ(firstCell(db, QStringLiteral("SELECT group_concat(typeof(t) || ':' || length(t) || ':' || typeof(n), ' ') FROM v")),
              QStringLiteral("text:0:null text:0:null text:0:null text:1:null"));

    auto named = db.prepare(QStringLiteral("SELECT COUNT(*) FROM v WHERE t = :t"));
    // The same rule for a named parameter. Bound as NULL, the comparison would match no row
    // instead of the three empty ones.
    named.bind(":t", QString());
    ASSERT_TRUE(named.step());
    EXPECT_EQ(named.int64(0), 3);
}
