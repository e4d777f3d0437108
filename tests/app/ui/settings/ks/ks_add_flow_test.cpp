// The KS Server steps of the add-server dialog against the HTTPS fake KS Server on 127.0.0.1:
// the code field's formatting, where each code and each refusal leads, the rights statement of a
// join, pairing links that fall back to their next address, the recovery code's time, and the
// question about a server found on the network before anything private goes to it.
#include "app/backends/ksserver/dns_sd_browser.h"
#include "app/backends/ksserver/ks_discovery.h"
#include "app/backends/ksserver/ks_server_door.h"
#include "app/ui/settings/ks/ks_add_flow.h"
#include "app/ui/settings/ks/setup_code_formatter.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"
#include "tests/app/sources/sources_fixture.h"
#include "app/ui/settings/sources/add_server_dialog.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"


#include <gtest/gtest.h>

namespace {
namespace ks_add_flow {

using app::KsAddFlow;
using app::KsStep;
using app::SetupCodeFormatter;
using kstest::runTask;
using kstest::runUntil;
using Json = nlohmann::ordered_json;

// Each row gives the text before an edit, the text after it and the caret in that text, then the
// text and caret the formatter must return. The caret is followed by the letters and digits in
// front of it: "ABCDe" with the caret at 5 has five of them, which sit in "ABCD-E" as four, a dash
// and one, so the caret comes out at 6.
TEST(SetupCodeFormatter, keepsTwelveLettersAndDigitsInGroupsAndTheCaretBehindTheSameCharacter) {
    struct Case {
        const char* what;
        QString before;
        QString after;
        // Position in the unformatted `after`. The row with -1 expects the caret at the end: 12
        // characters and two dashes make 14.
        int caret;
        QString text;
        int caretAfter;
    };
    // The Backspace row is the least obvious. Only the dash is gone from "ABCD-EFGH" and the caret
    // stands at 4, so putting the dash back would make the key seem dead. The formatter therefore
    // drops the D in front of it too: ABCEFGH becomes "ABCE-FGH" with the caret at 3. This is why
    // it needs the text before the edit as well as the one after it.
    const std::vector<Case> cases = {
        {"sixteen typed, spaced, lower case", {}, QStringLiteral("abcd efgh ijkl mnop"), -1, QStringLiteral("ABCD-EFGH-IJKL"), 14},
        {"a thirteenth at the end", QStringLiteral("ABCD-EFGH-IJKL"), QStringLiteral("ABCD-EFGH-IJKLQ"), 15,
         QStringLiteral("ABCD-EFGH-IJKL"), 14},
        {"Backspace over the first dash", QStringLiteral("ABCD-EFGH"), QStringLiteral("ABCDEFGH"), 4, QStringLiteral("ABCE-FGH"), 3},
        {"the fifth typed skips the dash", QStringLiteral("ABCD"), QStringLiteral("ABCDe"), 5, QStringLiteral("ABCD-E"), 6},
        {"the fourth stays before the dash", QStringLiteral("ABC"), QStringLiteral("ABCD"), 4, QStringLiteral("ABCD"), 4},
        {"typed in the middle", QStringLiteral("ABCD-EFGH"), QStringLiteral("AxBCD-EFGH"), 2, QStringLiteral("AXBC-DEFG-H"), 2},
        {"everything deleted", QStringLiteral("A"), QString(), 0, QString(), 0},
        {"only dashes and blanks", {}, QStringLiteral("- -"), 3, QString(), 0},
    };
    for (const Case& c : cases) {
        // All rows share the two expectations below, so the trace is what tells which row failed.
        SCOPED_TRACE(c.what);
        const app::CodeEdit edit = SetupCodeFormatter::formatEditUpdate(c.before, c.after, c.caret);
        EXPECT_EQ(edit.text, c.text);
        EXPECT_EQ(edit.caret, c.caretAfter);
    }
}

// A browser that finds nothing by itself; tests put servers into the discovery.
class QuietBrowser : public app::DnsSdBrowser {
public:
    // The co_return makes this a coroutine that finishes without finding anything, so a caller can
    // still await it.
    QCoro::Task<void> start() override { co_return; }
    void resolve(const QString&) override {}
    void stop() override {}
};

// Builds flows against one fake server and one fake clock and records what they hand over. A test
// either drives a step to its end with go(), or holds the task of going() itself when it has to
// look or answer while the step is still waiting.
class KsAddFlowTest : public sourcestest::SourcesTest {
protected:
    // Runs before the test body, and so before flow() reads `state`.
    void SetUp() override { started(); }

