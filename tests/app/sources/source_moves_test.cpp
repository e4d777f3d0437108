/*
 * Checks how data stored under an old source id is carried over to a new one. The settle functions
 * compare the saved servers with the ids they should have and return a map from old to new id;
 * moveSources then applies that map to the databases, lyrics, artwork, artists index and
 * preferences, and to the saved servers last. That order is the rule behind most tests here: a
 * saved entry still on its old id is what makes the next start find the same moves, so an
 * interrupted run can be repeated. The fixtures build a profile in a temporary folder and read it
 * back after the run.
 */
#include "app/sources/source_moves.h"

#include "app/core/artists/artists_index_store.h"
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "ks_core/base/error.h"
#include "ks_core/db/sqlite_database.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace {

using app::source_moves::Moves;
using kstest::runTask;
using nlohmann::ordered_json;

// An old id is made from the address of the server, a new one from an id that does not depend on
// the address. For Subsonic the new form is the kind, the server id and the user, joined by
// colons; in the old one the user follows the port directly.
const QString oldSubsonic = QStringLiteral("subsonic:music.example.org:443ann");
const QString newSubsonic = QStringLiteral("subsonic:7c9e6679-7425-40de-944b-e07fc1f90ae7:ann");
const QString oldKs = QStringLiteral("ksserver:den.lan:3650");
// 64 lower-case hex digits, the form a KS Server key must have to be taken; the case table below
// shows a short key and an upper-case one being refused. It has to be defined before newKs, which
// is built from it during static initialisation in the order of definition.
const QString key64 = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
const QString newKs = QStringLiteral("ksserver:") + key64;

// A later pair with the same old id replaces the earlier one.
Moves movesOf(std::initializer_list<std::pair<QString, QString>> list) {
    Moves moves;
    for (const auto& [from, to] : list) moves[from] = to;
    return moves;
}

// Creates the parent folders first, so callers can name a file in a folder that does not exist
// yet. ASSERT_TRUE needs a function returning void and leaves only this helper, not the calling
// test. The bytes are on disk once the QFile goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that is missing or cannot be opened gives empty bytes, the same as an empty file.
// Comparing with non-empty content therefore proves that the file exists too.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A profile folder with the preferences, the saved servers and their secrets.
class SourceMovesTest : public ::testing::Test {
protected:
    // Resolved against the current dir at each call, so after a test swaps the folder the same
    // relative name leads into the new one.
    QString path(const QString& relative) const { return QDir(dir->path()).filePath(relative); }

    // The file is written first, then Preferences reads it, then the settings load from those
    // preferences; the order cannot change. Each call replaces both objects, so one test can go
    // through several starting states.
    void writePreferences(ordered_json values) {
        writeFile(path(QStringLiteral("preferences.json")), QByteArray::fromStdString(values.dump()));
        preferences = std::make_unique<app::Preferences>(path(QStringLiteral("preferences.json")));
        settings = std::make_unique<app::AppSettings>();
        settings->load(*preferences);
    }

    // Without a server id the key is left out altogether, not written as null. The source id is a
    // parameter of its own because an entry keeps its address as "id" while its source id moves.
    static ordered_json savedSubsonic(std::optional<QString> serverId, const QString& sourceId) {
        ordered_json entry{{"id", "subsonic:music.example.org:443"}, {"kind", "subsonic"}, {"tag", "s"}, {"name", "Navidrome"},
                           {"url", "music.example.org"}, {"user", "ann"}, {"sourceId", sourceId.toStdString()}};
        if (serverId) entry["serverId"] = serverId->toStdString();
        return entry;
    }
    // The tag s2 decides where the secret of this entry is looked up: under "server.s2".
    static ordered_json savedKs(const QString& sourceId) {
        return ordered_json{{"id", "ksserver:den.lan:3650"}, {"kind", "ksserver"}, {"tag", "s2"}, {"name", "Den"},
                            {"url", "den.lan"}, {"user", "ada"}, {"sourceId", sourceId.toStdString()}};
    }

