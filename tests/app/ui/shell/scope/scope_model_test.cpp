// The picture of the source scope: groups and rows made from the saved servers and the combined
// library, the groups the menu shows, the switcher's summary, and what the library waits on.
#include "app/ui/fx/cards/album_cards.h"
#include "app/ui/shell/scope/scope_model.h"
#include "app/ui/shell/scope/scope_texts.h"
#include "tests/app/ui/shell/scope/scope_fixture.h"

#include <gtest/gtest.h>

namespace {

using app::ScopeServer;
using app::ScopeSource;
using app::SourceKind;
using kstest::ScopeServers;

// The ids given here are already the combined ones, a tag and the raw id joined by "~", unlike the
// raw ids a ScopeServers entry takes.
ks::Library lib(const char* id, const char* name) { return {QString::fromUtf8(id), QString::fromUtf8(name)}; }

// Makes a server whose state fields keep their defaults, for the tests that call the scope
// functions without building a model.
ScopeServer server(const char* tag, const char* name, SourceKind kind = SourceKind::plex) {
    ScopeServer s;
    s.tag = QString::fromUtf8(tag);
    s.name = QString::fromUtf8(name);
    s.kind = kind;
    return s;
}

// Works on its own copy of the server. The down time is what makes it count as offline, and
// inScope says whether the current selection concerns it.
ScopeServer offline(ScopeServer s, bool inScope = true) {
    s.down = true;
    s.downSince = QDateTime::currentDateTime();
    s.downInScope = inScope;
    return s;
}

// The tag is cut from the id, so "s2~1" belongs to the server tagged "s2". A row whose tag matches
// no listed server has no origin to name.
ScopeSource row(const char* id, const char* name, bool on, QColor colour = Qt::red) {
    ScopeSource r;
    r.id = QString::fromUtf8(id);
    r.tag = QString::fromUtf8(id).section(QLatin1Char('~'), 0, 0);
    r.name = QString::fromUtf8(name);
    r.on = on;
    r.color = colour;
    return r;
}

// One library on gives its name and where it is from, several give a count and their names, and
// all of them give the total and the kinds.
TEST(ScopeSummary, linesFollowHowManyLibrariesAreOn) {
    const ScopeServer home = server("s", "Home");
    const ScopeServer plexNamed = server("s2", "Plex");
    // A server named like its kind must not read "Plex · Plex", so its second line is the kind
    // alone.
    const ScopeServer box = server("_backend", "Box", SourceKind::other);
    // The tag "_backend" is the one the model gives to libraries that belong to no saved server.
    const ScopeServer folders = ScopeServer::folders();
    struct Case {
        const char* what;
        QList<ScopeServer> servers;
        QList<ScopeSource> rows;
        QString line1, line2;
    };
    // In the "all" case Home and Plex are both of the Plex kind, so four servers give three words.
    // Box is of no known kind and appears under its own name.
    const QList<Case> cases = {
        {"none on", {home}, {row("s~1", "Music", false)}, "No sources on", "Library is empty"},
        {"nothing at all", {}, {}, "No sources on", "Library is empty"},
        {"one folder", {home, folders}, {row("s~1", "Music", false), row("f~1", "Vinyl rips", true)}, "Vinyl rips", "Local folder"},
        {"one of a named server", {home}, {row("s~1", "Music", true), row("s~2", "Talks", false)}, "Music", "Home \u00b7 Plex"},
        {"one of a server named as its kind", {plexNamed}, {row("s2~1", "Music", true), row("s2~2", "X", false)}, "Music", "Plex"},
        {"one of another source", {box}, {row("_backend~1", "Music", true), row("_backend~2", "X", false)}, "Music", "Box"},
        {"all", {home, plexNamed, box, folders},
         {row("s~1", "A", true), row("s2~1", "B", true), row("_backend~1", "C", true), row("f~1", "D", true)},
         "All 4 sources", "Plex, Box, Folders"},
        {"some", {home, folders}, {row("s~1", "Music", true), row("s~2", "Talks", false), row("f~1", "Rips", true)},
         "2 of 3 sources", "Music, Rips"},
    };
    // The expectations do not stop the loop, so each failure carries the name of its case.
    for (const Case& c : cases) {
        const app::TriggerSummary summary = app::summarizeScope(c.servers, c.rows, false);
        EXPECT_EQ(summary.line1, c.line1) << c.what;
        EXPECT_EQ(summary.line2, c.line2) << c.what;
        EXPECT_FALSE(summary.hasOffline || summary.busy) << c.what;
        EXPECT_TRUE(summary.offlineSuffix.isEmpty()) << c.what;
    }
    // Dots and tip rows are made from libraries that are on, so a scope with none on has neither.
    const app::TriggerSummary none = app::summarizeScope({home}, {row("s~1", "Music", false)}, false);
    EXPECT_TRUE(none.dots.isEmpty() && none.tipRows.isEmpty());
}

// An offline server in scope outranks a scan and the usual summary on the second line.
TEST(ScopeSummary, offlineServersThatMatterTakeTheSecondLineAndKeepTheirSuffix) {
    const QList<ScopeSource> rows = {row("s~1", "Music", true), row("f~1", "Rips", true)};
    // The scan is set on a copy, because the later steps need the rows without it.
    QList<ScopeSource> scanning = rows;
    scanning[1].scanning = true;

    // Three offline servers in scope: the first name and "+2 offline".
    const QList<ScopeServer> three = {server("s", "Home"), offline(server("s2", "Attic")), offline(server("s3", "Office")),
                                      offline(server("s4", "Cabin")), ScopeServer::folders()};
    app::TriggerSummary summary = app::summarizeScope(three, scanning, false);
    // Attic is the first offline server in list order, and the other two make up the "+2".
    EXPECT_EQ(summary.line2, "Attic +2 offline");
    EXPECT_EQ(summary.offlineSuffix, " +2 offline");
    EXPECT_TRUE(summary.hasOffline);
    EXPECT_FALSE(summary.busy); // the scan gives way to the offline servers

    // One: its name and " offline"; one out of scope (a selection without its ids) does not count.
    summary = app::summarizeScope({server("s", "Home"), offline(server("s2", "Attic")), offline(server("s3", "Office"), false)},
                                  rows, false);
    // Office is offline too but out of scope. Were it counted, the line would end in "+1 offline".
    EXPECT_EQ(summary.line2, "Attic offline");
    EXPECT_EQ(summary.offlineSuffix, " offline");

    // A server in its first attempt at the start is down but not offline.
    ScopeServer starting = server("s2", "Attic");
    // Down and retrying without a down time is the state of a server that has not been up yet.
    starting.down = true;
    starting.retrying = true;
    starting.downInScope = true;
    EXPECT_FALSE(starting.offline());
    summary = app::summarizeScope({server("s", "Home"), starting}, rows, false);
    EXPECT_FALSE(summary.hasOffline);
    // Rips is on as well, but this list holds no folders server, so Plex is the one kind named.
    EXPECT_EQ(summary.line2, "Plex"); // every library on: the kinds
    // Retrying after it was down once: offline.
    starting.downSince = QDateTime::currentDateTime();
    // It is still retrying; the down time alone changes the answer.
    EXPECT_TRUE(starting.offline());
}

// Scanning is a state of a library row, reading a state of a server. Either counts as busy only
// while a library it concerns is on.
TEST(ScopeSummary, aScanOrAnIndexReadShowsAsBusy) {
    const QList<ScopeServer> servers = {server("s", "Home"), ScopeServer::folders()};
    QList<ScopeSource> rows = {row("s~1", "Music", true), row("f~1", "Rips", true), row("f~2", "Tapes", true)};
    rows[2].scanning = true;
    app::TriggerSummary summary = app::summarizeScope(servers, rows, false);
    EXPECT_EQ(summary.line2, "Scanning Tapes");
    EXPECT_TRUE(summary.busy);
    // The last argument changes the wording from "Scanning" to "Updating" for the same row.
    EXPECT_EQ(app::summarizeScope(servers, rows, true).line2, "Updating Tapes");

    // A folder that is off being scanned is no news.
    rows[2].on = false;
    summary = app::summarizeScope(servers, rows, false);
    EXPECT_FALSE(summary.busy);

    QList<ScopeServer> reading = servers;
    // Tapes is still marked as scanning but is off, so the line is free for the server that is
    // being read.
    reading[0].reading = true;
    summary = app::summarizeScope(reading, rows, false);
    EXPECT_EQ(summary.line2, "Reading Home");
    EXPECT_TRUE(summary.busy);
    // Music was the only library of Home that was on. Rips remains on, but it belongs to the
    // folders, so reading Home no longer matters.
    rows[0].on = false;
    EXPECT_FALSE(app::summarizeScope(reading, rows, false).busy);
}

// B is off and skipped by both lists. The dots stop after A, C and D, while the card goes on to E.
TEST(ScopeSummary, dotsAreTheFirstThreeOnAndTheCardListsEveryOne) {
    const QList<ScopeServer> servers = {server("s", "Home"), ScopeServer::folders()};
    const QList<ScopeSource> rows = {row("s~1", "A", true, Qt::red), row("s~2", "B", false, Qt::green),
                                     row("s~3", "C", true, Qt::blue), row("f~1", "D", true, Qt::cyan),
                                     row("f~2", "E", true, Qt::yellow)};
    const app::TriggerSummary summary = app::summarizeScope(servers, rows, false);
    EXPECT_EQ(summary.dots, (QList<QColor>{Qt::red, Qt::blue, Qt::cyan}));
    // This has to stop the test on a mismatch, because the next lines index into the list.
    ASSERT_EQ(summary.tipRows.size(), 4);
    EXPECT_EQ(summary.tipRows[0].origin, "Home");
    EXPECT_EQ(summary.tipRows[2].name, "D");
    // A single folder row says "Folder", whereas the kind of the whole group is labelled
    // "Folders".
    EXPECT_EQ(summary.tipRows[2].origin, "Folder");
}

// The model over saved servers in their states and the combined library's libraries.
class ScopeModelOf : public ::testing::Test {
protected:
    // Takes the server pointers afresh on each call, so a test may add servers or change the input
    // between two models. The pointers belong to the fixture's servers.
    app::ScopeModel model() {
        input.servers = servers.constPointers();
        return app::ScopeModel::of(input);
    }
    ScopeServers servers;
    app::ScopeInput input;
};

// Runs one mixed input through the model and checks grouping, states, texts and colours on the
// result.
TEST_F(ScopeModelOf, groupsComeInSavedOrderThenOtherSourcesThenFolders) {
    // A fixed time in the past is kept in a variable so that the model's down time can be compared
    // exactly.
    const QDateTime since = QDateTime::currentDateTime().addSecs(-600);
    servers.add({.tag = "s", .name = "Home box"});
    servers.add({.tag = "s2", .kind = "subsonic", .name = "Navidrome on nas", .label = QStringLiteral("Attic"),
                 .url = QStringLiteral("https://anna:pw@nas.local/music"), .connected = false, .downSince = since,
                 .error = QStringLiteral("Could not connect: errno = 1225")});
    // Connected, with every library turned off at the source: left out.
    servers.add({.tag = "s3", .name = "Quiet", .librariesOff = {QStringLiteral("1")}});
    // Den has no current error. The fixture sets the last failure and then an error of none, which
    // leaves that failure for the model to read.
    servers.add({.tag = "s4", .kind = "jellyfin", .name = "Den", .connected = false, .downSince = since,
                 .lastError = QStringLiteral("Please sign in again.")});
    // The order is mixed on purpose: rows are gathered by group, and within a group they keep this
    // order. No saved server has the tags o and x9, so both rows go to "_backend" with their ids
    // unchanged.
    input.libraries = {lib("f~1", "Rips"), lib("s~1", "Music"), lib("o~x", "Opened"), lib("s~2", "Talks"), lib("x9~1", "Stray")};
    // This names the group of libraries without a saved server, which is checked further down.
    input.displayName = QStringLiteral("Home box");
    input.selection = app::TextSet({QStringLiteral("s~1"), QStringLiteral("f~1")});
    input.reading = [](const QString& tag) { return tag == QLatin1String("s"); };
    input.scanning = true;
    // The scan id is raw, without a tag. It fits both s~1 and f~1, so the model also has to look
    // at the source of a row.
    input.scanId = QStringLiteral("1");

    const app::ScopeModel scope = model();
    QStringList tags;
    for (const ScopeServer& s : scope.servers) tags.append(s.tag);
    // Quiet (s3) is missing. Attic and Den are kept without any library because they are down.
    EXPECT_EQ(tags, (QStringList{"s", "s2", "s4", "_backend", "f"}));
    QStringList rows;
    for (const ScopeSource& r : scope.sources) rows.append(r.tag + QLatin1Char('/') + r.id + (r.on ? "+" : "-"));
    EXPECT_EQ(rows, (QStringList{"s/s~1+", "s/s~2-", "_backend/o~x-", "_backend/x9~1-", "f/f~1+"}));
    EXPECT_TRUE(scope.hasFolders);
    // Five rows are below the limit, as the long form begins with seven.
    EXPECT_FALSE(scope.isLong());

    const ScopeServer& home = scope.servers[0];
    EXPECT_FALSE(home.down || home.offline() || home.issue);
    EXPECT_TRUE(home.reading);
    const ScopeServer& attic = scope.servers[1];
    // The user's label wins over the server's own name.
    EXPECT_EQ(attic.name, "Attic");
    EXPECT_EQ(attic.kind, SourceKind::navidrome);
    EXPECT_TRUE(attic.down && attic.offline());
    EXPECT_FALSE(attic.downInScope); // the selection names none of its ids
    EXPECT_EQ(attic.downSince, since);
    // The raw connection error is turned into a sentence for the user, while Den's text below is
    // already readable and passes unchanged.
    EXPECT_EQ(attic.issue, "The server refused the connection.");
    // The user name and password of the saved url are left out of the address that is shown.
    EXPECT_EQ(attic.address, "https://nas.local/music");
    EXPECT_FALSE(attic.needsSignIn);
    const ScopeServer& den = scope.servers[2];
    EXPECT_TRUE(den.needsSignIn); // from the last failure
    EXPECT_EQ(den.issue, "Please sign in again.");
    EXPECT_EQ(scope.servers[3].name, "Home box");
    EXPECT_EQ(scope.servers[3].kind, SourceKind::other);

    // Only the folder that is being scanned spins; the colours follow the combined order.
    EXPECT_TRUE(scope.sources[4].scanning);
    EXPECT_FALSE(scope.sources[0].scanning);
    // Rips is the last row but the first library of the input, so its colour position is 0.
    EXPECT_EQ(scope.sources[4].color, app::FxLibraryColors::forLibrary("Rips", 0));
}

// A server that is down brings no libraries of its own, so its place in the scope can only be told
// from the selection.
TEST_F(ScopeModelOf, aServerDownCountsInScopeWithoutASelectionOrWithOneOfItsIds) {
    servers.add({.tag = "s", .name = "Home", .libraries = {}});
    servers.add({.tag = "s2", .name = "Attic", .connected = false, .downSince = QDateTime::currentDateTime()});
    input.libraries = {lib("s~1", "Music")};
    // No selection means every library, including those of a server that is down.
    EXPECT_TRUE(model().servers[1].downInScope);
    input.selection = app::TextSet({QStringLiteral("s~1")});
    EXPECT_FALSE(model().servers[1].downInScope);
    // s2~7 is not among the present libraries; its tag is enough to bring Attic into scope.
    input.selection = app::TextSet({QStringLiteral("s~1"), QStringLiteral("s2~7")});
    const app::ScopeModel scope = model();
    EXPECT_TRUE(scope.servers[1].downInScope);
    EXPECT_EQ(scope.summary().line2, "Attic offline");
    // Home opens for its library that is on, Attic because it is offline, even without rows.
    EXPECT_EQ(app::defaultExpanded(scope.servers, scope.sources), (QSet<QString>{"s", "s2"}));
}

// Makes count rows with the ids tag~0 upwards, the first of them on: rowsOf("s", 4, 4) has all
// four on, rowsOf("f", 2, 0) has both off. The names read like "s shelf 1", which the searches
// below rely on.
QList<ScopeSource> rowsOf(const char* tag, int count, int on) {
    QList<ScopeSource> rows;
    for (int i = 0; i < count; ++i) {
        ScopeSource r;
        r.tag = QString::fromUtf8(tag);
        r.id = r.tag + QStringLiteral("~%1").arg(i);
        r.name = QStringLiteral("%1 shelf %2").arg(r.tag).arg(i);
        r.on = i < on;
        rows.append(r);
    }
    return rows;
}

// The number of libraries alone picks the form. Short ignores both the open set and the query,
// long follows them.
TEST(ScopeGroups, sixLibrariesListEverythingAndSevenFoldAndFilter) {
    const QList<ScopeServer> servers = {server("s", "Home"), offline(server("s2", "Attic")), ScopeServer::folders()};
    QList<ScopeSource> six = rowsOf("s", 4, 4) + rowsOf("f", 2, 0);
    ASSERT_FALSE(app::isLongMode(six.size()));
    // Short: every group open, the query ignored, the offline group with its issue.
    QList<app::GroupView> groups = app::buildGroups(servers, six, {}, QStringLiteral("zzz"));
    ASSERT_EQ(groups.size(), 3);
    for (const app::GroupView& g : groups) EXPECT_TRUE(g.expanded) << g.server.tag.toStdString();
    EXPECT_TRUE(groups[1].showsIssue);
    EXPECT_EQ(groups[0].rows.size(), 4);
    EXPECT_EQ(groups[0].count(), "4/4");
    // A group without rows shows no count at all instead of "0/0".
    EXPECT_EQ(groups[1].count(), "");
    EXPECT_EQ(groups[2].count(), "0/2");

    // mid(2) keeps just the third row, so 4 + 2 + 1 makes seven, the first size that is long.
    QList<ScopeSource> seven = six + rowsOf("f", 3, 0).mid(2);
    seven.last().id = QStringLiteral("f~9");
    ASSERT_TRUE(app::isLongMode(seven.size()));
    // Long: the open set decides; a folded group lists no rows and shows no issue.
    groups = app::buildGroups(servers, seven, {QStringLiteral("s")}, QString());
    ASSERT_EQ(groups.size(), 3);
    EXPECT_TRUE(groups[0].expanded);
    EXPECT_FALSE(groups[1].expanded || groups[1].showsIssue);
    EXPECT_FALSE(groups[2].expanded);
    EXPECT_TRUE(groups[2].rows.isEmpty());
    // The total still counts the rows that folding hides.
    EXPECT_EQ(groups[2].total, 3);

    // A search opens every group that matches: a matching group name shows all its rows...
    groups = app::buildGroups(servers, seven, {}, QStringLiteral("  FOLD "));
    // The query is trimmed and compared without regard to case, so it finds "Folders". The open
    // set is empty, so the group is open through the search alone.
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].server.tag, "f");
    EXPECT_TRUE(groups[0].expanded);
    EXPECT_EQ(groups[0].rows.size(), 3);
    // ...a library name shows its row only; a group without rows only when its name matches.
    groups = app::buildGroups(servers, seven, {}, QStringLiteral("shelf 1"));
    // Home and Folders each have a "shelf 1". Attic has no rows and its name does not match, so it
    // drops out.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].rows.size(), 1);
    // The total stays the size of the group, not the number of matches.
    EXPECT_EQ(groups[0].total, 4);
    groups = app::buildGroups(servers, seven, {}, QStringLiteral("attic"));
    ASSERT_EQ(groups.size(), 1);
    EXPECT_TRUE(groups[0].showsIssue);
    EXPECT_TRUE(app::buildGroups(servers, seven, {}, QStringLiteral("nothing like it")).isEmpty());

    // The groups open by default: offline ones and those with a library on.
    EXPECT_EQ(app::defaultExpanded(servers, seven), (QSet<QString>{"s", "s2"}));
}

