// The program's settings pages in the real dialog, in a real window, over real settings on a
// temporary file: each page as it draws, the narrow window, the changed rows alone, a search, the
// sidebar's way in at its pages row, a switch pressed on a page stores its key, and servers with
// hostile names in the Audio page's facts.
#include "app/commands/app_command.h"
#include "app/crash/telemetry.h"
#include "app/start/store_tree.h"
#include "app/state/turned_off.h"
#include "app/updates/updater.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/settings/settings_run_facts.h"
#include "app/ui/settings_dialog/settings_dialog_model.h"
#include "app/ui/settings_dialog/settings_place.h"
#include "app/windows/placement.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/app/ui/shell/scope/scope_state_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"

#include <QQmlContext>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace app;
using kstest::runTask;
using kstest::runUntil;

namespace {

// The QML root the fixture loads. open() keeps the route that showSettingsDialog returns, so that
// close() can end that same dialog later; with no route yet, close() does nothing. The fixture
// calls both by name through invokeMethod, so renaming one here means renaming it there too.
const char* const pagesHostQml = R"(
import QtQuick
import Kestrand

Item {
    id: root
    property var route: null
    function open(page, row) { route = SettingsDialogHost.showSettingsDialog(root, page, row) }
    function close() { if (route) route.close(undefined) }
}
)";

// The fixture puts its own clock, facts reader and page builder behind static setters and takes
// them back in the destructor, since they would otherwise reach into later tests. The members are
// destroyed in reverse order, so the window goes before the telemetry, the tree, the clock and the
// settings it draws from. Keep scene declared last.
class SettingsPagesScreen : public ::testing::Test {
protected:
    SettingsPagesScreen() {
        SettingsDialogModel::setClock(clock);
        // last() hands out a reference to a value that outlives the test, so it is put back to its
        // default here; otherwise what one test left in it would still be there for the next.
        SettingsPlace::last() = SettingsPlace{};
        tree.give(QStringLiteral("AppSettings"), &world.settings);
        // The facts are put together anew on each call. The reader captures this, so it must not
        // stay installed after the fixture is gone.
        SettingsRunFacts::setReader([this](const SettingsContext&) {
            SettingsRunFacts facts;
            facts.secondWindows = true;
            // Two displays side by side: the first spans x from 0 to 1920 and the second starts at
            // 1920. The mini player's position test expects a screen selector to be visible with
            // these two in place.
            facts.displays = {DisplayInfo{QStringLiteral("Studio"), QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1040), 1, true},
                              DisplayInfo{QStringLiteral("Side"), QRectF(1920, 0, 1280, 1024), QRectF(1920, 0, 1280, 1024), 1,
                                          false}};
            facts.labels = Placement::labels(facts.displays);
            facts.installedCopy = true;
            facts.exclusiveOutput = true;
            // The pointer is read when a message is sent, not when the facts are built. A test can
            // therefore replace telemetry while the dialog is open, and the next send goes through
            // the new one.
            facts.sendFeedback = [this](QString message, std::optional<QString> email) {
                return telemetry->sendFeedback(std::move(message), std::move(email));
            };
            return facts;
        });
        SettingsRegistry::setBuilder(settingsPages);
    }
    // The window is destroyed first, while the builder, the reader and the clock it may use are
    // still in place. The clock is set back to the system one because the fake clock is a member
    // and ends with the fixture.
    ~SettingsPagesScreen() override {
        scene.reset();
        SettingsRegistry::setBuilder({});
        SettingsRunFacts::setReader({});
        SettingsDialogModel::setClock(ks::Clock::system());
    }

    // Opens the dialog and returns once it can be looked at and clicked. The window is made on the
    // first call and kept by close(), so size counts only while there is no scene: after open at
    // 700 by 600 and close(), a plain open() still draws at 700 by 600. A failed ASSERT in here
    // leaves this helper, not the calling test.
    void open(const QString& page = {}, const QString& row = {}, QSize size = QSize(1260, 900)) {
        if (!scene)
            scene = std::make_unique<kstest::QmlScene>(QString::fromLatin1(pagesHostQml), size, [this](QQmlEngine& engine) {
                // The callback gives the QML the tree under the name stores. Tests that need a
                // further store give it to the tree before their call to open(), so that it is
                // there when the pages are built.
                engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
            });
        QMetaObject::invokeMethod(scene->root(), "open", Q_ARG(QVariant, page), Q_ARG(QVariant, row));
        ASSERT_TRUE(runUntil([this] { return dialog() != nullptr; }));
        // The dialog exists before it is fully opaque. Waiting for exactly 1 keeps pictures from
        // being taken and clicks from being sent halfway through its appearance.
        ASSERT_TRUE(runUntil([this] { return scene->property(QStringLiteral("dialogContent"), "opacity").toDouble() == 1; }));
        settle();
    }
    void close() {
        QMetaObject::invokeMethod(scene->root(), "close");
        // Closing takes effect later than the call, so the helper waits until the dialog item can
        // no longer be found. After that, model() must not be called until the next open().
        ASSERT_TRUE(runUntil([this] { return dialog() == nullptr; }));
    }
    // Lets four frames and the pending events pass, so that bindings and layout can catch up. It
    // waits for no particular result; where a test needs a stored value or a reply, it uses
    // runUntil with the condition itself.
    void settle() {
        for (int i = 0; i < 4; ++i) scene->waitForFrame();
        QCoreApplication::processEvents();
    }
    QQuickItem* dialog() const { return scene->item(QStringLiteral("settingsDialog")); }
    // Needs an open dialog, as the item is used without a check for null. The cast gives null if
    // the property holds some other kind of object.
    SettingsDialogModel* model() const {
        return qobject_cast<SettingsDialogModel*>(dialog()->property("model").value<QObject*>());
    }
    QQuickItem* item(const QString& name) const { return scene->item(name); }
    // Types into the item with the focus, key by key, as a user does.
    void type(const QString& letters) {
        for (QChar c : letters) {
            // Qt's key codes for letters equal the codes of the capitals, so 'a' is sent as 65,
            // which is Qt::Key_A, while the event's text stays the small letter. Signs such as '@'
            // and '.' have no capital and go through unchanged.
            const int key = c.toUpper().unicode();
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            // The events go to the window, which passes them on to the item with the focus. The
            // caller has to set that focus first.
            QCoreApplication::sendEvent(&scene->window(), &down);
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&scene->window(), &up);
        }
        settle();
    }
    // Clicks the middle of the named item with the mouse, so the item has to be within the window
    // and not covered there. A missing name is reported and nothing is clicked.
    void press(const QString& name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        scene->click(scene->centreOf(target));
        settle();
    }

    kstest::SettingsWorld world;
    kstest::FakeClock clock;
    StoreTree tree;
    // The feedback page sends through this one: a service address where nothing listens.
    std::unique_ptr<Telemetry> telemetry = std::make_unique<Telemetry>(
        TelemetryConfig{.dsn = QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:1/42")});
    std::unique_ptr<kstest::QmlScene> scene;
};

} // namespace

