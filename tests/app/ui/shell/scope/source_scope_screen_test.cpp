// Screen tests of the source switcher, the source menu and the waiting panel: the real QML over a
// real app state whose servers open as scripted, asserted from the item tree and saved under
// build/screenshots/.
#include "tests/app/ui/shell/scope/scope_state_fixture.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QQmlContext>
#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

namespace {

using kstest::QmlScene;
using kstest::runUntil;
using kstest::ScopeState;
using namespace std::chrono_literals;

const QString sidebar = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    width: 640; height: 760
    color: Fx.base
    Rectangle { x: 0; y: 0; width: 264; height: parent.height; color: Fx.surface }
    property bool manageOn: false
    SourceSwitcher {
        id: switcher
        objectName: "switcher"
        x: 16; y: 16; width: 232
        appState: scopeState; filter: scopeFilter; settings: scopeSettings
        canManage: root.manageOn
    }
    property int manageAsked: 0
    Connections { target: switcher; function onManageSources() { manageAsked++ } }
}
)");

std::function<void(QQmlEngine&)> expose(ScopeState& s) {
    return [&s](QQmlEngine& engine) {
        engine.rootContext()->setContextProperty(QStringLiteral("scopeState"), s.state.get());
        engine.rootContext()->setContextProperty(QStringLiteral("scopeFilter"), s.filter.get());
        engine.rootContext()->setContextProperty(QStringLiteral("scopeSettings"), &s.settings);
    };
}

QQuickItem* menuOf(QmlScene& scene) { return scene.item(QStringLiteral("sourceMenu")); }

bool menuShown(QmlScene& scene) {
    const bool shown = runUntil([&] {
        QQuickItem* menu = menuOf(scene);
        return menu && menu->property("fade").toDouble() >= 1.0;
    }, 3s);
    return shown;
}

QString focusedKey(QmlScene& scene) {
    QQuickItem* menu = menuOf(scene);
    return menu ? menu->property("focusedKey").toString() : QString();
}

QStringList stopsOf(QmlScene& scene) {
    QObject* scope = menuOf(scene)->property("scope").value<QObject*>();
    return scope->property("stops").toStringList();
}

void typeText(QmlScene& scene, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&scene.window(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&scene.window(), &release);
}

QList<ScopeState::Server> shortList() {
    return {
        {.tag = "s", .kind = "jellyfin", .label = "Living room", .libraries = {"Music", "Live sets"}},
        {.tag = "s2", .kind = "subsonic", .label = "Attic", .libraries = {"Vinyl rips", "Talks"}},
        {.tag = "s3", .kind = "emby", .label = "Cabin", .url = QStringLiteral("https://anna:pw@cabin.example:8096/emby?api_key=abc"),
         .failure = QStringLiteral("Could not connect: SocketException: Connection refused (OS Error: errno = 1225)")},
    };
}