    // Reads secrets from a table; a key marked "fails" cannot be read.
    app::source_moves::SecretReader secretsOf(QHash<QString, QString> values) {
        // The reader has three outcomes: a value, nullopt for an unknown key, and an error that
        // reaches whoever awaits the task. A coroutine lambda reads its captures through the
        // closure object, so the reader must outlive the tasks it starts. The callers pass it
        // inside the same expression as runTask, which keeps it alive until the task is done.
        return [values](QString key) -> QCoro::Task<std::optional<QString>> {
            if (values.value(key) == QStringLiteral("fails")) throw ks::Error(QStringLiteral("The secret store is locked."));
            if (!values.contains(key)) co_return std::nullopt;
            co_return values.value(key);
        };
    }

    // Held by pointer so that a test can put a second folder in its place while the first one
    // lives on. Members are destroyed in reverse order, so the settings and preferences are gone
    // before the folder is removed.
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<app::Preferences> preferences;
    std::unique_ptr<app::AppSettings> settings;
};

TEST_F(SourceMovesTest, subsonicEntriesGetTheirRememberedServerIdAndOweTheMoveToIt) {
    ordered_json servers = ordered_json::array({savedSubsonic(std::nullopt, oldSubsonic)});
    // The server list and the remembered ids are kept as JSON text inside a JSON string, hence the
    // inner dump(). The remembered ids are keyed by the "id" of the entry, which is its address,
    // not by its source id.
    writePreferences({{"servers", servers.dump()},
                      {"servers.madeIds", ordered_json{{"subsonic:music.example.org:443", "7c9e6679-7425-40de-944b-e07fc1f90ae7"}}.dump()}});
    const Moves moves = runTask(app::source_moves::settleSubsonicIds(*settings));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves.at(oldSubsonic), newSubsonic);
    EXPECT_EQ(settings->savedServers().at(0).serverId, QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
    // The server id is saved before anything moves, so the next start finds the same moves.
    EXPECT_TRUE(preferences->getString(QStringLiteral("servers"))->contains(QStringLiteral("7c9e6679")));

    // An entry without a remembered id gets a new UUID; one already on its new id owes nothing.
    writePreferences({{"servers", ordered_json::array({savedSubsonic(std::nullopt, oldSubsonic)}).dump()}});
    const Moves fresh = runTask(app::source_moves::settleSubsonicIds(*settings));
    ASSERT_EQ(fresh.size(), 1u);
    const QString made = *settings->savedServers().at(0).serverId;
    // 32 hex digits and 4 hyphens make 36 characters; a UUID in braces would have 38.
    EXPECT_EQ(made.size(), 36);
    // The id in the move has to be the one that was saved. Two separately made UUIDs would send
    // the data to an id that no saved server has.
    EXPECT_EQ(fresh.at(oldSubsonic), QStringLiteral("subsonic:") + made + QStringLiteral(":ann"));

    // Server id and user already give the source id the entry has, so old and new are equal and no
    // pair is returned.
    writePreferences({{"servers", ordered_json::array({savedSubsonic(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"), newSubsonic)}).dump()}});
    EXPECT_TRUE(runTask(app::source_moves::settleSubsonicIds(*settings)).empty());
}

// A key that cannot be had is no error: the result is an empty map and the server stays on its old
// id. That holds for a missing secret, an unreadable one, a malformed key and a store that throws.
TEST_F(SourceMovesTest, ksServerEntriesMoveToTheirKeyWhenTheSecretKnowsIt) {
    struct Case {
        const char* what;
        std::optional<QString> secret; // under "server.s2"
        bool moves;
    };
    const Case cases[] = {
        {"the key in the secret", QStringLiteral(R"({"token":"t","key":"%1"})").arg(key64), true},
        {"no secret", std::nullopt, false},
        {"a secret that is no JSON", QStringLiteral("{oops"), false},
        {"a key of the wrong form", QStringLiteral(R"({"token":"t","key":"ABC"})"), false},
        {"an upper-case key", QStringLiteral(R"({"token":"t","key":"%1"})").arg(key64.toUpper()), false},
        {"a secret store that fails", QStringLiteral("fails"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two turned-off marks are written, one for the server under test and one for a server
        // that is not saved here, so removing too much would show.
        writePreferences({{"servers", ordered_json::array({savedKs(oldKs)}).dump()},
                          {"ksserver.state.given.turned-off." + oldKs.toStdString(), "3"},
                          {"ksserver.state.given.turned-off.ksserver:other:3650", "4"}});
        QHash<QString, QString> secrets;
        // Without a secret the table stays empty and the reader answers nullopt, which is a
        // different path from a secret whose text is unusable.
        if (c.secret) secrets.insert(QStringLiteral("server.s2"), *c.secret);
        // This call does more than return the map: when the server moves, it also removes that
        // server's turned-off mark from the preferences.
        const Moves moves = runTask(app::source_moves::settleKsServerIds(*settings, secretsOf(secrets)));
        EXPECT_EQ(moves.size(), c.moves ? 1u : 0u);
        if (c.moves) {
            EXPECT_EQ(moves.at(oldKs), newKs);
        }
        // The turned-off sync of a moved server starts over; another server's mark stays.
        EXPECT_EQ(preferences->contains(QStringLiteral("ksserver.state.given.turned-off.") + oldKs), !c.moves);
        EXPECT_TRUE(preferences->contains(QStringLiteral("ksserver.state.given.turned-off.ksserver:other:3650")));
    }
}

TEST_F(SourceMovesTest, preferencesFollowTheMovesInKeysAndValues) {
    // "a:1" begins "a:12": keys are matched against the longer old id first.
    const Moves moves = movesOf({{QStringLiteral("a:1"), QStringLiteral("b:1")}, {QStringLiteral("a:12"), QStringLiteral("b:12")}});
    // The inner object is stored as a string, so its old id is found only if that string is
    // parsed, rewritten and dumped again. Here the id is a key, while in the outer object it is a
    // value.
    const ordered_json nested{{"source", "a:12"}, {"inner", ordered_json{{"a:1", true}}.dump()}};
    // An id counts only as a whole part. In a key it may stand at the end or before a dot, as in
    // "smart.rules.a:1.p7"; "a:13" is left alone although it starts with "a:1". A value has to be
    // the id itself or JSON holding it, so the sentence in "note" stays as it is.
    writePreferences({
        {"playback.off.a:12", ordered_json::array({"t1", "t2"})},
        {"smart.rules.a:1.p7", "{\"any\":false}"},
        {"artists.split.a:13", "kept"},          // a longer id that merely begins with an old one
        {"library.scope", "a:1"},                // a value that is an old id
        {"radios.saved", nested.dump()},          // JSON text holding old ids, and JSON inside it
        {"note", "see a:1 for details"},          // plain text that mentions one
        {"filter.list", ordered_json::array({"a:1", "x"})},
        {"eq.on.a:1", true},
        {"count.a:1", 3},
        {"level.a:1", 2.5},
        {"servers", "[{\"sourceId\":\"a:1\"}]"},  // the saved servers move last, on their own
        {"servers.tags", "{\"a:1\":\"s\"}"},
    });
    runTask(app::source_moves::movePreferences(*preferences, moves));

    EXPECT_EQ(preferences->getStringList(QStringLiteral("playback.off.b:12")), (QStringList{"t1", "t2"}));
    // Moving a key means that the old one is gone, not that a copy is made.
    EXPECT_FALSE(preferences->contains(QStringLiteral("playback.off.a:12")));
    EXPECT_EQ(preferences->getString(QStringLiteral("smart.rules.b:1.p7")), QStringLiteral("{\"any\":false}"));
    EXPECT_FALSE(preferences->contains(QStringLiteral("smart.rules.a:1.p7")));
    EXPECT_EQ(preferences->getString(QStringLiteral("artists.split.a:13")), QStringLiteral("kept"));
    EXPECT_EQ(preferences->getString(QStringLiteral("library.scope")), QStringLiteral("b:1"));
    // The text is parsed before comparing, so the spacing of the outer JSON does not matter. The
    // inner string is compared exactly and has to be compact.
    const ordered_json moved = ordered_json::parse(preferences->getString(QStringLiteral("radios.saved"))->toStdString());
    EXPECT_EQ(moved["source"], "b:12");
    EXPECT_EQ(moved["inner"], (ordered_json{{"b:1", true}}.dump()));
    EXPECT_EQ(preferences->getString(QStringLiteral("note")), QStringLiteral("see a:1 for details"));
    EXPECT_EQ(preferences->getStringList(QStringLiteral("filter.list")), (QStringList{"b:1", "x"}));
    EXPECT_EQ(preferences->getBool(QStringLiteral("eq.on.b:1")), true);
    EXPECT_EQ(preferences->getInt(QStringLiteral("count.b:1")), 3);
    EXPECT_EQ(preferences->getDouble(QStringLiteral("level.b:1")), 2.5);
    // The number keeps its JSON type as well as its value when its key is renamed.
    EXPECT_FALSE(preferences->value(QStringLiteral("level.b:1"))->is_number_integer());
    EXPECT_FALSE(preferences->contains(QStringLiteral("eq.on.a:1")));
    // If this step moved the server list too, a stop shortly afterwards would leave no saved entry
    // on its old id, and the remaining work would not be found again.
    EXPECT_EQ(preferences->getString(QStringLiteral("servers")), QStringLiteral("[{\"sourceId\":\"a:1\"}]"));
    EXPECT_EQ(preferences->getString(QStringLiteral("servers.tags")), QStringLiteral("{\"a:1\":\"s\"}"));
}

// A profile that holds data of the old ids in every store.
class MovedProfile : public SourceMovesTest {
protected:
    void fill() {
        // The Subsonic entry has no server id, but the remembered one is supplied below. A fresh
        // UUID would differ from fill to fill, and the test that compares two separately filled
        // profiles could not find them equal.
        ordered_json servers = ordered_json::array({savedSubsonic(std::nullopt, oldSubsonic), savedKs(oldKs)});
        writePreferences({{"servers", servers.dump()},
                          {"servers.madeIds", ordered_json{{"subsonic:music.example.org:443", "7c9e6679-7425-40de-944b-e07fc1f90ae7"}}.dump()},
                          {"playback.off." + oldSubsonic.toStdString(), ordered_json::array({"s~t1"})},
                          {"smart.rules." + oldKs.toStdString() + ".p1", "{\"rules\":[]}"}});
        // The key matches the tag of the saved KS Server, so its move is found as well and both
        // kinds are moved in one run.
        secrets.insert(QStringLiteral("server.s2"), QStringLiteral(R"({"token":"t","key":"%1"})").arg(key64));

        ks::SqliteDb tags = ks::SqliteDb::open(path(QStringLiteral("tags.db")));
        tags.exec(QStringLiteral("CREATE TABLE item_tags (source_id TEXT NOT NULL, item_id TEXT NOT NULL, value TEXT, "
                                 "PRIMARY KEY (source_id, item_id))"));
        // A table whose name holds a double quote: its name is quoted as an identifier.
        tags.exec(QStringLiteral("CREATE TABLE \"odd\"\"name\" (source_id TEXT, note TEXT)"));
        // This table has no source_id column. Its row holds an old id all the same and must stay,
        // since the column name decides and not the content.
        tags.exec(QStringLiteral("CREATE TABLE plain (id TEXT)"));
        tags.run(QStringLiteral("INSERT INTO item_tags VALUES (?, 'i1', 'old')"), oldSubsonic);
        // Item i2 exists under both the old and the new id. Moving the old row would break the
        // primary key, so it has to stay behind; i1 has no such twin and can move.
        tags.run(QStringLiteral("INSERT INTO item_tags VALUES (?, 'i2', 'old')"), oldSubsonic);
        tags.run(QStringLiteral("INSERT INTO item_tags VALUES (?, 'i2', 'already new')"), newSubsonic);
        tags.run(QStringLiteral("INSERT INTO \"odd\"\"name\" VALUES (?, 'n')"), oldKs);
        tags.run(QStringLiteral("INSERT INTO plain VALUES (?)"), oldKs);
        // Closed here so that the run opens the database without this connection still on it.
        tags.close();
        ks::SqliteDb files = ks::SqliteDb::open(path(QStringLiteral("file_tags.db")));
        files.exec(QStringLiteral("CREATE TABLE file_tags (source_id TEXT NOT NULL, track_id TEXT, PRIMARY KEY (source_id, track_id))"));
        files.run(QStringLiteral("INSERT INTO file_tags VALUES (?, 't9')"), oldKs);
        files.close();

        // Indented on purpose: the line breaks tell later whether the file was rewritten, because
        // the rewritten form is compact.
        writeFile(path(QStringLiteral("lyrics/user.json")),
                  QByteArray::fromStdString(ordered_json{{"lyrics", {{oldSubsonic.toStdString(), {{"t1", "la"}}}}}}.dump(2)));
        writeFile(path(QStringLiteral("lyrics/online.json")), R"({"entries":[]})");
        const QString photosOld = path(QStringLiteral("artwork/artist-photos/") + app::source_moves::safeName(oldSubsonic));
        const QString photosNew = path(QStringLiteral("artwork/artist-photos/") + app::source_moves::safeName(newSubsonic));
        // a.jpg exists only in the old folder and b.jpg in both, with different contents, so the
        // test can tell a moved file from an overwritten one.
        writeFile(photosOld + QStringLiteral("/a.jpg"), "old a");
        writeFile(photosOld + QStringLiteral("/b.jpg"), "old b");
        writeFile(photosNew + QStringLiteral("/b.jpg"), "new b");
        // There is no folder for the new id here, which is the case where the whole folder can
        // simply be renamed.
        writeFile(path(QStringLiteral("artwork/backgrounds/") + app::source_moves::safeName(oldKs) + QStringLiteral("/x.png")), "bg");
        writeFile(path(QStringLiteral("artists-index/") + app::ArtistsIndexStore::fileName(oldKs)), "index");
    }

    // The whole start's work: both settlings, then the run.
    void runMoves() {
        // The map is worked out afresh from the saved entries at each call, as a real start would
        // do. Calling this twice therefore tests the next start too, not a replay of the same map.
        Moves moves = runTask(app::source_moves::settleSubsonicIds(*settings));
        const Moves ks = runTask(app::source_moves::settleKsServerIds(*settings, secretsOf(secrets)));
        // The ids of the two kinds begin with different prefixes, so neither map can overwrite a
        // pair of the other.
        for (const auto& [from, to] : ks) moves[from] = to;
        runTask(app::source_moves::moveSources(moves, *settings, dir->path()));
    }

    // Opens the database anew for each query and returns one string per row with the columns
    // joined by "|", as in "id|i1|old". The statement is declared after the database and so is
    // finished before it closes.
    QStringList rows(const QString& database, const QString& sql) {
        ks::SqliteDb db = ks::SqliteDb::open(path(database));
        ks::SqliteStatement statement = db.prepare(sql);
        QStringList found;
        while (statement.step()) {
            QStringList columns;
            for (int i = 0; i < statement.columnCount(); ++i) columns.append(statement.text(i));
            found.append(columns.join(QLatin1Char('|')));
        }
        return found;
    }

    // Everything the moves touch, as text.
    QStringList state() {
        preferences->flush();
        // Sorted because the order of rows is not fixed without it, and the result is compared as
        // a list.
        QStringList all = rows(QStringLiteral("tags.db"), QStringLiteral("SELECT * FROM item_tags ORDER BY source_id, item_id"));
        all += rows(QStringLiteral("tags.db"), QStringLiteral("SELECT * FROM \"odd\"\"name\""));
        all += rows(QStringLiteral("tags.db"), QStringLiteral("SELECT * FROM plain"));
        all += rows(QStringLiteral("file_tags.db"), QStringLiteral("SELECT * FROM file_tags"));
        all.append(QString::fromUtf8(readFile(path(QStringLiteral("lyrics/user.json")))));
        QDir artwork(path(QStringLiteral("artwork")));
        QDirIterator it(artwork.path(), QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext()) {
            const QString file = it.next();
            // Paths are taken relative to the artwork folder, so that two profiles in different
            // temporary folders can give equal lists.
            files.append(artwork.relativeFilePath(file) + QLatin1Char('=') + QString::fromUtf8(readFile(file)));
        }
        // QDirIterator promises no order, so the list is sorted before it is compared.
        files.sort();
        all += files;
        all += QDir(path(QStringLiteral("artists-index"))).entryList(QDir::Files);
        // Values are added as dumped JSON, so a change of type shows as well: the number 3 and the
        // text "3" differ.
        for (const QString& key : preferences->keys())
            if (key != QStringLiteral("servers.tags")) all.append(key + QLatin1Char('=') + QString::fromStdString(preferences->value(key)->dump()));
        return all;
    }

    QHash<QString, QString> secrets;
};

TEST_F(MovedProfile, everyStoreFollowsTheMovesAndTheSavedEntriesMoveLast) {
    fill();
    runMoves();

    // Rows move, except one whose new key is taken already; quoted table names work.
    EXPECT_EQ(rows(QStringLiteral("tags.db"), QStringLiteral("SELECT source_id, item_id, value FROM item_tags ORDER BY source_id, item_id")),
              (QStringList{newSubsonic + QStringLiteral("|i1|old"), newSubsonic + QStringLiteral("|i2|already new"),
                           oldSubsonic + QStringLiteral("|i2|old")}));
    EXPECT_EQ(rows(QStringLiteral("tags.db"), QStringLiteral("SELECT source_id FROM \"odd\"\"name\"")), QStringList{newKs});
    // The old id is still there, as this table has no source_id column.
    EXPECT_EQ(rows(QStringLiteral("tags.db"), QStringLiteral("SELECT id FROM plain")), QStringList{oldKs});
    EXPECT_EQ(rows(QStringLiteral("file_tags.db"), QStringLiteral("SELECT source_id FROM file_tags")), QStringList{newKs});

    // The lyrics cache is rewritten compact through a ".tmp" sibling; the other one holds no id.
    const ordered_json lyrics = ordered_json::parse(readFile(path(QStringLiteral("lyrics/user.json"))).toStdString());
    EXPECT_EQ(lyrics["lyrics"].begin().key(), newSubsonic.toStdString());
    // The file was written with indentation, so the missing line breaks prove that it was
    // rewritten.
    EXPECT_FALSE(readFile(path(QStringLiteral("lyrics/user.json"))).contains('\n'));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("lyrics/user.json.tmp"))));
    EXPECT_EQ(readFile(path(QStringLiteral("lyrics/online.json"))), R"({"entries":[]})");

    // Pictures merge file by file without overwriting; a folder without a twin is renamed.
    const QString photosNew = path(QStringLiteral("artwork/artist-photos/") + app::source_moves::safeName(newSubsonic));
    const QString photosOld = path(QStringLiteral("artwork/artist-photos/") + app::source_moves::safeName(oldSubsonic));
    EXPECT_EQ(readFile(photosNew + QStringLiteral("/a.jpg")), "old a");
    EXPECT_EQ(readFile(photosNew + QStringLiteral("/b.jpg")), "new b");
    // The picture that lost to the one in the new folder is not deleted, so the old folder remains
    // with this file in it.
    EXPECT_EQ(readFile(photosOld + QStringLiteral("/b.jpg")), "old b");
    EXPECT_EQ(readFile(path(QStringLiteral("artwork/backgrounds/") + app::source_moves::safeName(newKs) + QStringLiteral("/x.png"))), "bg");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("artwork/backgrounds/") + app::source_moves::safeName(oldKs))));
    EXPECT_EQ(readFile(path(QStringLiteral("artists-index/") + app::ArtistsIndexStore::fileName(newKs))), "index");

    // Only the key held the source id. The list entry does not contain it and comes through
    // unchanged.
    EXPECT_EQ(preferences->getStringList(QStringLiteral("playback.off.") + newSubsonic), QStringList{"s~t1"});
    EXPECT_TRUE(preferences->contains(QStringLiteral("smart.rules.") + newKs + QStringLiteral(".p1")));
    const QList<app::SavedServer> saved = settings->savedServers();
    EXPECT_EQ(saved.at(0).sourceId, newSubsonic);
    EXPECT_EQ(saved.at(1).sourceId, newKs);
    // With its source id moved, the entry no longer marks any work as open.
    EXPECT_FALSE(app::source_moves::owesMove(saved.at(0)));

    // Nothing is owed any more: a second start moves nothing.
    const QStringList after = state();
    // The i2 row and the old b.jpg are still under the old id, yet they stay where they are: no
    // saved entry has that id any more, so the map is empty.
    runMoves();
    EXPECT_EQ(state(), after);
}

// The first profile runs through undisturbed and gives the state to compare with. The second is
// stopped in the middle, loaded again from disk and run once more, and has to end with the same
// state.
TEST_F(MovedProfile, aRunThatStopsHalfWayRepeatsAtTheNextStartAndEndsTheSame) {
    fill();
    runMoves();
    const QStringList clean = state();

    // A second profile, filled the same way.
    preferences->flush();
    // The first folder is kept alive because the preferences object still belongs to it until
    // fill() replaces it.
    auto first = std::move(dir);
    dir = std::make_unique<QTemporaryDir>();
    fill();
    // The user lyrics cannot be read: the databases move, everything after them waits.
    const QByteArray lyrics = readFile(path(QStringLiteral("lyrics/user.json")));
    QFile::remove(path(QStringLiteral("lyrics/user.json")));
    // A folder in place of the file makes opening it fail without relying on file permissions.
    QDir().mkpath(path(QStringLiteral("lyrics/user.json")));
    EXPECT_THROW(runMoves(), ks::Error);
    // The databases come before the lyrics, so their rows have moved already, while the
    // preferences and the saved servers come after and are untouched.
    EXPECT_EQ(rows(QStringLiteral("file_tags.db"), QStringLiteral("SELECT source_id FROM file_tags")), QStringList{newKs});
    EXPECT_TRUE(preferences->contains(QStringLiteral("playback.off.") + oldSubsonic));
    // Both entries are still on their old ids, and from that the next start derives the same two
    // moves.
    EXPECT_EQ(settings->savedServers().at(0).sourceId, oldSubsonic);
    EXPECT_EQ(settings->savedServers().at(1).sourceId, oldKs);

    // At the next start the same moves are found and the run ends where a clean one does.
    QDir(path(QStringLiteral("lyrics/user.json"))).removeRecursively();
    writeFile(path(QStringLiteral("lyrics/user.json")), lyrics);
    // Written to disk and loaded into new objects, as at a real restart. The server id saved
    // before the stop has to come back from the file, not from memory.
    preferences->flush();
    preferences = std::make_unique<app::Preferences>(path(QStringLiteral("preferences.json")));
    settings = std::make_unique<app::AppSettings>();
    settings->load(*preferences);
    // The databases are gone through a second time. Rows already moved no longer match an old id,
    // and the i2 row meets the same conflict and stays.
    runMoves();
    EXPECT_EQ(state(), clean);
}

TEST_F(SourceMovesTest, withoutMovesNothingIsTouched) {
    writePreferences({{"playback.off.subsonic:x", ordered_json::array({"a"})}});
    // The spacing is one that a compact rewrite would not reproduce, so even parsing and saving
    // the file unchanged would be noticed.
    writeFile(path(QStringLiteral("lyrics/user.json")), "{ \"kept\": \"as written\" }");
    // Reads the preferences anew at each call, so the same lambda serves for before and after.
    const auto snapshot = [this] {
        QStringList all;
        for (const QString& key : preferences->keys()) all.append(key + QLatin1Char('=') + QString::fromStdString(preferences->value(key)->dump()));
        return all;
    };
    const QStringList before = snapshot();
    runTask(app::source_moves::moveSources(Moves{}, *settings, dir->path()));
    EXPECT_EQ(snapshot(), before);
    // The server list must not come into being either, as it would if an empty list were saved at
    // the end of the run.
    EXPECT_FALSE(preferences->contains(QStringLiteral("servers")));
    EXPECT_EQ(readFile(path(QStringLiteral("lyrics/user.json"))), "{ \"kept\": \"as written\" }");
}

} // namespace
