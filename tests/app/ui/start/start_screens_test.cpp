// The start-up screens as QML draws them over their real view-models: the sign-in cards and the
// PIN panel, the server picker, the splash at each step and frames of the intro film.
#include "app/ui/launch/intro_frame_view.h"
#include "app/ui/launch/intro_reveal_model.h"
#include "app/ui/launch/launch_model.h"
#include "app/ui/launch/screen_components.h"
#include "app/ui/shell/sign_in/server_picker_model.h"
#include "app/ui/shell/sign_in/sign_in_model.h"
#include "app/ui/launch/splash_model.h"
#include "app/state/app_settings.h"
#include "app/start/store_tree.h"
#include "app/windows/window_state.h"
#include "ks_core/base/channel_messenger.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QQmlContext>

using app::AppStage;
using kstest::runUntil;

namespace {

// Builds a scene whose root is the named QML type with no properties set, so each test reaches the
// view-model that the screen holds itself and feeds it through show.
std::unique_ptr<kstest::QmlScene> screen(const QString& type, QSize size = QSize(1280, 800)) {
    return std::make_unique<kstest::QmlScene>(
        QStringLiteral("import QtQuick\nimport Kestrand\n") + type + QStringLiteral(" { }\n"), size, [](QQmlEngine& engine) {
            // The context property is set while the engine is being prepared, before the screen's
            // QML can look it up. setContextProperty takes no ownership, so the engine is also
            // handed over in the place of a parent.
            engine.rootContext()->setContextProperty(QStringLiteral("screens"), new app::ScreenComponents(engine, &engine));
        });
}

// Finds the view-model through the root item's "model" property. The objectName argument plays no
// part in the search and is only printed when the check fails. EXPECT_NE does not stop the test,
// so a null can come back and callers assert on it before use.
template <typename Model>
Model* modelOf(kstest::QmlScene& scene, const char* objectName) {
    QQuickItem* root = scene.root();
    // A root that failed to load and a model of another type both end as null here, because
    // qobject_cast returns null on a type mismatch.
    auto* model = root ? qobject_cast<Model*>(root->property("model").value<QObject*>()) : nullptr;
    EXPECT_NE(model, nullptr) << objectName;
    return model;
}

bool actionable(kstest::QmlScene& scene, const QString& name) { return scene.property(name, "actionable").toBool(); }

QString textOf(kstest::QmlScene& scene, const QString& name) { return scene.property(name, "text").toString(); }

// Keeps the items that are effectively visible: isVisible is false for an item under a hidden
// parent too. The order of scene.items is kept, and the tests below index into it.
QList<QQuickItem*> shownItems(kstest::QmlScene& scene, const QString& name) {
    QList<QQuickItem*> shown;
    for (QQuickItem* item : scene.items(name))
        if (item->isVisible()) shown.append(item);
    return shown;
}

} // namespace

