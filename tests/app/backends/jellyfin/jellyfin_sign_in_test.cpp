/*
 * Drives the Jellyfin backend through server discovery, sign-in, loading and sign-out against
 * local HTTP servers with scripted answers. Each test sets routes, runs the backend's coroutines
 * to completion, then checks both the result and the requests the server recorded. Setting a route
 * again replaces its earlier answer, so the order of steps within a test matters. A backend fresh
 * from signing in knows its user but not its server until it is loaded, and Jellyfin and Emby
 * differ in headers, view addresses and some defaults.
 */
#include "app/backends/jellyfin/jellyfin_backend.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using jellyfintest::FakeJellyfinServer;
using jellyfintest::Json;
using kstest::failureOf;
using kstest::runTask;
using kstest::TestHttpServer;
using Reply = TestHttpServer::Reply;

TEST(JellyfinSignIn, AddressesLoseTrailingSlashesAndDeviceNamesArePrintableAscii) {
    EXPECT_EQ(app::jellyfin::normalize(QUrl(QStringLiteral("http://h:8096/jellyfin///"))).toString(), QStringLiteral("http://h:8096/jellyfin"));
    // A path that is only a slash becomes empty, so a relative path can be appended without
    // doubling the slash. The query in the next case survives, since only the path is trimmed.
    EXPECT_EQ(app::jellyfin::normalize(QUrl(QStringLiteral("http://h:8096/"))).path(), QString());
    EXPECT_EQ(app::jellyfin::normalize(QUrl(QStringLiteral("http://h/?a=1"))).toString(), QStringLiteral("http://h?a=1"));

    struct Case {
        QString device;
        const char* sent;
    };
    // Quotes would end the quoted header value early, so they are dropped along with non-ASCII
    // letters and outer spaces: Jürgen's "PC" is sent as Jrgen's PC. When nothing is left, as with
    // äöü, the application name stands in.
    const QList<Case> cases{{QStringLiteral("den-pc"), "den-pc"},
                            {QStringLiteral(" Jürgen's \"PC\" "), "Jrgen's PC"},
                            {QStringLiteral("äöü"), "Kestrand"}};
    for (const Case& c : cases) {
        const QString value = app::JellyfinBackend::authorization(QStringLiteral("1.2.3"), QStringLiteral("dev-1"), std::nullopt, c.device);
        EXPECT_EQ(value, QStringLiteral(R"(MediaBrowser Client="Kestrand", Device="%1", DeviceId="dev-1", Version="1.2.3")")
                             .arg(QLatin1String(c.sent)));
    }
    // With a token the field is appended last, while the cases above pass none and expect the
    // value to end at the version.
    EXPECT_TRUE(app::JellyfinBackend::authorization(QStringLiteral("1"), QStringLiteral("d"), QStringLiteral("t"), QStringLiteral("x"))
                    .endsWith(QStringLiteral(R"(, Token="t")")));
}

TEST(JellyfinSignIn, EachFlavourSendsItsOwnHeaders) {
    // The names are collected in the order the headers are listed, so the comparisons below fix
    // the order as well as the set.
    const auto names = [](const app::jellyfin::Headers& headers) {
        QStringList found;
        for (const auto& [name, value] : headers) found.append(QString::fromLatin1(name));
        return found;
    };
    EXPECT_EQ(names(app::JellyfinBackend::headersFor(app::JellyfinFlavor::jellyfin, QStringLiteral("a"), QStringLiteral("t"))),
              QStringList({QStringLiteral("Accept"), QStringLiteral("Authorization")}));
    EXPECT_EQ(names(app::JellyfinBackend::headersFor(app::JellyfinFlavor::emby, QStringLiteral("a"), QStringLiteral("t"))),
              QStringList({QStringLiteral("Accept"), QStringLiteral("X-Emby-Authorization"), QStringLiteral("X-Emby-Token")}));
    // Without a token Emby's separate token header is left out altogether, not sent empty.
    EXPECT_EQ(names(app::JellyfinBackend::headersFor(app::JellyfinFlavor::emby, QStringLiteral("a"), std::nullopt)),
              QStringList({QStringLiteral("Accept"), QStringLiteral("X-Emby-Authorization")}));

    // A signed-in backend's request carries its token the way its flavour wants it.
    for (const bool emby : {false, true}) {
        FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), 0}}, emby);
        auto backend = server.backend();
        runTask(backend->load());
        // Loading reads the signed-in user's own record, which makes it a handy request for
        // checking the headers of an authenticated call.
        const TestHttpServer::Request user = server.http.requestsFor(QStringLiteral("/Users/u1")).first();
        EXPECT_EQ(user.header("Accept"), "application/json");
        if (emby) {
            EXPECT_TRUE(user.header("Authorization").isEmpty());
            EXPECT_EQ(user.header("X-Emby-Token"), jellyfintest::token.toUtf8());
            // Emby gets the token twice, in its own header and again at the end of the
            // authorization value.
            EXPECT_TRUE(user.header("X-Emby-Authorization").endsWith(R"(Token="tok-secret-42")"));
        } else {
            EXPECT_TRUE(user.header("X-Emby-Token").isEmpty());
            EXPECT_TRUE(user.header("Authorization").startsWith(R"(MediaBrowser Client="Kestrand", Device=")"));
            // Only the start and the end of the value are compared, which leaves the device name
            // between them open.
            EXPECT_TRUE(user.header("Authorization").endsWith(R"(, DeviceId="dev-1", Version="1.2.3", Token="tok-secret-42")"));
        }
    }
}