TEST_F(SettingsPagesScreen, everyPageDrawsItsRowsAndEachIsPictured) {
    open(QStringLiteral("playback"));
    const struct {
        const char* page;
        const char* row; // one row the page draws
    } pages[] = {{"playback", "queue.clearOnPlay"}, {"audio", "output.exclusive"},   {"library", "format.show"},
                 {"window", "startup.view"},        {"commands", "remote.on"},       {"updates", "updates.auto"},
                 {"about", "telemetry.crashReports"}};
    // The pages are reached by pressing their sidebar entries in one open dialog, so this also
    // covers changing from page to page. The first press lands on the page that is already open.
    for (const auto& p : pages) {
        // Adds the page's name to a failure message, as the checks in the loop read the same for
        // each page.
        SCOPED_TRACE(p.page);
        press(QStringLiteral("settingsPage:") + QString::fromLatin1(p.page));
        EXPECT_EQ(model()->currentPage(), QString::fromLatin1(p.page));
        EXPECT_NE(item(QStringLiteral("settingRow:") + QString::fromLatin1(p.row)), nullptr);
        scene->save(QStringLiteral("settings_page_%1_1260x900").arg(QString::fromLatin1(p.page)));
    }
    // A row with nothing to show yet is not drawn: no scrobbler is connected, nothing waits.
    press(QStringLiteral("settingsPage:playback"));
    EXPECT_EQ(item(QStringLiteral("settingRow:listenbrainz.send")), nullptr);
    EXPECT_EQ(item(QStringLiteral("settingRow:lastfm.waiting")), nullptr);
}