TEST(SourceScopeScreen, theKeyboardOpensTheMenuMovesThroughItAndEscapeComesBack) {
    ScopeState s(shortList());
    ASSERT_TRUE(s.state->library());
    QmlScene scene(sidebar, QSize(640, 760), expose(s));
    QQuickItem* switcher = scene.item(QStringLiteral("switcher"));
    ASSERT_TRUE(switcher);
    EXPECT_EQ(switcher->height(), 56);
    EXPECT_EQ(scene.property(QStringLiteral("switcherLine1"), "text").toString(), "All 4 sources");
    // The offline server matters while every library is on: its name and " offline".
    EXPECT_EQ(scene.property(QStringLiteral("switcherLine2"), "text").toString(), "Cabin offline");

    // Tab gives the switcher the focus with its ring; Space opens the menu with the first stop ringed.
    scene.keyClick(Qt::Key_Tab);
    ASSERT_TRUE(runUntil([&] { return scene.property(QStringLiteral("switcherRing"), "visible").toBool(); }, 2s));
    scene.keyPress(Qt::Key_Space);
    ASSERT_TRUE(menuShown(scene));
    scene.keyRelease(Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return focusedKey(scene) == "h:s"; }, 2s));
    EXPECT_TRUE(scene.property(QStringLiteral("header:s"), "ring").toBool());
    EXPECT_TRUE(switcher->property("menuOpen").toBool());

    // Six libraries or fewer: no filter field, every group open, no chevrons or counts.
    const QStringList stops = stopsOf(scene);
    EXPECT_EQ(stops, (QStringList{"h:s", "r:s~1", "r:s~2", "h:s2", "r:s2~1", "r:s2~2", "h:s3", "x:s3", "f:all", "f:manage"}));
    EXPECT_FALSE(scene.item(QStringLiteral("sourceFilter"))->isVisible());
    EXPECT_FALSE(scene.item(QStringLiteral("groupChevron"))->isVisible());

    // The issue block of the offline server: its sentence and its address without sign-in data.
    EXPECT_EQ(scene.property(QStringLiteral("issueReason:s3"), "text").toString(), "The server refused the connection.");
    EXPECT_EQ(scene.property(QStringLiteral("issuePath:s3"), "text").toString(), "cabin.example:8096/emby?api_key=\u2022\u2022\u2022");
    EXPECT_TRUE(scene.property(QStringLiteral("issueTitle:s3"), "text").toString().startsWith("Not reachable since "));
    scene.save(QStringLiteral("source_menu_short"));

    // ArrowDown twice moves two stops; ArrowUp at the top stays there.
    scene.keyClick(Qt::Key_Down);
    scene.keyClick(Qt::Key_Down);
    ASSERT_TRUE(runUntil([&] { return focusedKey(scene) == "r:s~2"; }, 2s));
    EXPECT_TRUE(scene.property(QStringLiteral("row:s~2"), "ring").toBool());
    EXPECT_FALSE(scene.property(QStringLiteral("header:s"), "ring").toBool());
    for (int i = 0; i < 3; ++i) scene.keyClick(Qt::Key_Up);
    ASSERT_TRUE(runUntil([&] { return focusedKey(scene) == "h:s"; }, 2s));

    // Space on a row turns its library off; the row keeps the focus through the rebuild.
    scene.keyClick(Qt::Key_Down);
    scene.keyClick(Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return s.filter->selected().has_value(); }, 2s));
    EXPECT_FALSE(s.filter->selected()->contains(QStringLiteral("s~1")));
    ASSERT_TRUE(runUntil([&] { return scene.property(QStringLiteral("row:s~1"), "activeFocus").toBool(); }, 2s));

    // Escape closes the menu and gives the switcher the focus again.
    scene.keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return menuOf(scene) == nullptr; }, 3s));
    EXPECT_FALSE(switcher->property("menuOpen").toBool());
    EXPECT_TRUE(scene.property(QStringLiteral("switcherFocus"), "activeFocus").toBool());
}