TEST(SignInScreen, theFourCardsStandInOneRowOfEqualSizeWithTheirButtonsLinedUp) {
    auto scene = screen(QStringLiteral("SignInScreen"));
    app::SignInModel* model = modelOf<app::SignInModel>(*scene, "signIn");
    ASSERT_NE(model, nullptr);
    // Default facts stand for a user who is not signed in. The frame that follows has to be drawn
    // before anything is measured, since Qt Quick settles layouts while it prepares a frame.
    model->show(app::SignInFacts{});
    scene->waitForFrame();
    EXPECT_EQ(textOf(*scene, QStringLiteral("signInHeadline")), QStringLiteral("Where is your music?"));
    EXPECT_FALSE(scene->item(QStringLiteral("pinPanel"))->isVisible());

    // The kinds are listed in the expected order from left to right, so cards[i] can be compared
    // with its left neighbour cards[i - 1].
    const QStringList kinds{QStringLiteral("plex"), QStringLiteral("folder"), QStringLiteral("subsonic"), QStringLiteral("jellyfin")};
    QList<QQuickItem*> cards;
    for (const QString& kind : kinds) {
        QQuickItem* card = scene->item(QStringLiteral("sourceCard_") + kind);
        ASSERT_NE(card, nullptr) << kind.toStdString();
        cards.append(card);
    }
    // The four buttons share one object name and are told apart by position in this list. The size
    // is asserted because the loop below indexes four of them.
    const QList<QQuickItem*> buttons = shownItems(*scene, QStringLiteral("cardButton"));
    ASSERT_EQ(buttons.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // Half a pixel of slack allows for fractional layout positions; card 0 is the yardstick
        // for the other three.
        EXPECT_NEAR(cards[i]->width(), cards[0]->width(), 0.5);
        EXPECT_NEAR(cards[i]->height(), cards[0]->height(), 0.5);
        EXPECT_NEAR(cards[i]->mapToScene(QPointF()).y(), cards[0]->mapToScene(QPointF()).y(), 0.5);
        EXPECT_NEAR(buttons[i]->mapToScene(QPointF()).y(), buttons[0]->mapToScene(QPointF()).y(), 0.5);
        // The left edge has to lie beyond the right edge of the card before it. With a card at x
        // 100 and 250 wide, the next one must start past 350, so cards that touch or overlap fail.
        if (i > 0) EXPECT_GT(cards[i]->mapToScene(QPointF()).x(), cards[i - 1]->mapToScene(QPointF()).x() + cards[i - 1]->width());
    }
    // Every text stays inside its card.
    for (QQuickItem* text : shownItems(*scene, QStringLiteral("cardText"))) {
        // The card is taken to be exactly two levels above its text. Another wrapper item in the
        // QML would make this compare against the wrong parent.
        const QQuickItem* card = text->parentItem()->parentItem();
        // The text's bottom edge is mapped into the card's own coordinates, where the card's
        // height is the limit.
        EXPECT_LE(text->mapToItem(card, QPointF(0, text->height())).y(), card->height());
    }
    EXPECT_TRUE(shownItems(*scene, QStringLiteral("connectedChip")).isEmpty());
    EXPECT_EQ(shownItems(*scene, QStringLiteral("cardLink")).size(), 1); // the folder card's
    scene->save(QStringLiteral("sign_in_cards"));

    // Signed in, with saved servers that are offline and an error.
    app::SignInFacts facts;
    facts.signedIn = true;
    facts.account = QStringLiteral("ada@example.com");
    facts.error = QStringLiteral("Could not list servers: The account service did not answer (<b>timeout</b>).");
    // The names are chosen to be awkward: long ones, one with markup and one in a right-to-left
    // script. Together they are too wide for the card, which the checks on one line and truncation
    // below depend on.
    facts.savedNames = {QStringLiteral("Den server with a rather long name that goes on"), QStringLiteral("<i>Loft</i>"),
                        QStringLiteral("מוזיקה בבית"), QStringLiteral("The office NAS in the basement behind the boiler"),
                        QStringLiteral("Grandmother's old laptop with the jazz records"), QStringLiteral("Navidrome on the Raspberry Pi")};
    facts.anyOffline = true;
    model->show(facts);
    scene->waitForFrame();
    EXPECT_EQ(shownItems(*scene, QStringLiteral("connectedChip")).size(), 1);
    EXPECT_EQ(shownItems(*scene, QStringLiteral("cardLink")).size(), 2);
    EXPECT_TRUE(scene->item(QStringLiteral("signInError"))->isVisible());
    // As plain text the bold tag inside the error shows as typed characters. An automatic format
    // would let a server's message style the screen.
    EXPECT_EQ(scene->property(QStringLiteral("signInError"), "textFormat").toInt(), int(Qt::PlainText));
    EXPECT_TRUE(actionable(*scene, QStringLiteral("retryButton")));
    EXPECT_EQ(scene->property(QStringLiteral("retryButton"), "label").toString(), QStringLiteral("Try again"));
    QQuickItem* names = scene->item(QStringLiteral("savedServerNames"));
    EXPECT_EQ(names->property("lineCount").toInt(), 1);
    EXPECT_TRUE(names->property("truncated").toBool());
    scene->save(QStringLiteral("sign_in_cards_signed_in"));

    // The Plex card runs the Plex action, on its button and on the card itself.
    int continued = 0;
    // The action is replaced after the screen is up, so the click has to look it up at the time it
    // happens.
    model->actions.continueWithPlex = [&] { ++continued; };
    QQuickItem* plex = scene->item(QStringLiteral("sourceCard_plex"));
    // value(0) gives null for an empty list where an index would be out of range, so the assertion
    // below can report a missing button.
    QQuickItem* plexButton = shownItems(*scene, QStringLiteral("cardButton")).value(0);
    ASSERT_NE(plexButton, nullptr);
    scene->click(scene->centreOf(plexButton));
    // The second click lands on the card itself, 30 pixels in from its right edge and 80 down. Two
    // clicks must give exactly 2: a button click that also reached the card would make it 3.
    scene->click(scene->pointOf(plex, QPointF(plex->width() - 30, 80)));
    EXPECT_EQ(continued, 2);
}

