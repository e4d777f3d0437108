// The add-server dialog's state over a real app state and a Jellyfin server on 127.0.0.1: the
// kinds it offers, the connect action it leaves for after it has gone, and Quick Connect: the
// spaced code, an approval, the server's refusals, a server that stops answering, polls that
// never overlap and answers that come after the dialog went.
#include "app/ui/settings/sources/add_server_dialog.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/app/sources/sources_fixture.h"
#include "tests/support/qml_scene.h"

#include <QQmlContext>
#include <QQuickItem>


namespace {
namespace add_server_dialog {

using jellyfintest::FakeJellyfinServer;
using kstest::runTask;
using kstest::runUntil;
using kstest::TestHttpServer;
using Reply = TestHttpServer::Reply;

// Keeps the order in which the model offers the kinds, so the comparisons below check the order as
// well as the set.
QStringList kindsOf(const app::AddServerModel& model) {
    QStringList kinds;
    for (const QVariant& kind : model.offered()) kinds.append(kind.toMap().value(QStringLiteral("kind")).toString());
    return kinds;
}

// Fixture that puts the dialog model's polling on a fake clock, so a test decides when a period or
// a whole minute has passed. The clock is set through a static call and so outlives a test unless
// it is put back. Models are locals of the test bodies and go before the fixture does.
class AddServerDialog : public sourcestest::SourcesTest {
protected:
    AddServerDialog() { app::AddServerModel::setClock(pollClock); }
    // This body runs before the members are destroyed, so the system clock is back in place before
    // pollClock goes and the model class is never left with a dead clock.
    ~AddServerDialog() override { app::AddServerModel::setClock(ks::Clock::system()); }

    // A model on the Jellyfin form with a Quick Connect waiting for its code.
    std::unique_ptr<app::AddServerModel> waitingForCode() {
        // Both answers must be routed before the start runs below: the server first says that
        // Quick Connect is on, then hands out the code. The polling path is left to each test.
        server.http.route("GET", QStringLiteral("/QuickConnect/Enabled"), Reply::text("true"));
        server.http.route("POST", QStringLiteral("/QuickConnect/Initiate"), Reply::json(R"({"Code":"ABC123","Secret":"s3cr3t"})"));
        auto model = std::make_unique<app::AddServerModel>();
        model->setAppState(state.get());
        model->pick(QStringLiteral("jellyfin"));
        // The spaces around the address are deliberate: the start has to reach the server in spite
        // of them.
        model->setUrl(QStringLiteral("  ") + server.base().toString() + QStringLiteral(" "));
        // Runs the start to its end. Whether it succeeded is not checked here, so callers assert
        // quickPending() themselves before going on.
        runTask(model->starting());
        return model;
    }
    // Counts what the server has received since the fixture was made, not the polls of one model,
    // so a caller that waits for a new poll compares with an earlier count.
    qsizetype polls() const { return server.http.requestsFor(QStringLiteral("/QuickConnect/Connect")).size(); }
    // Moves the poll clock by one period; with `answered`, waits until the poll it starts has
    // its answer.
    void tick(app::AddServerModel& model, bool answered = true) {
        // Taken before the clock moves, since moving it may send the poll; a count taken
        // afterwards could already include it and the wait would never end well.
        const qsizetype before = polls();
        pollClock.advance(app::AddServerModel::pollMs);
        if (!answered) return;
        // Both halves are needed. The count rises while the answer is still on its way, and
        // polling() is also false before the poll has begun. A failed ASSERT leaves this helper
        // but not the test, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(runUntil([&] { return polls() > before && !model.polling(); }));
    }