TEST(SourceScopeScreen, theOnlyLitLibraryStaysOnAndOnlyKeepsOneSource) {
    ScopeState s(shortList());
    QmlScene scene(sidebar, QSize(640, 760), expose(s));
    scene.click(scene.centreOf(scene.item(QStringLiteral("switcher"))));
    ASSERT_TRUE(menuShown(scene));
    // Alt+click keeps only that library.
    QQuickItem* row = scene.item(QStringLiteral("row:s2~1"));
    ASSERT_TRUE(row);
    const QPointF at = scene.centreOf(row);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    QCoreApplication::sendEvent(&scene.window(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
    QCoreApplication::sendEvent(&scene.window(), &release);
    ASSERT_TRUE(runUntil([&] { return s.filter->selected().has_value(); }, 2s));
    EXPECT_EQ(s.filter->selected()->items(), QStringList{"s2~1"});
    EXPECT_EQ(scene.property(QStringLiteral("switcherLine1"), "text").toString(), "Vinyl rips");
    EXPECT_EQ(scene.property(QStringLiteral("switcherLine2"), "text").toString(), "Attic \u00b7 Navidrome");

    // A click on the only lit library leaves it on.
    scene.click(scene.centreOf(scene.item(QStringLiteral("row:s2~1"))));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.filter->selected()->items(), QStringList{"s2~1"});

    // "Only" on a header keeps that source's libraries; "Select all" ends the narrowing.
    QQuickItem* header = scene.item(QStringLiteral("header:s"));
    scene.mouseMove(scene.centreOf(header));
    QQuickItem* chip = nullptr;
    for (QQuickItem* each : scene.items(QStringLiteral("onlyChip")))
        if (each->parentItem() == header) chip = each;
    ASSERT_TRUE(chip);
    ASSERT_TRUE(runUntil([&] { return chip->opacity() == 1.0; }, 2s));
    scene.click(scene.centreOf(chip));
    ASSERT_TRUE(runUntil([&] { return s.filter->selected() && s.filter->selected()->size() == 2; }, 2s));
    EXPECT_TRUE(s.filter->selected()->contains(QStringLiteral("s~1")) && s.filter->selected()->contains(QStringLiteral("s~2")));
    scene.click(scene.centreOf(scene.item(QStringLiteral("footer:f:all"))));
    ASSERT_TRUE(runUntil([&] { return !s.filter->selected(); }, 2s));
    // With every library on, "Select all" has nothing to do.
    EXPECT_DOUBLE_EQ(scene.item(QStringLiteral("footer:f:all"))->opacity(), 0.45);

    // While nobody opens the sources page, "Manage sources…" is off: a click leaves the menu
    // open, and resting on it says why.
    QQuickItem* manage = scene.item(QStringLiteral("footer:f:manage"));
    EXPECT_DOUBLE_EQ(manage->opacity(), 0.45);
    scene.mouseMove(scene.centreOf(manage));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("fxTipCard")) != nullptr; }, 3s));
    EXPECT_EQ(scene.property(QStringLiteral("fxTipCard"), "message").toString(),
              QStringLiteral("Managing sources isn’t available in this version yet: it comes with the settings."));
    scene.click(scene.centreOf(manage));
    QCoreApplication::processEvents();
    EXPECT_NE(menuOf(scene), nullptr);
    EXPECT_EQ(scene.root()->property("manageAsked").toInt(), 0);
    // Once someone does, it closes the menu and asks for the sources page.
    scene.root()->setProperty("manageOn", true);
    ASSERT_TRUE(runUntil([&] { return manage->opacity() == 1.0; }, 2s));
    scene.click(scene.centreOf(manage));
    ASSERT_TRUE(runUntil([&] { return menuOf(scene) == nullptr; }, 3s));
    EXPECT_EQ(scene.root()->property("manageAsked").toInt(), 1);
}

TEST(SourceScopeScreen, aServerThatAsksForANewSignInOffersItOnlyWhereSourcesCanBeManaged) {
    ScopeState s({
        {.tag = "s", .kind = "jellyfin", .label = "Living room", .libraries = {"Music"}},
        {.tag = "s2", .kind = "jellyfin", .label = "Den", .failure = QStringLiteral("The server asked to sign in again.")},
    });
    QmlScene scene(sidebar, QSize(640, 760), expose(s));
    scene.click(scene.centreOf(scene.item(QStringLiteral("switcher"))));
    ASSERT_TRUE(menuShown(scene));
    QQuickItem* signIn = scene.item(QStringLiteral("issueAction:s2"));
    ASSERT_NE(signIn, nullptr);
    EXPECT_FALSE(signIn->property("enabledLine").toBool());
    EXPECT_DOUBLE_EQ(signIn->opacity(), 0.45);
    scene.mouseMove(scene.centreOf(signIn));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("fxTipCard")) != nullptr; }, 3s));
    EXPECT_EQ(scene.property(QStringLiteral("fxTipCard"), "message").toString(),
              QStringLiteral("Signing in again isn’t available in this version yet: it comes with the settings."));
    scene.click(scene.centreOf(signIn));
    QCoreApplication::processEvents();
    EXPECT_NE(menuOf(scene), nullptr);
    EXPECT_EQ(scene.root()->property("manageAsked").toInt(), 0);

    scene.root()->setProperty("manageOn", true);
    ASSERT_TRUE(runUntil([&] { return signIn->property("enabledLine").toBool(); }, 2s));
    scene.click(scene.centreOf(signIn));
    ASSERT_TRUE(runUntil([&] { return menuOf(scene) == nullptr; }, 3s));
    EXPECT_EQ(scene.root()->property("manageAsked").toInt(), 1);
}