    // Takes the options by value and overwrites the state, the clock and the browser factory;
    // whatever else a test has set, such as pairLink, stays as given.
    std::unique_ptr<KsAddFlow> flow(KsAddFlow::Options options = {}) {
        options.state = state.get();
        options.clock = &clock;
        options.makeBrowser = [] { return std::make_unique<QuietBrowser>(); };
        auto made = std::make_unique<KsAddFlow>(std::move(options));
        made->listen();
        // A server reached for the first time is the right one, unless a test says otherwise.
        KsAddFlow* raw = made.get();
        // `trustKeys` is read through `this` at each signal, so a test may change it after the
        // flow is made. The answer is queued instead of given here, so that answerKey() runs from
        // the event loop and not inside the flow's own changed() signal. With `raw` as the
        // context, both the connection and a queued answer end with the flow.
        QObject::connect(raw, &KsAddFlow::changed, raw, [this, raw] {
            if (trustKeys && raw->keyAsked()) QMetaObject::invokeMethod(raw, [raw] { raw->answerKey(true); }, Qt::QueuedConnection);
        });
        // Each flow of a test adds to the same list, so a count taken later in a test also holds
        // what earlier flows handed over.
        QObject::connect(made.get(), &KsAddFlow::handedOver, made.get(),
                         [this](QString address, QString token, std::optional<QString> key, std::optional<QString> name) {
                             handed.push_back({address, token, key, name});
                         });
        return made;
    }
    // Returns once the step has finished. If the step stops to ask about a key while `trustKeys`
    // is false, nobody answers, so such tests keep the task and use runUntil().
    void go(KsAddFlow& f, const QString& password = {}) { runTask(f.going(password)); }
    QString address() const { return server.address().toString(); }