TEST(JellyfinSignIn, TheProbeFollowsAtMostThreeRedirectsAndKnowsBothServers) {
    TestHttpServer target;
    target.route("GET", QStringLiteral("/jellyfin/System/Info/Public"),
                 Reply::json(R"({"ServerName":"Den","ProductName":"Jellyfin Server","Id":"abc"})"));
    TestHttpServer first;
    // The query on this address is there to show that it does not end up in the base address the
    // probe returns.
    const QByteArray toTarget = target.url(QStringLiteral("/jellyfin/System/Info/Public?x=1")).toEncoded();
    const auto redirect = [](const QByteArray& location) {
        Reply reply = Reply::withStatus(301);
        reply.headers.append({"Location", location});
        return reply;
    };
    // Two hops in a row, the first with a relative location and the second with an absolute one on
    // another server, so both forms must be resolved.
    first.route("GET", QStringLiteral("/System/Info/Public"), redirect("/hop1/System/Info/Public"));
    first.route("GET", QStringLiteral("/hop1/System/Info/Public"), redirect(toTarget));
    // This address redirects to itself, so the chain can end only through the probe's own limit.
    first.route("GET", QStringLiteral("/loop/System/Info/Public"), redirect("/loop/System/Info/Public"));
    first.route("GET", QStringLiteral("/web/System/Info/Public"), redirect("/web/index.html"));
    // Keys starting in lower case and an oddly cased product name must still be recognised as
    // Jellyfin.
    first.route("GET", QStringLiteral("/lower/System/Info/Public"), Reply::json(R"({"productName":"jellyFIN","serverName":"Low","id":"l1"})"));
    first.route("GET", QStringLiteral("/emby/System/Info/Public"), Reply::json(R"({"ServerName":"E","ProductName":"Emby Server","Id":"e1"})"));
    first.route("GET", QStringLiteral("/bare/System/Info/Public"), Reply::json(R"({"Id":"b1"})"));
    first.route("GET", QStringLiteral("/noid/System/Info/Public"), Reply::json(R"({"ProductName":"Jellyfin Server"})"));
    first.route("GET", QStringLiteral("/html/System/Info/Public"), Reply::text("<html></html>", "text/html"));
    first.route("GET", QStringLiteral("/array/System/Info/Public"), Reply::json("[1]"));
    first.route("GET", QStringLiteral("/broken/System/Info/Public"), Reply::withStatus(500));
    first.route("GET", QStringLiteral("/numbername/System/Info/Public"), Reply::json(R"({"Id":"n","ServerName":7})"));

    // The task is run to its end here, so a failed probe surfaces as an exception from this
    // helper.
    const auto probe = [&first](const QString& path) { return runTask(app::JellyfinBackend::probe(first.url(path))); };
    const app::JellyfinServerInfo redirected = probe(QStringLiteral("/"));
    // The base is the last address with the information path removed:
    // /jellyfin/System/Info/Public?x=1 on the target gives /jellyfin.
    EXPECT_EQ(redirected.base, target.url(QStringLiteral("/jellyfin"))) << "scheme, host, port and path of the last hop, no query";
    EXPECT_EQ(redirected.flavor, app::JellyfinFlavor::jellyfin);
    EXPECT_EQ(redirected.serverName, QStringLiteral("Den"));
    EXPECT_EQ(redirected.id, QStringLiteral("abc"));

    const app::JellyfinServerInfo lower = probe(QStringLiteral("/lower/"));
    EXPECT_EQ(lower.flavor, app::JellyfinFlavor::jellyfin);
    EXPECT_EQ(lower.serverName, QStringLiteral("Low"));
    // The address was probed with a trailing slash, and the base comes back without it.
    EXPECT_EQ(lower.base, first.url(QStringLiteral("/lower")));
    EXPECT_EQ(probe(QStringLiteral("/emby")).flavor, app::JellyfinFlavor::emby);
    EXPECT_EQ(probe(QStringLiteral("/bare")).flavor, app::JellyfinFlavor::emby) << "no product name is Emby";
    EXPECT_EQ(probe(QStringLiteral("/bare")).serverName, QString());

    const QString notServer = QStringLiteral("Not a Jellyfin or Emby server");
    // Each of these fails on a different point: /noid has a product name but no id, /array is
    // valid JSON but no object, and /numbername has an id but a number where the server's name
    // belongs. They all end in the same message.
    for (const char* path : {"/web", "/noid", "/html", "/array", "/missing", "/numbername"})
        EXPECT_EQ(failureOf(app::JellyfinBackend::probe(first.url(QString::fromLatin1(path)))), notServer) << path;

    // Earlier probes used the same server, so its record is emptied before the requests of the
    // loop are counted.
    first.clearRequests();
    try {
        probe(QStringLiteral("/loop"));
        FAIL() << "four redirects in a row are not followed";
    } catch (const app::JellyfinHttpException& failure) {
        // The fourth answer is still a redirect, and its status is reported instead of being
        // followed.
        EXPECT_EQ(failure.status(), 301);
        // The failure names the path relative to the base, without a leading slash and without the
        // /loop prefix.
        EXPECT_EQ(failure.path(), QStringLiteral("System/Info/Public"));
    }
    // One original request plus three followed redirects makes four.
    EXPECT_EQ(first.requests().size(), 4);
    // The probe runs before any sign-in and sends no authorization, not even the client's
    // description.
    for (const auto& request : first.requests()) EXPECT_EQ(request.header("Authorization"), QByteArray());
    try {
        probe(QStringLiteral("/broken"));
        FAIL();
    } catch (const app::JellyfinHttpException& failure) {
        // A server error keeps its status, so a caller can tell a failing server from an address
        // that is not a media server.
        EXPECT_EQ(failure.status(), 500);
    }
}

