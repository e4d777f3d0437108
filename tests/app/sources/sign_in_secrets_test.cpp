// After a sign-in of each kind, no password, token or PIN is in any file of the profile folder
// or in the debug log: they live in the secret store alone.

#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/app/backends/subsonic/subsonic_fake.h"
#include "tests/app/sources/sources_fixture.h"

namespace {

using app::AppStage;
using kstest::runTask;
using kstest::runUntil;
using kstest::TestHttpServer;
using Reply = TestHttpServer::Reply;
using sourcestest::ordered_json;

class SignInSecrets : public sourcestest::SourcesTest {};

// Secrets are appended to secretsUsed as the fakes are set up, and the list is what leaks() and
// the error texts are searched for at the end. A new kind of source has to add its password or
// tokens there, or the last checks never look for them.
TEST_F(SignInSecrets, noSecretOfAnyKindLeavesTheSecretStore) {
    QStringList secretsUsed;

    // Jellyfin, with a password of its own.
    jellyfintest::FakeJellyfinServer jellyfin({{QStringLiteral("m1"), QStringLiteral("Music"), 1}});
    const QString jellyfinPassword = QStringLiteral("jf-pass-Quartz71");
    // The fake compares the password itself and answers 401 to a different one. The first sign-in
    // needs the match, and the failed sign-in further down needs the refusal.
    jellyfin.http.route("POST", QStringLiteral("/Users/AuthenticateByName"), [&](const TestHttpServer::Request& request) {
        const auto body = ordered_json::parse(request.body.toStdString(), nullptr, false);
        if (body.value("Pw", "") != jellyfinPassword.toStdString()) return Reply::withStatus(401);
        return Reply::json(jellyfintest::FakeJellyfinServer::signInAnswer());
    });
    secretsUsed << jellyfinPassword << jellyfintest::token;

    // Subsonic.
    kstest::SubsonicFake subsonic;
    subsonic.basics();
    secretsUsed << QString::fromLatin1(kstest::SubsonicFake::password);

    // KS Server.
    kstest::FakeKsServer ks;
    ks.makeLibrary(1);
    ks.serveLibrary();
    secretsUsed << ks.token;

    // Plex: the account, its PIN and one server.
    TestHttpServer account;
    plextest::FakePlexServer plex({{QStringLiteral("1"), QStringLiteral("Music"), 1}});
    const QString pinCode = QStringLiteral("PINQX7ZV");
    const QString plexToken = QStringLiteral("plex-acct-Marble93");
    const QString serverToken = QStringLiteral("plex-server-Cobalt55");
    // The id 31 given here is what leads the client to poll /api/v2/pins/31, so the two routes
    // have to agree on it.
    account.route("POST", QStringLiteral("/api/v2/pins"),
                  Reply::json(QByteArray::fromStdString(ordered_json{{"id", 31}, {"code", pinCode.toStdString()}}.dump()), 201));
    // The token is in the answer to the first poll already, so moving the clock by one poll
    // interval is enough to finish the sign-in.
    account.route("GET", QStringLiteral("/api/v2/pins/31"),
                  Reply::json(QByteArray::fromStdString(ordered_json{{"authToken", plexToken.toStdString()}}.dump())));
    account.route("GET", QStringLiteral("/api/v2/user"), Reply::json(R"({"username":"ada"})"));
    // The server listed here has an access token different from the account token, so each of the
    // two is looked for on its own. The address is cut down to scheme, host and port, with the
    // path removed.
    account.route("GET", QStringLiteral("/api/v2/resources"), [&](const TestHttpServer::Request&) {
        const ordered_json list = ordered_json::array({ordered_json{
            {"name", "Den"}, {"clientIdentifier", "srv-den"}, {"provides", "server"}, {"owned", true},
            {"accessToken", serverToken.toStdString()},
            {"connections", ordered_json::array({ordered_json{{"uri", plex.address().adjusted(QUrl::RemovePath).toString().toStdString()},
                                                              {"local", true}}})}}});
        return Reply::json(QByteArray::fromStdString(list.dump()));
    });
    secretsUsed << pinCode << plexToken << serverToken;

    // The app starts after the fakes are set up because the address of the account server is
    // handed to it at the start.
    app::AppState& s = started(true, app::PlexAccountSites{account.url(QStringLiteral("/")), QUrl(QStringLiteral("http://127.0.0.1:9/"))});
    runTask(s.connectJellyfin(jellyfin.base().toString(), QStringLiteral("ann"), jellyfinPassword));
    // The message printed on failure comes from error() for the first source and from addError()
    // for those after it, since only the first add belongs to the start.
    ASSERT_EQ(s.servers().size(), 1) << s.error().value_or(QString()).toStdString();
    runTask(s.connectSubsonic(subsonic.address().toString(), QString::fromLatin1(kstest::SubsonicFake::user),
                              QString::fromLatin1(kstest::SubsonicFake::password)));
    ASSERT_EQ(s.servers().size(), 2) << s.addError().value_or(QString()).toStdString();
    runTask(s.connectKsServer(ks.address().toString(), ks.token));
    ASSERT_EQ(s.servers().size(), 3) << s.addError().value_or(QString()).toStdString();
    runTask(s.startSignIn());
    // The sign-in waits on the test clock, not on real time. The clock may move only once a timer
    // is pending; moved earlier, it would not bring that poll due.
    ASSERT_TRUE(runUntil([&] { return clock.nextDueMs().has_value(); }));
    clock.advance(app::PlexAuth::pollIntervalMs);
    // The poll and the server list go over HTTP, so the fourth server does not appear at once
    // after the clock moves and has to be waited for. The account is awaited separately, as this
    // condition says nothing about it.
    ASSERT_TRUE(runUntil([&] { return s.servers().size() == 4 && s.stage() == AppStage::ready; }));
    ASSERT_TRUE(runUntil([&] { return s.plexAccount().has_value(); }));

    // A failed sign-in's message carries no password either.
    runTask(s.connectJellyfin(jellyfin.base().toString(), QStringLiteral("ann"), QStringLiteral("wrong-Basalt12")));
    // The rejected password joins the list too, so the search of files and log below covers a
    // sign-in that failed.
    secretsUsed << QStringLiteral("wrong-Basalt12");
    EXPECT_FALSE(s.addError().value_or(QString()).contains(QStringLiteral("Basalt")));

    // Everything is where it belongs...
    EXPECT_TRUE(memory->values.value(QStringLiteral("server.s")).contains(jellyfintest::token));
    // The keys are "server." and the tag of the source, and tags follow the order of adding: s,
    // s2, s3. The entries are checked with contains() because a stored value can hold more than
    // the secret, while the Plex account token is the whole value under its key.
    EXPECT_TRUE(memory->values.value(QStringLiteral("server.s2")).contains(QString::fromLatin1(kstest::SubsonicFake::password)));
    EXPECT_TRUE(memory->values.value(QStringLiteral("server.s3")).contains(ks.token));
    EXPECT_EQ(memory->values.value(QStringLiteral("plex.token")), plexToken);
    // ...and nowhere else.
    EXPECT_EQ(leaks(secretsUsed), QStringList());
    // Messages held by the sources are in memory, so they are checked here apart from the search
    // of the files.
    for (const app::ServerSource* source : s.servers()) {
        const QString texts = source->error().value_or(QString()) + source->lastError().value_or(QString());
        for (const QString& secret : secretsUsed) EXPECT_FALSE(texts.contains(secret)) << secret.toStdString();
    }
}

// What gnome-keyring answers a write when it has no "login" collection (and cannot ask for a new
// keyring), when its collection is locked, and when the unlock prompt was dismissed.
const QStringList keyringRefusals{
    QStringLiteral("The secret store failed: Object does not exist at path \u201c/org/freedesktop/secrets/collection/login\u201d."),
    QStringLiteral("The secret store failed: Cannot create an item in a locked collection."),
    QStringLiteral("The secret store failed: The operation was cancelled."),
};

// Builds the expected message in full: the fixed sentence, a space, then the store's own sentence
// unchanged. The tests compare for equality, so a changed word on either side fails.
QString notKept(const QString& refusal) {
    return QStringLiteral("The server was not added: its sign-in could not be kept in the keyring. ") + refusal;
}

// Setting memory->refusal makes the store refuse writes with that sentence, and reset() lets them
// through again. The test goes through a refused first add, a good one, three refused second adds
// and a good second one.
TEST_F(SignInSecrets, aKeyringThatDoesNotKeepTheSignInEndsTheAddWithItsSentenceAndKeepsNoServer) {
    kstest::SubsonicFake first;
    first.basics();
    kstest::SubsonicFake second;
    second.basics();
    const QString user = QString::fromLatin1(kstest::SubsonicFake::user);
    const QString password = QString::fromLatin1(kstest::SubsonicFake::password);
    app::AppState& s = started();

    // The first source: the start's own add ends on the sources screen with the sentence.
    memory->refusal = keyringRefusals[0];
    runTask(s.connectSubsonic(first.address().toString(), user, password));
    EXPECT_EQ(s.stage(), AppStage::chooseSource);
    EXPECT_EQ(s.error(), notKept(keyringRefusals[0]));
    EXPECT_TRUE(s.servers().isEmpty());
    EXPECT_EQ(storedServers(), ordered_json::array());

    // The same address is added again, which shows that the refused attempt left nothing behind
    // that blocks it.
    memory->refusal.reset();
    runTask(s.connectSubsonic(first.address().toString(), user, password));
    ASSERT_EQ(s.servers().size(), 1) << s.error().value_or(QString()).toStdString();

    // Adds beside a library: each ends with its sentence, and "Add server" can be used again.
    for (const QString& refusal : keyringRefusals) {
        SCOPED_TRACE(refusal.toStdString());
        memory->refusal = refusal;
        runTask(s.connectSubsonic(second.address().toString(), user, password));
        // An add still marked as running would keep the next round of the loop from being a fresh
        // attempt.
        EXPECT_EQ(s.adding(), std::nullopt);
        EXPECT_EQ(s.addError(), notKept(refusal));
        EXPECT_EQ(s.servers().size(), 1);
        EXPECT_EQ(storedServers().size(), 1u);
        // Only the key of the first server may exist: a refused add leaves no entry under a second
        // tag.
        EXPECT_EQ(memory->values.keys(), QStringList{QStringLiteral("server.s")});
    }

    // Once the keyring keeps it, the same add goes through.
    memory->refusal.reset();
    runTask(s.connectSubsonic(second.address().toString(), user, password));
    // The last round of the loop left a message in addError(), so this also shows that a
    // successful add clears it.
    EXPECT_EQ(s.addError(), std::nullopt);
    EXPECT_EQ(s.servers().size(), 2);
    EXPECT_EQ(storedServers().size(), 2u);
}

} // namespace
