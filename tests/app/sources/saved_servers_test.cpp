/*
 * Checks how saved servers are written, read back and given tags, and how the settings load and
 * store their list. An entry goes from SavedServer through toJson() into a JSON text under
 * "servers", with companion keys for the count, the tags and the made ids, and returns through
 * fromJson(). The tag links an entry to its secret, so many checks guard that a tag stays with its
 * server and that damaged data costs as little as possible. Except for the tests of single
 * entries, each test works on a preferences file in a temporary folder.
 */
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/sources/saved_server.h"
#include "app/sources/source_moves.h"
#include "platform/linux/secrets_file.h"

#include "ks_core/base/log.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QFile>

using app::AppSettings;
using app::Preferences;
using app::SavedServer;
using kstest::runTask;
using nlohmann::ordered_json;

namespace {

// The text is parsed as UTF-8 bytes. Text that is not JSON makes parse() throw, which fails the
// test that called it.
ordered_json parsed(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return ordered_json::parse(bytes.constBegin(), bytes.constEnd());
}

// Lists and maps are kept in the preferences as texts that contain JSON, so they need a second
// parse. A missing key reads as JSON null and so never equals an empty list.
ordered_json storedJson(const Preferences& preferences, const char* key) {
    return parsed(preferences.getString(QString::fromLatin1(key)).value_or(QStringLiteral("null")));
}

// Sets just the members that identify an entry. The name stays empty and the optional members stay
// unset, so a test adds only what it is about.
SavedServer server(const char* id, const char* kind, const char* tag) {
    SavedServer s;
    s.id = QString::fromLatin1(id);
    s.kind = QString::fromLatin1(kind);
    s.tag = QString::fromLatin1(tag);
    return s;
}

// Writes the file directly, so a test can store damaged values that the settings would not write.
// Nested lists have to be passed as dumped text, as the settings store them. The file is closed on
// return, before Preferences opens it.
void writePreferences(const QString& path, const ordered_json& values) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(values.dump()));
}

} // namespace

TEST(SavedServerJson, aMinimalEntryHasFourMembersAndAFullOneKeepsItsOrder) {
    // The name is written even when it is empty, while the optional members are left out when they
    // are not set.
    EXPECT_EQ(server("plex:m1", "plex", "s").toJson().dump(), R"({"id":"plex:m1","kind":"plex","tag":"s","name":""})");

    SavedServer full = server("subsonic:10.0.0.5:4533/music", "subsonic", "s2");
    full.name = QStringLiteral("Navidrome");
    full.label = QStringLiteral("Home");
    full.url = QStringLiteral("http://10.0.0.5:4533/music");
    full.user = QStringLiteral("bob");
    full.userId = QStringLiteral("u1");
    full.sourceId = QStringLiteral("subsonic:abc:bob");
    full.serverId = QStringLiteral("abc");
    full.readFileTags = false;
    full.passwordSignIn = true;
    // The names are inserted as "9" and then "1" and must come out in that order.
    full.libraryNames[QStringLiteral("9")] = QStringLiteral("Jazz");
    full.libraryNames[QStringLiteral("1")] = QStringLiteral("Rock");
    // The switched-off libraries are written sorted by character code, whatever order they were
    // given in. Capital letters come before small ones, so "B" stands before "a".
    full.librariesOff = {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("B")};
    const ordered_json json = full.toJson();
    EXPECT_EQ(json.dump(),
              R"({"id":"subsonic:10.0.0.5:4533/music","kind":"subsonic","tag":"s2","name":"Navidrome","label":"Home",)"
              R"("url":"http://10.0.0.5:4533/music","user":"bob","userId":"u1","sourceId":"subsonic:abc:bob",)"
              R"("serverId":"abc","readFileTags":false,"passwordSignIn":true,"libraryNames":{"9":"Jazz","1":"Rock"},)"
              R"("librariesOff":["B","a","b","c"]})");

    const auto back = SavedServer::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toJson(), json);
    // The secret's name is built from the tag and not from the id, so tag "s2" gives "server.s2".
    EXPECT_EQ(back->secretKey(), QStringLiteral("server.s2"));
}

