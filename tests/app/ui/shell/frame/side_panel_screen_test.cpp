// The library shell with its side panel, visualizer, compact hand-over and keys, drawn by its
// real QML over the real settings, window state, command runner and a player service on the
// libmpv bridge.
#include "app/commands/app_command.h"
#include "app/commands/command_runner.h"
#include "app/commands/shell_keys.h"
#include "app/core/lyrics/app_lyrics.h"
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/start/store_tree.h"
#include "app/ui/launch/screen_components.h"
#include "app/ui/shell/frame/library_shell_model.h"
#include "app/ui/shell/frame/shell_controls.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "app/ui/shell/frame/side_panel_state.h"
#include "app/windows/window_state.h"
#include "app/ui/settings_dialog/settings_dialog_model.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/playback/player_fixture.h"
#include "tests/support/qml_scene.h"

#include <QJSValue>
#include <QQmlContext>
#include <QtQml/qqmlextensionplugin.h>

using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {

// Builds the description of an album page as the navigator takes it. The title alone varies, so
// "Tidewater" gives “The album “Tidewater””; the album id is "f~a1" for whatever title is passed.
QVariantMap albumPageEntry(const QString& title) {
    return {{QStringLiteral("type"), QStringLiteral("AlbumScreen")},
            {QStringLiteral("title"), QStringLiteral("The album “") + title + QStringLiteral("”")},
            {QStringLiteral("properties"), QVariantMap{{QStringLiteral("albumId"), QStringLiteral("f~a1")}}}};
}

// Runs one shell in a QML scene over state that belongs to the fixture. A test calls open() first;
// the accessors below read the live scene and hold nothing themselves, so they must not be used
// before open() or after scene.reset().
class ShellPanelScreen : public kstest::PlayerTest {
protected:
    // Brings the shell up and returns once it can take keys. The start view and the pin setting
    // are stored before the scene is made, so the shell's first layout already has them. The pin
    // is a wish that the width can refuse: 1440 px clears the 1224 px needed beside the full
    // sidebar, 1100 px does not. An ASSERT that fails in here leaves this helper, not the test
    // that called it.
    void open(QSize size, bool pinned) {
        preferences.emplace(dir_.filePath(QStringLiteral("preferences.json")));
        settings.setKeymapRules(app::commandKeymapRules());
        settings.load(*preferences);
        runTask(settings.setStartView(app::StartView::albums));
        runTask(settings.setQueuePinned(pinned));
        tree.give(QStringLiteral("AppSettings"), &settings);
        tree.give(QStringLiteral("PlayerService"), &service());
        tree.give(QStringLiteral("CommandRunner"), &runner);
        scene = std::make_unique<QmlScene>(QStringLiteral(R"(
import QtQuick
import Kestrand
LibraryShell {}
)"),
                                           size, [this](QQmlEngine& engine) {
                                               // A context property does not take ownership: the
                                               // tree, the window state and the lyrics are fixture
                                               // members and have to outlive the engine. The screen
                                               // components are made on the heap with the engine as
                                               // their parent, so they go when it goes.
                                               engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
                                               engine.rootContext()->setContextProperty(QStringLiteral("windowState"), &window);
                                               engine.rootContext()->setContextProperty(QStringLiteral("appLyrics"), &lyrics);
                                               engine.rootContext()->setContextProperty(
                                                   QStringLiteral("screens"), new app::ScreenComponents(engine, &engine));
                                           });
        scene->root()->setSize(size);
        // Both waits matter to the tests. Without a current page the page checks would read null,
        // and without active focus the first keyClick would not reach the shell's keys.
        ASSERT_TRUE(runUntil([&] { return topPage() != nullptr; }));
        ASSERT_TRUE(runUntil([&] { return scene->root()->hasActiveFocus(); }));
    }
    // The scene goes before the base fixture is torn down, because its QML still points at the
    // player service and at the stores handed over in open().
    void TearDown() override {
        scene.reset();
        kstest::PlayerTest::TearDown();
    }

    // Reads the property again at each call and dereferences it unchecked, so a shell without a
    // navigator of this type would crash here instead of failing an expectation.
    app::ShellNavigator& navigator() const {
        return *scene->root()->property("navigator").value<app::ShellNavigator*>();
    }
    app::SidePanelState& panel() const {
        return *scene->root()->property("panel").value<app::SidePanelState*>();
    }
    // Null while the stack has no page, which is what open() waits on. Two results can be compared
    // by pointer to tell a page that was kept from one that was made again.
    QQuickItem* topPage() const {
        return scene->item(QStringLiteral("pageStack"))->property("currentItem").value<QQuickItem*>();
    }
    // Several items may bear the same object name, so the first visible one is taken. Visibility
    // in Qt Quick includes the parents': an item inside a hidden parent counts as not shown, and
    // null is how the tests check that something is absent from the screen.
    QQuickItem* shown(const QString& name) const {
        for (QQuickItem* item : scene->items(name))
            if (item->isVisible()) return item;
        return nullptr;
    }
    // A visible child of the item by object name.
    QQuickItem* childOf(QQuickItem* parent, const QString& name) const {
        // findChildren walks down the QObject tree at any depth, so the item need not be a direct
        // child. The parent must not be null.
        for (QQuickItem* item : parent->findChildren<QQuickItem*>())
            if (item->objectName() == name && item->isVisible()) return item;
        return nullptr;
    }
    // Lets two frames pass before a picture is saved. It proves no state: conditions are waited
    // for with runUntil before this is called.
    void settle() {
        scene->waitForFrame();
        scene->waitForFrame();
    }

    // Empty until open() fills it with its file path. Members are destroyed in reverse order, so
    // standing before the settings keeps it alive for as long as they are.
    std::optional<app::Preferences> preferences;
    app::AppSettings settings;
    app::WindowState window{nullptr};
    app::CommandRunner runner;
    app::StoreTree tree;
    // The program's lyrics, with no library connected.
    app::AppLyrics lyrics{{[]() -> app::CombinedBackend* { return nullptr; }, [] { return false; },
                           [] { return std::pair<qint64, qint64>{0, 0}; }, [this] { return dir_.path(); }, {}},
                          ks::Clock::system()};
    // Declared last so that, even without the reset in TearDown, the scene would be destroyed
    // before the members its QML uses.
    std::unique_ptr<QmlScene> scene;
};

} // namespace

