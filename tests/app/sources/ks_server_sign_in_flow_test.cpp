/*
 * Runs the app state against a fake KS Server over TLS through the life of a server entry: first
 * sign-in with a token, refusals, signing in again, reopening at start, signing out and renaming
 * the account. A test arranges the saved list and the secret store first and calls started()
 * afterwards, because saved entries are reopened during the start. Tasks are run to their end
 * before results are checked. The results sit in places that have to agree: the live entries, the
 * stored list and the secret kept under "server." plus the entry's tag.
 */
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_server_door.h"
#include "app/backends/ksserver/ks_server_exception.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"
#include "tests/app/sources/sources_fixture.h"

namespace {

using app::AppStage;
using kstest::FakeKsServer;
using kstest::runTask;
using kstest::TestTlsServer;
using sourcestest::ordered_json;

// The base class supplies the secret store, the preferences and started(). This class adds one
// fake server, and the tests ask it for its address, token and key at run time instead of writing
// them down.
class KsServerSignInFlow : public sourcestest::SourcesTest {
protected:
    // The library is built and served before a test calls started(), so an entry reopened at start
    // already finds a server that answers.
    void SetUp() override {
        server.makeLibrary(3);
        server.serveLibrary();
    }
    QString address() const { return server.address().toString(); }
    QString id() const { return QStringLiteral("ksserver:127.0.0.1:%1").arg(server.address().port()); }
    // A saved KS Server entry of this server under "s".
    ordered_json savedEntry(std::optional<QString> sourceId = std::nullopt) const {
        // The tag decides which secret belongs to the entry: "s" pairs it with "server.s".
        ordered_json entry{{"id", id().toStdString()}, {"kind", "ksserver"}, {"tag", "s"}, {"name", "Den"},
                           {"url", address().toStdString()}, {"user", "ada"}, {"serverId", "0c2d9b2e-0f53-4a57-9d3f-2a0b7a0c1d11"}};
        // Without a sourceId the entry knows no key yet, which is what the test of pinning on
        // first use starts from.
        if (sourceId) entry["sourceId"] = sourceId->toStdString();
        return entry;
    }