TEST(JellyfinSignIn, PasswordSignInLoadAndSignOut) {
    FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), 0}, {QStringLiteral("m2"), QStringLiteral("Talks"), 0}});
    auto backend = runTask(app::JellyfinBackend::signIn(server.base(), app::JellyfinFlavor::jellyfin, QStringLiteral("ann"),
                                                        QStringLiteral("pw"), QStringLiteral("1.2.3"), QStringLiteral("dev-1")));
    const TestHttpServer::Request signIn = server.http.requestsFor(QStringLiteral("/Users/AuthenticateByName")).first();
    // Both sides are parsed before comparing, so key order and spacing in the body do not matter.
    EXPECT_EQ(Json::parse(signIn.body.toStdString()), Json::parse(R"({"Username":"ann","Pw":"pw"})"));
    EXPECT_EQ(signIn.header("Content-Type"), "application/json");
    // The header is sent for the client's description, but there is no token to put in it yet.
    EXPECT_FALSE(signIn.header("Authorization").contains("Token="));

    // The id is made of flavour, server id and user id, so the middle part stays empty here and
    // becomes srv1 once loaded. Anything stored under the id before loading would not match it
    // afterwards.
    EXPECT_EQ(backend->sourceId(), QStringLiteral("jellyfin::u1")) << "no server id before load";
    EXPECT_EQ(backend->displayName(), QStringLiteral("Jellyfin"));
    runTask(backend->load());
    EXPECT_EQ(backend->sourceId(), QStringLiteral("jellyfin:srv1:u1"));
    EXPECT_EQ(backend->displayName(), QStringLiteral("Den"));
    EXPECT_EQ(backend->userName(), QStringLiteral("ann"));
    EXPECT_TRUE(backend->isAdministrator());
    ASSERT_EQ(backend->libraries().size(), 2) << "the film view is left out";
    EXPECT_EQ(backend->libraries()[1].name, QStringLiteral("Talks"));
    EXPECT_EQ(server.http.requestsFor(QStringLiteral("/UserViews")).first().query.queryItemValue(QStringLiteral("UserId")), QStringLiteral("u1"));
    backend->setLabel(QStringLiteral("Mine"));
    // A label set by the user takes precedence over the server's name, which was Den a moment ago.
    EXPECT_EQ(backend->displayName(), QStringLiteral("Mine"));
    EXPECT_FALSE(backend->listsComposers());

    runTask(backend->signOut());
    EXPECT_EQ(server.http.requestsFor(QStringLiteral("/Sessions/Logout")).size(), 1);
    server.http.route("POST", QStringLiteral("/Sessions/Logout"), Reply::withStatus(401));
    // A refused sign-out is not swallowed: the caller gets the HTTP failure and must decide what
    // to do with it.
    EXPECT_THROW(runTask(backend->signOut()), app::JellyfinHttpException);

    try {
        runTask(app::JellyfinBackend::signIn(server.base(), app::JellyfinFlavor::jellyfin, QStringLiteral("ann"),
                                             QStringLiteral("wrong"), QStringLiteral("1"), QStringLiteral("d")));
        FAIL();
    } catch (const app::JellyfinHttpException& failure) {
        EXPECT_EQ(failure.status(), 401);
        EXPECT_EQ(failure.path(), QStringLiteral("Users/AuthenticateByName"));
    }
    // This answer succeeds as HTTP but carries only a user id and no token, so signing in must
    // fail with a message of its own instead of an HTTP status.
    server.http.route("POST", QStringLiteral("/Users/AuthenticateByName"), Reply::json(R"({"User":{"Id":"u1"}})"));
    EXPECT_EQ(failureOf(app::JellyfinBackend::signIn(server.base(), app::JellyfinFlavor::emby, QStringLiteral("ann"),
                                                     QStringLiteral("pw"), QStringLiteral("1"), QStringLiteral("d"))),
              QStringLiteral("The server did not sign you in"));
    // The last request belongs to the Emby attempt, the earlier ones on this path being
    // Jellyfin's, so it shows that the flavour already selects the headers during sign-in.
    EXPECT_FALSE(server.http.requestsFor(QStringLiteral("/Users/AuthenticateByName")).last().header("X-Emby-Authorization").isEmpty());
}

