// Adding Subsonic servers: a real one (supysonic on 127.0.0.1, which takes no tokens) and a plain
// HTTP server that shows which scheme an address typed without one is asked over.

#include "app/backends/subsonic/subsonic_backend.h"
#include "tests/app/sources/sources_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/supysonic_server.h"
#include "tests/support/test_http_server.h"

namespace {

using namespace std::chrono_literals;
using app::AppStage;
using kstest::runTask;
using kstest::runUntil;
using kstest::SupysonicServer;
using kstest::TestHttpServer;
using sourcestest::ordered_json;

const QString password = QString::fromLatin1(SupysonicServer::password);
const QString user = QString::fromLatin1(SupysonicServer::user);

class SubsonicSignInFlow : public sourcestest::SourcesTest {
protected:
    static void SetUpTestSuite() {
        if (SupysonicServer::unavailable()) return;
        try {
            server_ = new SupysonicServer;
            kstest::AudioFixtures::make(server_->musicFolder(), QStringLiteral("Ann Vale/Tide/01 Morning.flac"),
                                        kstest::soundOf(kstest::AudioFormat::Flac, {{"title", {QStringLiteral("Morning")}},
                                                                                    {"artist", {QStringLiteral("Ann Vale")}},
                                                                                    {"album", {QStringLiteral("Tide")}}}));
            server_->start();
        } catch (const std::exception& e) {
            startFailure_ = new std::string(e.what());
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete startFailure_;
        startFailure_ = nullptr;
    }
    void SetUp() override {
        if (const auto why = SupysonicServer::unavailable()) GTEST_SKIP() << why->toStdString();
        ASSERT_EQ(startFailure_, nullptr) << *startFailure_;
    }
    static QString address() { return server_->address().toString(); }
    static inline SupysonicServer* server_ = nullptr;
    static inline std::string* startFailure_ = nullptr;
};

TEST_F(SubsonicSignInFlow, aServerIsSavedWithAMadeUpServerIdThatItKeepsWhenAddedAgain) {
    app::AppState& s = started();
    runTask(s.connectSubsonic(address(), user, password), 30s);
    ASSERT_EQ(s.stage(), AppStage::ready) << s.error().value_or(QString()).toStdString();
    ASSERT_EQ(s.servers().size(), 1);
    const app::SavedServer saved = s.servers()[0]->saved;
    EXPECT_EQ(saved.id, QStringLiteral("subsonic:127.0.0.1:%1").arg(server_->address().port()));
    EXPECT_EQ(saved.url, address());
    EXPECT_EQ(saved.user, user);
    ASSERT_TRUE(saved.serverId);
    EXPECT_EQ(saved.sourceId, QStringLiteral("subsonic:") + *saved.serverId + QStringLiteral(":") + user);
    EXPECT_EQ(secretOf(QStringLiteral("server.s")), (ordered_json{{"password", password.toStdString()}}));

    // Removed and added again: the same tag, server id and source id, so its kept data fits.
    runTask(s.removeServer(s.servers()[0]));
    ASSERT_TRUE(s.servers().isEmpty());
    runTask(s.connectSubsonic(address(), user, password), 30s);
    ASSERT_EQ(s.servers().size(), 1);
    EXPECT_EQ(s.servers()[0]->saved.tag, QStringLiteral("s"));
    EXPECT_EQ(s.servers()[0]->saved.serverId, saved.serverId);
    EXPECT_EQ(s.servers()[0]->saved.sourceId, saved.sourceId);

    // The message of a second copy names the server.
    runTask(s.connectSubsonic(address(), user, password), 30s);
    EXPECT_EQ(s.addError(), s.servers()[0]->name() + QStringLiteral(" is already in your collection."));
}

// The server takes no tokens: it is signed in to with the password, which stays in the secret
// store alone, and the saved entry keeps that choice, so that the next start signs in the same way.
TEST_F(SubsonicSignInFlow, aServerThatTakesNoTokensKeepsSigningInWithThePassword) {
    app::AppState& s = started();
    runTask(s.connectSubsonic(address(), user, password), 30s);
    ASSERT_EQ(s.stage(), AppStage::ready) << s.error().value_or(QString()).toStdString();
    ASSERT_EQ(s.servers().size(), 1);
    EXPECT_EQ(s.servers()[0]->saved.passwordSignIn, true);
    ASSERT_TRUE(runUntil([this] { return !state->savingServers(); }));
    EXPECT_EQ(storedServers()[0].value("passwordSignIn", false), true);
    EXPECT_EQ(secretOf(QStringLiteral("server.s")), (ordered_json{{"password", password.toStdString()}}));
    EXPECT_EQ(leaks({password}), QStringList());

    state.reset();
    app::AppState& again = started();
    ASSERT_EQ(again.servers().size(), 1);
    app::ServerSource* source = again.servers()[0];
    ASSERT_TRUE(runUntil([source] { return source->backend() != nullptr; }, 30s)) << source->lastError().value_or(QString()).toStdString();
    auto* backend = qobject_cast<app::SubsonicBackend*>(source->backend());
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->signIn(), app::subsonic::SignIn::password);
    EXPECT_EQ(source->saved.passwordSignIn, true);
}

TEST_F(SubsonicSignInFlow, failuresEndWithTheirSentences) {
    TestHttpServer closed;
    const quint16 gonePort = closed.port();
    closed.goAway();
    struct Case {
        const char* what;
        QString address;
        QString password;
        QString message; // a prefix for "Could not connect: "
    };
    const Case cases[] = {
        {"a refused password", address(), QStringLiteral("not-the-password"),
         QStringLiteral("Could not connect: The server did not accept the user name or password.")},
        {"nobody at the port", QStringLiteral("http://127.0.0.1:%1").arg(gonePort), password, QStringLiteral("Can't reach 127.0.0.1")},
        {"no host", QStringLiteral(""), password, QStringLiteral("That does not look like a server address.")},
    };
    app::AppState& s = started();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runTask(s.connectSubsonic(c.address, user, c.password), 30s);
        ASSERT_TRUE(s.error());
        EXPECT_TRUE(s.error()->startsWith(c.message)) << s.error()->toStdString();
        if (c.message.endsWith(QLatin1String(": "))) {
            EXPECT_GT(s.error()->size(), c.message.size());
        }
        EXPECT_FALSE(s.error()->contains(c.password));
        EXPECT_EQ(s.stage(), AppStage::chooseSource);
        EXPECT_TRUE(s.servers().isEmpty());
    }
}