    FakeKsServer server;
};

TEST_F(KsServerSignInFlow, aTokenFromTheDoorAddsTheServerUnderItsKey) {
    app::AppState& s = started();
    // The spaces and the line break have to be trimmed before the token is sent and stored, or the
    // record compared at the end would not match.
    runTask(s.connectKsServer(address(), QStringLiteral("  ") + server.token + QStringLiteral("\n")));
    ASSERT_EQ(s.stage(), AppStage::ready) << s.error().value_or(QString()).toStdString();
    ASSERT_EQ(s.servers().size(), 1);
    const app::SavedServer& saved = s.servers()[0]->saved;
    EXPECT_EQ(saved.id, id());
    EXPECT_EQ(saved.kind, QStringLiteral("ksserver"));
    EXPECT_EQ(saved.url, address());
    EXPECT_EQ(saved.user, QStringLiteral("ada"));
    EXPECT_EQ(saved.sourceId, QStringLiteral("ksserver:") + server.key());
    ASSERT_TRUE(saved.serverId);
    // A UUID written as text has 36 characters, 32 hex digits and 4 hyphens. The value itself is
    // not compared.
    EXPECT_EQ(saved.serverId->size(), 36);
    // The token is kept trimmed, with the key pinned at this first sign-in.
    EXPECT_EQ(secretOf(QStringLiteral("server.s")),
              (ordered_json{{"token", server.token.toStdString()}, {"key", server.key().toStdString()}}));
}

TEST_F(KsServerSignInFlow, refusalsAndBadAddressesEndWithTheirSentences) {
    app::AppState& s = started();

    // The server's own refusal is shown as the backend raised it.
    std::optional<QString> refused;
    try {
        // The expected sentence comes from a backend built directly with the same wrong token, so
        // the test does not depend on its wording. If load() did not throw, refused would stay
        // empty and the ASSERT would stop the test before the comparison.
        app::KsServerBackend probe(std::nullopt, std::nullopt, server.address(), true, QStringLiteral("wrong"));
        runTask(probe.load());
    } catch (const app::KsServerException& error) {
        refused = error.message();
    }
    ASSERT_TRUE(refused);
    runTask(s.connectKsServer(address(), QStringLiteral("wrong")));
    EXPECT_EQ(s.error(), refused);
    EXPECT_EQ(s.stage(), AppStage::chooseSource);

    // A scheme with no host behind it is not an address, so even the right token ends in an error
    // here.
    runTask(s.connectKsServer(QStringLiteral("https://"), server.token));
    EXPECT_EQ(s.error(), QStringLiteral("That does not look like a server address."));

    const app::KsDoorOpening none = s.ksServerDoor(QStringLiteral(""));
    EXPECT_EQ(none.door, nullptr);
    EXPECT_EQ(none.message, QStringLiteral("That does not look like a server address."));
    const app::KsDoorOpening door = s.ksServerDoor(QStringLiteral("Den.lan"));
    ASSERT_NE(door.door, nullptr);
    EXPECT_EQ(door.door->address().toString(), QStringLiteral("https://den.lan:3650/"));
    EXPECT_EQ(s.ksServerDoor(QStringLiteral("10.0.0.5:8443")).door->address().toString(), QStringLiteral("https://10.0.0.5:8443/"));
    EXPECT_TRUE(s.servers().isEmpty());
}

TEST_F(KsServerSignInFlow, aKeyOtherThanTheOneKnownForTheEntryIsRefusedBeforeAnythingIsSent) {
    saveServers({savedEntry(QStringLiteral("ksserver:") + server.key())});
    // The token is one the server refuses, but the key is the server's real one. The start
    // therefore fails on the token alone and leaves an entry that can be signed in to again.
    memory->values.insert(QStringLiteral("server.s"), QStringLiteral(R"({"token":"old","key":"%1"})").arg(server.key()));
    app::AppState& s = started();
    ASSERT_EQ(s.stage(), AppStage::chooseSource); // the old token is refused
    // The start may have made requests of its own, so the count is taken after it. An equal count
    // further down shows that the key was refused before this request was made.
    const qsizetype asked = server.requestsFor("/v1/capabilities").size();
    const QString other = QString(64, QLatin1Char('e'));
    runTask(s.connectKsServer(address(), server.token, s.servers()[0], other));
    EXPECT_EQ(s.error(), QStringLiteral("This isn't the KS Server this app knows at that address: its key has changed. "
                                        "If the server was set up again, take it out here and add it again."));
    EXPECT_EQ(server.requestsFor("/v1/capabilities").size(), asked);

    // The right token for the same entry signs in again into it.
    runTask(s.connectKsServer(address(), server.token, s.servers()[0], server.key()));
    EXPECT_EQ(s.stage(), AppStage::ready);
    // Passing the entry in makes the sign-in reuse it: there is still one entry, with its saved
    // tag and serverId. A new tag would look for the secret under another name.
    ASSERT_EQ(s.servers().size(), 1);
    EXPECT_EQ(s.servers()[0]->saved.tag, QStringLiteral("s"));
    EXPECT_EQ(s.servers()[0]->saved.serverId, QStringLiteral("0c2d9b2e-0f53-4a57-9d3f-2a0b7a0c1d11"));
}

TEST_F(KsServerSignInFlow, reopeningSendsTheSetupCodeOfAnOlderEntryAndPinsTheKeyOnFirstUse) {
    saveServers({savedEntry()});
    // This record calls its credential setupCode and holds no key, and the entry has no sourceId,
    // so there is nothing to compare the server's key with. A successful start writes the key to
    // both the record and the sourceId.
    memory->values.insert(QStringLiteral("server.s"), QStringLiteral(R"({"setupCode":"%1"})").arg(server.token));
    app::AppState& s = started();
    ASSERT_EQ(s.stage(), AppStage::ready) << s.error().value_or(QString()).toStdString();
    const auto record = secretOf(QStringLiteral("server.s"));
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["key"], server.key().toStdString());
    EXPECT_EQ(s.servers()[0]->saved.sourceId, QStringLiteral("ksserver:") + server.key());
}

TEST_F(KsServerSignInFlow, reopeningAnIncompleteEntry) {
    // Each entry lacks a different half. The first has a secret but no url, which counts as not
    // set up rather than signed out. The second has a url but no secret, which counts as signed
    // out. It needs the tag "s2", or it would find the first one's secret.
    ordered_json noUrl = savedEntry();
    noUrl.erase("url");
    ordered_json noToken = savedEntry();
    noToken["tag"] = "s2";
    noToken["id"] = "ksserver:other:3650";
    saveServers({noUrl, noToken});
    memory->values.insert(QStringLiteral("server.s"), QStringLiteral(R"({"token":"t"})"));
    app::AppState& s = started();
    ASSERT_EQ(s.servers().size(), 2);
    EXPECT_EQ(s.servers()[0]->error(), QStringLiteral("KS Server is not set up"));
    EXPECT_FALSE(s.servers()[0]->signedOut);
    EXPECT_EQ(s.servers()[1]->error(), QStringLiteral("Signed out."));
    EXPECT_TRUE(s.servers()[1]->signedOut);
}