TEST(SourceScopeScreen, aLongListFiltersAndFoldsWithTheOfflineIssueOpen) {
    ScopeState s({
        {.tag = "s3", .kind = "subsonic", .label = "Cabin by the lake with a very long name",
         .url = QStringLiteral("https://anna:secret@cabin.example:4533/share/music/lossless/albums?u=anna&t=0f2&s=9a"),
         .failure = QStringLiteral("Could not connect: Connection timed out")},
        {.tag = "s", .kind = "jellyfin", .label = "Living room", .libraries = {"Music", "Live sets", "Soundtracks", "Kids"}},
        {.tag = "s2", .kind = "ksserver", .label = "Studio", .libraries = {"Masters", "Stems", "Demos"}},
    });
    QmlScene scene(sidebar, QSize(640, 760), expose(s));
    scene.keyClick(Qt::Key_Tab);
    scene.keyClick(Qt::Key_Down);
    ASSERT_TRUE(menuShown(scene));
    EXPECT_TRUE(scene.item(QStringLiteral("sourceFilter"))->isVisible());
    ASSERT_TRUE(runUntil([&] { return focusedKey(scene) == "h:s3"; }, 2s));
    // The groups open by default: the offline one, whose issue shows, and those with a library on.
    EXPECT_EQ(stopsOf(scene).mid(0, 5), (QStringList{"filter", "h:s3", "x:s3", "h:s", "r:s~1"}));
    EXPECT_EQ(scene.property(QStringLiteral("issueReason:s3"), "text").toString(), "Timed out. The server did not respond.");
    QString counts;
    for (QQuickItem* count : scene.items(QStringLiteral("groupCount"))) counts += count->property("text").toString() + " ";
    EXPECT_EQ(counts, " 4/4 3/3 ");
    scene.waitForFrame();
    scene.save(QStringLiteral("source_menu_long_offline"));

    // ArrowLeft folds the focused group and the fold is saved; ArrowRight opens it again.
    scene.keyClick(Qt::Key_Left);
    ASSERT_TRUE(runUntil([&] { return !stopsOf(scene).contains("x:s3"); }, 2s));
    ASSERT_TRUE(s.settings.openSourceGroups().has_value());
    EXPECT_EQ(*s.settings.openSourceGroups(), (QStringList{"s", "s2"}));
    scene.keyClick(Qt::Key_Right);
    ASSERT_TRUE(runUntil([&] { return stopsOf(scene).contains("x:s3"); }, 2s));

    // A letter typed on a line goes to the filter field; Ctrl+letter does not.
    scene.keyClick(Qt::Key_Down);
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"));
    QCoreApplication::sendEvent(&scene.window(), &ctrl);
    EXPECT_EQ(scene.property(QStringLiteral("sourceFilter"), "text").toString(), "");
    typeText(scene, Qt::Key_X, QStringLiteral("x"));
    ASSERT_TRUE(runUntil([&] { return focusedKey(scene) == "filter"; }, 2s));
    EXPECT_EQ(scene.property(QStringLiteral("sourceFilter"), "text").toString(), "x");
    EXPECT_TRUE(scene.property(QStringLiteral("sourceFilter"), "activeFocus").toBool());
    // "x" matches no source: only the filter and the footer stay.
    ASSERT_TRUE(runUntil([&] { return stopsOf(scene) == QStringList{"filter", "f:all", "f:manage"}; }, 2s));
    EXPECT_EQ(scene.property(QStringLiteral("noSourcesMatch"), "text").toString(), "No sources match \u201cx\u201d");
    // More letters narrow to the rows that match; ArrowDown leaves the field for the first header.
    typeText(scene, Qt::Key_Backspace, QString());
    typeText(scene, Qt::Key_S, QStringLiteral("s"));
    typeText(scene, Qt::Key_T, QStringLiteral("t"));
    typeText(scene, Qt::Key_E, QStringLiteral("e"));
    typeText(scene, Qt::Key_M, QStringLiteral("m"));
    ASSERT_TRUE(runUntil([&] { return stopsOf(scene).contains("r:s2~2"); }, 2s));
    EXPECT_EQ(stopsOf(scene), (QStringList{"filter", "h:s2", "r:s2~2", "f:all", "f:manage"}));
    scene.keyClick(Qt::Key_Up);
    EXPECT_EQ(focusedKey(scene), "filter");
    scene.keyClick(Qt::Key_Down);
    ASSERT_TRUE(runUntil([&] { return focusedKey(scene) == "h:s2"; }, 2s));
    // With a filter text the headers do not fold.
    scene.keyClick(Qt::Key_Left);
    QCoreApplication::processEvents();
    EXPECT_TRUE(stopsOf(scene).contains("r:s2~2"));
}