// The library waits when a selection exists, nothing in it is present, and a server it names is
// down.
TEST(ScopeWaiting, onlyASelectionOfUnreachableLibrariesWaits) {
    ScopeServers servers;
    servers.add({.tag = "s", .name = "Home"});
    servers.add({.tag = "s2", .name = "Attic", .connected = false, .downSince = QDateTime::currentDateTime()});
    servers.add({.tag = "s3", .name = "Office", .connected = false, .downSince = QDateTime::currentDateTime()});
    const QList<ks::Library> present = {lib("s~1", "Music"), lib("f~1", "Rips")};
    // Returns the names of the servers waited on. hasLibrary is true unless a case says otherwise.
    const auto waiting = [&](std::optional<app::TextSet> selection, bool hasLibrary = true) {
        QStringList names;
        for (const app::ServerSource* source : app::waitingOn(servers.pointers(), hasLibrary, present, selection))
            names.append(source->name());
        return names;
    };
    EXPECT_EQ(waiting(std::nullopt), QStringList());
    // s~1 is present, so there is something to show and Attic is not waited for.
    EXPECT_EQ(waiting(app::TextSet({"s2~1", "s~1"})), QStringList());
    // Three ids on two servers give two names, in saved order, with Attic once although two of its
    // ids are selected.
    EXPECT_EQ(waiting(app::TextSet({"s3~4", "s2~1", "s2~2"})), (QStringList{"Attic", "Office"}));
    EXPECT_EQ(waiting(app::TextSet({"s2~1"})), (QStringList{"Attic"}));
    // Without a library the same selection waits on nothing.
    EXPECT_EQ(waiting(app::TextSet({"s2~1"}), false), QStringList());
    // An id of a connected server that is gone waits on nothing: that server answers.
    EXPECT_EQ(waiting(app::TextSet({"s~9"})), QStringList());
}

} // namespace