TEST_F(SettingsPagesScreen, aSwitchPressedOnAPageStoresItsKey) {
    open(QStringLiteral("playback"));
    // The click toggles, so the test means something only if the setting starts off.
    ASSERT_FALSE(world.settings.clearQueueOnPlay());
    QQuickItem* row = item(QStringLiteral("settingRow:queue.clearOnPlay"));
    ASSERT_NE(row, nullptr);
    QQuickItem* control = nullptr;
    // The name settingSwitch does not say which setting it belongs to, so the switch is looked for
    // below its own row and not in the whole window.
    for (QQuickItem* child : row->findChildren<QQuickItem*>())
        if (child->objectName() == QStringLiteral("settingSwitch")) control = child;
    ASSERT_NE(control, nullptr);
    scene->click(scene->centreOf(control));
    ASSERT_TRUE(runUntil([this] { return world.settings.clearQueueOnPlay(); }));
    // Has the pending change written out before the file is read again below.
    world.flush();
    // A second Preferences and a second AppSettings read the file from scratch. The value they
    // give comes from the disk and not from the memory of the settings the page changed.
    Preferences reopened(world.support.filePath(QStringLiteral("preferences.json")));
    AppSettings again;
    again.load(reopened);
    EXPECT_TRUE(again.clearQueueOnPlay());
}

TEST_F(SettingsPagesScreen, theSidebarsWayInOpensTheWindowPageAtItsPagesRow) {
    // The page is left empty and the row alone decides where the dialog opens: nav.sections
    // belongs to the window page.
    open(QString(), QStringLiteral("nav.sections"));
    EXPECT_EQ(model()->currentPage(), QStringLiteral("window"));
    EXPECT_NE(item(QStringLiteral("settingRow:nav.sections")), nullptr);
}

TEST_F(SettingsPagesScreen, theNarrowWindowTheChangedRowsAloneAndASearch) {
    open(QStringLiteral("window"), {}, QSize(700, 600));
    scene->save(QStringLiteral("settings_page_window_700x600"));
    close();

    // Three settings of the window page are moved off their defaults while the dialog is closed.
    // With the filter on, two of their rows are checked as still drawn, while playbar.stars, which
    // was not touched, has to disappear.
    runTask(world.settings.setStartView(StartView::albums));
    runTask(world.settings.setNavShown(NavSection::genres, false));
    runTask(world.settings.setAnalyzerBands(48));
    open(QStringLiteral("window"));
    model()->chooseModifiedOnly(true);
    settle();
    EXPECT_NE(item(QStringLiteral("settingRow:startup.view")), nullptr);
    EXPECT_NE(item(QStringLiteral("settingRow:analyzer.bands")), nullptr);
    EXPECT_EQ(item(QStringLiteral("settingRow:playbar.stars")), nullptr);
    scene->save(QStringLiteral("settings_page_window_three_changed"));
    // The filter is taken off before the search, so that the hits do not depend on which rows were
    // changed.
    model()->chooseModifiedOnly(false);
    settle();

    // Part of a word is enough: "loud" has to find loudness.on. Search results carry the prefix
    // settingsHit: where page rows carry settingRow:, so a row left over from the page cannot pass
    // for a hit.
    model()->setQuery(QStringLiteral("loud"));
    settle();
    EXPECT_NE(item(QStringLiteral("settingsHit:loudness.on")), nullptr);
    scene->save(QStringLiteral("settings_search_loud"));
}