// With the share dialog there, a click on "On a NAS or another PC?" asks for it, and the card's
// own click (the folder picker) stays for the rest of the card.
TEST(SignInScreen, theFolderCardsLinkAsksForTheShareDialogAndTheCardForThePicker) {
    int shareAsked = 0;
    // The dialog hook is static and so shared by every test in the process. Setting it is what
    // makes the share link available.
    app::SourceDialogs::showAddShareDialog = [&] { ++shareAsked; };
    // The guard clears the hook on each way out, including the early return of a failed ASSERT.
    // The next test asserts that the hook is empty and would fail if it were left set.
    const auto restore = qScopeGuard([] { app::SourceDialogs::showAddShareDialog = {}; });
    auto scene = screen(QStringLiteral("SignInScreen"));
    app::SignInModel* model = modelOf<app::SignInModel>(*scene, "signIn");
    ASSERT_NE(model, nullptr);
    model->show(app::SignInFacts{});
    scene->waitForFrame();
    int pickerAsked = 0;
    QObject::connect(model, &app::SignInModel::folderAsked, [&] { ++pickerAsked; });

    QQuickItem* link = shownItems(*scene, QStringLiteral("cardLink")).value(0);
    ASSERT_NE(link, nullptr);
    // Full opacity marks a link that can be used; without the dialog the same link is dimmed below
    // 1.0.
    EXPECT_DOUBLE_EQ(link->opacity(), 1.0);
    scene->click(scene->centreOf(link));
    // Pending events are delivered before the counters are read, so a queued request to the picker
    // would show up and the zero below means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(shareAsked, 1);
    EXPECT_EQ(pickerAsked, 0);

    QQuickItem* folder = scene->item(QStringLiteral("sourceCard_folder"));
    ASSERT_NE(folder, nullptr);
    // This point is in the middle of the card, 80 pixels down. The picker count goes to 1 while
    // the share count stays at 1 from the click before.
    scene->click(scene->pointOf(folder, QPointF(folder->width() / 2, 80)));
    QCoreApplication::processEvents();
    EXPECT_EQ(pickerAsked, 1);
    EXPECT_EQ(shareAsked, 1);
}

TEST(SignInScreen, aButtonOrLinkWhoseDialogThisBuildHasNotGotIsOffAndItsTipSaysWhy) {
    // Both hooks must be empty for the controls to be off. Asserting it first makes a hook left
    // behind by another test fail here and not as a puzzling tip or opacity.
    ASSERT_FALSE(app::SourceDialogs::showAddServerDialog);
    ASSERT_FALSE(app::SourceDialogs::showAddShareDialog);
    auto scene = screen(QStringLiteral("SignInScreen"));
    app::SignInModel* model = modelOf<app::SignInModel>(*scene, "signIn");
    ASSERT_NE(model, nullptr);
    model->show(app::SignInFacts{});
    scene->waitForFrame();
    int pickerAsked = 0;
    QObject::connect(model, &app::SignInModel::folderAsked, [&] { ++pickerAsked; });
    // Whether resting on the item shows a tip with that text.
    const auto tipSays = [&](QQuickItem* item, const QString& text) {
        // The pointer goes to the corner first, so that the next move enters the item afresh even
        // if it was resting there already.
        scene->mouseMove(QPointF(5, 5));
        scene->mouseMove(scene->centreOf(item));
        // A tip may take a while to appear, so the search repeats for up to three seconds.
        return runUntil([&] {
            for (QQuickItem* card : scene->items(QStringLiteral("fxTipCard")))
                if (card->isVisible() && card->property("message").toString() == text) return true;
            return false;
        }, std::chrono::seconds(3));
    };

    // "On a NAS or another PC?": dimmed; a click on it is the link's, not the card's folder picker.
    QQuickItem* link = shownItems(*scene, QStringLiteral("cardLink")).value(0);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->property("text").toString(), QStringLiteral("On a NAS or another PC?"));
    EXPECT_LT(link->opacity(), 1.0);
    EXPECT_TRUE(tipSays(link, QStringLiteral("Adding a share by its network address isn’t available in this version yet. "
                                              "Mount the share on this computer, then choose its folder.")));
    scene->click(scene->centreOf(link));
    QCoreApplication::processEvents();
    EXPECT_EQ(pickerAsked, 0);

    // The server cards' "Connect" is off, with its tip.
    QQuickItem* subsonic = scene->item(QStringLiteral("sourceCard_subsonic"));
    QQuickItem* connect = nullptr;
    // All card buttons have the same object name, so the right one is found by asking which of
    // them lies inside the Subsonic card.
    for (QQuickItem* button : shownItems(*scene, QStringLiteral("cardButton")))
        if (subsonic->isAncestorOf(button)) connect = button;
    ASSERT_NE(connect, nullptr);
    EXPECT_FALSE(connect->property("actionable").toBool());
    EXPECT_TRUE(tipSays(connect, QStringLiteral("Adding a server isn’t available in this version yet.")));
    scene->save(QStringLiteral("sign_in_server_card_tip"));
}