TEST_F(ShellPanelScreen, aWideWindowPinsTheLyricsCardBesideThePagesFromItsKey) {
    open(QSize(1440, 900), true);
    QQuickItem* pinnedCard = scene->item(QStringLiteral("pinnedPanelCard"));
    ASSERT_TRUE(runUntil([&] { return pinnedCard->isVisible(); }));
    // No key has been pressed yet: with the pin set and room for it, the panel starts out on the
    // queue.
    EXPECT_EQ(panel().slotName(), QStringLiteral("queue"));
    scene->keyClick(Qt::Key_Y);
    ASSERT_TRUE(runUntil([&] { return panel().lyricsShown(); }));
    // The lyrics card, with its title and pin, over the shell's lyrics service.
    QQuickItem* title = nullptr;
    // The panel's state can change before the card's items exist, so the search is repeated until
    // the title turns up. The assignment inside the condition keeps the item that was found for
    // the next line.
    ASSERT_TRUE(runUntil([&] { return (title = childOf(pinnedCard, QStringLiteral("lyricsTitle"))) != nullptr; }));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Lyrics"));
    EXPECT_NE(childOf(pinnedCard, QStringLiteral("lyricsPin")), nullptr);
    QQuickItem* lyricsCard = childOf(pinnedCard, QStringLiteral("lyricsCard"));
    ASSERT_NE(lyricsCard, nullptr);
    EXPECT_NE(lyricsCard->property("lyrics").value<QObject*>(), nullptr);
    EXPECT_EQ(childOf(pinnedCard, QStringLiteral("sidePanelNotHereYet")), nullptr);
    EXPECT_EQ(pinnedCard->width(), 400);
    // The card's right edge is at 1432, which puts its left edge at 1032. The pages end at 1440 -
    // 412 = 1028, and the 4 px between the two are the gap.
    EXPECT_DOUBLE_EQ(scene->pointOf(pinnedCard, {0, 0}).x() + 400, 1440 - 8);
    // The pages end 4 + 400 + 8 px before the right edge; no floating panel lies over them.
    QQuickItem* pages = scene->item(QStringLiteral("pagesCard"));
    EXPECT_DOUBLE_EQ(scene->pointOf(pages, {0, 0}).x() + pages->width(), 1440 - 412);
    EXPECT_EQ(shown(QStringLiteral("floatingSidePanel")), nullptr);
    // The shell's commands are in the runner while it lives.
    EXPECT_TRUE(runner.isBound(QStringLiteral("view.lyrics")));
    EXPECT_FALSE(runner.canRun(QStringLiteral("playback.next"))); // nothing plays
    settle();
    scene->save(QStringLiteral("shell_pinned_lyrics_1440x900"));

    // Its key again unpins and hides it.
    scene->keyClick(Qt::Key_Y);
    // The pin is a stored setting, so hiding the card by its key has to change that setting as
    // well; the wait covers both, in whichever order they happen.
    ASSERT_TRUE(runUntil([&] { return !settings.queuePinned() && !pinnedCard->isVisible(); }));
    EXPECT_FALSE(panel().lyricsShown());

    // The shell gone, its commands are gone from the runner.
    scene.reset();
    // The runner belongs to the fixture and outlives the shell. A command left bound would call
    // into a shell that has been destroyed.
    EXPECT_TRUE(runner.listed().isEmpty());
    EXPECT_FALSE(runner.bringForward());
}