TEST_F(SettingsPagesScreen, serverNamesThatLookLikeMarkupOrReadRightToLeftShowAsWrittenInTheFacts) {
    // Read as rich text, this would lose its tags and show as Den in italics. The expected fact
    // further down contains the tags.
    const QString markup = QStringLiteral("<i>Den</i>");
    const QString arabic = QStringLiteral("\u0645\u0643\u062A\u0628\u0629 \u0627\u0644\u0628\u064A\u062A"); // "the home library"
    kstest::ScopeState scope({{QStringLiteral("d"), QStringLiteral("jellyfin"), markup, QStringLiteral("https://den.example"),
                               {QStringLiteral("Music")}},
                              {QStringLiteral("a"), QStringLiteral("jellyfin"), arabic, QStringLiteral("https://maktaba.example"),
                               {arabic}}},
                             {}, [](const QString& tag, const QString& label) {
                                 auto* source = new kstest::FakeBackend(QStringLiteral("fake:") + tag, label);
                                 // Both servers can convert to MP3 and nothing else, so there is
                                 // no codec to choose. That is why the page is expected to draw
                                 // the fixed fact quality.codecFixed and no quality.codec row.
                                 source->capabilities.transcodeCodecs = {ks::StreamCodec::mp3};
                                 return source;
                             });
    // The backends may be there later than the servers, and the facts need both. The size is
    // compared first, so the list is not indexed before it holds two servers.
    ASSERT_TRUE(runUntil([&] {
        const QList<ServerSource*> servers = scope.state->servers();
        return servers.size() == 2 && servers[0]->backend() && servers[1]->backend();
    }));
    tree.give(QStringLiteral("AppState"), scope.state.get());
    open(QString(), QStringLiteral("quality.connection"));
    // Gives an empty string when the row is not drawn or has no fact, so a missing row shows up as
    // a failed comparison instead of a crash.
    const auto factOf = [this](const char* row) {
        QQuickItem* view = item(QStringLiteral("settingRow:") + QString::fromLatin1(row));
        if (!view) return QString();
        for (QQuickItem* child : view->findChildren<QQuickItem*>())
            if (child->objectName() == QStringLiteral("settingFact")) return child->property("text").toString();
        return QString();
    };
    // One phrase for each server, in the order of the server list, joined by a comma. The
    // right-to-left name must not change the order of the stored text.
    EXPECT_EQ(factOf("quality.connection"),
              markup + QStringLiteral(" on your network, ") + arabic + QStringLiteral(" on your network"));
    EXPECT_EQ(factOf("quality.codecFixed"), QStringLiteral("MP3 \u00B7 the one every server is sure to have"));
    EXPECT_EQ(item(QStringLiteral("settingRow:quality.codec")), nullptr);
    scene->save(QStringLiteral("settings_page_audio_hostile_server_names"));
    close();
    // The window goes before the servers it drew.
    scene.reset();
}