    // The arguments of one handedOver signal, kept so that a test can check them after the flow
    // has moved on.
    struct Handed {
        QString address;
        QString token;
        std::optional<QString> key;
        std::optional<QString> name;
    };
    std::vector<Handed> handed;
    bool trustKeys = true;
    // Flows hold a plain pointer to this clock. They are locals of the test bodies, so they are
    // gone before the fixture's members are destroyed.
    kstest::FakeClock clock;
    kstest::FakeKsServer server;
};

// Goes from the code step to the join step, tries to go on without agreeing, then agrees and
// checks both what was handed over and what the server was sent.
TEST_F(KsAddFlowTest, aJoinShowsTheRightsStatementAndSignsInOnlyOnceAgreed) {
    // Listed without dashes, while the field below holds the same twelve letters in groups of
    // four.
    server.codes.insert(QStringLiteral("JOINJOINJOIN"), Json{{"kind", "invite"}});
    auto f = flow();
    EXPECT_EQ(f->step(), KsStep::code);
    f->setUrl(address());
    f->setCode(QStringLiteral("JOIN-JOIN-JOIN"));
    go(*f);
    ASSERT_EQ(f->step(), KsStep::join) << f->error().toStdString();
    EXPECT_EQ(f->title(), "Join Den");
    EXPECT_EQ(f->rightsText(), "Be <b>kind</b>.");
    // The agreement is still missing, so the step can't go on. The go() after this checks that
    // going() itself holds back too, and not just the flag a button would read.
    EXPECT_FALSE(f->canGo());
    EXPECT_TRUE(f->hasBack());
    // Enter before agreeing does nothing.
    go(*f, server.password);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(server.requestsFor("/v1/invites/accept").isEmpty());

    f->setAgreed(true);
    f->setHistoryHidden(true);
    f->setUser(server.userName);
    EXPECT_TRUE(f->canGo());
    go(*f, server.password);
    // An ASSERT, because the lines below read handed[0], which must not happen on an empty list.
    ASSERT_EQ(handed.size(), 1u) << f->error().toStdString();
    EXPECT_EQ(handed[0].token, server.token);
    EXPECT_EQ(handed[0].name, server.userName);
    EXPECT_EQ(handed[0].key, server.key());
    const QList<kstest::TestTlsServer::Request> accepted = server.requestsFor("/v1/invites/accept");
    ASSERT_EQ(accepted.size(), 1);
    const Json body = Json::parse(accepted[0].body.toStdString());
    // The fallback values 0 and false differ from what is expected, so a field missing from the
    // body fails here instead of passing unnoticed.
    EXPECT_EQ(body.value("rightsAgreed", 0), 3);
    EXPECT_TRUE(body.value("historyHidden", false));
    EXPECT_FALSE(body.contains("code")); // the code went through the exchange
}

// Three flows run against the same server: a reset code, a code the server refuses, and a code for
// a server that has no owner yet. The server's capabilities change before the third one, so the
// order of the parts matters.
TEST_F(KsAddFlowTest, eachCodeAndRefusalLeadsToItsStepAndSentence) {
    // A reset code of the owner.
    server.codes.insert(QStringLiteral("RESETRESETRE"), Json{{"kind", "reset"}, {"userName", "ada"}, {"owner", true}});
    auto f = flow();
    f->setUrl(address());
    f->setCode(QStringLiteral("RESE-TRES-ETRE"));
    go(*f);
    ASSERT_EQ(f->step(), KsStep::reset) << f->error().toStdString();
    EXPECT_EQ(f->resetLine(), "That’s Den’s recovery code. Choose a new password for ada, its owner.");
    // The code was already given in the first step. The reset step reached through forgetting()
    // reports true here instead, as the recovery test below shows.
    EXPECT_FALSE(f->resetHasCode());

    // A wrong code on a set-up server that checks codes.
    auto wrong = flow();
    // A fresh flow, so neither the step nor the door of the reset above carries over.
    wrong->setUrl(address());
    wrong->setCode(QStringLiteral("NOPE-NOPE-NOPE"));
    go(*wrong);
    EXPECT_EQ(wrong->step(), KsStep::code);
    EXPECT_TRUE(wrong->error().startsWith(QStringLiteral("That code doesn't work on Den. The setup code works once")))
        << wrong->error().toStdString();
    // A refusal must also end the busy state, or the dialog could not be used for another try.
    EXPECT_FALSE(wrong->busy());

    // A server without an owner takes the code to the owner step, and a setup that was done
    // meanwhile moves to the sign-in.
    server.capabilities["setUp"] = false;
    auto owner = flow();
    owner->setUrl(address());
    // Typed before the code is sent, to show that entering the owner step clears the name: the new
    // owner must not start with one left from another step.
    owner->setUser(QStringLiteral("left over"));
    owner->setCode(QStringLiteral("SETU-PSET-UPSE"));
    go(*owner);
    ASSERT_EQ(owner->step(), KsStep::owner);
    EXPECT_TRUE(owner->user().isEmpty());
    // The routes are set only after the owner step is reached, as if someone else had finished the
    // setup in between. Both the setup call and the code exchange answer 409 with "setup.done", so
    // the flow hears of it from whichever of the two it calls.
    server.tls().route("POST", QStringLiteral("/v1/setup"), kstest::TestTlsServer::Reply::json(
        R"({"code":"setup.done","title":"Den has its owner now."})", 409));
    server.tls().route("POST", QStringLiteral("/v1/codes/exchange"), kstest::TestTlsServer::Reply::json(
        R"({"code":"setup.done","title":"Den has its owner now."})", 409));
    go(*owner, QStringLiteral("a long password"));
    EXPECT_EQ(owner->step(), KsStep::signIn);
    // The step changes and the sentence stays: the user is told why the sign-in appeared in place
    // of the owner step.
    EXPECT_FALSE(owner->error().isEmpty());
    EXPECT_TRUE(handed.empty());
}

// The same flow is asked twice about the same server, first answered with no and then with yes,
// and the requests the server received show what each answer let through.
TEST_F(KsAddFlowTest, aServerFoundOnTheNetworkIsAskedAboutAndNoSendsNothing) {
    // Without this the fixture would say yes by itself and the question could not be looked at.
    trustKeys = false;
    auto f = flow();
    const QString hostPort = server.address().host() + QLatin1Char(':') + QString::number(server.address().port());
    // The announcement carries a key, which anyone on the network could send.
    f->discovery()->put(QStringLiteral("den"), app::KsFound{QStringLiteral("<b>Den</b>"), hostPort, server.key()});
    ASSERT_EQ(f->found().size(), 1);
    // Picks the server by its address, as a click on its row does, and marks that row as selected.
    f->useFound(hostPort);
    EXPECT_TRUE(f->found()[0].selected);
    f->stepTo(QStringLiteral("signIn"));
    f->setUser(server.userName);
    // The task is held and not run to its end: it waits at the key question until answerKey() is
    // called further down.
    QCoro::Task<void> signingIn = f->going(server.password);
    ASSERT_TRUE(runUntil([&] { return f->keyAsked(); }));
    // The announced name comes back with its angle brackets untouched. Whoever draws it has to
    // show it as plain text.
    EXPECT_EQ(f->keyServer(), "<b>Den</b>");
    EXPECT_EQ(f->keyFingerprint(), KsAddFlow::fingerprint(server.key()));
    EXPECT_EQ(f->keyFingerprint().size(), 64 + 15);
    f->answerKey(false);
    // The no is followed by letting the task finish, so the checks below see the state after the
    // attempt and not one in the middle of it.
    runTask(std::move(signingIn));
    EXPECT_FALSE(f->keyAsked());
    EXPECT_TRUE(server.requestsFor("/v1/sign-in").isEmpty());
    EXPECT_EQ(f->error(), "This app doesn't know that server yet, and its key wasn't confirmed, so nothing private was sent to it.");
    EXPECT_TRUE(handed.empty());

    // Yes lets the same door sign in.
    QCoro::Task<void> again = f->going(server.password);
    // The question comes again: the earlier no was not kept as an answer for later attempts.
    ASSERT_TRUE(runUntil([&] { return f->keyAsked(); }));
    f->answerKey(true);
    runTask(std::move(again));
    ASSERT_EQ(handed.size(), 1u) << f->error().toStdString();
    // Exactly one sign-in in the whole test, the one after the yes.
    EXPECT_EQ(server.requestsFor("/v1/sign-in").size(), 1);
}

// Tells apart two ways an address can fail. One that can't be reached passes the turn to the next;
// one that answers with a refusal ends the attempt, because the server has spoken.
TEST_F(KsAddFlowTest, aPairingLinkFallsBackToItsNextAddressAndStopsAtAnAnswer) {
    int paired = 0;
    server.tls().route("POST", QStringLiteral("/v1/pair"), [&](const kstest::TestTlsServer::Request& request) {
        // Counted before the secret is checked, so refused requests count too. The second part
        // relies on that.
        ++paired;
        const Json body = Json::parse(request.body.toStdString());
        if (body.value("secret", "") != "secretsecretsecret42")
            return kstest::TestTlsServer::Reply::json(R"({"code":"pairing.secret-invalid","title":"No."})", 403);
        return kstest::TestTlsServer::Reply::json(
            R"({"token":"tok-paired","me":{"user":{"id":"u1","name":"ada","role":"member"},"device":{"id":"d9"}}})");
    });
    // A server that doesn't list "pairing" is turned down before it is asked to pair, as the next
    // test shows, so the feature has to be there for the route above to be reached.
    server.setFeatures({QStringLiteral("accounts"), QStringLiteral("pairing")});
    const QString reachable = server.address().host() + QLatin1Char(':') + QString::number(server.address().port());
    // Nothing listens on port 9 of the loopback address.
    app::KsPairLink link{server.key(), {QStringLiteral("127.0.0.1:9"), reachable}, QStringLiteral("secretsecretsecret42")};
    auto f = flow();
    runTask(f->pairWith(link));
    ASSERT_EQ(handed.size(), 1u) << f->error().toStdString();
    // The address handed over is the one that answered, not the first one in the link.
    EXPECT_EQ(handed[0].address, reachable);
    EXPECT_EQ(handed[0].token, "tok-paired");
    EXPECT_EQ(handed[0].key, server.key());

    // A refusal with a status ends the attempt: the address after it is not tried.
    link.secret = QStringLiteral("usedusedusedused");
    // The order is turned round: the server that refuses now comes first and the dead address
    // second. Had the flow gone on to the dead one, the error would have been about reaching it
    // and not about a used link.
    link.addresses = {reachable, QStringLiteral("127.0.0.1:9")};
    paired = 0;
    auto used = flow();
    runTask(used->pairWith(link));
    EXPECT_EQ(paired, 1);
    EXPECT_EQ(used->error(), "That link has been used, or has run out. Make another on your other device.");
    // Still the one entry from the first pairing; the refused flow added none.
    EXPECT_EQ(handed.size(), 1u);

    // No address answered.
    link.addresses = {QStringLiteral("127.0.0.1:9")};
    // With one dead address and none after it, the flow has to report that it can't reach the
    // server and stop being busy.
    auto silent = flow();
    runTask(silent->pairWith(link));
    EXPECT_TRUE(silent->error().startsWith(QStringLiteral("Can't reach"))) << silent->error().toStdString();
    EXPECT_FALSE(silent->busy());
}

// The same text means two things depending on the step: a pairing link in the code step, a
// malformed address in the sign-in step.
TEST_F(KsAddFlowTest, aPairingLinkInTheAddressFieldPairsOnlyInTheCodeStep) {
    // Leaving pairing out gives the code step an error of its own. That sentence proves the text
    // was read as a link, without a real pairing taking place.
    server.setFeatures({QStringLiteral("accounts")}); // no pairing
    const QString text = QStringLiteral("kestrand:pair?id=%1&a=%2&s=secretsecretsecret42")
                             .arg(server.key(), server.address().host() + QLatin1Char(':') + QString::number(server.address().port()));
    // Checked first, since a link that didn't parse would make the expectations below fail for a
    // misleading reason.
    ASSERT_TRUE(app::KsPairLink::parse(text)) << text.toStdString();
    KsAddFlow::Options options;
    options.pairLink = text;
    auto f = flow(options);
    EXPECT_EQ(f->url(), text);
    go(*f);
    EXPECT_EQ(f->error(), "That server can’t pair devices yet. Update it, then try again.");
    f->stepTo(QStringLiteral("signIn"));
    go(*f, QStringLiteral("pw"));
    EXPECT_EQ(f->error(), "That does not look like a server address.");
}

// An empty answer to the recovery request leaves the flow to work out the time itself: now plus
// 900 seconds, which is 15 minutes.
TEST_F(KsAddFlowTest, aRecoveryAnswerWithoutAnExpiryWorksForFifteenMinutes) {
    server.tls().route("POST", QStringLiteral("/v1/recovery"), kstest::TestTlsServer::Reply::json("{}"));
    auto f = flow();
    f->setUrl(address());
    runTask(f->forgetting());
    ASSERT_EQ(f->step(), KsStep::reset) << f->error().toStdString();
    // Here the reset step was reached without a code, unlike the reset code typed in the code
    // step, where this is false.
    EXPECT_TRUE(f->resetHasCode());
    runTask(f->recovering());
    // The expected time is taken from the same fake clock the flow uses, and this test doesn't
    // advance it, so both sides work from one instant.
    const QString expected = KsAddFlow::clockTime(QDateTime::fromMSecsSinceEpoch(clock.nowMs()).addSecs(900));
    EXPECT_TRUE(f->recoveryLine().contains(QStringLiteral("until ") + expected + QLatin1Char('.'))) << f->recoveryLine().toStdString();
    // Back from a reset reached through "Forgot your password?" goes to the sign-in.
    f->back();
    EXPECT_EQ(f->step(), KsStep::signIn);

    auto empty = flow();
    runTask(empty->forgetting());
    EXPECT_EQ(empty->error(), "Type the server's address first.");
    // The one request belongs to the first flow. The flow without an address stopped before asking
    // any server.
    EXPECT_TRUE(server.requestsFor("/v1/capabilities").size() == 1);
}

// Follows door() through four attempts: the same address twice, another address, and one more
// after closed().
TEST_F(KsAddFlowTest, aDoorIsKeptForTheSameAddressReplacedForAnotherAndClosedWithTheDialog) {
    auto f = flow();
    f->setUrl(address());
    // A code the server refuses keeps the flow in the code step, so going() can be repeated there.
    f->setCode(QStringLiteral("NOPE-NOPE-NOPE"));
    go(*f);
    app::KsServerDoor* first = f->door();
    ASSERT_NE(first, nullptr);
    go(*f);
    // Comparing the pointers shows that the second attempt went through the door already open and
    // did not make a new one.
    EXPECT_EQ(f->door(), first);
    kstest::FakeKsServer other;
    f->setUrl(other.address().toString());
    go(*f);
    EXPECT_NE(f->door(), first);
    f->closed();
    // A closed door asks nothing more.
    const qsizetype asked = other.requestsFor("/v1/capabilities").size();
    // The count is taken before and after this call. Equal numbers mean the closed flow sent
    // nothing, though the address is still filled in.
    runTask(f->going({}));
    EXPECT_EQ(other.requestsFor("/v1/capabilities").size(), asked);
}

// The dialog as drawn: the code step with servers found on the network (a markup-looking, an
// Arabic and a 60-character name), the question about a found server's key, and the join step
// whose button waits for "I agree".
TEST_F(KsAddFlowTest, theStepsAsDrawn) {
    trustKeys = false;
    // Set on the class and not on one model, so it has to be in place before the dialog makes its
    // flow. It is cleared at the end of the test, or it would stay for later dialogs in the same
    // process.
    app::AddServerModel::setKsBrowser([] { return std::make_unique<QuietBrowser>(); });
    server.codes.insert(QStringLiteral("JOINJOINJOIN"), Json{{"kind", "invite"}});
    // A bare window that creates the real dialog with the KS Server as its one kind and keeps it
    // in `launcher`, where the test picks up the model.
    const char* const host = R"(
import QtQuick
import Kestrand
Rectangle {
    id: hostRoot
    color: Fx.base
    property var launcher: null
    function open(state) {
        launcher = dialog.createObject(hostRoot, { appState: state, kinds: ["ksserver"] })
        launcher.open(hostRoot)
    }
    Component { id: dialog; AddServerDialog {} }
}
)";
    kstest::QmlScene scene(QString::fromLatin1(host), QSize(900, 900));
    QMetaObject::invokeMethod(scene.root(), "open", Q_ARG(QVariant, QVariant::fromValue<QObject*>(state.get())));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("addServerDialog")) != nullptr; }));
    auto* model = scene.root()->property("launcher").value<QObject*>()->property("model").value<app::AddServerModel*>();
    ASSERT_NE(model, nullptr);
    KsAddFlow* f = model->ksFlow();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(model->title(), "Add a server");
    const QString hostPort = server.address().host() + QLatin1Char(':') + QString::number(server.address().port());
    // This entry points at the fake server and carries its key, so it can be clicked and signed in
    // to later. The two below have no key and are there to be drawn.
    f->discovery()->put(QStringLiteral("a"), app::KsFound{QStringLiteral("<b>Den</b>"), hostPort, server.key()});
    f->discovery()->put(QStringLiteral("b"), app::KsFound{QStringLiteral("المكتبة"), QStringLiteral("10.0.0.7:3650"), std::nullopt});
    f->discovery()->put(QStringLiteral("c"), app::KsFound{QString(60, QLatin1Char('W')), QStringLiteral("box.local:3650"), std::nullopt});
    // The rows appear through bindings and layout, so a few frames have to pass before they are
    // counted or saved as a picture.
    for (int i = 0; i < 4; ++i) scene.waitForFrame();
    EXPECT_EQ(scene.items(QStringLiteral("ksFoundName")).size(), 3);
    // Plain text keeps a name such as "<b>Den</b>" from being drawn as bold markup.
    EXPECT_EQ(scene.item(QStringLiteral("ksFoundName"))->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(scene.property(QStringLiteral("serverConnect"), "label").toString(), "Next");
    scene.save(QStringLiteral("add_server_ks_code_found"));

    // Another announcement adds its row and leaves the rows shown as they are; a server that goes
    // takes only its own row.
    QQuickItem* shown = scene.item(QStringLiteral("ksFound:10.0.0.7:3650"));
    ASSERT_NE(shown, nullptr);
    f->discovery()->put(QStringLiteral("d"), app::KsFound{QStringLiteral("Attic"), QStringLiteral("10.0.0.9:3650"), std::nullopt});
    for (int i = 0; i < 2; ++i) scene.waitForFrame();
    EXPECT_EQ(scene.items(QStringLiteral("ksFoundName")).size(), 4);
    // The same item pointer means the row was kept and not rebuilt when the list grew, so a row
    // under the pointer doesn't vanish during a click.
    EXPECT_EQ(scene.item(QStringLiteral("ksFound:10.0.0.7:3650")), shown);
    f->discovery()->lose(QStringLiteral("d"));
    for (int i = 0; i < 2; ++i) scene.waitForFrame();
    EXPECT_EQ(scene.items(QStringLiteral("ksFoundName")).size(), 3);
    EXPECT_EQ(scene.item(QStringLiteral("ksFound:10.0.0.7:3650")), shown);

    // Signing in to the found server asks about its key first.
    scene.click(scene.centreOf(scene.item(QStringLiteral("ksFound:") + hostPort)));
    EXPECT_EQ(f->url(), hostPort);
    f->stepTo(QStringLiteral("signIn"));
    f->setUser(server.userName);
    // Held open while the question is drawn; the click on "No" further down lets it finish.
    QCoro::Task<void> signingIn = f->going(server.password);
    ASSERT_TRUE(runUntil([&] { return f->keyAsked(); }));
    for (int i = 0; i < 4; ++i) scene.waitForFrame();
    EXPECT_TRUE(scene.item(QStringLiteral("ksKeyQuestion"))->isVisible());
    EXPECT_EQ(scene.property(QStringLiteral("ksKeyFingerprint"), "text").toString(), KsAddFlow::fingerprint(server.key()));
    scene.save(QStringLiteral("add_server_ks_key_question"));
    scene.click(scene.centreOf(scene.item(QStringLiteral("ksKeyNo"))));
    runTask(std::move(signingIn));
    EXPECT_TRUE(server.requestsFor("/v1/sign-in").isEmpty());

    // The join step: the button waits for the agreement.
    f->stepTo(QStringLiteral("code"));
    // Back in the code step with the full address in place of the host and port the row had filled
    // in.
    f->setUrl(address());
    f->setCode(QStringLiteral("JOIN-JOIN-JOIN"));
    QCoro::Task<void> asking = f->going({});
    // The key may be asked about again after the no above. Answering inside the condition lets the
    // wait go on until the flow is no longer busy.
    ASSERT_TRUE(runUntil([&] {
        if (f->keyAsked()) f->answerKey(true);
        return !f->busy();
    }));
    runTask(std::move(asking));
    ASSERT_EQ(f->step(), KsStep::join) << f->error().toStdString();
    for (int i = 0; i < 4; ++i) scene.waitForFrame();
    EXPECT_EQ(scene.property(QStringLiteral("serverConnect"), "label").toString(), "Join");
    EXPECT_EQ(scene.property(QStringLiteral("alertTitle"), "text").toString(), "Join Den");
    // The drawn button follows the same rule as canGo() in the first join test. The click on the
    // check box below has to reach the flow and come back to the button.
    EXPECT_FALSE(scene.property(QStringLiteral("serverConnect"), "actionable").toBool());
    scene.click(scene.centreOf(scene.item(QStringLiteral("rightsCheck"))));
    EXPECT_TRUE(f->agreed());
    EXPECT_TRUE(scene.property(QStringLiteral("serverConnect"), "actionable").toBool());
    scene.save(QStringLiteral("add_server_ks_join"));
    scene.click(scene.centreOf(scene.item(QStringLiteral("serverCancel"))));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("addServerDialog")) == nullptr; }));
    // Puts the browser factory back to an empty one once the dialog is gone.
    app::AddServerModel::setKsBrowser({});
}

} // namespace ks_add_flow
} // namespace