TEST(SourceScopeScreen, theWaitingPanelNamesEverySourceItWaitsOnAndRetriesThem) {
    ScopeState s(
        {
            {.tag = "s", .kind = "jellyfin", .label = "Home", .libraries = {"Music"}},
            {.tag = "s2", .kind = "jellyfin", .label = "A", .url = QStringLiteral("https://anna:pw@a.example/jf"),
             .libraries = {"Music"}, .failure = QStringLiteral("Could not connect: timed out")},
            {.tag = "s3", .kind = "subsonic", .label = "B", .url = QStringLiteral("http://b.example:4533"),
             .failure = QStringLiteral("Could not connect: refused")},
            {.tag = "s4", .kind = "emby", .label = "C", .failure = QStringLiteral("Could not connect: refused")},
        },
        {QStringLiteral("s2~1"), QStringLiteral("s3~1"), QStringLiteral("s4~2")});
    ASSERT_TRUE(s.filter->selected().has_value());
    const QString qml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 760; height: 560
    color: Fx.base
    Rectangle { x: 0; width: 264; height: parent.height; color: Fx.surface }
    SourceSwitcher { objectName: "switcher"; x: 16; y: 16; width: 232
                     appState: scopeState; filter: scopeFilter; settings: scopeSettings }
    WhileWaiting {
        objectName: "sectionList"
        x: 16; y: 90; width: 232; height: 200
        appState: scopeState; filter: scopeFilter
        Rectangle { objectName: "pageButton"; width: 120; height: 30; color: Fx.accent }
    }
    Rectangle { objectName: "pages"; x: 264; width: parent.width - 264; height: parent.height; color: Fx.panel }
    NoSourcePanel { objectName: "cover"; x: 264; width: parent.width - 264; height: parent.height
                    appState: scopeState; filter: scopeFilter }
}
)");
    QmlScene scene(qml, QSize(760, 560), expose(s));
    // The switcher's reconciliation keeps a selection whose sources are down: the library waits.
    ASSERT_TRUE(s.filter->selected().has_value());
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("waitingPanel")) != nullptr; }, 2s));
    EXPECT_EQ(scene.property(QStringLiteral("waitingTitle"), "text").toString(), "Can't reach A, B and C");
    EXPECT_EQ(scene.property(QStringLiteral("waitingAddresses"), "text").toString(),
              "https://a.example/jf  \u00b7  http://b.example:4533");
    EXPECT_EQ(scene.property(QStringLiteral("pillLabel"), "text").toString(), "Retry");
    EXPECT_FALSE(scene.property(QStringLiteral("unavailableContent"), "enabled").toBool());
    EXPECT_EQ(scene.property(QStringLiteral("switcherLine2"), "text").toString(), "A +2 offline");
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("cover"))->opacity() >= 1.0; }, 2s));
    scene.waitForFrame();
    scene.save(QStringLiteral("waiting_panel_three_sources"));

    // "Retry" retries each of them; it is off while a retry runs.
    s.script(QStringLiteral("s2"), std::nullopt, 1000);
    s.script(QStringLiteral("s3"), QStringLiteral("Could not connect: refused"), 1000);
    s.script(QStringLiteral("s4"), QStringLiteral("Could not connect: refused"), 1000);
    scene.click(scene.centreOf(scene.item(QStringLiteral("retryButton"))));
    ASSERT_TRUE(runUntil([&] { return !scene.property(QStringLiteral("retryButton"), "actionable").toBool(); }, 2s));
    EXPECT_TRUE(scene.property(QStringLiteral("showAllButton"), "actionable").toBool());
    // A comes back: a selected library is there again, nothing waits and the panel goes at once.
    s.clock.advance(1000);
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("waitingPanel")) == nullptr; }, 3s));
    EXPECT_DOUBLE_EQ(scene.item(QStringLiteral("cover"))->opacity(), 0.0);
    EXPECT_TRUE(scene.property(QStringLiteral("unavailableContent"), "enabled").toBool());
}