// An address typed without a scheme is asked over http only on the local network; anywhere else
// over https, so that the sign-in never crosses the internet in the clear.
class SubsonicScheme : public sourcestest::SourcesTest {};

TEST_F(SubsonicScheme, anAddressWithoutASchemeUsesHttpOnlyOnTheLocalNetwork) {
    TestHttpServer plain;
    plain.routeUnder("GET", QStringLiteral("/rest/"), [](const TestHttpServer::Request&) {
        return TestHttpServer::Reply::json(R"({"subsonic-response":{"status":"failed","error":{"code":40,"message":"Wrong username or password"}}})");
    });
    struct Case {
        QString address;
        bool clear; // the request reached the plain server
    };
    const Case cases[] = {
        {QStringLiteral("0.0.0.0:%1").arg(plain.port()), false},        // not a local-network host
        {QStringLiteral("http://0.0.0.0:%1").arg(plain.port()), true},  // http because the user typed it
        {QStringLiteral("127.0.0.1:%1").arg(plain.port()), true},       // the local network
    };
    app::AppState& s = started();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const qsizetype before = plain.requests().size();
        runTask(s.connectSubsonic(c.address, QStringLiteral("ann"), QStringLiteral("pw-1")), 30s);
        EXPECT_TRUE(s.error().has_value());
        EXPECT_EQ(plain.requests().size() > before, c.clear);
    }
}

} // namespace