TEST(SavedServerJson, theReaderSkipsEntriesWithoutIdentityAndOnlyTheBadMembersOfOthers) {
    // One stored value, the entry it should be read as, and the names of the members reported as
    // unreadable.
    struct Case {
        const char* name;
        ordered_json value;
        std::optional<ordered_json> read; // the entry as written again, or nothing
        QStringList dropped;
    };
    // The first three values lack a usable identity and give no entry at all, with nothing
    // reported as dropped. The dropped names come in the reader's own order, not the order of the
    // input: label is reported before url although it is stored after it. Wrong values inside the
    // library members, such as the number 2 or 3, are left out without being reported.
    const Case cases[] = {
        {"not an object", ordered_json::array({"plex:m1"}), std::nullopt, {}},
        {"no tag", {{"id", "plex:m1"}, {"kind", "plex"}}, std::nullopt, {}},
        {"a tag of another type", {{"id", "plex:m1"}, {"kind", "plex"}, {"tag", 1}}, std::nullopt, {}},
        {"no name", {{"id", "a"}, {"kind", "plex"}, {"tag", "s"}}, ordered_json{{"id", "a"}, {"kind", "plex"}, {"tag", "s"}, {"name", ""}}, {}},
        {"bad optional members", {{"id", "a"}, {"kind", "emby"}, {"tag", "s"}, {"name", "N"}, {"url", 5}, {"user", "ann"},
                                  {"readFileTags", "yes"}, {"label", ordered_json::array()}, {"passwordSignIn", 1}},
         ordered_json{{"id", "a"}, {"kind", "emby"}, {"tag", "s"}, {"name", "N"}, {"user", "ann"}},
         {"label", "url", "readFileTags", "passwordSignIn"}},
        // Only a password sign-in is kept: false is the same as none.
        {"no password sign-in", {{"id", "a"}, {"kind", "subsonic"}, {"tag", "s"}, {"passwordSignIn", false}},
         ordered_json{{"id", "a"}, {"kind", "subsonic"}, {"tag", "s"}, {"name", ""}}, {}},
        {"library members keep their texts", {{"id", "a"}, {"kind", "plex"}, {"tag", "s"},
                                              {"libraryNames", {{"1", "One"}, {"2", 2}}}, {"librariesOff", {"x", 3, "y"}}},
         ordered_json{{"id", "a"}, {"kind", "plex"}, {"tag", "s"}, {"name", ""}, {"libraryNames", {{"1", "One"}}},
                      {"librariesOff", {"x", "y"}}},
         {}},
        {"library members of other types", {{"id", "a"}, {"kind", "plex"}, {"tag", "s"}, {"libraryNames", "x"}, {"librariesOff", {{"a", 1}}}},
         ordered_json{{"id", "a"}, {"kind", "plex"}, {"tag", "s"}, {"name", ""}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList dropped;
        const auto read = SavedServer::fromJson(c.value, &dropped);
        // This has to stop the test on a mismatch, because the comparison below reads c.read
        // whenever an entry was read.
        ASSERT_EQ(read.has_value(), c.read.has_value());
        if (read) {
            EXPECT_EQ(read->toJson(), *c.read);
        }
        EXPECT_EQ(dropped, c.dropped);
    }
}

// The count stands for servers added so far, and counts 0 and 1 both give the plain "s". From 2 on
// the number is appended, so there is never an "s1".
TEST(SavedServerTags, tagsCountFromTheAddedServersAndAReturningServerGetsItsOldTag) {
    EXPECT_EQ(SavedServer::tagFor(0), QStringLiteral("s"));
    EXPECT_EQ(SavedServer::tagFor(1), QStringLiteral("s"));
    EXPECT_EQ(SavedServer::tagFor(2), QStringLiteral("s2"));
    EXPECT_EQ(SavedServer::tagFor(12), QStringLiteral("s12"));

    // tagForAdding() takes the id, the count so far, the tags ever given and the tags in use now.
    // It returns the new count together with the tag.
    app::InsertionMap<QString, QString> tags;
    tags[QStringLiteral("plex:m1")] = QStringLiteral("s");
    tags[QStringLiteral("jellyfin:j")] = QStringLiteral("s3");
    using Result = std::pair<qint64, QString>;
    // The old tag "s3" is free, so it is handed back and the count stays at 3. In the next line
    // "s3" is in use, so the count goes to 4 and the tag is "s4".
    EXPECT_EQ(SavedServer::tagForAdding(QStringLiteral("jellyfin:j"), 3, tags, {QStringLiteral("s")}), (Result{3, "s3"}));
    EXPECT_EQ(SavedServer::tagForAdding(QStringLiteral("jellyfin:j"), 3, tags, {QStringLiteral("s3")}), (Result{4, "s4"}));
    // Count 0 would become 1 and give "s", but that tag was once given to plex:m1. It is passed
    // over although no tag is in use now, and 2 gives "s2".
    EXPECT_EQ(SavedServer::tagForAdding(QStringLiteral("new"), 0, tags, {}), (Result{2, "s2"})); // "s" is plex:m1's
}

// A file without "servers.added" counts the entries left: with "s2" removed from "s", "s2", "s3"
// the count said 2 and the next server was given "s3", the tag of a server still there.
TEST(SavedServerTags, aTagIsNeverHandedToASecondServerEvenWhenTheCountFellBehind) {
    app::InsertionMap<QString, QString> tags;
    tags[QStringLiteral("a")] = QStringLiteral("s");
    tags[QStringLiteral("b")] = QStringLiteral("s2");
    tags[QStringLiteral("c")] = QStringLiteral("s3");
    const QSet<QString> inUse{QStringLiteral("s"), QStringLiteral("s3")};
    using Result = std::pair<qint64, QString>;
    // Count 2 becomes 3, but "s3" is taken, so it goes on to 4 and "s4".
    EXPECT_EQ(SavedServer::tagForAdding(QStringLiteral("d"), 2, tags, inUse), (Result{4, "s4"}));
    // The tag remembered for "b" is "s2", which is not in use, so "b" gets it back and the count
    // stays at 2.
    EXPECT_EQ(SavedServer::tagForAdding(QStringLiteral("b"), 2, tags, inUse), (Result{2, "s2"})); // its own, back again
    // Removing "s2" and adding another server gives the next count, never "s2".
    EXPECT_EQ(SavedServer::tagForAdding(QStringLiteral("d"), 3, tags, inUse), (Result{4, "s4"}));
    tags[QStringLiteral("d")] = QStringLiteral("s4");
    // Tags of removed servers stay in the map, so "s2" and "s3" are still reserved although only
    // "s" and "s4" are in use.
    EXPECT_EQ(SavedServer::tagForAdding(QStringLiteral("e"), 4, tags, {QStringLiteral("s"), QStringLiteral("s4")}), (Result{5, "s5"}));
}

// The sourceId wanted is "subsonic:", the serverId, a colon and the user, here "subsonic:abc:bob".
// An entry with no serverId yet owes the move even if its sourceId already looks right. With a
// serverId but no user or no sourceId, nothing is owed.
TEST(SourceMoves, aSubsonicEntryOwesAMoveUntilItsSourceIdFollowsItsServerId) {
    struct Case {
        std::optional<QString> serverId, user, sourceId;
        bool owes;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("bob"), QStringLiteral("subsonic:abc:bob"), true},
        {QStringLiteral("abc"), QStringLiteral("bob"), QStringLiteral("subsonic:abc:bob"), false},
        {QStringLiteral("abc"), QStringLiteral("bob"), QStringLiteral("subsonic:10.0.0.5:4533bob"), true},
        {QStringLiteral("abc"), std::nullopt, QStringLiteral("subsonic:10.0.0.5:4533bob"), false},
        {QStringLiteral("abc"), QStringLiteral("bob"), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SavedServer saved = server("subsonic:h", "subsonic", "s");
        saved.serverId = c.serverId;
        saved.user = c.user;
        saved.sourceId = c.sourceId;
        EXPECT_EQ(app::source_moves::owesMove(saved), c.owes) << saved.sourceId.value_or("-").toStdString();
    }
}

TEST(SetServers, writesTheListAndItsCompanionKeysKeepingEveryTagEverGiven) {
    kstest::TempAppSupport support;
    Preferences preferences(support.filePath(QStringLiteral("preferences.json")));
    AppSettings settings;
    settings.load(preferences);
    // Connected after load(), so only signals from the saves are counted. Saving the list must not
    // raise the general changed signal.
    int notified = 0;
    QObject::connect(&settings, &AppSettings::changed, [&] { ++notified; });

    SavedServer plex = server("plex:m1", "plex", "s");
    SavedServer subsonic = server("subsonic:h", "subsonic", "s2");
    subsonic.serverId = QStringLiteral("abc");
    // The second argument is the count of servers ever added. The Plex entry has no serverId, so
    // only the Subsonic one appears under "servers.madeIds".
    runTask(settings.setServers({plex, subsonic}, 2));
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(settings.serversKnown());
    EXPECT_EQ(storedJson(preferences, "servers"), ordered_json::array({plex.toJson(), subsonic.toJson()}));
    EXPECT_EQ(preferences.getInt(QStringLiteral("servers.added")), 2);
    EXPECT_EQ(storedJson(preferences, "servers.tags").dump(), R"({"plex:m1":"s","subsonic:h":"s2"})");
    EXPECT_EQ(storedJson(preferences, "servers.madeIds").dump(), R"({"subsonic:h":"abc"})");

    // Removing an entry keeps its tag and its made id; an empty list is still a saved list.
    runTask(settings.setServers({}));
    EXPECT_EQ(storedJson(preferences, "servers"), ordered_json::array());
    EXPECT_EQ(preferences.getInt(QStringLiteral("servers.added")), 2);
    EXPECT_EQ(storedJson(preferences, "servers.tags").dump(), R"({"plex:m1":"s","subsonic:h":"s2"})");
    EXPECT_EQ(storedJson(preferences, "servers.madeIds").dump(), R"({"subsonic:h":"abc"})");

    // A fresh settings object shows that an empty stored list counts as known, and that the tag of
    // a removed server is loaded again without its entry.
    AppSettings reread;
    reread.load(preferences);
    EXPECT_TRUE(reread.serversKnown());
    EXPECT_TRUE(reread.savedServers().isEmpty());
    EXPECT_EQ(reread.serverTags().at(QStringLiteral("subsonic:h")), QStringLiteral("s2"));
}

TEST(SetServers, noMadeIdsAreWrittenWhileThereAreNone) {
    kstest::TempAppSupport support;
    Preferences preferences(support.filePath(QStringLiteral("preferences.json")));
    AppSettings settings;
    settings.load(preferences);
    runTask(settings.setServers({server("plex:m1", "plex", "s")}));
    EXPECT_FALSE(preferences.contains(QStringLiteral("servers.madeIds")));
    EXPECT_EQ(preferences.getInt(QStringLiteral("servers.added")), 0); // the count is the caller's to raise
}

TEST(LoadServers, theCountDefaultsToTheEntriesAndTheMapsTakeEveryLoadedEntry) {
    kstest::TempAppSupport support;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    // The tag "s4" differs from the one stored for "b" in the tag map below, so the test can see
    // which of the two wins.
    SavedServer a = server("a", "plex", "s"), b = server("b", "subsonic", "s4");
    b.serverId = QStringLiteral("made-b");
    writePreferences(path, {{"servers", ordered_json::array({a.toJson(), b.toJson()}).dump()},
                            {"servers.tags", R"({"gone":"s2","b":"old"})"},
                            {"servers.madeIds", "not json"}});
    Preferences preferences(path);
    AppSettings settings;
    settings.load(preferences);
    // There is no stored count, so the two entries give 2.
    EXPECT_EQ(settings.serversAdded(), 2);
    EXPECT_EQ(settings.serverTags().at(QStringLiteral("gone")), QStringLiteral("s2"));
    // The entry's own tag replaces "old" from the map, because its secret is filed under the
    // entry's tag. The tag of "gone", which has no entry, is kept.
    EXPECT_EQ(settings.serverTags().at(QStringLiteral("b")), QStringLiteral("s4"));
    EXPECT_EQ(settings.serverTags().at(QStringLiteral("a")), QStringLiteral("s"));
    // The stored text is not JSON, so it adds nothing, and the single made id comes from the entry
    // "b".
    EXPECT_EQ(settings.madeServerIds().size(), 1u);
    EXPECT_EQ(settings.madeServerIds().at(QStringLiteral("b")), QStringLiteral("made-b"));
}

// One damaged member once made the whole list unreadable, and the next save wrote an empty list
// over it: every server and the way to its sign-in were lost.
TEST(LoadServers, aDamagedMemberCostsOnlyThatMemberAndTheOtherServersKeepTheirSecrets) {
    kstest::TempAppSupport support;
    kstest::LogCapture log;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    // The sign-ins file of a session without a protected store (the store itself is tested apart).
    platform::SecretsFile secrets(support.filePath(QStringLiteral("secrets.json")), [](const QString& line) { ks::debugLog(line); });
    // The two secrets are filed under the tags of the two readable entries, so at the end each
    // entry must lead back to its own.
    secrets.write(QStringLiteral("server.s"), QStringLiteral(R"({"password":"pw-one"})"));
    secrets.write(QStringLiteral("server.s2"), QStringLiteral(R"({"token":"tk-two"})"));

    ordered_json damaged = server("jellyfin:j", "jellyfin", "s2").toJson();
    // A number where a text belongs makes this one member unreadable, while the user set next to
    // it has to survive.
    damaged["url"] = 8096; // written by an older version or by hand
    damaged["user"] = "ann";
    // The third element is not an object and has no id. The log can therefore only name it by its
    // position, counted from zero, which gives "saved server 2".
    const ordered_json list = ordered_json::array({server("subsonic:h", "subsonic", "s").toJson(), damaged, "junk"});
    writePreferences(path, {{"servers", list.dump()}, {"servers.added", 2}});

    Preferences preferences(path);
    AppSettings settings;
    settings.load(preferences);
    ASSERT_EQ(settings.savedServers().size(), 2);
    EXPECT_EQ(settings.savedServers()[1].id, QStringLiteral("jellyfin:j"));
    EXPECT_EQ(settings.savedServers()[1].user, QStringLiteral("ann"));
    EXPECT_EQ(settings.savedServers()[1].url, std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("saved server jellyfin:j: unreadable url left out")));
    EXPECT_TRUE(log.contains(QStringLiteral("saved server 2 unreadable, skipped")));

    // The next save keeps both, and each one's secret is still where its tag says.
    runTask(settings.setServers(settings.savedServers()));
    // Loading again from what was just saved shows that the save wrote both entries with their
    // tags and did not carry the damage on.
    AppSettings reread;
    reread.load(preferences);
    ASSERT_EQ(reread.savedServers().size(), 2);
    for (const SavedServer& saved : reread.savedServers())
        EXPECT_TRUE(secrets.read(saved.secretKey()).has_value()) << saved.id.toStdString();
    EXPECT_EQ(secrets.read(reread.savedServers()[1].secretKey()), QStringLiteral(R"({"token":"tk-two"})"));
    // The secrets file writes its messages to the same log, so its lines are checked for the token
    // as well.
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(QStringLiteral("tk-two")));
}