TEST(SignInScreen, thePinPanelKeepsOpenAndCopyOffUntilTheLinkIsThere) {
    auto scene = screen(QStringLiteral("SignInScreen"));
    app::SignInModel* model = modelOf<app::SignInModel>(*scene, "signIn");
    ASSERT_NE(model, nullptr);
    app::SignInFacts facts;
    // The stage alone swaps the cards for the PIN panel. The link is optional and still unset,
    // which is the state between asking for a PIN and having its address.
    facts.stage = AppStage::awaitingPin;
    model->show(facts);
    scene->waitForFrame();
    EXPECT_TRUE(scene->item(QStringLiteral("pinPanel"))->isVisible());
    EXPECT_FALSE(scene->item(QStringLiteral("sourceCards"))->isVisible());
    EXPECT_EQ(textOf(*scene, QStringLiteral("signInHeadline")), QStringLiteral("Sign in to Plex"));
    EXPECT_EQ(textOf(*scene, QStringLiteral("pinPanelLine")), QStringLiteral("Opening Plex in your browser…"));
    EXPECT_FALSE(actionable(*scene, QStringLiteral("openLinkButton")));
    EXPECT_FALSE(actionable(*scene, QStringLiteral("copyLinkButton")));
    EXPECT_TRUE(actionable(*scene, QStringLiteral("cancelSignInButton")));
    EXPECT_FALSE(scene->item(QStringLiteral("retryRow"))->isVisible());
    scene->save(QStringLiteral("sign_in_pin_panel"));

    // Only the link is added and the same facts are shown again, so the changes below come from
    // the link alone.
    facts.link = QUrl(QStringLiteral("https://app.plex.tv/auth#?clientID=c&code=ab12"));
    model->show(facts);
    scene->waitForFrame();
    EXPECT_EQ(textOf(*scene, QStringLiteral("pinPanelLine")), QStringLiteral("If the browser did not open, use the link."));
    EXPECT_TRUE(actionable(*scene, QStringLiteral("openLinkButton")));
    ASSERT_TRUE(actionable(*scene, QStringLiteral("copyLinkButton")));
    scene->click(scene->centreOf(scene->item(QStringLiteral("copyLinkButton"))));
    // The expected text comes from the same QUrl that was shown, so the clipboard has to hold the
    // link as toString writes it, with everything after the # included.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), facts.link->toString());
    EXPECT_TRUE(scene->item(QStringLiteral("linkCopiedToast"))->isVisible());
    scene->save(QStringLiteral("sign_in_pin_panel_link"));

    int cancels = 0;
    // The action is set just before the click, so the count covers this one press of the cancel
    // button.
    model->actions.cancel = [&] { ++cancels; };
    scene->click(scene->centreOf(scene->item(QStringLiteral("cancelSignInButton"))));
    EXPECT_EQ(cancels, 1);
}