// 1100 px is under the 1224 px the pinned panel needs beside the full sidebar, though it would do
// beside the collapsed one, where 1048 px are enough. The stored pin stays on, yet the panel has
// to float.
TEST_F(ShellPanelScreen, aNarrowerWindowFloatsTheQueueOverThePagesAndEscapeClosesOneThingAtATime) {
    open(QSize(1100, 800), true); // pinned, but there is no room to pin
    EXPECT_FALSE(scene->item(QStringLiteral("pinnedPanelCard"))->isVisible());
    scene->keyClick(Qt::Key_Q);
    // A slide of 1 is fully in. The positions and the opacity below hold only at rest, so the wait
    // also asks that the sliding has ended.
    ASSERT_TRUE(runUntil([&] { return panel().slide() == 1 && !panel().sliding(); }));
    QQuickItem* layer = shown(QStringLiteral("floatingSidePanel"));
    ASSERT_NE(layer, nullptr);
    QQuickItem* card = childOf(layer, QStringLiteral("sidePanelCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->width(), 400);
    EXPECT_DOUBLE_EQ(card->x() + card->width(), layer->width() - 8);
    EXPECT_EQ(card->opacity(), 1);
    // The queue card on its queue face; it cannot be pinned here.
    QQuickItem* queueTitle = childOf(card, QStringLiteral("queueTitle"));
    ASSERT_NE(queueTitle, nullptr);
    EXPECT_EQ(queueTitle->property("text").toString(), QStringLiteral("Queue"));
    QQuickItem* pin = childOf(card, QStringLiteral("queuePin"));
    ASSERT_NE(pin, nullptr);
    // The pin setting is on here, so the button's state follows the room in the window and not the
    // setting.
    EXPECT_FALSE(pin->property("usable").toBool());
    EXPECT_EQ(pin->property("tip").toString(), QStringLiteral("Widen the window to pin the queue"));
    settle();
    scene->save(QStringLiteral("shell_floating_queue_1100x800"));

    // The visualizer over the pages; Escape first slides the panel out, then hides the visualizer.
    scene->keyClick(Qt::Key_V);
    ASSERT_TRUE(runUntil([&] { return navigator().visualizerShown() && shown(QStringLiteral("visualizerPanel")); }));
    // The plain key opens the visualizer without the tunnel; the modifiers further down are what
    // bring it.
    EXPECT_EQ(shown(QStringLiteral("tunnelView")), nullptr);
    EXPECT_FALSE(scene->item(QStringLiteral("pageStack"))->isVisible());
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return panel().slide() == 0 && shown(QStringLiteral("floatingSidePanel")) == nullptr; }));
    // One Escape must be used up by one thing. If it closed both, the visualizer would already be
    // gone here.
    EXPECT_TRUE(navigator().visualizerShown());
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return !navigator().visualizerShown(); }));
    EXPECT_TRUE(scene->item(QStringLiteral("pageStack"))->isVisible());
    // With Ctrl, Alt and Shift held the toggle opens the tunnel flight over the Milkdrop kind.
    panel().toggleVisualizerWith(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("tunnelView")) != nullptr; }));
    EXPECT_TRUE(shown(QStringLiteral("visualizerPanel"))->property("ownScene").toBool());
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return !navigator().visualizerShown(); }));

    // A left press beside the floating card slides it out.
    scene->keyClick(Qt::Key_H);
    ASSERT_TRUE(runUntil([&] { return panel().slide() == 1 && panel().slotName() == QStringLiteral("history"); }));
    // The history command turns the same card to its history face, with the empty list.
    ASSERT_TRUE(runUntil([&] {
        // The card pointer dates from the first opening. Using it again relies on the shell
        // keeping the same card item through sliding out and in.
        QQuickItem* title = childOf(card, QStringLiteral("queueTitle"));
        return title && title->property("text").toString() == QStringLiteral("History");
    }));
    EXPECT_NE(childOf(card, QStringLiteral("historyEmpty")), nullptr);
    EXPECT_NE(childOf(card, QStringLiteral("queue.clearHistory")), nullptr);
    // With the layer as wide as the window the card begins at 1100 - 8 - 400 = 692, so x = 300 is
    // well beside it.
    scene->click(QPointF(300, 400));
    ASSERT_TRUE(runUntil([&] { return panel().slide() == 0; }));
}