TEST(JellyfinSignIn, EmbyLoadsItsOwnViewsAndFallsBackToTheHostForItsId) {
    FakeJellyfinServer server({{QStringLiteral("m1"), QString(), 0}}, true);
    // The policy is empty, so the administrator flag is absent and must read as false.
    server.http.route("GET", QStringLiteral("/Users/u1"), Reply::json(R"({"Name":"ann","Policy":{}})"));
    server.http.route("GET", QStringLiteral("/System/Info/Public"), Reply::withStatus(500));
    // The first view has no name and should be listed as Music, while the second has no collection
    // type and should be left out.
    server.http.route("GET", QStringLiteral("/Users/u1/Views"),
                      Reply::json(R"({"Items":[{"Id":"m1","CollectionType":"music"},{"Id":"x","Name":"X"}]})"));
    auto backend = server.backend();
    runTask(backend->load());
    EXPECT_EQ(backend->sourceId(), QStringLiteral("emby:127.0.0.1:%1:u1").arg(server.http.port()));
    EXPECT_EQ(backend->displayName(), QStringLiteral("Emby")) << "a failing server information read is ignored";
    ASSERT_EQ(backend->libraries().size(), 1);
    EXPECT_EQ(backend->libraries()[0].name, QStringLiteral("Music"));
    EXPECT_FALSE(backend->isAdministrator());
    EXPECT_TRUE(backend->listsComposers());
    // Emby's views come from the address under the user, so Jellyfin's address must not be asked
    // at all.
    EXPECT_TRUE(server.http.requestsFor(QStringLiteral("/UserViews")).isEmpty());

    // The user record is required, unlike the server information: its failure ends the load and
    // reaches the caller.
    server.http.route("GET", QStringLiteral("/Users/u1"), Reply::withStatus(401));
    EXPECT_THROW(runTask(backend->load()), app::JellyfinHttpException);
    EXPECT_EQ(backend->libraries().size(), 1) << "a failed load keeps the libraries";
}