TEST(ServerPickerScreen, threeOwnedServersStartChosenAndTapsChangeTheButton) {
    auto scene = screen(QStringLiteral("ServerPickerScreen"));
    app::ServerPickerModel* model = modelOf<app::ServerPickerModel>(*scene, "picker");
    ASSERT_NE(model, nullptr);
    app::PickerFacts facts;
    // Fills in the identifier, the name and the ownership, and leaves the other fields of the
    // server at their defaults.
    const auto server = [](const char* id, const QString& name, bool owned) {
        app::PlexServer made;
        made.clientIdentifier = QString::fromLatin1(id);
        made.name = name;
        made.owned = owned;
        return made;
    };
    facts.servers = {server("a", QStringLiteral("Den"), true), server("b", QStringLiteral("Loft"), true),
                     server("c", QStringLiteral("Attic"), true)};
    model->show(facts);
    scene->waitForFrame();
    EXPECT_EQ(textOf(*scene, QStringLiteral("pickerTitle")), QStringLiteral("Choose your servers"));
    EXPECT_EQ(scene->property(QStringLiteral("pickerButton"), "label").toString(), QStringLiteral("Add 3 servers"));
    scene->save(QStringLiteral("server_picker"));

    // A row's object name ends in the server's client identifier. Tapping a chosen row takes it
    // out, so tapping a and c leaves 3 - 2 = 1 server and the label drops its number.
    for (const char* id : {"serverRow_a", "serverRow_c"}) scene->click(scene->centreOf(scene->item(QString::fromLatin1(id))));
    scene->waitForFrame();
    EXPECT_EQ(scene->property(QStringLiteral("pickerButton"), "label").toString(), QStringLiteral("Add server"));
    // The chosen servers are compared as a set of identifiers, so the order of the taps does not
    // matter.
    EXPECT_EQ(model->chosen(), (QSet<QString>{QStringLiteral("b")}));
    scene->save(QStringLiteral("server_picker_one_chosen"));

    // Names from the account are plain text, cut to one line.
    facts.servers = {server("a", QStringLiteral("<b>Den</b> & the server with a name far too long for its row, really"), true),
                     server("b", QStringLiteral("שרת המוזיקה של דנה"), false)};
    // The identifiers a and b are used again with new names, and a now counts as added, so the
    // same model has to take in changed facts about servers it already knows.
    facts.added = {QStringLiteral("a")};
    facts.addError = QStringLiteral("Could not connect to Loft: the server did not answer.");
    model->show(facts);
    scene->waitForFrame();
    for (QQuickItem* name : shownItems(*scene, QStringLiteral("serverName"))) {
        // Plain text keeps the bold tag in a server's name from being read as markup, and one line
        // keeps a long name from making its row taller.
        EXPECT_EQ(name->property("textFormat").toInt(), int(Qt::PlainText));
        EXPECT_EQ(name->property("lineCount").toInt(), 1);
    }
    EXPECT_TRUE(scene->item(QStringLiteral("pickerError"))->isVisible());
    scene->save(QStringLiteral("server_picker_added_and_shared"));

    // An account without servers.
    auto empty = screen(QStringLiteral("ServerPickerScreen"));
    app::ServerPickerModel* none = modelOf<app::ServerPickerModel>(*empty, "picker");
    ASSERT_NE(none, nullptr);
    none->show(app::PickerFacts{});
    empty->waitForFrame();
    EXPECT_TRUE(empty->item(QStringLiteral("pickerEmpty"))->isVisible());
    EXPECT_EQ(empty->property(QStringLiteral("pickerButton"), "label").toString(), QStringLiteral("Add server"));
    // The label is the same as with one server chosen, so whether the button can be pressed is
    // what tells the two states apart.
    EXPECT_FALSE(actionable(*empty, QStringLiteral("pickerButton")));
    EXPECT_EQ(textOf(*empty, QStringLiteral("pickerTitle")), QStringLiteral("Choose a server"));
    empty->save(QStringLiteral("server_picker_empty"));
}

namespace {

// A launch over settings in memory whose splash this test drives.
struct SplashLaunch {
    // The order of these members matters. LaunchModel is built from the settings and the window
    // state, and the window state from the messenger, so each has to be declared before the one
    // that uses it.
    app::AppSettings settings;
    ks::ChannelMessenger messenger;
    app::WindowState windowState{&messenger};
    app::LaunchModel launch;
    // The splash model reads the stage and shellReady through callbacks. Changing either field
    // notifies no one; the model has to be told to recheck.
    AppStage stage = AppStage::loading;
    bool shellReady = false;
    // Declared last and therefore destroyed first, so the QML is gone before the launch model it
    // is bound to.
    std::unique_ptr<kstest::QmlScene> scene;