TEST_F(ShellPanelScreen, theCompactWindowAndBackKeepThePagesAndTheSearchTipFollowsTheKeyMap) {
    open(QSize(1300, 800), false);
    navigator().push(albumPageEntry(QStringLiteral("Tidewater")));
    ASSERT_TRUE(runUntil([&] { return navigator().depth() == 2 && topPage() != nullptr; }));
    // The stack names the new page as current while its transition still runs, so the switch to
    // the compact window waits for the transition to end.
    ASSERT_TRUE(runUntil([&] { return !scene->item(QStringLiteral("pageStack"))->property("busy").toBool(); }));
    QQuickItem* albumPageItem = topPage();

    // Collapse by its key; the full arrangement stays, hidden, at the full window's size.
    scene->keyClick(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(runUntil([&] { return window.collapsedShown() && shown(QStringLiteral("collapsedPlayer")); }));
    EXPECT_EQ(shown(QStringLiteral("compactNotHereYet")), nullptr);
    EXPECT_TRUE(settings.windowCollapsed());
    QQuickItem* full = scene->item(QStringLiteral("fullShell"));
    EXPECT_FALSE(full->isVisible());
    // The test resizes the window and the root item itself, as the shell is not relied on to do
    // so. The full arrangement must keep its 1300 px and not be laid out at 360.
    scene->window().resize(360, 640);
    scene->root()->setSize(QSizeF(360, 640));
    EXPECT_EQ(full->width(), 1300);
    // The focus comes back to the shell after the switch: Escape reaches it there.
    ASSERT_TRUE(runUntil([&] { return scene->root()->hasActiveFocus(); }));
    // The shell's keys reach the compact player: the history pane, then Escape back to now playing.
    auto* player = shown(QStringLiteral("collapsedPlayer"));
    scene->keyClick(Qt::Key_H);
    ASSERT_TRUE(runUntil([&] { return player->property("model").value<QObject*>()->property("rootKind") == QStringLiteral("history"); }));
    // In the compact window the history key turns the player's own pane; the side panel must stay
    // out.
    EXPECT_EQ(panel().slide(), 0);
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return player->property("model").value<QObject*>()->property("onNowPlaying").toBool(); }));
    settle();
    scene->save(QStringLiteral("shell_compact_360x640"));

    scene->click(scene->centreOf(shown(QStringLiteral("expandButton"))));
    ASSERT_TRUE(runUntil([&] { return !window.collapsedShown() && full->isVisible(); }));
    scene->window().resize(1300, 800);
    scene->root()->setSize(QSizeF(1300, 800));
    EXPECT_EQ(navigator().depth(), 2);
    // The same pointer as before the collapse: the page was kept, not built again from its
    // description.
    EXPECT_EQ(topPage(), albumPageItem);
    EXPECT_FALSE(settings.windowCollapsed());

    // The header's tips show the keys the key map holds.
    auto* controls = scene->root()->property("controls").value<app::ShellControls*>();
    ASSERT_NE(controls, nullptr);
    // Reads the tip afresh at each call. A missing line or entry gives an empty string, so a lost
    // tip fails the comparison without crashing.
    const auto searchLine = [&] { return controls->searchTipLines().value(0).toMap().value(QStringLiteral("keys")).toString(); };
    EXPECT_EQ(searchLine(), QStringLiteral("Ctrl+K"));
    runTask(settings.setKeymap(app::assignCombo(settings.keymap(), QStringLiteral("library.search"), QStringLiteral("Ctrl+Alt+F"))));
    EXPECT_EQ(searchLine(), QStringLiteral("Ctrl+Alt+F"));
    // A command without keys has no tip line at all, not a line with empty keys.
    runTask(settings.setKeymap(app::clearCombos(settings.keymap(), QStringLiteral("view.collapse"))));
    EXPECT_EQ(scene->property(QStringLiteral("collapseButton"), "lines").toList().size(), 0);
    // An empty key map brings the default keys back, so a cleared command has to be held in the
    // map as an entry of its own; dropping the entry would restore Ctrl+Shift+M.
    runTask(settings.setKeymap({}));
    const QVariantList collapseLines = scene->property(QStringLiteral("collapseButton"), "lines").toList();
    ASSERT_EQ(collapseLines.size(), 1);
    EXPECT_EQ(collapseLines.first().toMap().value(QStringLiteral("keys")).toString(), QStringLiteral("Ctrl+Shift+M"));
}