TEST(JellyfinSignIn, QuickConnectWaitsForApprovalThenSignsIn) {
    FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), 0}});
    struct EnabledCase {
        Reply reply;
        bool enabled;
    };
    // Surrounding white space is ignored but case is not, so " true\n" counts as enabled and
    // "True" does not. A 404 means the feature is off and is not thrown.
    for (const EnabledCase& c : QList<EnabledCase>{{Reply::text(" true\n"), true}, {Reply::text("false"), false},
                                                   {Reply::text("True"), false}, {Reply::withStatus(404), false}}) {
        server.http.route("GET", QStringLiteral("/QuickConnect/Enabled"), c.reply);
        EXPECT_EQ(runTask(app::JellyfinBackend::quickConnectEnabled(server.base())), c.enabled) << c.reply.body.toStdString();
    }

    server.http.route("POST", QStringLiteral("/QuickConnect/Initiate"), Reply::json(R"({"Code":"123456","Secret":"s3cr3t"})"));
    bool approved = false;
    // The handler holds a reference to the flag, so flipping it later changes the answer without
    // setting the route again.
    server.http.route("GET", QStringLiteral("/QuickConnect/Connect"), [&approved](const TestHttpServer::Request& request) {
        // A wrong or missing secret gets a 404, so the successful polls below also prove that the
        // secret is sent in the query.
        if (request.query.queryItemValue(QStringLiteral("Secret")) != u"s3cr3t") return Reply::withStatus(404);
        // Before approval the field holds the text "true", which would pass a loose check; only
        // the JSON boolean counts.
        return Reply::json(approved ? R"({"Authenticated":true})" : R"({"Authenticated":"true"})");
    });
    server.http.route("POST", QStringLiteral("/Users/AuthenticateWithQuickConnect"), Reply::json(FakeJellyfinServer::signInAnswer()));

    auto quick = runTask(app::JellyfinBackend::startQuickConnect(server.base(), QStringLiteral("1.2.3"), QStringLiteral("dev-1")));
    EXPECT_EQ(quick->code(), QStringLiteral("123456"));
    EXPECT_FALSE(runTask(quick->approved())) << "the text true is not approval";
    approved = true;
    EXPECT_TRUE(runTask(quick->approved()));
    // Signing in exchanges the approved secret for a session, so it comes after approval, and the
    // resulting backend has not been loaded yet.
    auto backend = runTask(quick->signIn());
    EXPECT_EQ(backend->sourceId(), QStringLiteral("jellyfin::u1"));
    EXPECT_EQ(backend->flavor(), app::JellyfinFlavor::jellyfin);

    const TestHttpServer::Request initiate = server.http.requestsFor(QStringLiteral("/QuickConnect/Initiate")).first();
    EXPECT_FALSE(initiate.header("Authorization").isEmpty());
    EXPECT_FALSE(initiate.header("Authorization").contains("Token="));
    // Polling identifies itself by the secret alone, whereas starting the exchange sends the
    // client's description.
    EXPECT_TRUE(server.http.requestsFor(QStringLiteral("/QuickConnect/Connect")).first().header("Authorization").isEmpty());
    const TestHttpServer::Request quickSignIn = server.http.requestsFor(QStringLiteral("/Users/AuthenticateWithQuickConnect")).first();
    EXPECT_EQ(Json::parse(quickSignIn.body.toStdString()), Json::parse(R"({"Secret":"s3cr3t"})"));
    EXPECT_EQ(quickSignIn.header("Content-Type"), "application/json");

    server.http.route("GET", QStringLiteral("/QuickConnect/Connect"), Reply::json("[]"));
    auto other = runTask(app::JellyfinBackend::startQuickConnect(server.base(), QStringLiteral("1"), QStringLiteral("d")));
    EXPECT_FALSE(runTask(other->approved())) << "an answer that is no object is not approval";
    // A 404 while polling is thrown, in contrast to the enabled check, where the same status
    // simply means no.
    server.http.route("GET", QStringLiteral("/QuickConnect/Connect"), Reply::withStatus(404));
    try {
        runTask(other->approved());
        FAIL();
    } catch (const app::JellyfinHttpException& failure) {
        EXPECT_EQ(failure.status(), 404);
        EXPECT_EQ(failure.path(), QStringLiteral("QuickConnect/Connect"));
    }
    other->close();

    // A code without its secret is of no use for polling, so the start fails even though the
    // answer does contain a code.
    server.http.route("POST", QStringLiteral("/QuickConnect/Initiate"), Reply::json(R"({"Code":"1"})"));
    EXPECT_EQ(failureOf(app::JellyfinBackend::startQuickConnect(server.base(), QStringLiteral("1"), QStringLiteral("d"))),
              QStringLiteral("The server gave no Quick Connect code"));
    // A refusal by the server stays an HTTP failure and is not turned into the message about the
    // missing code.
    server.http.route("POST", QStringLiteral("/QuickConnect/Initiate"), Reply::withStatus(401));
    EXPECT_THROW(runTask(app::JellyfinBackend::startQuickConnect(server.base(), QStringLiteral("1"), QStringLiteral("d"))),
                 app::JellyfinHttpException);
}

} // namespace
