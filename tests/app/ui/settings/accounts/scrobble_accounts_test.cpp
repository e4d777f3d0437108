// The two scrobbling account panels over the real scrobblers, talking to the stand-ins of both
// services on 127.0.0.1 on a fake clock: what each form says for each failure, the Last.fm wait
// for the allowance with its cancel and its 600 s limit, and the panels drawn on the Playback
// page of the real settings dialog.
#include "app/start/store_tree.h"
#include "app/ui/settings/accounts/last_fm_account_model.h"
#include "app/ui/settings/accounts/listen_brainz_account_model.h"
#include "app/ui/settings/accounts/scrobble_account_wording.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/settings_dialog/settings_dialog_model.h"
#include "app/ui/settings_dialog/settings_place.h"
#include "tests/app/scrobble/scrobble_world.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <QKeyEvent>
#include <QQmlContext>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace app;
using kstest::runUntil;
using kstest::ScrobbleWorld;
using kstest::TestHttpServer;

namespace {

// Compared with the model's problem and with the text drawn on the page, so both tests that let
// the wait run out expect the same sentence.
const QString expiredLine = QStringLiteral("Last.fm wasn\u2019t allowed in time. Connect again.");

TEST(ScrobbleAccountWording, eachFailureHasItsLineAndTheConnectedRowNamesTheAccount) {
    // Each row gives one failure as three texts. A failure that cannot belong to a service falls
    // back to its general line: badKey on ListenBrainz reads as busy, and so does badToken on
    // Last.fm. The allowance has lines of its own for badKey and expired only. No failure value
    // gives the generic sentence on connecting and nothing for the allowance.
    const struct {
        std::optional<ScrobbleFailure> failure;
        const char* listenBrainz;
        const char* lastFm;
        const char* allowance;
    } cases[] = {
        {ScrobbleFailure::badToken, "ListenBrainz doesn\u2019t know that token. Copy it again from your settings there.",
         "Last.fm is busy. Try again in a minute.", "Last.fm didn\u2019t connect. Try again."},
        {ScrobbleFailure::badKey, "ListenBrainz is busy. Try again in a minute.",
         "Last.fm doesn\u2019t take that API key and shared secret. Copy both again from your API account.",
         "Last.fm turned down that API key and shared secret. Copy both again from your API account."},
        {ScrobbleFailure::unreachable, "Couldn\u2019t reach ListenBrainz. Check your connection and try again.",
         "Couldn\u2019t reach Last.fm. Check your connection and try again.", "Last.fm didn\u2019t connect. Try again."},
        {ScrobbleFailure::busy, "ListenBrainz is busy. Try again in a minute.", "Last.fm is busy. Try again in a minute.",
         "Last.fm didn\u2019t connect. Try again."},
        {ScrobbleFailure::expired, "ListenBrainz is busy. Try again in a minute.", "Last.fm is busy. Try again in a minute.",
         "Last.fm wasn\u2019t allowed in time. Connect again."},
        {std::nullopt, "Something went wrong. Try again in a moment.", "Something went wrong. Try again in a moment.", ""},
    };
    for (const auto& c : cases) {
        // The checks are the same for every row, so the trace is what tells which failure a
        // mismatch belongs to.
        SCOPED_TRACE(c.failure ? toString(*c.failure).toStdString() : "other");
        EXPECT_EQ(listenBrainzConnectProblem(c.failure), QString::fromUtf8(c.listenBrainz));
        EXPECT_EQ(lastFmConnectProblem(c.failure), QString::fromUtf8(c.lastFm));
        EXPECT_EQ(lastFmAllowanceProblem(c.failure), QString::fromUtf8(c.allowance));
    }
    EXPECT_EQ(connectedAs(QStringLiteral("rika")), QStringLiteral("Connected as rika"));
    // A missing name and an empty one are both worded as "you", so the row never ends after
    // "Connected as".
    EXPECT_EQ(connectedAs(std::nullopt), QStringLiteral("Connected as you"));
    EXPECT_EQ(connectedAs(QString()), QStringLiteral("Connected as you"));
    // The status grows with the name, up to its limit; the rest of the control stays.
    EXPECT_GT(connectedControlWidth(QStringLiteral("Connected as a much longer name")) -
                  connectedControlWidth(QStringLiteral("Connected as a")),
              40);
    // Both names are far beyond the limit, so a hundred more letters must not widen the control
    // any further.
    EXPECT_EQ(connectedControlWidth(QStringLiteral("Connected as ") + QString(300, u'w')),
              connectedControlWidth(QStringLiteral("Connected as ") + QString(400, u'w')));
}

// Runs the loop, moving the fake clock on, until the form is no longer busy.
bool settled(ScrobbleWorld& world, const std::function<bool()>& busy) {
    // Callers pass busy itself and the negation is done here. A false result means that the form
    // was still busy at the end, so callers assert it before they read the outcome.
    return world.advanceUntil([&] { return !busy(); }, 250, 60'000);
}

TEST(ListenBrainzAccount, aBlankTokenIsNeverSentAndEachFailureKeepsTheFieldWithItsLine) {
    // The world is declared before the model on purpose: locals go in reverse order, so the
    // scrobbler behind the raw pointer is still there when the model is destroyed.
    ScrobbleWorld world;
    ListenBrainzAccountModel account;
    account.setScrobbler(world.listenBrainz.get());
    EXPECT_FALSE(account.connected());

    account.setToken(QStringLiteral("   "));
    // A token of spaces is turned down inside connect() itself. The line is there at once, busy
    // never comes on and the server sees no request.
    account.connect();
    EXPECT_EQ(account.problem(), QStringLiteral("Paste the user token from your ListenBrainz settings."));
    EXPECT_FALSE(account.busy());
    EXPECT_TRUE(world.listenBrainzSite.server.requests().isEmpty());

    account.setToken(QStringLiteral(" someone-elses "));
    account.connect();
    // busy is on as soon as connect() returns, before the loop has run, and the line of the
    // previous try is already gone. That is what makes the second press below a press while busy.
    EXPECT_TRUE(account.busy());
    EXPECT_EQ(account.problem(), QString());
    account.connect(); // a second press while busy does nothing
    ASSERT_TRUE(settled(world, [&] { return account.busy(); }));
    EXPECT_EQ(account.problem(), listenBrainzConnectProblem(ScrobbleFailure::badToken));
    // The field keeps the text exactly as typed, spaces included, so that the user can correct it.
    EXPECT_EQ(account.token(), QStringLiteral(" someone-elses "));
    // Two presses, one request: this is the proof that the second was dropped and not queued.
    EXPECT_EQ(world.listenBrainzSite.server.requests().size(), 1);

    // From here on the service cannot be reached. The same token now has to give a different line,
    // so the problem follows the latest try.
    world.offline();
    account.connect();
    ASSERT_TRUE(settled(world, [&] { return account.busy(); }));
    EXPECT_EQ(account.problem(), listenBrainzConnectProblem(ScrobbleFailure::unreachable));
    EXPECT_FALSE(account.connected());
}

TEST(ListenBrainzAccount, aGoodTokenConnectsARefusalBringsTheFormBackAndDisconnectEmptiesIt) {
    // Capturing starts before anything else is built, so the check at the end of the test covers
    // all that was logged in between.
    kstest::LogCapture log;
    ScrobbleWorld world;
    ListenBrainzAccountModel account;
    account.setScrobbler(world.listenBrainz.get());
    int changes = 0;
    QObject::connect(&account, &ListenBrainzAccountModel::changed, [&] { ++changes; });

    // The spaces after the token are pasted along on purpose. The scrobbler must hold it without
    // them, as the comparison with the site's own token shows.
    account.setToken(world.listenBrainzSite.token + QStringLiteral("  "));
    account.connect();
    ASSERT_TRUE(settled(world, [&] { return account.busy(); }));
    ASSERT_TRUE(account.connected());
    EXPECT_EQ(account.userText(), QStringLiteral("Connected as ") + world.listenBrainzSite.userName);
    EXPECT_EQ(account.token(), QString()); // emptied on success
    EXPECT_EQ(world.listenBrainz->token(), world.listenBrainzSite.token);
    EXPECT_GT(changes, 0);

    // The service turns the token down while sending: the form comes back and says so.
    world.listenBrainzSite.replies.push_back(
        TestHttpServer::Reply::json(R"({"code":401,"error":"Invalid authorization token."})", 401));
    // The refusal only comes to light when something is sent, so a play is counted to make the
    // scrobbler use the 401 reply queued above.
    world.listenBrainz->counted(ScrobbleWorld::play(QStringLiteral("p1")));
    ASSERT_TRUE(world.advanceUntil([&] { return world.listenBrainz->refused(); }));
    // Being refused is enough to make the model count as not connected, which brings back the form
    // with a description of its own.
    EXPECT_FALSE(account.connected());
    EXPECT_EQ(account.formDesc(),
              QStringLiteral("ListenBrainz no longer takes the token you saved, so nothing is being sent. Paste a new one."));

    account.setToken(world.listenBrainzSite.token);
    // Connecting through the same form again has to clear the refusal, otherwise connected() would
    // stay false after a good token.
    account.connect();
    ASSERT_TRUE(settled(world, [&] { return account.busy(); }));
    ASSERT_TRUE(account.connected());

    account.disconnect();
    // The change is waited for, since it need not have happened when disconnect() returns.
    ASSERT_TRUE(runUntil([&] { return !account.connected(); }));
    EXPECT_EQ(account.token(), QString());
    // After a disconnect by the user the description is the ordinary one, not the one about a
    // token that is no longer taken.
    EXPECT_EQ(account.formDesc(),
              QStringLiteral("Paste the user token from your ListenBrainz settings to send what you play to your account."));
    EXPECT_FALSE(world.listenBrainz->hasToken());

    // A browser that only notes the addresses takes the place of the real one, so the test opens
    // no window and can compare what was asked for.
    kstest::NotedBrowser browser;
    account.setOpener(&browser);
    account.openSettingsPage();
    EXPECT_EQ(browser.opened, QList<QUrl>{world.listenBrainz->settingsPage()});
    EXPECT_FALSE(log.contains(world.listenBrainzSite.token));
}

TEST(LastFmAccount, bothFieldsAreAskedForAndABadKeyIsWordedFromTheService) {
    ScrobbleWorld world;
    LastFmAccountModel account;
    account.setScrobbler(world.lastFm.get());
    EXPECT_EQ(account.view(), QStringLiteral("form"));

    // Only the key is filled in; the secret is spaces and counts as missing. No token is asked
    // for, so the check comes before any request.
    account.setApiKey(world.lastFmSite.apiKey);
    account.setSecret(QStringLiteral("  "));
    account.connect();
    EXPECT_EQ(account.problem(), QStringLiteral("Paste both the API key and the shared secret of your Last.fm API account."));
    EXPECT_EQ(world.lastFmSite.tokenAsks, 0);

    // Error 10: an API key the service does not know.
    world.lastFmSite.failNext(QStringLiteral("auth.getToken"), 10);
    account.setSecret(world.lastFmSite.secret);
    account.connect();
    EXPECT_TRUE(account.busy());
    ASSERT_TRUE(settled(world, [&] { return account.busy(); }));
    // The error number of the service has to arrive as badKey and be worded as such, not end up in
    // the general busy line.
    EXPECT_EQ(account.problem(), lastFmConnectProblem(ScrobbleFailure::badKey));
    EXPECT_EQ(account.view(), QStringLiteral("form"));
    EXPECT_EQ(account.apiKey(), world.lastFmSite.apiKey); // the fields stay as typed
    EXPECT_EQ(account.secret(), world.lastFmSite.secret);

    // The fields are left as they are, so the next press sends the same key and secret and only
    // the connection is different.
    world.offline();
    account.connect();
    ASSERT_TRUE(settled(world, [&] { return account.busy(); }));
    EXPECT_EQ(account.problem(), lastFmConnectProblem(ScrobbleFailure::unreachable));
}

TEST(LastFmAccount, theWaitOpensTheAllowPageThenConnectsAndDisconnectKeepsTheKey) {
    kstest::LogCapture log;
    ScrobbleWorld world;
    LastFmAccountModel account;
    account.setScrobbler(world.lastFm.get());

    // The space in front is there to be trimmed: after the disconnect the field shows the stored
    // key without it.
    account.setApiKey(QStringLiteral(" ") + world.lastFmSite.apiKey);
    account.setSecret(world.lastFmSite.secret);
    account.connect();
    // The clock moves in small steps here, so that the wait is seen before the asks that end it,
    // which come 3 s apart.
    ASSERT_TRUE(world.advanceUntil([&] { return account.view() == QStringLiteral("allow"); }, 100, 10'000));
    // busy covers only the request before the page opens. The wait for the user is a view of its
    // own and must not look busy.
    EXPECT_FALSE(account.busy());
    ASSERT_EQ(world.browser.opened.size(), 1);
    // The page exists while the wait is on, so the optional can be read here. It was opened by the
    // model without a press; openAgain() adds the second entry.
    EXPECT_EQ(world.browser.opened.last(), *world.lastFm->allowPage());
    account.openAgain();
    EXPECT_EQ(world.browser.opened.size(), 2);

    // The stand-in lets the program in at its third ask, 3 s apart.
    ASSERT_TRUE(world.advanceUntil([&] { return account.view() == QStringLiteral("connected"); }, 1'000, 60'000));
    EXPECT_EQ(account.userText(), QStringLiteral("Connected as ") + world.lastFmSite.userName);
    // The control must have a width for the connected row; a bound is enough, as the exact value
    // depends on the length of the name.
    EXPECT_GT(account.controlWidth(), 100);

    account.disconnect();
    ASSERT_TRUE(runUntil([&] { return account.view() == QStringLiteral("form"); }));
    // Unlike the ListenBrainz token, which is emptied on disconnect, the key and secret stay in
    // the form, so connecting again needs no pasting.
    EXPECT_EQ(account.apiKey(), world.lastFmSite.apiKey); // the kept key and secret, trimmed as stored
    EXPECT_EQ(account.secret(), world.lastFmSite.secret);
    EXPECT_EQ(account.problem(), QString());
    // Two things must stay out of the log: the secret the user typed and the session key the
    // service handed out.
    EXPECT_FALSE(log.contains(world.lastFmSite.secret));
    EXPECT_FALSE(log.contains(world.lastFmSite.sessionKey));
}

TEST(LastFmAccount, aCancelledWaitShowsTheFormPlainAndOneNeverAllowedEndsAfter600Seconds) {
    ScrobbleWorld world;
    // The service keeps answering that the user has not allowed the program yet, so a wait can end
    // only by cancel() or by running out.
    world.lastFmSite.neverAllowed = true;
    LastFmAccountModel account;
    account.setScrobbler(world.lastFm.get());
    account.setApiKey(world.lastFmSite.apiKey);
    account.setSecret(world.lastFmSite.secret);

    account.connect();
    ASSERT_TRUE(world.advanceUntil([&] { return account.view() == QStringLiteral("allow"); }, 100, 10'000));
    // cancel() takes effect at once, with no turn of the loop in between. As the user's own choice
    // it is not a failure and leaves no line.
    account.cancel();
    EXPECT_EQ(account.view(), QStringLiteral("form"));
    EXPECT_EQ(account.problem(), QString());
    EXPECT_EQ(account.apiKey(), QString()); // nothing was kept: the form starts empty again

    // Both fields have to be filled again, because the cancelled try left them empty and connect()
    // would stop at the blank check.
    account.setApiKey(world.lastFmSite.apiKey);
    account.setSecret(world.lastFmSite.secret);
    account.connect();
    ASSERT_TRUE(world.advanceUntil([&] { return account.view() == QStringLiteral("allow"); }, 100, 10'000));
    // Read from the fake clock once the wait shows, so the ten minutes are counted without any
    // real time passing.
    const qint64 began = world.clock.nowMs();
    // The limit is above the wait on purpose: 600 s are 600'000 ms, or 200 steps of 3'000, so the
    // 700'000 allowed here leave room for the wait to end by itself.
    ASSERT_TRUE(world.advanceUntil([&] { return account.view() == QStringLiteral("form"); }, 3'000, 700'000));
    EXPECT_GE(world.clock.nowMs() - began, LastFmScrobbler::allowWindowMs);
    // The line tells a wait that ran out from a cancelled one, as both lead back to the same form.
    EXPECT_EQ(account.problem(), expiredLine);
    EXPECT_TRUE(account.formDesc().startsWith(QStringLiteral("Last.fm asks for an API account of your own.")));
}

// The Playback page of the real dialog over both scrobblers.
const char* const hostQml = R"(
import QtQuick
import Kestrand

Item {
    id: root
    property var route: null
    function open(page, row) { route = SettingsDialogHost.showSettingsDialog(root, page, row) }
}
)";

// Opens the real dialog at the ListenBrainz row and finds its items by name. Tests either press
// and type as a user does or drive the model behind a panel, then read what is drawn. The
// scrobblers come from the fake world, so the clock moves only when a test moves it.
class ScrobbleAccountsScreen : public ::testing::Test {
protected:
    ScrobbleAccountsScreen() {
        // The last place is shared by the whole process. It is reset so that a page remembered
        // from an earlier test cannot decide where this dialog opens.
        SettingsPlace::last() = SettingsPlace{};
        // The tree is handed plain pointers to objects that world and settings own, so those two
        // are declared before it and outlive it.
        tree.give(QStringLiteral("AppSettings"), &settings.settings);
        tree.give(QStringLiteral("ListenBrainzScrobbler"), world.listenBrainz.get());
        tree.give(QStringLiteral("LastFmScrobbler"), world.lastFm.get());
        // The builder is static as well: it has to be set before the dialog opens, and the
        // destructor takes it away again so it does not leak into other tests.
        SettingsRegistry::setBuilder(settingsPages);
    }
    ~ScrobbleAccountsScreen() override {
        // The scene goes first: its panels hold models that point to the scrobblers, and the
        // dialog should be gone before the builder is removed.
        scene.reset();
        SettingsRegistry::setBuilder({});
    }

    // The width of 1100 is also the bound in the test of the long names, so the two have to be
    // changed together.
    void open(QSize size = QSize(1100, 1000)) {
        scene = std::make_unique<kstest::QmlScene>(QString::fromLatin1(hostQml), size, [this](QQmlEngine& engine) {
            engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
        });
        // The function in the QML has untyped parameters, which take QVariant, so the strings must
        // be wrapped or the call finds no match.
        QMetaObject::invokeMethod(scene->root(), "open", Q_ARG(QVariant, QStringLiteral("playback")),
                                  Q_ARG(QVariant, QStringLiteral("listenbrainz.account")));
        // A failed ASSERT leaves this method only, not the test that called it. Once the panel
        // exists it still needs some frames before its layout can be read.
        ASSERT_TRUE(runUntil([this] { return item(QStringLiteral("listenBrainzAccountPanel")) != nullptr; }));
        settle();
    }
    void settle() {
        // Bindings and layout may need more than one frame to come to rest, so four are waited for
        // and the events still queued are handled after them.
        for (int i = 0; i < 4; ++i) scene->waitForFrame();
        QCoreApplication::processEvents();
    }
    // Gives null for a name that is not there. The tests use this to tell a row that was not built
    // from one that is merely hidden.
    QQuickItem* item(const QString& name) const { return scene->item(name); }
    // False both for a hidden item and for one that does not exist, so it cannot tell the two
    // apart.
    bool shown(const QString& name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // An item that is missing or has no text gives an empty string, so a comparison with a real
    // sentence fails instead of crashing.
    QString textOf(const QString& name) const {
        QQuickItem* found = item(name);
        if (!found) return {};
        if (found->property("text").isValid()) return found->property("text").toString();
        return {};
    }
    // Clicks the middle of the item, so it must be visible and not covered. As the page is settled
    // afterwards, a check can follow directly.
    void press(const QString& name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        scene->click(scene->centreOf(target));
        settle();
    }
    // Types into the item with the focus, key by key, as a user does.
    void type(const QString& letters) {
        for (QChar c : letters) {
            // Qt numbers its letter keys like the capital letters: 'a' becomes 'A', 65, which is
            // Qt::Key_A. The letter as typed, with its case, travels in the text of the event.
            const int key = c.toUpper().unicode();
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            // The events go to the window, which passes them on to the item with the focus. A
            // field therefore has to be pressed before type() is called.
            QCoreApplication::sendEvent(&scene->window(), &down);
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&scene->window(), &up);
        }
        settle();
    }
    template <typename Model>
    Model* modelOf(const char* panel) const {
        // Reads the model from the panel's account property, so a test works with the very object
        // the page shows. The panel must be there already, so call this after open().
        return qobject_cast<Model*>(item(QString::fromLatin1(panel))->property("account").value<QObject*>());
    }

    ScrobbleWorld world;
    kstest::SettingsWorld settings;
    StoreTree tree;
    // Declared last, so that it would be the first member to be destroyed even without the reset
    // in the destructor.
    std::unique_ptr<kstest::QmlScene> scene;
};

TEST_F(ScrobbleAccountsScreen, signedOutBothFormsShowAndTheSendRowsStayHidden) {
    open();
    EXPECT_TRUE(shown(QStringLiteral("listenbrainz.token")));
    EXPECT_TRUE(shown(QStringLiteral("lastfm.apiKey")));
    EXPECT_TRUE(shown(QStringLiteral("lastfm.secret")));
    // The send rows are expected not to exist at all while signed out, which is stricter than
    // being hidden.
    EXPECT_EQ(item(QStringLiteral("settingRow:listenbrainz.send")), nullptr);
    EXPECT_EQ(item(QStringLiteral("settingRow:lastfm.send")), nullptr);
    EXPECT_FALSE(shown(QStringLiteral("listenbrainz.problem")));
    scene->save(QStringLiteral("settings_accounts_signed_out"));

    // Connect with nothing typed: the line asks for the token.
    auto* listenBrainz = modelOf<ListenBrainzAccountModel>("listenBrainzAccountPanel");
    ASSERT_NE(listenBrainz, nullptr);
    // Called on the model, read on the page: this checks that the line reaches the drawn panel and
    // not just the property.
    listenBrainz->connect();
    settle();
    EXPECT_TRUE(shown(QStringLiteral("listenbrainz.problem")));
    EXPECT_EQ(textOf(QStringLiteral("listenbrainz.problem")), QStringLiteral("Paste the user token from your ListenBrainz settings."));

    // A Last.fm wait that ran out.
    world.lastFmSite.neverAllowed = true;
    auto* lastFm = modelOf<LastFmAccountModel>("lastFmAccountPanel");
    // The fields are set through the model here. Typing through the window is left to the
    // ListenBrainz token at the end.
    lastFm->setApiKey(world.lastFmSite.apiKey);
    lastFm->setSecret(world.lastFmSite.secret);
    lastFm->connect();
    ASSERT_TRUE(world.advanceUntil([&] { return lastFm->view() == QStringLiteral("allow"); }, 100, 10'000));
    settle();
    EXPECT_TRUE(shown(QStringLiteral("lastfm.reopen")));
    EXPECT_TRUE(shown(QStringLiteral("lastfm.cancel")));
    // While the wait is on, its two buttons take the place of the fields.
    EXPECT_FALSE(shown(QStringLiteral("lastfm.apiKey")));
    scene->save(QStringLiteral("settings_accounts_lastfm_waiting"));
    // Only the fake clock runs through the ten minutes. The limit given is above them, so the wait
    // ends by its own rule.
    ASSERT_TRUE(world.advanceUntil([&] { return lastFm->view() == QStringLiteral("form"); }, 3'000, 700'000));
    settle();
    EXPECT_EQ(textOf(QStringLiteral("lastfm.problem")), expiredLine);
    scene->save(QStringLiteral("settings_accounts_failing"));

    // The token typed into its field and "Connect" pressed: the connected row takes the form's place.
    press(QStringLiteral("listenbrainz.token"));
    // The press just before gave the field the focus; without it the letters would not reach the
    // field.
    type(world.listenBrainzSite.token);
    press(QStringLiteral("listenbrainz.connect"));
    // Waits for the row on the page instead of the model, so the whole way from the button to the
    // drawn name is covered.
    ASSERT_TRUE(world.advanceUntil([&] { return shown(QStringLiteral("listenbrainz.user")); }, 250, 60'000));
    EXPECT_EQ(world.listenBrainz->token(), world.listenBrainzSite.token);
    EXPECT_FALSE(shown(QStringLiteral("listenbrainz.token")));
    // The send row has appeared in the open dialog, without closing it and opening it again.
    EXPECT_NE(item(QStringLiteral("settingRow:listenbrainz.send")), nullptr);
}

TEST_F(ScrobbleAccountsScreen, connectedAccountsShowTheirNamesAndTheSendRows) {
    // A name that looks like markup, followed by 300 Arabic letters: it tries literal display,
    // right-to-left text and length at once. The names are set before connecting, so the accounts
    // take them over.
    world.listenBrainzSite.userName = QStringLiteral("<b>listener</b> ") + QString(300, QChar(u'\u0645'));
    world.lastFmSite.userName = QString(300, QChar(u'w'));
    // Both accounts are connected before the dialog exists, so this covers a page that opens
    // signed in and not one that changes while open.
    world.connectListenBrainz();
    world.connectLastFm();
    open();
    EXPECT_TRUE(shown(QStringLiteral("listenbrainz.user")));
    EXPECT_TRUE(shown(QStringLiteral("lastfm.disconnect")));
    // The text has to contain the tags as they came from the service, not cut out or interpreted.
    EXPECT_EQ(textOf(QStringLiteral("listenbrainz.user")), QStringLiteral("Connected as ") + world.listenBrainzSite.userName);
    EXPECT_NE(item(QStringLiteral("settingRow:listenbrainz.send")), nullptr);
    EXPECT_NE(item(QStringLiteral("settingRow:lastfm.send")), nullptr);
    // However long the name, the row's control stays inside the window.
    for (const char* name : {"listenbrainz.disconnect", "lastfm.disconnect"}) {
        QQuickItem* button = item(QString::fromLatin1(name));
        // The right edge is the point at the button's own width, mapped from the button's
        // coordinates to those of the scene. Beyond 1100, the width open() gives the window, the
        // button would be cut off.
        const QPointF right = button->mapToScene(QPointF(button->width(), 0));
        EXPECT_LE(right.x(), 1100) << name;
    }
    scene->save(QStringLiteral("settings_accounts_signed_in_long_names"));

    press(QStringLiteral("listenbrainz.disconnect"));
    // Waits on the page for the form to return, and only then asks the scrobbler whether its token
    // is gone.
    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("listenbrainz.token")); }));
    EXPECT_FALSE(world.listenBrainz->hasToken());
}

} // namespace