// Bare letters such as Y, Q, V and H are shell keys, so the shell must know when a letter is meant
// as text. "insideInput" is a plain Item that counts because of the input around it, which takes a
// look at its parents and not just at the item itself.
TEST(ShellKeysTyping, editableTextAndWhatLiesInsideItCountAsTypingAndReadOnlyTextDoesNot) {
    QmlScene scene(QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
Column {
    TextField { objectName: "field"; width: 200 }
    TextEdit { objectName: "readOnlyEdit"; readOnly: true; text: "notes"; width: 200 }
    TextInput { objectName: "input"; width: 200; Item { objectName: "insideInput" } }
    Rectangle { objectName: "plain"; width: 20; height: 20 }
}
)"));
    const std::pair<const char*, bool> cases[] = {
        {"field", true}, {"readOnlyEdit", false}, {"input", true}, {"insideInput", true}, {"plain", false}};
    for (const auto& [name, typing] : cases)
        EXPECT_EQ(app::ShellKeys::isTyping(scene.item(QString::fromLatin1(name))), typing) << name;
    EXPECT_FALSE(app::ShellKeys::isTyping(nullptr));
}

// The set-up differs from the next test's in having no FixtureRegistry. The openers are then not
// callable, which the sidebar can test before offering its menu entries.
TEST_F(ShellPanelScreen, withoutSettingsPagesNothingOffersTheSettings) {
    open(QSize(1440, 900), true);
    EXPECT_FALSE(runner.isBound(QStringLiteral("app.settings")));
    EXPECT_EQ(shown(QStringLiteral("settingsButton")), nullptr);
    QQuickItem* sidebar = scene->item(QStringLiteral("sidebar"));
    ASSERT_NE(sidebar, nullptr);
    EXPECT_FALSE(sidebar->property("onSettings").value<QJSValue>().isCallable());
    EXPECT_FALSE(sidebar->property("onManageSources").value<QJSValue>().isCallable());
}