TEST_F(SettingsPagesScreen, aHomeSectionDraggedByItsGripBelowTheNextStoresTheNewOrder) {
    // A copy of the order before the drag. The expectations below are built from it, so they hold
    // whatever the default order is.
    const QList<HomeSection> start = world.settings.homeOrder();
    open(QString(), QStringLiteral("home.sections"));
    const auto lineOf = [this](HomeSection section) { return item(QStringLiteral("sectionLine:") + toString(section)); };
    QQuickItem* first = lineOf(start[0]);
    QQuickItem* second = lineOf(start[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Grips are looked up inside their line, because the name sectionGrip does not say which
    // section it moves.
    QQuickItem* grip = kstest::itemNamed(first, QStringLiteral("sectionGrip"));
    ASSERT_NE(grip, nullptr);
    scene->save(QStringLiteral("settings_home_sections"));

    // Pressed on the grip and dropped just below the second line's centre.
    const QPointF from = scene->centreOf(grip);
    const double target = scene->centreOf(second).y() + 6;
    scene->mousePress(from);
    // Moves straight down in eight equal steps, so the list sees a drag and not one jump. Over a
    // distance of 48 the pointer stops at 6, 12 and so on up to 48, which makes the last step land
    // exactly on the drop point.
    for (int step = 1; step <= 8; ++step) scene->mouseMove(QPointF(from.x(), from.y() + (target - from.y()) * step / 8));
    // The button is still held here, so the picture shows the line in the middle of the drag.
    settle();
    scene->save(QStringLiteral("settings_home_sections_dragged"));
    scene->mouseRelease(QPointF(from.x(), target));
    ASSERT_TRUE(runUntil([&] { return world.settings.homeOrder().value(0) == start[1]; }));
    // Only the first two sections change places: A, B, C becomes B, A, C. Checking the third as
    // well shows that the drag did not push the line further down than meant.
    EXPECT_EQ(world.settings.homeOrder().mid(0, 3), (QList<HomeSection>{start[1], start[0], start[2]}));

    // Switched off from its line, a section keeps its place.
    settle();
    // The line is looked up again after the move, as the reordering may have put new items in
    // place of those found earlier.
    QQuickItem* toggle = kstest::itemNamed(lineOf(start[2]), QStringLiteral("sectionSwitch"));
    ASSERT_NE(toggle, nullptr);
    scene->click(scene->centreOf(toggle));
    ASSERT_TRUE(runUntil([&] { return world.settings.homeHidden().contains(start[2]); }));
    // Hidden sections are kept in a list of their own. The section is now in homeHidden and still
    // third in homeOrder, so it can come back where it was.
    EXPECT_EQ(world.settings.homeOrder().value(2), start[2]);
}

TEST_F(SettingsPagesScreen, theTurnedOffPanelListsItemsAsWrittenAndSaysWhenThereAreNone) {
    TurnedOff store(world.preferences.get());
    SourceIds sources;
    // The tag s is also what the item ids below begin with, in front of the tilde, which ties them
    // to this source.
    sources[QStringLiteral("s")] = QStringLiteral("plex:m1");
    store.useBackend(sources, false);
    tree.give(QStringLiteral("TurnedOff"), &store);
    open(QString(), QStringLiteral("library.turnedOff"));
    ASSERT_NE(item(QStringLiteral("turnedOffEmpty")), nullptr);
    EXPECT_TRUE(item(QStringLiteral("turnedOffEmpty"))->isVisible());
    EXPECT_TRUE(item(QStringLiteral("turnedOffNote"))->isVisible());
    scene->save(QStringLiteral("settings_turned_off_empty"));

    OffItem markup;
    markup.kind = ks::ItemKind::album;
    markup.id = QStringLiteral("s~al1");
    markup.name = QStringLiteral("<img src=x>");
    markup.detail = QStringLiteral("<b>Cy</b> Moor");
    OffItem arabic;
    arabic.kind = ks::ItemKind::artist;
    arabic.id = QStringLiteral("s~ar1");
    arabic.name = QStringLiteral("\u0641\u064A\u0631\u0648\u0632");
    store.set({markup, arabic}, true);
    // Rows are numbered from 0, so the presence of row 1 means that both items have been drawn.
    ASSERT_TRUE(runUntil([&] { return item(QStringLiteral("turnedOffRow:1")) != nullptr; }));
    settle();
    EXPECT_FALSE(item(QStringLiteral("turnedOffEmpty"))->isVisible());
    QStringList names;
    for (QQuickItem* text : scene->items(QStringLiteral("turnedOffName"))) names.append(text->property("text").toString());
    // The panel does not keep the order in which the items were given: the album was set first,
    // yet the artist is listed first. The press on row 0 below relies on this, as it must turn the
    // artist back on.
    EXPECT_EQ(names, (QStringList{arabic.name, markup.name}));
    scene->save(QStringLiteral("settings_turned_off_hostile_names"));

    QQuickItem* turnOn = kstest::itemNamed(item(QStringLiteral("turnedOffRow:0")), QStringLiteral("turnedOffTurnOn"));
    ASSERT_NE(turnOn, nullptr);
    scene->click(scene->centreOf(turnOn));
    ASSERT_TRUE(runUntil([&] { return !store.isOff(ks::ItemKind::artist, arabic.id); }));
    // With one item left its row has number 0, so row 1 has to go.
    EXPECT_TRUE(runUntil([&] { return item(QStringLiteral("turnedOffRow:1")) == nullptr; }));
    close();
    // The store is a local of this test, so the window that draws from it is destroyed before the
    // store is.
    scene.reset();
}

TEST_F(SettingsPagesScreen, theMiniPlayersPositionIsPickedOnItsLittleScreen) {
    // The position applies only while the mini player comes in by itself.
    runTask(world.settings.setMiniMode(MiniPlayerMode::auto_));
    open(QString(), QStringLiteral("mini.position"));
    ASSERT_NE(item(QStringLiteral("miniPositionPicker")), nullptr);
    // With two displays the screen is chosen from a selector and the dot stays hidden.
    EXPECT_TRUE(item(QStringLiteral("miniPositionScreenSelect"))->isVisible());
    EXPECT_FALSE(item(QStringLiteral("miniPositionScreenDot"))->isVisible());
    EXPECT_EQ(item(QStringLiteral("miniPositionCaption"))->property("text").toString(),
              QStringLiteral("Bottom right \u00B7 the main window\u2019s screen"));
    scene->save(QStringLiteral("settings_mini_position_two_screens"));

    press(QStringLiteral("miniCorner:topLeft"));
    // The press is followed through to the stored setting before the caption is read, because the
    // caption is expected to reflect the new value. The screen part of the caption stays as it
    // was.
    ASSERT_TRUE(runUntil([this] { return world.settings.miniCorner() == ScreenCorner::topLeft; }));
    settle();
    EXPECT_EQ(item(QStringLiteral("miniPositionCaption"))->property("text").toString(),
              QStringLiteral("Top left \u00B7 the main window\u2019s screen"));
    // The sketch stands in the chosen corner's cell.
    QQuickItem* chosen = item(QStringLiteral("miniCorner:topLeft"));
    // Looked up inside the chosen corner's cell, so a chip standing in another corner would not
    // satisfy the check.
    QQuickItem* chip = kstest::itemNamed(chosen, QStringLiteral("miniPositionChip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisible());
    press(QStringLiteral("miniPositionPreview"));
    scene->save(QStringLiteral("settings_mini_position_top_left"));
}

TEST_F(SettingsPagesScreen, aShortcutIsCapturedFromAKeyPressAndAConflictAsksBeforeItMoves) {
    open(QString(), QStringLiteral("commands.playback.shuffle"));
    QQuickItem* cell = item(QStringLiteral("commands.cell.playback.shuffle"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(kstest::itemNamed(cell, QStringLiteral("commandCellText"))->property("text").toString(), QStringLiteral("S"));
    // A press on the cell starts recording, and the text that showed the shortcut turns into the
    // prompt. The next key then belongs to the row.
    press(QStringLiteral("commands.cell.playback.shuffle"));
    EXPECT_EQ(kstest::itemNamed(cell, QStringLiteral("commandCellText"))->property("text").toString(),
              QStringLiteral("Press keys\u2026"));
    scene->save(QStringLiteral("settings_command_recording"));

    // R is Repeat's: the row asks, and the search field or another command never saw the key.
    scene->keyClick(Qt::Key_R);
    settle();
    QQuickItem* below = item(QStringLiteral("commandBelow"));
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->property("text").toString(), QStringLiteral("R is already assigned to Repeat."));
    // The keymap is empty although Shuffle shows S, so default shortcuts are not kept in it. It
    // must stay empty here, as a conflict stores nothing until the replacement is confirmed.
    EXPECT_TRUE(world.settings.keymap().empty());
    scene->save(QStringLiteral("settings_command_conflict"));

    press(QStringLiteral("commandReplace"));
    // Gives the keys in force for a command, worked out from the command itself and the stored
    // keymap.
    const auto keys = [this](const char* id) { return keysOf(commandById(QString::fromLatin1(id)), world.settings.keymap()); };
    // The list must be exactly R: the new key takes the place of the default S and is not added to
    // it. Repeat loses R in the same step, so that one key never starts both commands.
    ASSERT_TRUE(runUntil([&] { return keys("playback.shuffle") == QStringList{QStringLiteral("R")}; }));
    EXPECT_TRUE(keys("playback.repeat").isEmpty());
    settle();
    EXPECT_EQ(kstest::itemNamed(item(QStringLiteral("commands.cell.playback.repeat")), QStringLiteral("commandCellText"))
                  ->property("text")
                  .toString(),
              QStringLiteral("Not assigned"));
    scene->save(QStringLiteral("settings_command_replaced"));
}

TEST_F(SettingsPagesScreen, theFormatTagsGroupPreviewsAMadeUpLineWithoutALibraryAndFollowsTheSwitches) {
    // No AppState is given to the tree, so the title checked below cannot come from a server's
    // library.
    open(QStringLiteral("library"));
    ASSERT_NE(item(QStringLiteral("formatPreview")), nullptr);
    EXPECT_EQ(item(QStringLiteral("formatPreviewTitle"))->property("text").toString(), QStringLiteral("Low Orbit"));
    QQuickItem* tag = item(QStringLiteral("formatPreviewTag"));
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->isVisible());
    scene->save(QStringLiteral("settings_format_preview"));
    // The setting is changed behind the page's back and not by a click. The tag found earlier is
    // expected to hide, so the same item is asked again.
    runTask(world.settings.setShowFormat(false));
    EXPECT_TRUE(runUntil([&] { return !tag->isVisible(); }));
}

TEST_F(SettingsPagesScreen, theFeedbackPanelSendsOnlyAMessageKeepsItOnAFailureAndThanksOnceSent) {
    open(QStringLiteral("feedback"));
    QQuickItem* message = item(QStringLiteral("feedback.message"));
    QQuickItem* email = item(QStringLiteral("feedback.email"));
    ASSERT_NE(message, nullptr);
    ASSERT_NE(email, nullptr);
    // Looks the button up on each call and reads its present state, so it can be used before and
    // after the text changes.
    const auto sendable = [&] { return item(QStringLiteral("feedback.send"))->property("actionable").toBool(); };
    EXPECT_FALSE(sendable());
    scene->save(QStringLiteral("settings_feedback_empty"));

    // Blank text is no message, and Enter in the address field does not send it.
    message->setProperty("text", QStringLiteral("  \n\t "));
    settle();
    EXPECT_FALSE(sendable());
    // Return goes to the item with the focus, so the address field must have it first. The error
    // line stays hidden afterwards, as no sending was tried.
    email->forceActiveFocus();
    scene->keyClick(Qt::Key_Return);
    settle();
    EXPECT_FALSE(item(QStringLiteral("feedback.error"))->isVisible());

    // Nothing answers: the connection line, and both texts stay to be sent again.
    message->setProperty("text", QStringLiteral("The queue forgets its place."));
    email->forceActiveFocus();
    // Typed with blanks at both ends on purpose. The field has to keep them as written, and the
    // request further down has to carry the address without them.
    type(QStringLiteral("  ada@example.com "));
    ASSERT_TRUE(sendable());
    press(QStringLiteral("feedback.send"));
    ASSERT_TRUE(runUntil([&] { return item(QStringLiteral("feedback.error"))->isVisible(); }));
    settle();
    // Only the beginning is compared, since the line ends in an address that this test does not
    // depend on.
    EXPECT_TRUE(item(QStringLiteral("feedback.error"))->property("text").toString().startsWith(
        QStringLiteral("That could not be sent. Check the connection and try again, or email ")));
    EXPECT_EQ(message->property("text").toString(), QStringLiteral("The queue forgets its place."));
    EXPECT_EQ(email->property("text").toString(), QStringLiteral("  ada@example.com "));
    scene->save(QStringLiteral("settings_feedback_network_failure"));

    // The service refuses: the line that asks to try later.
    kstest::TestHttpServer server;
    // The 42 in the path is the last part of the service address given to the new Telemetry below.
    // The two have to agree, or the request would miss this route.
    server.route("POST", QStringLiteral("/api/42/envelope/"), kstest::TestHttpServer::Reply::withStatus(503));
    // Replaced while the dialog stays open, so the form keeps its texts. The earlier send has
    // already ended in its error line, so the old object is no longer needed for it.
    telemetry = std::make_unique<Telemetry>(TelemetryConfig{
        .dsn = QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/42").arg(server.port())});
    press(QStringLiteral("feedback.send"));
    // The error line is still visible from the first failure, so waiting for its visibility would
    // succeed at once. The test waits for the wording that belongs to a refusal.
    ASSERT_TRUE(runUntil([&] {
        return item(QStringLiteral("feedback.error"))->property("text").toString().startsWith(
            QStringLiteral("That could not be sent just now. Try again later, or email "));
    }));

    // Accepted: the thanks, the address sent trimmed, and "Write another" gives an empty form.
    server.route("POST", QStringLiteral("/api/42/envelope/"), kstest::TestHttpServer::Reply::json("{}"));
    press(QStringLiteral("feedback.send"));
    ASSERT_TRUE(runUntil([&] {
        QQuickItem* sent = item(QStringLiteral("feedback.sent"));
        return sent && sent->isVisible();
    }));
    settle();
    // Two requests: the refused one and the accepted one. The very first attempt went to the
    // address where nothing listens and never reached this server, so back() is the accepted one.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests().back().body.contains("\"contact_email\":\"ada@example.com\""))
        << server.requests().back().body.left(600).toStdString();
    EXPECT_TRUE(server.requests().back().body.contains("The queue forgets its place."));
    scene->save(QStringLiteral("settings_feedback_sent"));
    press(QStringLiteral("feedbackWriteAnother"));
    EXPECT_TRUE(item(QStringLiteral("feedback.message"))->isVisible());
    EXPECT_EQ(item(QStringLiteral("feedback.message"))->property("text").toString(), QString());
    EXPECT_EQ(item(QStringLiteral("feedback.email"))->property("text").toString(), QString());

    // A pasted text longer than the limit is cut to it.
    item(QStringLiteral("feedback.message"))->setProperty("text", QString(4100, QLatin1Char('w')));
    settle();
    // Of the 4100 letters set above, the last 100 are dropped. The text is set as a whole, so the
    // limit has to hold without any key being pressed.
    EXPECT_EQ(item(QStringLiteral("feedback.message"))->property("text").toString().size(), 4000);
    scene->save(QStringLiteral("settings_feedback_4000_characters"));
}

// A copy that cannot update itself says so, and its check button changes nothing.
TEST_F(SettingsPagesScreen, theUpdatesCardOfACopyThatCannotUpdateItself) {
    QTemporaryDir cache;
    UpdaterParts parts;
    // This flag makes it a copy that cannot update itself, and the badge, the line and the state
    // checked below follow from it.
    parts.target.installed = false;
    parts.downloadFolder = cache.filePath(QStringLiteral("kestrand-update"));
    parts.clock = &clock;
    // The version passed here is the one the card has to show.
    Updater updater(QStringLiteral("2.1.0"), world.settings, parts);
    tree.give(QStringLiteral("Updater"), &updater);
    open(QStringLiteral("updates"));
    const auto text = [&](const char* name) { return item(QString::fromLatin1(name))->property("text").toString(); };
    EXPECT_EQ(text("updateVersion"), QStringLiteral("2.1.0"));
    EXPECT_EQ(text("updateBadge"), QStringLiteral("Development build"));
    EXPECT_EQ(text("updateLine"), QStringLiteral("Only an installed copy of Kestrand updates itself."));
    EXPECT_EQ(text("updateButton"), QStringLiteral("Check for updates"));
    // The button can be pressed even in such a copy, so the press below really reaches it. It must
    // leave the state at dev and the badge as it was.
    ASSERT_TRUE(item(QStringLiteral("updateButton"))->property("actionable").toBool());
    scene->save(QStringLiteral("settings_updates_development_build"));
    press(QStringLiteral("updateButton"));
    EXPECT_EQ(updater.state(), UpdateState::dev);
    EXPECT_EQ(text("updateBadge"), QStringLiteral("Development build"));
}

// Without a remote control the rows under the switch say it is off and copy nothing.
TEST_F(SettingsPagesScreen, theRemoteRowsWithoutARemoteControlSayOffAndCopyNothing) {
    // The switch is on, but the tree was given no remote control. The status has to tell what is
    // running and not what the switch says.
    runTask(world.settings.setRemoteOn(true));
    open(QStringLiteral("commands"), QStringLiteral("remote.status"));
    ASSERT_NE(item(QStringLiteral("remote.status")), nullptr);
    EXPECT_EQ(item(QStringLiteral("remote.status"))->property("text").toString(), QStringLiteral("Off"));
    ASSERT_NE(item(QStringLiteral("remote.urls")), nullptr);
    // With no remote control there are no addresses to copy, so the button must not be actionable.
    EXPECT_FALSE(item(QStringLiteral("remote.urls"))->property("actionable").toBool());
    scene->save(QStringLiteral("settings_commands_remote_off"));
}

TEST_F(SettingsPagesScreen, theOpensInCardsDrawTheirPicturesInTheAccentOnlyWhenChosen) {
    open(QStringLiteral("window"), QStringLiteral("openFile.view"));
    // A missing picture is reported with its kind and counts as not chosen. EXPECT is used because
    // ASSERT returns without a value, which a lambda that returns bool does not allow.
    const auto chosen = [this](const char* kind) {
        QQuickItem* art = item(QStringLiteral("openInArt:") + QString::fromLatin1(kind));
        EXPECT_NE(art, nullptr) << kind;
        return art && art->property("selected").toBool();
    };
    EXPECT_FALSE(chosen("window"));
    EXPECT_TRUE(chosen("mini")); // the default
    EXPECT_FALSE(chosen("last"));
    // Changed through the settings while the page is open. The highlight has to move from one card
    // to the other, so the old one is checked as well as the new.
    runTask(world.settings.setOpenFileView(OpenFileView::last));
    settle();
    EXPECT_FALSE(chosen("mini"));
    EXPECT_TRUE(chosen("last"));
    scene->save(QStringLiteral("settings_window_opens_in_last_used"));
    // The cards take their height, under the row's text.
    QQuickItem* cards = item(QStringLiteral("settingCards"));
    QQuickItem* label = nullptr;
    for (QQuickItem* child : item(QStringLiteral("settingRow:openFile.view"))->findChildren<QQuickItem*>())
        if (child->objectName() == QStringLiteral("kitRowDesc")) label = child;
    ASSERT_NE(cards, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_GT(cards->height(), 100);
    // The cards and the text may have different parents, so both points are turned into scene
    // coordinates first. The top edge of the cards must be at or below the bottom edge of the
    // description.
    EXPECT_GE(cards->mapToScene(QPointF()).y(), label->mapToScene(QPointF(0, label->height())).y());
}