TEST(SourceScopeScreen, showAllSourcesEndsTheWaiting) {
    ScopeState s(
        {
            {.tag = "s", .kind = "jellyfin", .label = "Home", .libraries = {"Music"}},
            {.tag = "s2", .kind = "jellyfin", .label = "A", .failure = QStringLiteral("Could not connect: timed out")},
        },
        {QStringLiteral("s2~1")});
    const QString qml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 600; height: 480
    color: Fx.base
    Rectangle { objectName: "pages"; anchors.fill: parent; color: Fx.panel
                property int taps: 0
                MouseArea { anchors.fill: parent; onClicked: parent.taps++ } }
    NoSourcePanel { objectName: "cover"; anchors.fill: parent; appState: scopeState; filter: scopeFilter }
}
)");
    QmlScene scene(qml, QSize(600, 480), expose(s));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("waitingPanel")) != nullptr; }, 2s));
    EXPECT_EQ(scene.property(QStringLiteral("waitingTitle"), "text").toString(), "Can't reach A");
    EXPECT_FALSE(scene.item(QStringLiteral("waitingAddresses"))->isVisible());
    // The panel takes the pointer from the pages while shown.
    scene.click(QPointF(20, 20));
    EXPECT_EQ(scene.property(QStringLiteral("pages"), "taps").toInt(), 0);
    scene.click(scene.centreOf(scene.item(QStringLiteral("showAllButton"))));
    ASSERT_TRUE(runUntil([&] { return !s.filter->selected(); }, 2s));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("waitingPanel")) == nullptr; }, 2s));
    // Nothing waits: clicks reach the pages again.
    scene.click(QPointF(20, 20));
    EXPECT_EQ(scene.property(QStringLiteral("pages"), "taps").toInt(), 1);
}

} // namespace

namespace {

TEST(SourceScopeScreen, theSwitcherTakesNoRoomBeforeThereIsALibrary) {
    ScopeState s({});
    ASSERT_EQ(s.state->library(), nullptr);
    QmlScene scene(sidebar, QSize(640, 760), expose(s));
    QQuickItem* switcher = scene.item(QStringLiteral("switcher"));
    EXPECT_EQ(switcher->height(), 0);
    EXPECT_FALSE(switcher->isVisible());
}

TEST(SourceScopeScreen, restingOnTheSwitcherShowsTheLibrariesInScope) {
    QStringList names;
    for (int i = 1; i <= 13; ++i) names.append(QStringLiteral("Shelf %1").arg(i));
    ScopeState s({{.tag = "s", .kind = "emby", .label = "Den", .libraries = names}});
    QmlScene scene(sidebar, QSize(640, 760), expose(s));
    QQuickItem* switcher = scene.item(QStringLiteral("switcher"));
    scene.mouseMove(scene.centreOf(switcher));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("sourceHoverCard")) != nullptr; }, 3s));
    QQuickItem* card = scene.item(QStringLiteral("sourceHoverCard"));
    // Ten rows and how many more; the wide switcher's card lies 8 px below it.
    EXPECT_EQ(scene.items(QStringLiteral("tipRow")).size(), 10);
    EXPECT_EQ(scene.property(QStringLiteral("tipMore"), "text").toString(), "3 more");
    EXPECT_EQ(card->width(), 208);
    const QPointF cardAt = card->mapToScene(QPointF(0, 0));
    EXPECT_EQ(cardAt, QPointF(16, 16 + 56 + 8));
    scene.waitForFrame();
    scene.save(QStringLiteral("source_switcher_hover_card"));

    // Leaving hides it; a press opens the menu and no card.
    scene.mouseMove(QPointF(500, 500));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("sourceHoverCard")) == nullptr; }, 2s));
    scene.click(scene.centreOf(switcher));
    ASSERT_TRUE(menuShown(scene));
    EXPECT_EQ(scene.item(QStringLiteral("sourceHoverCard")), nullptr);
    // Thirteen libraries: the menu is long, with its filter field and counts.
    EXPECT_TRUE(scene.item(QStringLiteral("sourceFilter"))->isVisible());
    EXPECT_EQ(scene.property(QStringLiteral("groupCount"), "text").toString(), "13/13");
    // A click on the switcher while its menu is open changes nothing.
    QQuickItem* menu = menuOf(scene);
    scene.click(scene.centreOf(switcher));
    QCoreApplication::processEvents();
    EXPECT_TRUE(switcher->property("menuOpen").toBool() || menuOf(scene) != menu);
}

