// The sign-in screen and the server picker over a real app state, signing in to a recorded-answer
// Plex account service and adding a fake media server on 127.0.0.1, on the test's clock.
#include "app/start/store_tree.h"
#include "app/ui/launch/screen_components.h"
#include "app/ui/shell/sign_in/server_picker_model.h"
#include "app/ui/shell/sign_in/sign_in_model.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/app/sources/sources_fixture.h"
#include "tests/support/qml_scene.h"
#include "tests/support/test_http_server.h"

#include <QQmlContext>

namespace {

using app::AppStage;
using kstest::runUntil;
using kstest::TestHttpServer;
using Reply = TestHttpServer::Reply;
using sourcestest::ordered_json;

// Handed out by the PIN answer only after approval; until then that field is null.
const QString accountToken = QStringLiteral("acct-token-9");

// Joins three parts: an account service with fixed routes, one media server that answers, and a
// scene drawn over the state from the base fixture. A test fills `listed`, calls started(), then
// signIn(), and waits for the stage it expects.
class StartScreensFlow : public sourcestest::SourcesTest {
protected:
    void SetUp() override {
        account.route("POST", QStringLiteral("/api/v2/pins"), Reply::json(R"({"id":7,"code":"ab12"})", 201));
        // The handler reads `approved` at each request, so a test approves the PIN by setting the
        // flag between two checks.
        account.route("GET", QStringLiteral("/api/v2/pins/7"), [this](const TestHttpServer::Request&) {
            if (!approved) return Reply::json(R"({"id":7,"code":"ab12","authToken":null})");
            return Reply::json(QByteArray::fromStdString(ordered_json{{"id", 7}, {"authToken", accountToken.toStdString()}}.dump()));
        });
        account.route("GET", QStringLiteral("/api/v2/user"), Reply::json(R"({"username":"ada"})"));
        // Built anew for each request from `listed`. Every server is reported as owned, which is
        // why the picker starts with all of them ticked.
        account.route("GET", QStringLiteral("/api/v2/resources"), [this](const TestHttpServer::Request&) {
            ordered_json list = ordered_json::array();
            for (const auto& [id, name, address] : listed)
                list.push_back(ordered_json{{"name", name.toStdString()}, {"clientIdentifier", id.toStdString()},
                                            {"provides", "server"}, {"owned", true}, {"accessToken", "den-token"},
                                            {"connections", ordered_json::array({ordered_json{{"uri", address.toStdString()}, {"local", true}}})}});
            return Reply::json(QByteArray::fromStdString(list.dump()));
        });
        den.http.route("GET", QStringLiteral("/identity"), Reply::json(R"({"MediaContainer":{"size":0,"machineIdentifier":"machine-den"}})"));
    }
    void TearDown() override {
        // The scene's QML reads the state through the store tree, so it has to go before the base
        // fixture takes down its own parts.
        scene.reset();
        sourcestest::SourcesTest::TearDown();
    }

    app::PlexAccountSites sites() const { return {account.url(QStringLiteral("/")), QUrl(QStringLiteral("http://127.0.0.1:9/"))}; }
    // Dropping the path leaves scheme, host and port, the form in which the account service lists
    // a connection.
    QString denAddress() const { return den.address().adjusted(QUrl::RemovePath).toString(); }