    explicit SplashLaunch(bool animationsDisabled)
        : launch(settings, windowState, app::LaunchInputs{false, animationsDisabled, true, false}) {
        // The launch has begun before the scene exists, so the splash's first bindings already see
        // the loading stage.
        launch.begin(AppStage::loading, true);
        scene = std::make_unique<kstest::QmlScene>(QStringLiteral("import QtQuick\nimport Kestrand\nSplash { launch: theLaunch }\n"),
                                                   QSize(1100, 700), [this](QQmlEngine& engine) {
                                                       // The engine gets a plain pointer to a member and
                                                       // does not own it. The object must stay at its
                                                       // address while the scene lives.
                                                       engine.rootContext()->setContextProperty(QStringLiteral("theLaunch"), &launch);
                                                   });
        // The callbacks capture this, so copying or moving the struct would leave the model
        // reading the old object.
        model()->watch(app::SplashWatch{nullptr, [this] { return stage; }, [this] { return shellReady; }});
    }
    app::SplashModel* model() { return qobject_cast<app::SplashModel*>(scene->root()->property("model").value<QObject*>()); }
    void set(AppStage next) {
        // The new stage is stored before the recheck, which reads it back through the callback.
        stage = next;
        model()->recheck();
    }
};

} // namespace

TEST(SplashScreen, theRailFillsStepByStepAndTheSplashLeaves) {
    SplashLaunch s(false);
    app::SplashModel* model = s.model();
    ASSERT_NE(model, nullptr);
    // This launch has no intro to wait for, so the splash may start at once.
    EXPECT_TRUE(model->introDone());
    EXPECT_EQ(s.scene->property(QStringLiteral("splashStatus"), "opacity").toDouble(), 0.0);
    // The loading starts with the animated lockup's first frame, while it still draws itself in.
    ASSERT_TRUE(runUntil([&] { return model->drawn(); }));
    EXPECT_TRUE(s.launch.loadingStarted());
    ASSERT_NE(s.scene->item(QStringLiteral("splashAnimatedLockup")), nullptr);
    // The canvas is still running here, which shows that loading did not wait for the lockup to
    // finish drawing.
    EXPECT_TRUE(s.scene->property(QStringLiteral("ksLockCanvas"), "running").toBool());
    s.scene->save(QStringLiteral("splash_interface"));
    // The first step completes while the stage is still loading, without any push from the test.
    ASSERT_TRUE(runUntil([&] { return model->stepsDone() == 1; }));
    // The status line started at opacity 0 and fades in, so the test waits for its end value of
    // exactly 1.
    ASSERT_TRUE(runUntil([&] { return s.scene->property(QStringLiteral("splashStatus"), "opacity").toDouble() == 1.0; }));
    EXPECT_EQ(textOf(*s.scene, QStringLiteral("splashStatusText")), QStringLiteral("Finding your music"));
    s.scene->save(QStringLiteral("splash_source"));
    s.set(AppStage::ready);
    // The stage alone completes the second step. The text then names the work still going on, so
    // two steps done go with the line for the third.
    ASSERT_TRUE(runUntil([&] { return model->stepsDone() == 2; }));
    EXPECT_EQ(textOf(*s.scene, QStringLiteral("splashStatusText")), QStringLiteral("Picking up where you left off"));
    // With shellReady held at false the third step cannot complete, and the wait lasts until the
    // model calls itself slow.
    ASSERT_TRUE(runUntil([&] { return model->slow(); }));
    s.scene->save(QStringLiteral("splash_queue"));
    s.shellReady = true;
    // shellReady has no setter like the stage's, so the recheck is called by hand. Without it the
    // model would not be told of the change.
    model->recheck();
    ASSERT_TRUE(runUntil([&] { return model->stepsDone() == 3; }));
    EXPECT_EQ(textOf(*s.scene, QStringLiteral("splashStatusText")), QStringLiteral("Ready"));
    s.scene->save(QStringLiteral("splash_ready"));
    // Nothing more is fed in after the third step: the splash ends by itself, and the launch model
    // reports it.
    ASSERT_TRUE(runUntil([&] { return !s.launch.splash(); }));
    EXPECT_TRUE(model->leaving());
}