const QString rail = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 360; height: 240
    color: Fx.base
    Rectangle { width: 64; height: parent.height; color: Fx.surface }
    SourceSwitcher {
        objectName: "switcher"
        x: 12; y: 12; width: 40
        collapsed: true
        appState: scopeState; filter: scopeFilter; settings: scopeSettings
    }
    Row {
        x: 90; y: 30; spacing: 14
        SourceMark { objectName: "mark-plex"; kind: "plex"; size: 22 }
        SourceMark { objectName: "mark-subsonic"; kind: "subsonic"; size: 22 }
        SourceMark { objectName: "mark-jellyfin"; kind: "jellyfin"; size: 22 }
        SourceMark { objectName: "mark-ksserver"; kind: "ksserver"; size: 22 }
        SourceMark { objectName: "mark-sonos"; kind: "sonos"; size: 22 }
        SourceMark { objectName: "mark-unknown"; kind: "walkman"; size: 22 }
    }
    Row {
        x: 90; y: 80; spacing: 14
        KindTile { objectName: "tile-folders"; kind: "folders" }
        KindTile { objectName: "tile-other"; kind: "other" }
        KindTile { objectName: "tile-emby"; kind: "emby" }
    }
}
)");

TEST(SourceScopeScreen, theRailShowsOneMarkAndTheMarksOfTheKinds) {
    ScopeState s({
        {.tag = "s", .kind = "emby", .label = "Den", .libraries = {"Music"}},
        {.tag = "s2", .kind = "emby", .label = "Loft", .failure = QStringLiteral("Could not connect: refused")},
    });
    QmlScene scene(rail, QSize(360, 240), expose(s));
    QQuickItem* switcher = scene.item(QStringLiteral("switcher"));
    EXPECT_EQ(switcher->height(), 40);
    EXPECT_TRUE(switcher->property("scope").value<QObject*>()->property("hasOffline").toBool());

    EXPECT_EQ(scene.item(QStringLiteral("mark-unknown"))->width(), 0);
    EXPECT_FALSE(scene.item(QStringLiteral("mark-unknown"))->isVisible());
    EXPECT_EQ(scene.item(QStringLiteral("mark-sonos"))->width(), 44);
    EXPECT_EQ(scene.item(QStringLiteral("mark-subsonic"))->width(), 24);
    EXPECT_EQ(scene.item(QStringLiteral("mark-plex"))->width(), 22);
    // Each mark draws only its own kind: the chevron for Plex, the wave for the product's own server.
    const auto shownIn = [&](const QString& part, const QString& mark) {
        for (QQuickItem* each : scene.items(part))
            if (each->parentItem() == scene.item(mark)) return each->isVisible();
        return false;
    };
    EXPECT_TRUE(shownIn(QStringLiteral("plexChevron"), QStringLiteral("mark-plex")));
    EXPECT_FALSE(shownIn(QStringLiteral("ownMark"), QStringLiteral("mark-plex")));
    EXPECT_TRUE(shownIn(QStringLiteral("ownMark"), QStringLiteral("mark-ksserver")));
    EXPECT_TRUE(shownIn(QStringLiteral("letterTile"), QStringLiteral("mark-jellyfin")));
    EXPECT_EQ(scene.property(QStringLiteral("tile-folders"), "label").toString(), "Folders");
    EXPECT_EQ(scene.property(QStringLiteral("tile-other"), "label").toString(), "");
    EXPECT_EQ(scene.property(QStringLiteral("tile-emby"), "label").toString(), "Emby");
    QStringList tips;
    for (QQuickItem* tip : scene.items(QStringLiteral("kindTip"))) tips.append(tip->property("message").toString());
    EXPECT_EQ(tips, (QStringList{"Folders", "", "Emby"}));
    QStringList glyphs;
    for (QQuickItem* glyph : scene.items(QStringLiteral("kindGlyph")))
        if (glyph->isVisible()) glyphs.append(glyph->property("icon").toString());
    EXPECT_EQ(glyphs, (QStringList{"folder", "cloud"}));
    scene.save(QStringLiteral("source_switcher_rail_and_marks"));
}

} // namespace