    // The screen of that type over the state, as the root view shows it.
    void show(const QString& type) {
        // The old scene goes first because its context holds a plain pointer to the tree replaced
        // on the next line. setContextProperty() does not take ownership, so the tree must outlive
        // each scene that uses it.
        scene.reset();
        tree = std::make_unique<app::StoreTree>();
        tree->give(QStringLiteral("AppState"), state.get());
        scene = std::make_unique<kstest::QmlScene>(QStringLiteral("import QtQuick\nimport Kestrand\n") + type + QStringLiteral(" { }\n"),
                                                   QSize(1280, 800), [this](QQmlEngine& engine) {
                                                       engine.rootContext()->setContextProperty(QStringLiteral("stores"), tree.get());
                                                       engine.rootContext()->setContextProperty(
                                                           QStringLiteral("screens"), new app::ScreenComponents(engine, &engine));
                                                   });
        scene->waitForFrame();
    }
    QString label(const QString& name) const { return scene->property(name, "label").toString(); }
    void click(const QString& name) {
        QQuickItem* item = scene->item(name);
        // A failed assert leaves only this helper, not the test that called it.
        ASSERT_NE(item, nullptr) << name.toStdString();
        scene->click(scene->centreOf(item));
    }
    // Signs in through the Plex card: the PIN, its page, then the approval at the next check.
    void signIn() {
        show(QStringLiteral("SignInScreen"));
        ASSERT_EQ(scene->property(QStringLiteral("signInHeadline"), "text").toString(), QStringLiteral("Where is your music?"));
        QQuickItem* plexButton = nullptr;
        // Several cards share this object name, so the button is told apart by its label, which
        // also proves that the card is in its signed-out form.
        for (QQuickItem* button : scene->items(QStringLiteral("cardButton")))
            if (button->property("label").toString() == QStringLiteral("Sign in")) plexButton = button;
        ASSERT_NE(plexButton, nullptr);
        scene->click(scene->centreOf(plexButton));
        // The link exists only after the account service has answered the request for a PIN, so
        // the panel is examined after this wait.
        ASSERT_TRUE(runUntil([&] { return state->signInUrl().has_value(); }));
        scene->waitForFrame();
        EXPECT_TRUE(scene->item(QStringLiteral("pinPanel"))->isVisible());
        EXPECT_TRUE(scene->property(QStringLiteral("copyLinkButton"), "actionable").toBool());
        ASSERT_TRUE(runUntil([&] { return browser.opened.size() == 1; }));
        // Set only once the browser has been given the page, so the sign-in cannot finish before
        // the waiting panel has been seen.
        approved = true;
        // Waits until the next timer is due exactly one poll interval ahead, which means the next
        // check is scheduled. Advancing the clock sooner would pass the time before that timer was
        // set, and the check would then never come due.
        ASSERT_TRUE(runUntil([&] { return clock.nextDueMs() == clock.nowMs() + app::PlexAuth::pollIntervalMs; }));
        clock.advance(app::PlexAuth::pollIntervalMs);
    }

    TestHttpServer account;
    plextest::FakePlexServer den{{{QStringLiteral("1"), QStringLiteral("Music"), 2}}};
    bool approved = false;
    QList<std::tuple<QString, QString, QString>> listed;
    // Declared before the scene, so that it is also destroyed after it.
    std::unique_ptr<app::StoreTree> tree;
    std::unique_ptr<kstest::QmlScene> scene;
};

} // namespace

// Only Den has a working address. Loft and Attic share one that no fake server here provides, so
// the state can hold just the server left ticked.
TEST_F(StartScreensFlow, thePickerAddsTheOneServerLeftTickedOfThree) {
    listed = {{QStringLiteral("srv-loft"), QStringLiteral("Loft"), QStringLiteral("http://127.0.0.1:9")},
              {QStringLiteral("srv-den"), QStringLiteral("Den"), denAddress()},
              {QStringLiteral("srv-attic"), QStringLiteral("Attic"), QStringLiteral("http://127.0.0.1:9")}};
    // The list is filled before this, so it is in place whenever the app asks for the account's
    // servers.
    started(true, sites());
    ASSERT_EQ(state->stage(), AppStage::chooseSource);
    signIn();
    ASSERT_TRUE(runUntil([&] { return state->stage() == AppStage::pickServer; }));

    show(QStringLiteral("ServerPickerScreen"));
    EXPECT_EQ(label(QStringLiteral("pickerButton")), QStringLiteral("Add 3 servers"));
    // Rows start ticked, so each click takes one away: three become one, and the label loses its
    // number.
    click(QStringLiteral("serverRow_srv-loft"));
    click(QStringLiteral("serverRow_srv-attic"));
    scene->waitForFrame();
    EXPECT_EQ(label(QStringLiteral("pickerButton")), QStringLiteral("Add server"));
    click(QStringLiteral("pickerButton"));
    // Adding goes through real local HTTP requests, so this wait gets a longer limit than the
    // others.
    ASSERT_TRUE(runUntil([&] { return state->stage() == AppStage::ready; }, std::chrono::seconds(20)));
    ASSERT_EQ(state->servers().size(), 1);
    // The saved id is built from the identifier in the account's list, not from "machine-den",
    // which the server gives for itself.
    EXPECT_EQ(state->servers()[0]->saved.id, QStringLiteral("plex:srv-den"));
    EXPECT_NE(state->servers()[0]->backend(), nullptr);
}

TEST_F(StartScreensFlow, anAccountWithOneServerSkipsThePicker) {
    listed = {{QStringLiteral("srv-den"), QStringLiteral("Den"), denAddress()}};
    started(true, sites());
    QList<AppStage> stages;
    // The stages are collected from the signal because a picker stage that came and went between
    // two checks of runUntil() would be missed. It is connected before signing in so that the
    // whole path is recorded.
    QObject::connect(state.get(), &app::AppState::changed, [&] { stages.append(state->stage()); });
    signIn();
    ASSERT_TRUE(runUntil([&] { return state->stage() == AppStage::ready; }, std::chrono::seconds(20)));
    EXPECT_FALSE(stages.contains(AppStage::pickServer));
}