TEST(LoadServers, aListThatCannotBeReadIsKeptAsideBeforeAnySaveWritesOverIt) {
    struct Case {
        const char* name;
        // This goes into the file as it is. The first two are texts, as the settings would store
        // them, but do not hold a list. The third is a JSON array in place of a text, and it is
        // set aside as its dumped form "[1]".
        ordered_json stored;
        QString kept;
    };
    const Case cases[] = {
        {"not JSON", "[{\"id\":", QStringLiteral("[{\"id\":")},
        {"not a list", R"({"id":"a"})", QStringLiteral(R"({"id":"a"})")},
        {"not a text", ordered_json::array({1}), QStringLiteral("[1]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kstest::TempAppSupport support;
        const QString path = support.filePath(QStringLiteral("preferences.json"));
        writePreferences(path, {{"servers", c.stored}});
        Preferences preferences(path);
        AppSettings settings;
        settings.load(preferences);
        // An unreadable list still counts as known, though it has no entries.
        EXPECT_TRUE(settings.serversKnown());
        EXPECT_TRUE(settings.savedServers().isEmpty());

        // The load leaves the stored text where it is; the first save moves it aside first.
        EXPECT_EQ(preferences.value(QStringLiteral("servers")), c.stored);
        // This save puts the old value under "servers.bad" and the new list under "servers". In
        // the other order the unreadable text would already be gone.
        runTask(settings.setServers({server("plex:m1", "plex", "s")}));
        EXPECT_EQ(preferences.getString(QStringLiteral("servers.bad")), c.kept);
        EXPECT_EQ(storedJson(preferences, "servers").size(), 1u);
        // By now "servers" holds a good list, and this second save must not copy it over the value
        // set aside.
        runTask(settings.setServers({}));
        EXPECT_EQ(preferences.getString(QStringLiteral("servers.bad")), c.kept); // set aside once, not replaced

        // What the file holds says the same after a restart.
        ASSERT_TRUE(preferences.flush());
        // A second Preferences object reads the file itself, so the flush has to come first. It
        // finds "[]" because the last save stored an empty list.
        Preferences reread(path);
        EXPECT_EQ(reread.getString(QStringLiteral("servers.bad")), c.kept);
        EXPECT_EQ(reread.getString(QStringLiteral("servers")), QStringLiteral("[]"));
    }
}
