/*
 * Checks, with no socket involved, the decisions taken about one remote request: the port to use,
 * the token given, whether it matches, the route that method and path lead to, and whether the
 * Host is accepted. Tables of inputs and expected results drive the checks, and each table's loop
 * prints the failing input. The helpers are checked one by one first; the last test then sends a
 * RemoteRequest, whose origin and host are already judged to true or false, through remoteAnswer
 * to pin the order of the rules. The matching test and the last test share one token constant as
 * the token in use.
 */
#include "app/commands/remote_api.h"

#include <gtest/gtest.h>

namespace {

using app::RemoteAnswer;
using app::RemoteCommand;
using app::RemoteRequest;

// 48 characters ending in 'f'. The matching test relies on both: left(47) plus 'e' has the right
// length and differs in the last character alone.
const QString token = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef");

TEST(RemoteApi, aStoredPortStaysOnlyFrom1024To65535) {
    // Each limit is tried from both sides: 1023 falls back to 47812 and 1024 stays, 65535 stays
    // and 65536 falls back. The range has to be checked on the 64-bit value, because cut to 16
    // bits 70000 would become 4464 and look like a usable port.
    const std::pair<std::optional<qint64>, int> cases[] = {
        {std::nullopt, 47812}, {80, 47812}, {1023, 47812}, {1024, 1024}, {8080, 8080},
        {65535, 65535},        {65536, 47812}, {70000, 47812}, {-1, 47812},
    };
    // The -999 appears just in the failure message, to tell a missing value from the real case -1.
    for (const auto& [stored, port] : cases) EXPECT_EQ(app::cleanPort(stored), port) << stored.value_or(-999);
}

TEST(RemoteApi, theTokenComesFromTheHeaderThenABearerValueThenTheQuery) {
    struct Case {
        const char* authorization;
        const char* header;
        const char* query;
        const char* token;
    };
    // A tab or several spaces may follow the word, and they are dropped, but a blank inside the
    // rest is kept: "BEARER\tabc def" gives "abc def". An Authorization value that yields no token
    // does not end the search, so "Basic abc" with the query "q" gives "q".
    const Case cases[] = {
        {"Bearer abc", "", "", "abc"},
        {"bearer   abc", "", "", "abc"},
        {"BEARER\tabc def", "", "", "abc def"},
        {"Bearer abc", "xyz", "q", "xyz"},      // the header wins over Authorization
        {"Bearer abc", "", "q", "abc"},         // and Authorization over the query
        {"Basic abc", "", "q", "q"},            // not a bearer value
        {"Bearer", "", "q", "q"},               // the word without a token
        {"Bearerabc", "", "", ""},              // no blank after the word
        {"", "", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::tokenOf(QString::fromUtf8(c.authorization), QString::fromUtf8(c.header), QString::fromUtf8(c.query)),
                  QString::fromUtf8(c.token))
            << c.authorization << " | " << c.header << " | " << c.query;
}

TEST(RemoteApi, onlyTheWholeTokenMatches) {
    // The wrong values cover lengths 47, 49 and 48, so neither a shared beginning nor an equal
    // length is enough. The upper-case copy shows that hexadecimal letters are compared by case.
    const std::pair<QString, bool> cases[] = {
        {token, true},
        {token.left(47), false},                       // a prefix
        {token + QLatin1Char('0'), false},             // one more
        {token.left(47) + QLatin1Char('e'), false},    // the last differs
        {QString(), false},
        {token.toUpper(), false},
    };
    for (const auto& [given, matches] : cases) EXPECT_EQ(app::tokenMatches(given, token), matches) << given.toStdString();
    EXPECT_FALSE(app::tokenMatches(QString(), QString())); // no token in use matches nothing
}

TEST(RemoteApi, routesByPathAndMethod) {
    using app::RemoteList;
    using app::RemoteRun;
    using app::RemoteUnknown;
    using app::RemoteWrongMethod;
    struct Case {
        QByteArray method;
        QStringList segments;
        app::RemoteRoute route;
    };
    const QString id = QStringLiteral("playback.next");
    // The shape of the path is settled before the method: PUT on ".../run" is a wrong method,
    // while GET on ".../go" is unknown. A bare id runs with POST alone, whereas the same id
    // followed by "run" accepts GET as well.
    const Case cases[] = {
        {"GET", {"v1", "commands"}, RemoteList{}},
        {"POST", {"v1", "commands"}, RemoteWrongMethod{}},
        {"DELETE", {"v1", "commands"}, RemoteWrongMethod{}},
        {"GET", {"v1", "commands", id}, RemoteWrongMethod{}},
        {"POST", {"v1", "commands", id}, RemoteRun{id}},
        {"GET", {"v1", "commands", id, "run"}, RemoteRun{id}},
        {"POST", {"v1", "commands", id, "run"}, RemoteRun{id}},
        {"PUT", {"v1", "commands", id, "run"}, RemoteWrongMethod{}},
        {"get", {"v1", "commands"}, RemoteWrongMethod{}}, // methods compare exactly
        {"GET", {"v1", "commands", id, "go"}, RemoteUnknown{}},
        {"GET", {"v1", "commands", id, "run", "x"}, RemoteUnknown{}},
        {"GET", {"v2", "commands"}, RemoteUnknown{}},
        {"GET", {"v1"}, RemoteUnknown{}},
        {"GET", {}, RemoteUnknown{}},
    };
    for (const Case& c : cases) EXPECT_EQ(app::routeOf(c.method, c.segments), c.route) << c.method.constData() << " " << c.segments.join('/').toStdString();
}

TEST(RemoteApi, readsTheTargetsSegmentsDecodedAndItsQueryToken) {
    EXPECT_EQ(app::pathSegmentsOf("/v1/commands/playback.next/run?token=abc"),
              (QStringList{"v1", "commands", "playback.next", "run"}));
    // A trailing slash leaves an empty last segment, so this address has three segments and
    // differs from the list's two. The root address below gives none at all.
    EXPECT_EQ(app::pathSegmentsOf("/v1/commands/"), (QStringList{"v1", "commands", ""}));
    // The path is split before it is decoded. That way %2F turns into a slash inside the segment
    // instead of starting a new one, and %C3%A9 is read as the UTF-8 form of one letter.
    EXPECT_EQ(app::pathSegmentsOf("/v1/commands/a%2Fb%20c%C3%A9"), (QStringList{"v1", "commands", "a/b c\u00e9"}));
    EXPECT_EQ(app::pathSegmentsOf("/"), QStringList());
    // The token is found behind another parameter, and %2B comes out as a plus sign, not as a
    // blank.
    EXPECT_EQ(app::queryTokenOf("/v1/commands?x=1&token=a%2Bb"), QStringLiteral("a+b"));
    EXPECT_EQ(app::queryTokenOf("/v1/commands"), QString());
}

TEST(RemoteApi, acceptsOnlyTheLoopbackNamesAtTheListeningPortAsHost) {
    // Both the name and the port must fit. Letter case is ignored, but a missing port, the
    // neighbouring port 47813, a dot after the name and the IPv6 loopback address are each
    // refused.
    const std::pair<QByteArray, bool> cases[] = {
        {"127.0.0.1:47812", true}, {"localhost:47812", true},    {"LocalHost:47812", true},
        {"127.0.0.1", false},      {"127.0.0.1:47813", false},   {"evil.example:47812", false},
        {"", false},               {"localhost.:47812", false},  {"[::1]:47812", false},
    };
    for (const auto& [host, allowed] : cases) EXPECT_EQ(app::hostAllowed(host, 47812), allowed) << host.constData();
}

TEST(RemoteApi, answersEachRequestByTheFirstRuleThatApplies) {
    // One command that can run and one that cannot, so the same list serves the 202 and the 409
    // case.
    const QList<RemoteCommand> commands{
        {"playback.playPause", "Play or pause", "Playback", true},
        {"view.queue", "Queue", "View", false},
    };
    // The defaults describe a local script: no Origin header and an accepted Host. A case passes
    // the last two arguments just to break one of these.
    const auto ask = [&commands](QByteArray method, QStringList segments, QString given, bool origin = false,
                                 bool host = true) {
        return app::remoteAnswer(commands, RemoteRequest{origin, host, method, given, segments}, token);
    };
    // An answer's run names the command that the caller has still to run; it is empty in every
    // case here but the 202.
    struct Case {
        const char* what;
        RemoteAnswer answer;
        int status;
        const char* body;
        std::optional<QString> run;
    };
    const QStringList run{"v1", "commands", "playback.playPause", "run"};
    // The cases fix the order of the rules: origin and Host (403), token (401), address and method
    // (404 or 405), the command's id (404), then its availability (409). For example, GET on the
    // missing command "nope" gives 405, since the method is judged before the id is looked up.
    const Case cases[] = {
        {"a web page, right token", ask("GET", run, token, true), 403, R"({"error":"Requests from web pages are refused."})", {}},
        {"a foreign Host", ask("GET", run, token, false, false), 403, R"({"error":"Requests from web pages are refused."})", {}},
        {"no token", ask("GET", run, ""), 401, R"({"error":"A valid token is required."})", {}},
        {"a prefix of the token", ask("GET", run, token.left(40)), 401, R"({"error":"A valid token is required."})", {}},
        {"a wrong method before a missing command", ask("GET", {"v1", "commands", "nope"}, token), 405,
         R"({"error":"Method not allowed."})", {}},
        {"an unknown address", ask("GET", {"v1", "other"}, token), 404, R"({"error":"Not found."})", {}},
        {"an id not offered", ask("POST", {"v1", "commands", "app.settings"}, token), 404,
         R"({"error":"No command \"app.settings\"."})", {}},
        {"a command that cannot run now", ask("POST", {"v1", "commands", "view.queue", "run"}, token), 409,
         R"({"error":"\"Queue\" is not available right now."})", {}},
        {"a command that runs", ask("GET", run, token), 202, R"({"ok":true,"id":"playback.playPause"})",
         QStringLiteral("playback.playPause")},
        {"the list", ask("GET", {"v1", "commands"}, token), 200,
         R"({"commands":[{"id":"playback.playPause","label":"Play or pause","group":"Playback","enabled":true},)"
         R"({"id":"view.queue","label":"Queue","group":"View","enabled":false}]})",
         {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer.status, c.status) << c.what;
        // The bodies are compared as compact text, so the order of the keys counts: "ok" must come
        // before "id", which an object sorted by key would not give.
        EXPECT_EQ(c.answer.body.dump(), c.body) << c.what;
        EXPECT_EQ(c.answer.run, c.run) << c.what;
    }
}

} // namespace