TEST_F(ShellPanelScreen, theSettingsCommandAndTheShellsOpenersShowTheSettingsDialogWhereTheyAsk) {
    kstest::FixtureRegistry registry;
    // The last place is shared by all dialogs in the process. It is reset so that the first dialog
    // opens at "sources" and not at a page an earlier test left.
    app::SettingsPlace::last() = app::SettingsPlace{};
    open(QSize(1440, 900), true);
    // Looked up anew at each call, since closing removes the dialog and the next opening has
    // another model. Null means that no dialog is there.
    const auto dialogModel = [this]() -> app::SettingsDialogModel* {
        QQuickItem* dialog = scene->item(QStringLiteral("settingsDialog"));
        return dialog ? qobject_cast<app::SettingsDialogModel*>(dialog->property("model").value<QObject*>()) : nullptr;
    };
    // Clicks once the dialog has fully faded in, then waits until its item is gone. Without the
    // second wait the next check for a model could be met by the dialog still closing. Its ASSERTs
    // leave the lambda, not the test.
    const auto closeDialog = [&] {
        QQuickItem* close = scene->item(QStringLiteral("settingsClose"));
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(runUntil([&] { return scene->property(QStringLiteral("dialogContent"), "opacity").toDouble() == 1; }));
        scene->click(scene->centreOf(close));
        ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("settingsDialog")) == nullptr; }));
    };

    // The settings command, from its key.
    ASSERT_TRUE(runner.isBound(QStringLiteral("app.settings")));
    scene->keyClick(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(runUntil([&] { return dialogModel() != nullptr; }));
    EXPECT_EQ(dialogModel()->currentPage(), QStringLiteral("sources"));
    settle();
    scene->save(QStringLiteral("shell_settings_dialog"));
    closeDialog();

    // The header's settings button.
    QQuickItem* button = shown(QStringLiteral("settingsButton"));
    ASSERT_NE(button, nullptr);
    scene->click(scene->centreOf(button));
    ASSERT_TRUE(runUntil([&] { return dialogModel() != nullptr; }));
    closeDialog();

    // The sidebar's menu at its row, and the source menu's "Manage" at the Sources page.
    QQuickItem* sidebar = scene->item(QStringLiteral("sidebar"));
    QJSValue atRow = sidebar->property("onSettings").value<QJSValue>();
    ASSERT_TRUE(atRow.isCallable());
    atRow.call({QJSValue(QStringLiteral("nav.sections"))});
    ASSERT_TRUE(runUntil([&] { return dialogModel() != nullptr; }));
    EXPECT_EQ(dialogModel()->currentPage(), QStringLiteral("window"));
    // The row's flash is waited for separately, as it may come later than the page it lies on.
    ASSERT_TRUE(runUntil([&] { return dialogModel()->flashId() == QStringLiteral("nav.sections"); }));
    closeDialog();
    QJSValue manage = sidebar->property("onManageSources").value<QJSValue>();
    ASSERT_TRUE(manage.isCallable());
    manage.call();
    ASSERT_TRUE(runUntil([&] { return dialogModel() != nullptr; }));
    // The dialog before stood at "window", so a page merely carried over would show up here.
    EXPECT_EQ(dialogModel()->currentPage(), QStringLiteral("sources"));
    closeDialog();

    // The lyrics card's link at "lyrics.online"; the shell's keys work again after the dialogs.
    EXPECT_TRUE(scene->root()->hasActiveFocus());
    scene->keyClick(Qt::Key_Y);
    QQuickItem* pinnedCard = scene->item(QStringLiteral("pinnedPanelCard"));
    QQuickItem* lyricsCard = nullptr;
    ASSERT_TRUE(runUntil([&] { return (lyricsCard = childOf(pinnedCard, QStringLiteral("lyricsCard"))) != nullptr; }));
    QJSValue lyricsLink = lyricsCard->property("openSettings").value<QJSValue>();
    ASSERT_TRUE(lyricsLink.isCallable());
    lyricsLink.call({QJSValue(QStringLiteral("lyrics.online"))});
    ASSERT_TRUE(runUntil([&] { return dialogModel() != nullptr; }));
    // The caller names a row and not a page: "lyrics.online" leads to "library", as "nav.sections"
    // led to "window" above.
    EXPECT_EQ(dialogModel()->currentPage(), QStringLiteral("library"));
    closeDialog();
}