TEST(SplashScreen, withAnimationsOffTheStillLockupAndTheMakerMarkShowAtOnce) {
    SplashLaunch s(true);
    app::SplashModel* model = s.model();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(runUntil([&] { return model->drawn(); }));
    EXPECT_NE(s.scene->item(QStringLiteral("splashStillLockup")), nullptr);
    // A null item means the animated lockup was not created at all, which is stricter than
    // checking that it is hidden.
    EXPECT_EQ(s.scene->item(QStringLiteral("splashAnimatedLockup")), nullptr);
    // The opacity is read without waiting. With animations on it would still be 0 at the start and
    // fade in later.
    EXPECT_EQ(s.scene->property(QStringLiteral("splashStatus"), "opacity").toDouble(), 1.0);
    EXPECT_TRUE(s.scene->item(QStringLiteral("makerMark"))->isVisible());
    EXPECT_EQ(s.scene->property(QStringLiteral("makerMark"), "opacity").toDouble(), 1.0);
    EXPECT_TRUE(s.scene->property(QStringLiteral("makerMark"), "ready").toBool());
    EXPECT_TRUE(s.scene->property(QStringLiteral("splashStillLockup"), "ready").toBool());
    // The expected width works out at about 606.05, so anything from 605.05 to 607.05 passes.
    EXPECT_NEAR(s.scene->item(QStringLiteral("splashStillLockup"))->width(), 84 * 393.931 / 54.6, 1);
    s.scene->save(QStringLiteral("splash_still"));
}

TEST(IntroScreen, framesOneHundredAndThirtyTwoAndTheLastCoverTheWindow) {
    kstest::FakeClock clock;
    // The frames go through the real decoder, while the sound factory returns a null pointer and
    // the film runs silent. Clock and model are declared before the scene and so outlive it.
    app::IntroRevealModel model(clock, &app::IntroRevealModel::decodeFrame, [] { return std::unique_ptr<app::IntroSound>(); });
    kstest::QmlScene scene(QStringLiteral("import QtQuick\nimport Kestrand\nIntroFrameView { model: theIntro }\n"), QSize(1100, 700),
                           [&](QQmlEngine& engine) { engine.rootContext()->setContextProperty(QStringLiteral("theIntro"), &model); });
    model.start();
    // Frames are counted from 0 in the model and from 1 in the names of the saved pictures.
    ASSERT_EQ(model.current(), 0);
    const QImage first = model.currentImage();
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(480, 270));
    // Covering 1100 by 700 with a 480 by 270 picture in its own proportions takes the larger of
    // 1100 / 480 = 2.29 and 700 / 270 = 2.59. That makes it about 1244 wide and 700 high, so the
    // sides overhang and the checks below are inequalities.
    const QRectF cover = app::IntroFrameView::coverRect(first.size(), QSizeF(1100, 700));
    EXPECT_LE(cover.left(), 0);
    EXPECT_LE(cover.top(), 0);
    EXPECT_GE(cover.right(), 1100);
    EXPECT_GE(cover.bottom(), 700);
    scene.save(QStringLiteral("intro_frame_001"));
    // Index 131 is the 132nd frame and 263 the 264th. The second round carries on from where the
    // first one stopped.
    for (const auto& [frame, name] : {std::pair{131, "intro_frame_132"}, std::pair{263, "intro_frame_264"}}) {
        while (model.current() < frame) {
            // The fake clock stands still unless it is moved, so it has to advance before each
            // tick. The steps are small so that no wanted frame is jumped over; a jump would end
            // the loop and fail the equality below.
            clock.advance(16);
            model.tick();
        }
        EXPECT_EQ(model.current(), frame);
        scene.save(QString::fromLatin1(name));
    }
}

TEST(StoreTreeFromQml, anObjectAScreenReachesStaysTheCompositionRootsAfterTheScreenGoes) {
    app::StoreTree tree;
    auto* notices = new QObject; // no parent, as the root's long-lived objects have none
    // QPointer turns null when its object is destroyed, so the test can ask whether the object
    // survived without touching freed memory.
    QPointer<QObject> watched(notices);
    tree.give(QStringLiteral("Notices"), notices);
    {
        // A parentless object returned from a method call into QML normally becomes the JavaScript
        // engine's to delete. That is the danger here, because reach hands out exactly such an
        // object.
        kstest::QmlScene scene(QStringLiteral("import QtQuick\nItem { property var held: stores.reach(\"Notices\") }\n"), QSize(100, 100),
                               [&](QQmlEngine& engine) { engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree); });
        EXPECT_EQ(scene.root()->property("held").value<QObject*>(), notices);
        // One collection runs while the screen still holds the object, and the end of this block
        // then takes the engine down with everything it believes it owns.
        scene.engine().collectGarbage();
    }
    // QML may delete an object through deleteLater. Such deletions are forced through here, since
    // otherwise the object could look alive merely because its deletion was still pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched.isNull());
    // The object has no parent, so the test frees it, after the last look through the QPointer.
    delete notices;
}