namespace {

// Follows a saved kind to its enum value, label and mark, and from the value's name back again.
TEST(SourceKinds, savedKindsLabelsAndMarks) {
    struct Case {
        const char* saved;
        SourceKind kind;
        QString label;
        QString mark;
    };
    // Kinds are matched by exact case, so "Plex" falls to other. For subsonic the label says
    // Navidrome while the mark keeps the saved word.
    const QList<Case> cases = {
        {"plex", SourceKind::plex, "Plex", "plex"},
        {"subsonic", SourceKind::navidrome, "Navidrome", "subsonic"},
        {"jellyfin", SourceKind::jellyfin, "Jellyfin", "jellyfin"},
        {"emby", SourceKind::emby, "Emby", "emby"},
        {"ksserver", SourceKind::ksServer, "KS Server", "ksserver"},
        {"Plex", SourceKind::other, "", ""},
        {"", SourceKind::other, "", ""},
    };
    for (const Case& c : cases) {
        const SourceKind kind = app::sourceKindOf(QString::fromUtf8(c.saved));
        EXPECT_EQ(kind, c.kind) << c.saved;
        // A missing label or mark becomes an empty string here, so the table can state it as "".
        EXPECT_EQ(app::sourceKindLabel(kind).value_or(QString()), c.label) << c.saved;
        EXPECT_EQ(app::sourceKindMark(kind).value_or(QString()), c.mark) << c.saved;
        EXPECT_EQ(app::sourceKindNamed(app::sourceKindName(kind)), kind) << c.saved;
    }
    // No saved kind in the table leads to folders, so it is checked on its own. It has a label but
    // no mark from its kind.
    EXPECT_EQ(app::sourceKindLabel(SourceKind::folders), "Folders");
    EXPECT_FALSE(app::sourceKindMark(SourceKind::folders));

    // The part before the first colon is the mark's kind, however long the rest is; an id without
    // a colon is taken whole.
    EXPECT_EQ(app::sourceMarkKindOf(QStringLiteral("jellyfin:abc:u1")), "jellyfin");
    EXPECT_EQ(app::sourceMarkKindOf(QStringLiteral("ksserver:") + QString(64, QLatin1Char('a'))), "ksserver");
    EXPECT_EQ(app::sourceMarkKindOf(QStringLiteral("folders")), "folders");
    for (const char* key : {"plex", "subsonic", "jellyfin", "emby", "ksserver", "sonos"})
        EXPECT_TRUE(app::sourceMarkHas(QString::fromUtf8(key))) << key;
    // Marks are looked up by the saved word "subsonic", so the name of the enum value finds none.
    EXPECT_FALSE(app::sourceMarkHas(QStringLiteral("navidrome")));
}

} // namespace