TEST_F(KsServerSignInFlow, signingOutEndsThisDeviceAndSignsOutHereWhateverTheServerAnswers) {
    struct Case {
        const char* what;
        std::optional<TestTlsServer::Reply> answer; // none: the server's own route
        bool serverGone = false;
    };
    const Case cases[] = {
        {"the server deletes the device", std::nullopt},
        {"the server fails", TestTlsServer::Reply{500, R"({"code":"server.broken","title":"Broken"})", "application/json", {}}},
        {"the server refuses", TestTlsServer::Reply{403, R"({"code":"auth.forbidden","title":"No"})", "application/json", {}}},
        {"the server is gone", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The app state of the case before is dropped first, then its secrets and preferences. The
        // next start finds no entries, so the new server gets the tag "s" again, which the check
        // of "server.s" relies on.
        state.reset();
        memory->values.clear();
        preferences.reset();
        // Each case has its own server behind a pointer, because one case destroys it halfway
        // through. The fixture's server takes no part here.
        auto fresh = std::make_unique<FakeKsServer>();
        fresh->makeLibrary(2);
        fresh->serveLibrary();
        // Set after serveLibrary(), so this answer takes the place of the server's own. The
        // handler holds a copy of the reply.
        if (c.answer) fresh->tls().route("DELETE", "/v1/devices/d7", [reply = *c.answer](const auto&) { return reply; });
        app::AppState& s = started();
        runTask(s.connectKsServer(fresh->address().toString(), fresh->token));
        ASSERT_EQ(s.servers().size(), 1);
        // The pointer is used again after the sign-out. That works because signing out keeps the
        // entry's object and drops its backend.
        app::ServerSource* source = s.servers()[0];
        const qint64 generation = s.serverGeneration();
        if (c.serverGone) fresh.reset();
        // An empty result means there is no failure to report, and it is expected even for the
        // replies 500 and 403 and for a server that is gone. The local sign-out must not depend on
        // the remote one.
        EXPECT_EQ(runTask(s.signOutKsServer(source), std::chrono::seconds(60)), std::nullopt);
        if (fresh) {
            EXPECT_EQ(fresh->requestsFor("/v1/devices/d7").size(), 1);
        }
        EXPECT_TRUE(source->signedOut);
        EXPECT_EQ(source->backend(), nullptr);
        EXPECT_EQ(source->error(), QStringLiteral("Signed out."));
        EXPECT_EQ(source->lastError(), QStringLiteral("Signed out."));
        EXPECT_FALSE(memory->values.contains(QStringLiteral("server.s")));
        EXPECT_EQ(s.serverGeneration(), generation + 1);
        // The entry stays, to be signed in again under its tag.
        ASSERT_EQ(s.servers().size(), 1);
        EXPECT_EQ(storedServers().size(), 1u);
        EXPECT_EQ(s.stage(), AppStage::chooseSource);
    }
}

TEST_F(KsServerSignInFlow, renamingTheAccountKeepsTheNewNameAsTheSavedUser) {
    QString sent;
    // The handler remembers the name it was sent and answers with the account as changed, so the
    // test can check both what was sent and what was saved.
    server.tls().route("PATCH", "/v1/me", [this, &sent](const TestTlsServer::Request& request) {
        sent = QString::fromStdString(ordered_json::parse(request.body.toStdString()).value("name", ""));
        server.userName = sent;
        return TestTlsServer::Reply{200, QByteArray::fromStdString(server.me().dump()), "application/json", {}};
    });
    app::AppState& s = started();
    runTask(s.connectKsServer(address(), server.token));
    ASSERT_EQ(s.servers().size(), 1);
    EXPECT_EQ(runTask(s.renameKsAccount(s.servers()[0], QStringLiteral("  Ada L. "))), std::nullopt);
    EXPECT_EQ(sent, QStringLiteral("Ada L."));
    EXPECT_EQ(s.servers()[0]->saved.user, QStringLiteral("Ada L."));
    EXPECT_EQ(storedServers()[0]["user"], "Ada L.");

    // The second route for the same path replaces the first. A 409 has to come back as a sentence
    // and leave the saved user as it was, so the new name may be stored only after the server has
    // accepted it.
    server.tls().route("PATCH", "/v1/me", [](const auto&) {
        return TestTlsServer::Reply{409, R"({"code":"user.name-taken","title":"Taken"})", "application/json", {}};
    });
    const std::optional<QString> failure = runTask(s.renameKsAccount(s.servers()[0], QStringLiteral("Bob")));
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_EQ(s.servers()[0]->saved.user, QStringLiteral("Ada L."));
}

} // namespace