    kstest::FakeClock pollClock;
    FakeJellyfinServer server{{{QStringLiteral("m1"), QStringLiteral("Music"), 3}}};
};

TEST_F(AddServerDialog, offersTheKindsItIsGivenAndPicksALoneOneAtOnce) {
    started();
    app::AddServerModel every;
    every.setAppState(state.get());
    // Plex is missing until setPlexOffered(true), after which it comes first in the list. With
    // several kinds on offer nothing is picked, and the title stays the general one.
    EXPECT_EQ(kindsOf(every), (QStringList{"subsonic", "jellyfin", "emby", "ksserver"}));
    EXPECT_EQ(every.picked(), QString());
    EXPECT_EQ(every.title(), QStringLiteral("Add a server"));
    every.setPlexOffered(true);
    EXPECT_EQ(kindsOf(every), (QStringList{"plex", "subsonic", "jellyfin", "emby", "ksserver"}));

    app::AddServerModel one;
    one.setKinds({QStringLiteral("subsonic"), QStringLiteral("plex")}); // no Plex without its sign-in
    // Two kinds go in and one is left after the filtering, so it is picked without a click. There
    // is then no list to go back to, hence canUnpick() is false.
    EXPECT_EQ(kindsOf(one), QStringList{"subsonic"});
    EXPECT_EQ(one.picked(), QStringLiteral("subsonic"));
    EXPECT_FALSE(one.canUnpick());

    // Picking Plex closes the dialog; its sign-in is the action run once it has gone.
    int closing = 0;
    QObject::connect(&every, &app::AddServerModel::closeAsked, [&] { ++closing; });
    every.pick(QStringLiteral("plex"));
    EXPECT_EQ(closing, 1);
    EXPECT_TRUE(every.hasAction());
}

// The typed fields and the password have to survive the closing: connectServer() just asks to
// close and leaves an action behind, and the connection is made by runAction() after closed().
TEST_F(AddServerDialog, connectClosesFirstAndTheActionAddsTheServerWithTrimmedFields) {
    started();
    app::AddServerModel model;
    model.setAppState(state.get());
    model.pick(QStringLiteral("jellyfin"));
    EXPECT_EQ(model.note(), QStringLiteral("Quick Connect signs you in with a code instead, from another Jellyfin app where you are signed in."));
    model.setUrl(QStringLiteral(" ") + server.base().toString() + QStringLiteral("  "));
    model.setUser(QStringLiteral(" ann "));
    int closing = 0;
    QObject::connect(&model, &app::AddServerModel::closeAsked, [&] { ++closing; });
    model.connectServer(QStringLiteral("pw"));
    ASSERT_EQ(closing, 1);
    // Nothing is connected while the dialog is still there.
    EXPECT_TRUE(state->servers().isEmpty());
    model.closed();
    model.runAction();
    // The server may be listed while the adding is still under way, so the wait is for both, and
    // the test doesn't end in the middle of it.
    ASSERT_TRUE(runUntil([&] { return state->servers().size() == 1 && !state->adding(); }, std::chrono::seconds(20)));
    EXPECT_EQ(state->servers().first()->saved.user, QStringLiteral("ann"));
}

TEST_F(AddServerDialog, quickConnectShowsTheCodeSpacedAndAnApprovalSignsIn) {
    // A code of six characters is split into two groups of three; those of five and eight come
    // back unchanged.
    EXPECT_EQ(app::AddServerModel::spacedCode(QStringLiteral("ABCDEF")), QStringLiteral("ABC DEF"));
    EXPECT_EQ(app::AddServerModel::spacedCode(QStringLiteral("ABCDE")), QStringLiteral("ABCDE"));
    EXPECT_EQ(app::AddServerModel::spacedCode(QStringLiteral("ABCDEFGH")), QStringLiteral("ABCDEFGH"));

    started();
    auto model = waitingForCode();
    ASSERT_TRUE(model->quickPending()) << model->error().toStdString();
    EXPECT_EQ(model->quickCode(), QStringLiteral("ABC 123"));
    EXPECT_EQ(model->title(), QStringLiteral("Quick Connect"));

    // Nothing polls until the clock moves, so the answer can be routed after the code is shown.
    server.http.route("GET", QStringLiteral("/QuickConnect/Connect"), Reply::json(R"({"Authenticated":false})"));
    ASSERT_NO_FATAL_FAILURE(tick(*model));
    EXPECT_TRUE(model->quickPending());
    EXPECT_FALSE(model->hasAction());

    // Routing the same path again replaces its answer, so the next poll sees the approval. The
    // sign-in answer has to be there too, for the action that follows.
    server.http.route("GET", QStringLiteral("/QuickConnect/Connect"), Reply::json(R"({"Authenticated":true})"));
    server.http.route("POST", QStringLiteral("/Users/AuthenticateWithQuickConnect"), Reply::json(FakeJellyfinServer::signInAnswer()));
    int closing = 0;
    QObject::connect(model.get(), &app::AddServerModel::closeAsked, [&] { ++closing; });
    ASSERT_NO_FATAL_FAILURE(tick(*model));
    // Checked without a further wait: closeAsked has to be emitted by the time polling() turns
    // false, which is where tick() stops.
    EXPECT_EQ(closing, 1);
    model->closed();
    model->runAction();
    ASSERT_TRUE(runUntil([&] { return state->servers().size() == 1 && !state->adding(); }, std::chrono::seconds(20)));
    EXPECT_EQ(state->servers().first()->saved.kind, QStringLiteral("jellyfin"));
}

TEST_F(AddServerDialog, theServersRefusalsGoBackToTheFormKeepingTheAddress) {
    started();
    const struct {
        int status;
        const char* sentence;
    } cases[] = {{404, "The code expired before it was entered. Start again for a new one."},
                 {401, "The server stopped taking Quick Connect. Sign in with your password."}};
    // Each pass makes a new model on the same server. In the second, the polling path still
    // answers 404 until it is routed again, which does no harm because no poll goes out before
    // tick().
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        auto model = waitingForCode();
        ASSERT_TRUE(model->quickPending());
        // The address as the model holds it before the refusal, so the later check proves that the
        // failure left it alone.
        const QString typed = model->url();
        server.http.route("GET", QStringLiteral("/QuickConnect/Connect"), Reply::withStatus(c.status));
        ASSERT_NO_FATAL_FAILURE(tick(*model));
        // The end of the poll and the return to the form are separate states, so this is waited
        // for on its own.
        ASSERT_TRUE(runUntil([&] { return !model->quickPending(); }));
        EXPECT_EQ(model->error(), QString::fromUtf8(c.sentence));
        EXPECT_EQ(model->url(), typed);
        EXPECT_EQ(model->picked(), QStringLiteral("jellyfin"));
    }
}

TEST_F(AddServerDialog, aSilentServerIsPolledOnceAtATimeAndGivenUpAfterAMinute) {
    started();
    auto model = waitingForCode();
    ASSERT_TRUE(model->quickPending());
    // The gate holds the server's reply back until open(), which keeps one poll in flight for as
    // long as the test likes.
    auto gate = std::make_shared<kstest::ReplyGate>();
    Reply held = Reply::json(R"({"Authenticated":false})");
    held.heldBy = gate;
    server.http.route("GET", QStringLiteral("/QuickConnect/Connect"), held);
    // A poll that takes longer than the period is not joined by a second one.
    tick(*model, false);
    ASSERT_TRUE(runUntil([&] { return gate->waiting() == 1; }));
    for (int i = 0; i < 5; ++i) tick(*model, false);
    // Gives a second poll, if one had been started, a chance to go out before the count is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->polling());
    EXPECT_EQ(polls(), 1);
    // A minute without any answer: back to the form with the reason.
    pollClock.advance(app::AddServerModel::quickSilenceMs);
    ASSERT_TRUE(runUntil([&] { return !model->quickPending(); }));
    EXPECT_EQ(model->error(), QStringLiteral("Can’t reach the server to check the code. Try again."));
    // Lets the held reply go, so the server isn't taken down with a request still waiting on it.
    gate->open();
}

// The held answer is an approval, the one that would otherwise close the dialog and leave a
// sign-in action, so dropping it shows in all three checks at the end.
TEST_F(AddServerDialog, anAnswerAfterTheDialogWentChangesNothing) {
    started();
    auto model = waitingForCode();
    ASSERT_TRUE(model->quickPending());
    auto gate = std::make_shared<kstest::ReplyGate>();
    Reply approved = Reply::json(R"({"Authenticated":true})");
    approved.heldBy = gate;
    server.http.route("GET", QStringLiteral("/QuickConnect/Connect"), approved);
    tick(*model, false);
    // The request must be at the server before closed() is called; otherwise the test might close
    // a dialog with no poll under way.
    ASSERT_TRUE(runUntil([&] { return gate->waiting() == 1; }));
    int closing = 0;
    QObject::connect(model.get(), &app::AddServerModel::closeAsked, [&] { ++closing; });
    model->closed();
    gate->open();
    // The poll's answer arrives and is dropped.
    ASSERT_TRUE(runUntil([&] { return !model->polling(); }));
    EXPECT_EQ(closing, 0);
    EXPECT_FALSE(model->hasAction());
    EXPECT_TRUE(state->servers().isEmpty());
}

// The dialog as drawn: the Jellyfin form, the code waiting, the expired code and the server that
// stopped answering, each back on the form with its sentence.
TEST_F(AddServerDialog, theQuickConnectViewsAsDrawn) {
    started();
    server.http.route("GET", QStringLiteral("/QuickConnect/Enabled"), Reply::text("true"));
    server.http.route("POST", QStringLiteral("/QuickConnect/Initiate"), Reply::json(R"({"Code":"ABC123","Secret":"s3cr3t"})"));
    // The dialog sits in a Component, so it exists from open() until it is closed and its absence
    // can be tested. With a single kind it starts on the Jellyfin form, and the address is set
    // before it is shown.
    const char* const host = R"(
import QtQuick
import Kestrand
Rectangle {
    id: hostRoot
    color: Fx.base
    property var launcher: null
    function open(state, address) {
        launcher = dialog.createObject(hostRoot, { appState: state, kinds: ["jellyfin"] })
        launcher.model.url = address
        launcher.open(hostRoot)
    }
    Component { id: dialog; AddServerDialog {} }
}
)";
    kstest::QmlScene scene(QString::fromLatin1(host), QSize(900, 700));
    // Parameters of a QML function without types are passed as QVariant, so the state is wrapped
    // as a plain QObject pointer first.
    QMetaObject::invokeMethod(scene.root(), "open", Q_ARG(QVariant, QVariant::fromValue<QObject*>(state.get())),
                              Q_ARG(QVariant, server.base().toString()));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("addServerDialog")) != nullptr; }));
    const auto settle = [&] {
        // Lets several frames be drawn, so the saved pictures and the texts read come from a scene
        // that has caught up with the model.
        for (int i = 0; i < 6; ++i) scene.waitForFrame();
    };
    const auto text = [&](const char* name) { return scene.property(QString::fromLatin1(name), "text").toString(); };
    settle();
    scene.save(QStringLiteral("add_server_jellyfin_form"));
    // The picked kind's block shows that kind's own mark, not a generic server.
    QQuickItem* mark = scene.item(QStringLiteral("serverKindMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->property("kind").toString(), QStringLiteral("jellyfin"));
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->height(), 22);
    // Reaches the model that the QML dialog itself uses, so tick() and the waits act on what is
    // drawn.
    auto* model = scene.root()->property("launcher").value<QObject*>()->property("model").value<app::AddServerModel*>();
    ASSERT_NE(model, nullptr);

    // Starts Quick Connect through the button on the form. Its ASSERT returns from the lambda
    // alone, so each call is wrapped.
    const auto waitForCode = [&] {
        scene.click(scene.centreOf(scene.item(QStringLiteral("serverQuick"))));
        ASSERT_TRUE(runUntil([&] { return model->quickPending(); }));
        settle();
    };
    ASSERT_NO_FATAL_FAILURE(waitForCode());
    EXPECT_EQ(text("quickCode"), QStringLiteral("ABC 123"));
    EXPECT_EQ(text("alertTitle"), QStringLiteral("Quick Connect"));
    scene.save(QStringLiteral("add_server_quick_waiting"));

    server.http.route("GET", QStringLiteral("/QuickConnect/Connect"), Reply::withStatus(404));
    ASSERT_NO_FATAL_FAILURE(tick(*model));
    ASSERT_TRUE(runUntil([&] { return !model->quickPending(); }));
    settle();
    EXPECT_EQ(text("serverDialogError"), QStringLiteral("The code expired before it was entered. Start again for a new one."));
    EXPECT_EQ(model->url(), server.base().toString());
    scene.save(QStringLiteral("add_server_quick_expired"));

    // Starts again from the form the refusal led back to, without typing the address anew. The
    // path still answers 404 here, so the dropped reply must be routed before the clock moves.
    ASSERT_NO_FATAL_FAILURE(waitForCode());
    server.http.route("GET", QStringLiteral("/QuickConnect/Connect"), Reply::dropped());
    // One jump covers the whole time allowed without an answer, so there is no need to tick
    // through it period by period.
    pollClock.advance(app::AddServerModel::quickSilenceMs);
    ASSERT_TRUE(runUntil([&] { return !model->quickPending(); }));
    settle();
    EXPECT_EQ(text("serverDialogError"), QStringLiteral("Can’t reach the server to check the code. Try again."));
    scene.save(QStringLiteral("add_server_quick_unreachable"));
    scene.click(scene.centreOf(scene.item(QStringLiteral("serverCancel"))));
    // Cancelling has to remove the dialog from the scene, not just hide it, and leaves no server
    // behind.
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("addServerDialog")) == nullptr; }));
    EXPECT_TRUE(state->servers().isEmpty());
}

} // namespace add_server_dialog
} // namespace
