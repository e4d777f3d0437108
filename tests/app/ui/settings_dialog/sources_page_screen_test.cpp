// The Sources page of the real settings dialog over the program's own objects: a fresh profile,
// a music folder made by the fixtures and read by the real folder source, and a real Subsonic
// server on 127.0.0.1. The folders panel with its counts, renames and removal, the share
// dialog's refusal, and the server panel's card, failed add and removal.
#include "app/backends/local/local_backend.h"
#include "app/sources/app_state.h"
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/settings_dialog/settings_dialog_model.h"
#include "app/ui/settings_dialog/settings_place.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/folder_library.h"
#include "tests/support/program_world.h"
#include "ks_core/base/detached_task.h"
#include "tests/support/supysonic_server.h"
#include "tests/support/task_runner.h"
#include "tests/support/test_http_server.h"
#include "app/core/artists/artists_pass.h"
#include "app/start/store_tree.h"

#include <QDir>
#include <algorithm>
#include <QKeyEvent>
#include <QQuickItem>
#include <QSet>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using kstest::runTask;
using kstest::runUntil;

namespace {
namespace sources_page {

// The smallest scene that can host the real dialog. C++ calls open() by name, and both parameters
// are untyped in QML, so the caller has to pass them as QVariant. What showSettingsDialog returns
// is kept in route for as long as the root item lives.
const char* const hostQml = R"(
import QtQuick
import Kestrand

Rectangle {
    id: root
    color: Fx.base
    property var route: null
    function open(page, row) { route = SettingsDialogHost.showSettingsDialog(root, page, row) }
}
)";

// One album in a one-element list. Its three titles are the source of the "3 tracks" that the
// folders panel test expects both on the folder's row and in the total, so adding or dropping a
// title here changes those expectations.
std::vector<kstest::FixtureAlbum> harbourAlbum() {
    kstest::FixtureAlbum album;
    album.artist = QStringLiteral("Ola Brandt");
    album.title = QStringLiteral("Harbour Lights");
    album.year = 2018;
    album.genre = QStringLiteral("Folk");
    album.tracks = {QStringLiteral("Low Tide"), QStringLiteral("Harbour Wall"), QStringLiteral("Night Ferry")};
    album.seconds = 20;
    return {album};
}

// Every test gets its own instance, and with it a new world and no scene until open() is called.
// The helpers find items by object name and act through real clicks and key events. Those that
// assert can only end themselves, so a test that must stop with them wraps the call in
// ASSERT_NO_FATAL_FAILURE.
class SourcesPage : public ::testing::Test {
protected:
    // The remembered place is reached through a static call and belongs to no fixture object, so
    // it is put back to its default here. Otherwise a test could start from the place an earlier
    // one in the same process had left.
    void SetUp() override { app::SettingsPlace::last() = app::SettingsPlace{}; }
    void TearDown() override {
        // The menu host is a single instance shared by the whole process and outlives the scene,
        // so whatever it has open is closed while the items of the window still exist.
        app::FxMenuHost::instance().closeCurrent();
        scene.reset();
    }

    void open(const QString& page = QStringLiteral("sources")) {
        // The window is made on the first call and used again by later ones. Building it this late
        // lets a test load the world or add a folder first, so that the dialog opens over that
        // state.
        if (!scene) scene = world.show(QString::fromLatin1(hostQml), QSize(1260, 900));
        QMetaObject::invokeMethod(scene->root(), "open", Q_ARG(QVariant, page), Q_ARG(QVariant, QString()));
        // Existing is not enough: the item appears first and its content then fades in. Waiting
        // for an opacity of exactly 1 keeps clicks and pictures out of the transition.
        ASSERT_TRUE(runUntil([this] { return scene->item(QStringLiteral("settingsDialog")) != nullptr; }));
        ASSERT_TRUE(runUntil([this] { return scene->property(QStringLiteral("dialogContent"), "opacity").toDouble() == 1; }));
        settle();
    }
    // Lets bindings, layout and focus changes catch up over four frames, then handles what was
    // queued meanwhile. It is a fixed, short wait and promises nothing about scans, network
    // replies or other background work; those need runUntil with a condition.
    void settle() {
        for (int i = 0; i < 4; ++i) scene->waitForFrame();
        QCoreApplication::processEvents();
    }
    // Several items may share a name, so the first visible one is taken. Visibility in Qt Quick
    // includes the parents, so an item inside a hidden panel counts as not shown, while one that
    // is merely transparent still counts as shown.
    QQuickItem* shown(const QString& name) const {
        for (QQuickItem* item : scene->items(name))
            if (item->isVisible()) return item;
        return nullptr;
    }
    QString text(const QString& name) const {
        QQuickItem* item = shown(name);
        return item ? item->property("text").toString() : QStringLiteral("(not shown)");
    }
    // False means either that no such item is visible or that it is there and refuses to act. A
    // test that cares which of the two it is has to check shown() as well.
    bool actionable(const QString& name) const {
        QQuickItem* item = shown(name);
        return item && item->property("actionable").toBool();
    }
    void press(const QString& name) {
        QQuickItem* target = shown(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        // The click goes to a point in the window and not to the item itself, so anything lying
        // over the centre of the target would receive it instead. That is why the dialogs are
        // waited for and settled before a press.
        scene->click(scene->centreOf(target));
        settle();
    }
    // Letters as the keyboard types them into the focused field.
    void type(const QString& letters) {
        for (QChar c : letters) {
            // Qt's key codes for these characters equal the code of the upper-case form: 'b'
            // becomes 0x42, which is Qt::Key_B, and a backslash stays 0x5C. The event's text still
            // carries the character as given, and that is what a field inserts, so capitals need
            // no Shift modifier.
            const int key = c.toUpper().unicode();
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            // sendEvent delivers at once, and the window passes the key to whichever item has the
            // active focus. The letters therefore land in order, but only in the right field if
            // the caller has focused it beforehand.
            QCoreApplication::sendEvent(&scene->window(), &down);
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&scene->window(), &up);
        }
        settle();
    }
    // The folder's row text of that part ("folderState", "sourceName", ...).
    QString folderText(const QString& id, const QString& part) const {
        // Rows carry the folder's id in their name, so the search for a part stays inside one row
        // and cannot pick up the same part of another folder.
        QQuickItem* row = scene->item(QStringLiteral("folderRow:") + id);
        if (!row) return QStringLiteral("(no row)");
        for (QQuickItem* child : row->findChildren<QQuickItem*>())
            if (child->objectName() == part && child->isVisible()) return child->property("text").toString();
        // A hidden part is reported like an absent one, for example "(no folderState)", so a
        // failed comparison names the part that was being looked for.
        return QStringLiteral("(no ") + part + QLatin1Char(')');
    }
    // Gives an id only when there is exactly one folder. None and several both give an empty
    // string, so the callers' check for an empty id also proves that nothing else was added.
    QString onlyFolderId() const {
        const QList<ks::Library> libraries = world.state().folders()->libraries();
        return libraries.size() == 1 ? libraries.first().id : QString();
    }
    // Asks to remove with the button of that name and answers the question: "confirm", "cancel"
    // or "dismiss" (Escape).
    void removeAnswering(const QString& button, const QString& confirmName, const char* answer) {
        press(button);
        ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("confirmDialog")) != nullptr; }));
        settle();
        const QString how = QString::fromLatin1(answer);
        // Any answer other than "confirm" and "cancel" falls through to Escape, so a misspelt word
        // acts as a dismissal. confirmName is used for "confirm" alone; the cancel button has the
        // same name for folders and servers.
        if (how == QStringLiteral("confirm")) press(confirmName);
        else if (how == QStringLiteral("cancel")) press(QStringLiteral("confirmCancel"));
        else scene->keyClick(Qt::Key_Escape);
        // Returning only once the question is gone lets the next call start cleanly: its wait for
        // "confirmDialog" could otherwise be met by the dialog that is still closing.
        ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("confirmDialog")) == nullptr; }));
        settle();
    }

    // Declared before the scene, so it is destroyed after it: members go in reverse order, and the
    // items on screen use the objects this world owns.
    kstest::ProgramWorld world;
    std::unique_ptr<kstest::QmlScene> scene;
};

TEST_F(SourcesPage, theFoldersPanelCountsRenamesAndRemovesAFolderOnlyWhenTheUserSaysSo) {
    world.load();
    ASSERT_NO_FATAL_FAILURE(open());
    // Nothing yet: the "No server" card, no folder, nothing to rescan and no total.
    EXPECT_NE(shown(QStringLiteral("noServerCard")), nullptr);
    EXPECT_EQ(text(QStringLiteral("foldersEmpty")), QStringLiteral("No folders yet."));
    EXPECT_FALSE(actionable(QStringLiteral("folders.rescanAll")));
    EXPECT_TRUE(actionable(QStringLiteral("folders.add")));
    EXPECT_EQ(shown(QStringLiteral("foldersTotal")), nullptr);
    scene->save(QStringLiteral("settings_sources_empty"));

    // The last part of this path matters: "Music" is the name the row is expected to show by
    // default, and the name it must return to when a blank rename is entered.
    const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
    kstest::makeFolderLibrary(music, harbourAlbum());
    world.addFolder(music);
    settle();
    const QString id = onlyFolderId();
    ASSERT_FALSE(id.isEmpty());
    // The scan runs in the background, so the row's own text is polled until it reports the three
    // fixture tracks. The checks after it can then read the name, path and total directly.
    ASSERT_TRUE(runUntil([&] { return folderText(id, QStringLiteral("folderState")) == QStringLiteral("3 tracks"); }));
    EXPECT_EQ(folderText(id, QStringLiteral("sourceName")), QStringLiteral("Music"));
    EXPECT_EQ(folderText(id, QStringLiteral("folderPath")), music);
    EXPECT_EQ(text(QStringLiteral("foldersTotal")), QStringLiteral("3 tracks"));
    EXPECT_TRUE(actionable(QStringLiteral("folders.rescanAll")));
    scene->save(QStringLiteral("settings_sources_one_folder"));

    // A rename in place is saved with Enter; a blank one gives back the folder's own name.
    const auto rename = [&](const QString& typed) {
        // The name view is recognised by its fieldName property, because the edit field of that
        // name is not shown until start() has been called. The assertions return from this lambda
        // only, hence the wrapping at each call.
        QQuickItem* row = scene->item(QStringLiteral("folderRow:") + id);
        QQuickItem* nameView = nullptr;
        for (QQuickItem* child : row->findChildren<QQuickItem*>())
            if (child->property("fieldName").toString() == QStringLiteral("folderNameField")) nameView = child;
        ASSERT_NE(nameView, nullptr);
        QMetaObject::invokeMethod(nameView, "start");
        ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("folderNameField")) != nullptr; }));
        settle();
        // One Backspace has to clear the whole old name, since the next check expects exactly
        // "Shelf" and not "MusicShelf" or "MusiShelf". This relies on the field opening with its
        // text selected.
        scene->keyClick(Qt::Key_Backspace);
        type(typed);
        scene->keyClick(Qt::Key_Return);
        settle();
    };
    ASSERT_NO_FATAL_FAILURE(rename(QStringLiteral("Shelf")));
    ASSERT_TRUE(runUntil([&] { return folderText(id, QStringLiteral("sourceName")) == QStringLiteral("Shelf"); }));
    // A name that looks like markup is drawn as it stands.
    ASSERT_NO_FATAL_FAILURE(rename(QStringLiteral("<b>Den</b>")));
    ASSERT_TRUE(runUntil([&] { return folderText(id, QStringLiteral("sourceName")) == QStringLiteral("<b>Den</b>"); }));
    // The text property would read "<b>Den</b>" even if the item drew it as bold, so equal text
    // proves nothing about the drawing. The format has to be checked on its own.
    for (QQuickItem* child : scene->item(QStringLiteral("folderRow:") + id)->findChildren<QQuickItem*>())
        if (child->objectName() == QStringLiteral("sourceName")) EXPECT_EQ(child->property("textFormat").toInt(), int(Qt::PlainText));
    scene->save(QStringLiteral("settings_sources_folder_markup_name"));
    ASSERT_NO_FATAL_FAILURE(rename(QStringLiteral("   ")));
    ASSERT_TRUE(runUntil([&] { return folderText(id, QStringLiteral("sourceName")) == QStringLiteral("Music"); }));

    // An open rename lives through a rescan of its folder; Escape then keeps the old name.
    QQuickItem* nameView = nullptr;
    for (QQuickItem* child : scene->item(QStringLiteral("folderRow:") + id)->findChildren<QQuickItem*>())
        if (child->property("fieldName").toString() == QStringLiteral("folderNameField")) nameView = child;
    ASSERT_NE(nameView, nullptr);
    QMetaObject::invokeMethod(nameView, "start");
    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("folderNameField")) != nullptr; }));
    // No Backspace this time: the first letter replaces the selected old name, so the field holds
    // "Half typed" alone, which is what must still be there after the rescan.
    type(QStringLiteral("Half typed"));
    runTask(world.state().rescanFolder(id), 30s);
    // The task and the scanning flag are both waited for, so the field is looked at after the
    // whole scan has passed over its row and not somewhere in the middle of it.
    ASSERT_TRUE(runUntil([&] { return !world.state().folders()->scanning(); }, 30s));
    settle();
    ASSERT_NE(shown(QStringLiteral("folderNameField")), nullptr);
    EXPECT_EQ(text(QStringLiteral("folderNameField")), QStringLiteral("Half typed"));
    scene->keyClick(Qt::Key_Escape);
    settle();
    EXPECT_EQ(shown(QStringLiteral("folderNameField")), nullptr);
    EXPECT_EQ(folderText(id, QStringLiteral("sourceName")), QStringLiteral("Music"));
    // The field must use up the Escape itself. Had the key travelled on to the dialog, the rename
    // and the whole settings dialog would have closed together.
    EXPECT_NE(shown(QStringLiteral("settingsDialog")), nullptr);

    // Removing asks; "Cancel" and a dismissal both keep the folder.
    const QString remove = QStringLiteral("folderRemove:") + id;
    ASSERT_NO_FATAL_FAILURE(removeAnswering(remove, QStringLiteral("folderRemoveConfirm"), "cancel"));
    ASSERT_NO_FATAL_FAILURE(removeAnswering(remove, QStringLiteral("folderRemoveConfirm"), "dismiss"));
    EXPECT_EQ(world.state().folders()->libraries().size(), 1);
    // The third question is answered step by step instead of through removeAnswering, because its
    // title has to be read and its picture taken while it is still open.
    press(remove);
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("confirmDialog")) != nullptr; }));
    settle();
    EXPECT_EQ(text(QStringLiteral("alertTitle")), QStringLiteral("Stop indexing Music?"));
    scene->save(QStringLiteral("settings_sources_remove_folder"));
    press(QStringLiteral("folderRemoveConfirm"));
    ASSERT_TRUE(runUntil([&] { return world.state().folders()->libraries().isEmpty(); }, 20s));
    settle();
    EXPECT_EQ(text(QStringLiteral("foldersEmpty")), QStringLiteral("No folders yet."));
    EXPECT_EQ(shown(QStringLiteral("foldersTotal")), nullptr);
}

TEST_F(SourcesPage, theShareDialogRefusesAnAddressWithoutAShareAndKeepsItsFields) {
    world.load();
    ASSERT_NO_FATAL_FAILURE(open());
    press(QStringLiteral("folders.addShare"));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("addShareDialog")) != nullptr; }));
    settle();
    // The help speaks of this system's parts, not another's.
    EXPECT_TRUE(text(QStringLiteral("shareHelp")).contains(QStringLiteral("system keyring")));
    EXPECT_FALSE(text(QStringLiteral("shareHelp")).contains(QStringLiteral("Windows")));
    press(QStringLiteral("shareAddress"));
    // In C++ source each pair of backslashes is one character, so this types \\box: a computer
    // name with no share after it. The message expected below reads \\nas\Music in the same way.
    type(QStringLiteral("\\\\box"));
    EXPECT_EQ(text(QStringLiteral("shareAddress")), QStringLiteral("\\\\box"));
    press(QStringLiteral("shareAdd"));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("shareError")) != nullptr; }));
    EXPECT_EQ(text(QStringLiteral("shareError")), QStringLiteral("Enter the folder's network address, like \\\\nas\\Music"));
    // A refusal must leave things as they were: the dialog stays open for a correction and no
    // folder has been registered.
    EXPECT_NE(shown(QStringLiteral("addShareDialog")), nullptr);
    EXPECT_TRUE(world.state().folders()->libraries().isEmpty());
    scene->save(QStringLiteral("settings_sources_share_refused"));
    press(QStringLiteral("shareCancel"));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("addShareDialog")) == nullptr; }));
}

// The share dialog from the keyboard: it opens with its address field focused, so typing lands
// there; Tab and Enter act inside it, never on the settings dialog behind; Escape closes it and
// gives the keys back to the settings dialog, whose own Escape then closes it too.
TEST_F(SourcesPage, theShareDialogOwnsTheKeyboardWhileOpenAndEscapeGivesItBack) {
    world.load();
    ASSERT_NO_FATAL_FAILURE(open());
    press(QStringLiteral("folders.addShare"));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("addShareDialog")) != nullptr; }));
    settle();
    // Climbs from the item with the active focus to its parents, so a field counts as focused even
    // when an inner part of it holds the focus. If nothing of that name is shown, no item on the
    // way up can match and the answer is false.
    const auto focusInside = [this](const QString& name) {
        const QQuickItem* ancestor = shown(name);
        for (const QQuickItem* at = scene->window().activeFocusItem(); at; at = at->parentItem())
            if (at == ancestor) return true;
        return false;
    };
    EXPECT_TRUE(focusInside(QStringLiteral("shareAddress")));
    type(QStringLiteral("\\\\box"));
    EXPECT_EQ(text(QStringLiteral("shareAddress")), QStringLiteral("\\\\box"));

    scene->keyClick(Qt::Key_Tab);
    EXPECT_TRUE(focusInside(QStringLiteral("shareUser")));
    scene->keyClick(Qt::Key_Tab);
    EXPECT_TRUE(focusInside(QStringLiteral("sharePassword")));
    // Enter in the last field submits the form. The address is still \\box, so the refusal
    // appears, and that error is the proof that the key reached this dialog and not the one behind
    // it.
    scene->keyClick(Qt::Key_Return);
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("shareError")) != nullptr; }));
    settle();
    EXPECT_NE(shown(QStringLiteral("addShareDialog")), nullptr);
    EXPECT_NE(shown(QStringLiteral("settingsDialog")), nullptr);

    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("addShareDialog")) == nullptr; }));
    EXPECT_TRUE(focusInside(QStringLiteral("settingsDialog")));
    scene->keyClick(Qt::Key_Escape);
    // Looks for the item itself and not for a visible one, so the wait ends only when the settings
    // dialog has really gone and not when it is just hidden.
    EXPECT_TRUE(runUntil([this] { return scene->item(QStringLiteral("settingsDialog")) == nullptr; }));
}

// The folder picker from the keyboard alone: it opens in the home folder; Tab reaches its folder
// list, the first folder current; Down moves, Enter opens the current folder; the Open button,
// reached by Tab, adds the folder that is current.
TEST_F(SourcesPage, theFolderPickerOpensAtHomeAndChoosesAFolderFromTheKeyboard) {
    world.load();
    ASSERT_NO_FATAL_FAILURE(open());
    // The home folder lies under the test's own root and holds only what is made here. The number
    // of entries in the picker is therefore known exactly: "Alpha" and "Beta" make two, and
    // "Inner" shows up only inside "Beta".
    const QDir home(QDir(world.root()).filePath(QStringLiteral("Home")));
    for (const char* sub : {"Alpha", "Beta/Inner"}) ASSERT_TRUE(home.mkpath(QString::fromLatin1(sub)));
    // The old value is read by the member initialiser, which runs before the constructor's body
    // overwrites the variable. The destructor puts it back on every way out, including the early
    // return of a failed ASSERT, so later tests in the process do not inherit this home.
    struct HomeFor {
        QByteArray was = qgetenv("HOME");
        explicit HomeFor(const QString& path) { qputenv("HOME", path.toUtf8()); }
        ~HomeFor() { qputenv("HOME", was); }
    } homeForThisTest(home.path());
    press(QStringLiteral("folders.add"));
    QQuickItem* panel = shown(QStringLiteral("foldersPanel"));
    ASSERT_NE(panel, nullptr);
    // The picker is a plain object and not an item in the scene, so it is looked up among the
    // panel's children by QObject and not through shown().
    QObject* picker = panel->findChild<QObject*>(QStringLiteral("folderPicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->property("currentFolder").toUrl(), QUrl::fromLocalFile(home.path()));
    QQuickItem* list = nullptr;
    // The folder listing is filled after the picker opens, so the count is polled. The list is
    // fetched anew on each try, which also leaves the pointer set for the rest of the test.
    ASSERT_TRUE(runUntil([&] {
        list = shown(QStringLiteral("folderDialogListView"));
        return list && list->property("count").toInt() == 2;
    }));
    settle();
    const auto focused = [this] { return scene->window().activeFocusItem(); };
    // The number of Tabs is bounded, so a broken focus chain ends in the assertion below instead
    // of an endless loop.
    for (int i = 0; i < 12 && !list->hasActiveFocus(); ++i) scene->keyClick(Qt::Key_Tab);
    ASSERT_TRUE(list->hasActiveFocus()) << "Tab never reached the picker's folder list";
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);

    scene->keyClick(Qt::Key_Down);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    scene->keyClick(Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return picker->property("currentFolder").toUrl() == QUrl::fromLocalFile(home.filePath(QStringLiteral("Beta"))); }))
        << picker->property("currentFolder").toUrl().toString().toStdString();
    // The folder address changes before its listing has followed. A count of one means the two
    // entries of the home folder have been replaced by "Inner"; moving earlier would act on the
    // old list.
    ASSERT_TRUE(runUntil([&] { return list->property("count").toInt() == 1; }));
    // A fresh listing may start with no current entry, index -1. Down then makes the first one
    // current, so the index is 0 in both cases.
    if (list->property("currentIndex").toInt() < 0) scene->keyClick(Qt::Key_Down);
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);

    for (int i = 0; i < 12 && !(focused() && focused()->property("text").toString() == QStringLiteral("Open")); ++i)
        scene->keyClick(Qt::Key_Tab);
    ASSERT_TRUE(focused() && focused()->property("text").toString() == QStringLiteral("Open")) << "Tab never reached the Open button";
    // "Inner" is current in the list while "Beta" is the folder being shown. The path checked at
    // the end is Beta/Inner, so the button must add the current entry and not the folder on
    // display.
    scene->keyClick(Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return !world.state().folders()->libraries().isEmpty(); }, 10s));
    settle();
    const QString id = onlyFolderId();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(runUntil([&] { return folderText(id, QStringLiteral("folderPath")) == home.filePath(QStringLiteral("Beta/Inner")); }))
        << folderText(id, QStringLiteral("folderPath")).toStdString();
}

// The add-server dialog's first step from the keyboard: it opens with the first kind focused and
// its ring shown; Down and Up move between the kinds, Tab too; Escape closes it and gives the keys
// back to the settings dialog; Enter or Space picks a kind, and its form opens with the focus in
// the address field, where typing lands.
TEST_F(SourcesPage, theAddServerDialogsKindsArePickedFromTheKeyboard) {
    world.load();
    ASSERT_NO_FATAL_FAILURE(open());
    // Collects the visible kinds from top to bottom, so that index 0 is the first one the user
    // sees. The list is empty while the dialog is not shown.
    const auto kindBlocks = [this] {
        QList<QQuickItem*> blocks;
        QQuickItem* dialog = shown(QStringLiteral("addServerDialog"));
        if (!dialog) return blocks;
        QList<QQuickItem*> open{dialog};
        // Walks the visual tree through childItems with an explicit stack. Items are taken from
        // the end, so they come out in no useful order, and the sort below by height in the scene
        // restores the one on screen.
        while (!open.isEmpty()) {
            QQuickItem* at = open.takeLast();
            if (at->objectName().startsWith(QLatin1String("serverKind:")) && at->isVisible()) blocks.append(at);
            open.append(at->childItems());
        }
        std::sort(blocks.begin(), blocks.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return blocks;
    };
    const auto focusIn = [this](const QQuickItem* ancestor) {
        for (const QQuickItem* at = scene->window().activeFocusItem(); at; at = at->parentItem())
            if (at == ancestor) return true;
        return false;
    };
    // Only the direct children of the block are looked at, so the ring of some nested control
    // cannot be mistaken for its own. A block without a ring gives false.
    const auto ringShown = [](QQuickItem* block) {
        for (QQuickItem* child : block->childItems())
            if (child->objectName() == QLatin1String("kitFocusRing")) return child->isVisible();
        return false;
    };
    const auto openDialog = [&] {
        press(QStringLiteral("servers.add"));
        ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("addServerDialog")) != nullptr; }));
        settle();
    };

    ASSERT_NO_FATAL_FAILURE(openDialog());
    QList<QQuickItem*> blocks = kindBlocks();
    // The moves below go as far as index 2, so at least three kinds are needed before any block is
    // indexed.
    ASSERT_GE(blocks.size(), 3);
    EXPECT_TRUE(runUntil([&] { return focusIn(blocks[0]); })) << "the first kind has no focus";
    EXPECT_TRUE(ringShown(blocks[0])) << "the first kind's ring is not shown";
    struct Move {
        Qt::Key key;
        int to;
    };
    // Starting on kind 0, the focus goes 1, 2, 1, 0, then stays on 0, as Up at the top must not
    // wrap round to the last kind, and Tab finally takes it to 1.
    for (const Move move : {Move{Qt::Key_Down, 1}, Move{Qt::Key_Down, 2}, Move{Qt::Key_Up, 1}, Move{Qt::Key_Up, 0},
                            Move{Qt::Key_Up, 0}, Move{Qt::Key_Tab, 1}}) {
        scene->keyClick(move.key);
        settle();
        EXPECT_TRUE(focusIn(blocks[move.to])) << "key " << move.key << " did not reach kind " << move.to;
        EXPECT_TRUE(ringShown(blocks[move.to])) << "key " << move.key << ": no ring on kind " << move.to;
    }
    EXPECT_NE(shown(QStringLiteral("addServerDialog")), nullptr) << "a key closed the dialog";
    EXPECT_EQ(shown(QStringLiteral("serverAddress")), nullptr) << "a move picked a kind";

    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("addServerDialog")) == nullptr; }));
    EXPECT_TRUE(focusIn(shown(QStringLiteral("settingsDialog"))));
    EXPECT_TRUE(world.state().servers().isEmpty());

    // Enter and Space each pick the focused kind: its form, the address focused.
    for (const Qt::Key pick : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(pick == Qt::Key_Return ? "Enter" : "Space");
        ASSERT_NO_FATAL_FAILURE(openDialog());
        // The dialog was closed and opened again, so the blocks are collected afresh; the earlier
        // pointers belong to the previous one.
        blocks = kindBlocks();
        ASSERT_GE(blocks.size(), 2);
        ASSERT_TRUE(runUntil([&] { return focusIn(blocks[0]); }));
        // The second kind, not a sign-in that closes the dialog.
        scene->keyClick(Qt::Key_Down);
        settle();
        ASSERT_TRUE(focusIn(blocks[1]));
        // The name is kept and not the pointer, so the comparison after the pick holds even if the
        // block has been built anew for the form.
        const QString kind = blocks[1]->objectName();
        scene->keyClick(pick);
        settle();
        ASSERT_NE(shown(QStringLiteral("addServerDialog")), nullptr);
        EXPECT_EQ(kindBlocks().size(), 1) << "the picked kind alone stays";
        EXPECT_EQ(kindBlocks().value(0) ? kindBlocks().value(0)->objectName() : QString(), kind);
        QQuickItem* address = shown(QStringLiteral("serverAddress"));
        ASSERT_NE(address, nullptr) << "no form after " << kind.toStdString();
        EXPECT_TRUE(runUntil([&] { return scene->window().activeFocusItem() == address; }))
            << "the address field has no focus";
        type(QStringLiteral("box"));
        EXPECT_EQ(text(QStringLiteral("serverAddress")), QStringLiteral("box"));
        // From the form, a single Escape must close the whole dialog; it does not step back to the
        // list of kinds.
        scene->keyClick(Qt::Key_Escape);
        ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("addServerDialog")) == nullptr; }));
        EXPECT_TRUE(focusIn(shown(QStringLiteral("settingsDialog"))));
    }
    EXPECT_TRUE(world.state().servers().isEmpty());

    // Reached by Tab and opened by Enter, the button has the focus again, with its ring, once the
    // dialog closes from its form.
    QQuickItem* add = shown(QStringLiteral("servers.add"));
    ASSERT_NE(add, nullptr);
    for (int tab = 0; tab < 40 && !focusIn(add); ++tab) {
        scene->keyClick(Qt::Key_Tab);
        settle();
    }
    ASSERT_TRUE(focusIn(add)) << "Tab never reached the add button";
    // Having the focus and showing it are separate things. The property is checked before the
    // dialog opens and again after it closes, so the last check compares with a state known to
    // have been true.
    ASSERT_TRUE(add->property("focused").toBool());
    scene->keyClick(Qt::Key_Return);
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("addServerDialog")) != nullptr; }));
    settle();
    scene->keyClick(Qt::Key_Down);
    settle();
    scene->keyClick(Qt::Key_Return);
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("serverAddress")) != nullptr; }));
    settle();
    scene->keyClick(Qt::Key_Escape);
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("addServerDialog")) == nullptr; }));
    settle();
    EXPECT_TRUE(focusIn(add)) << "the focus did not come back to the add button";
    EXPECT_TRUE(add->property("focused").toBool()) << "the add button shows no ring";
}

// Every stop of the folder picker shows the focus Tab gives it, and Tab goes round them all: from
// the folder list the first Tab lands on the first of its buttons, not on the box around them,
// which draws none; on through the buttons, the up button and each folder of the path, and from
// the last folder back to the list; Shift+Tab goes the same ring the other way.
TEST_F(SourcesPage, everyStopOfTheFolderPickerShowsTheFocusAndTabGoesRoundThemAll) {
    world.load();
    ASSERT_NO_FATAL_FAILURE(open());
    const QDir home(QDir(world.root()).filePath(QStringLiteral("Home")));
    // A single folder, so the list is ready when its count is one, and it has a current entry to
    // highlight whenever the focus is in it.
    ASSERT_TRUE(home.mkpath(QStringLiteral("Alpha")));
    struct PickerHome {
        QByteArray was = qgetenv("HOME");
        explicit PickerHome(const QString& path) { qputenv("HOME", path.toUtf8()); }
        ~PickerHome() { qputenv("HOME", was); }
    } homeForThisTest(home.path());
    press(QStringLiteral("folders.add"));
    QQuickItem* list = nullptr;
    ASSERT_TRUE(runUntil([&] {
        list = shown(QStringLiteral("folderDialogListView"));
        return list && list->property("count").toInt() == 1;
    }));
    settle();
    const auto focused = [this] { return scene->window().activeFocusItem(); };
    // The focus may sit on the list or on one of its entries; both count as the same stop,
    // otherwise the ring would seem to have an extra one.
    const auto inList = [&](QQuickItem* item) { return item && (item == list || list->isAncestorOf(item)); };
    // A stop shows its focus: the list's current folder is highlighted; a button draws its
    // keyboard focus.
    const auto showsFocus = [&](QQuickItem* item) -> std::string {
        // The answer is empty when the focus is visible and otherwise says what is wrong, so
        // comparing it with "" prints the culprit in the test's output.
        if (!item) return "nothing holds the focus";
        if (inList(item)) {
            auto* current = list->property("currentItem").value<QQuickItem*>();
            return current && current->property("highlighted").toBool() ? "" : "the list without a highlighted folder";
        }
        // The control classes are private to Qt, so they are recognised by class name. visualFocus
        // is true only for focus gained from the keyboard, which is the case where a button has to
        // draw it.
        if (item->inherits("QQuickAbstractButton") && item->property("visualFocus").toBool()) return "";
        return std::string("a ") + item->metaObject()->className() + " that draws no focus";
    };
    for (int i = 0; i < 12 && !inList(focused()); ++i) scene->keyClick(Qt::Key_Tab);
    ASSERT_TRUE(inList(focused())) << "Tab never reached the folder list";

    scene->keyClick(Qt::Key_Tab);
    settle();
    QQuickItem* first = focused();
    ASSERT_TRUE(first && first->inherits("QQuickAbstractButton")) << "the first Tab from the list lands on "
                                                                  << (first ? first->metaObject()->className() : "nothing");
    bool inBox = false;
    // Climbs all the way up and remembers whether a button box was met. The stop must be a button
    // inside the box, since the box itself draws no focus.
    for (QQuickItem* at = first->parentItem(); at; at = at->parentItem()) inBox = inBox || at->inherits("QQuickDialogButtonBox");
    EXPECT_TRUE(inBox) << "the first Tab goes to the picker's buttons";

    // The ring: the two buttons, the up button, then "/" and each folder down to the home folder.
    QList<QQuickItem*> ring{first};
    // Each round checks the current stop, presses Tab and records the new stop unless the list has
    // been reached again. Twenty Tabs cover a ring of up to twenty stops, which leaves room for a
    // path of 17 entries beside the three buttons.
    for (int i = 0; i < 20 && !inList(focused()); ++i) {
        EXPECT_EQ(showsFocus(focused()), "") << "after " << i + 1 << " Tabs";
        scene->keyClick(Qt::Key_Tab);
        settle();
        if (!inList(focused())) ring << focused();
    }
    ASSERT_TRUE(inList(focused())) << "Tab never came back to the list";
    EXPECT_EQ(showsFocus(focused()), "");
    // The root has no name between slashes, so it is added by hand. A home of /tmp/w/Home gives
    // "/", "tmp", "w" and "Home", four entries, and the ring must then have 3 + 4 = 7 stops.
    QStringList path{QStringLiteral("/")};
    path << QDir::cleanPath(home.path()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    ASSERT_EQ(ring.size(), 3 + path.size());
    QStringList crumbs;
    for (qsizetype i = 3; i < ring.size(); ++i) crumbs << ring[i]->property("text").toString();
    EXPECT_EQ(crumbs, path) << "the path's folders, after the buttons and the up button";

    // Backwards from the list the last stop comes first. With seven stops, index 6 is reached by
    // the first Shift+Tab and index 0 by the seventh; the one after the loop must enter the list
    // again.
    for (qsizetype i = ring.size() - 1; i >= 0; --i) {
        scene->keyClick(Qt::Key_Tab, Qt::ShiftModifier);
        settle();
        EXPECT_EQ(focused(), ring[i]) << "Shift+Tab " << ring.size() - i;
        EXPECT_EQ(showsFocus(focused()), "");
    }
    scene->keyClick(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(inList(focused())) << "Shift+Tab from the first button goes back to the list";
}

// A folder of the picker's path from the keyboard: Space on it opens it and gives the keys to the
// list, whose first folder is current, so that Tab and Space on Open add it; a click on a folder
// of the path opens it too and leaves the keys in the list.
TEST_F(SourcesPage, aFolderOfThePickersPathOpensByKeyOrClickAndTheKeysStayWithTheList) {
    world.load();
    ASSERT_NO_FATAL_FAILURE(open());
    const QDir home(QDir(world.root()).filePath(QStringLiteral("Home")));
    // "Alpha" holds "Deep" and "Deep" holds "Deeper", so every folder opened on the way still has
    // an entry to be current. "Beta" only makes the home folder's count two.
    for (const char* sub : {"Alpha/Deep/Deeper", "Beta"}) ASSERT_TRUE(home.mkpath(QString::fromLatin1(sub)));
    struct PickerHome {
        QByteArray was = qgetenv("HOME");
        explicit PickerHome(const QString& path) { qputenv("HOME", path.toUtf8()); }
        ~PickerHome() { qputenv("HOME", was); }
    } homeForThisTest(home.path());
    press(QStringLiteral("folders.add"));
    QObject* picker = shown(QStringLiteral("foldersPanel"))->findChild<QObject*>(QStringLiteral("folderPicker"));
    ASSERT_NE(picker, nullptr);
    QQuickItem* list = nullptr;
    ASSERT_TRUE(runUntil([&] {
        list = shown(QStringLiteral("folderDialogListView"));
        return list && list->property("count").toInt() == 2;
    }));
    settle();
    const auto focused = [this] { return scene->window().activeFocusItem(); };
    const auto keysInList = [&] { return focused() && (focused() == list || list->isAncestorOf(focused())); };
    // An empty name stands for the home folder itself; anything else is taken as a path below it.
    const auto folderIs = [&](const QString& sub) {
        const QString want = sub.isEmpty() ? home.path() : home.filePath(sub);
        return runUntil([&] { return picker->property("currentFolder").toUrl() == QUrl::fromLocalFile(want); });
    };
    // The folder address can change before the list is filled, so Enter is pressed again only when
    // there are entries and the first is current. Without this the key could act on an empty or
    // outdated list.
    const auto listReady = [&] {
        return runUntil([&] { return list->property("count").toInt() > 0 && list->property("currentIndex").toInt() == 0; });
    };
    for (int i = 0; i < 12 && !keysInList(); ++i) scene->keyClick(Qt::Key_Tab);
    ASSERT_TRUE(keysInList());
    // Into Alpha, then Deep.
    for (const char* sub : {"Alpha", "Alpha/Deep"}) {
        scene->keyClick(Qt::Key_Return);
        ASSERT_TRUE(folderIs(QString::fromLatin1(sub))) << sub;
        ASSERT_TRUE(listReady());
        settle();
    }
    ASSERT_TRUE(keysInList());

    // The whole window is searched, because the picker is drawn outside the settings dialog's own
    // items. The name alone is not enough: the entries in the folder list are buttons too and may
    // read "Alpha" as well, so a match must also lie inside the breadcrumb bar.
    const auto crumbNamed = [&](const QString& name) -> QQuickItem* {
        QList<QQuickItem*> open{scene->window().contentItem()};
        while (!open.isEmpty()) {
            QQuickItem* at = open.takeLast();
            // Skipping a hidden item skips everything below it, since its children are not pushed
            // either.
            if (!at->isVisible()) continue;
            if (at->inherits("QQuickAbstractButton") && at->property("text").toString() == name) {
                for (QQuickItem* up = at->parentItem(); up; up = up->parentItem())
                    if (up->inherits("QQuickFolderBreadcrumbBar")) return at;
            }
            open.append(at->childItems());
        }
        return nullptr;
    };
    // The button is looked up again on every round, so no pointer is held in case the bar rebuilds
    // its buttons.
    for (int i = 0; i < 20 && focused() != crumbNamed(QStringLiteral("Alpha")); ++i) scene->keyClick(Qt::Key_Tab);
    ASSERT_EQ(focused(), crumbNamed(QStringLiteral("Alpha"))) << "Tab never reached Alpha in the path";
    scene->keyClick(Qt::Key_Space);
    ASSERT_TRUE(folderIs(QStringLiteral("Alpha")));
    ASSERT_TRUE(listReady());
    // Opening the folder and handing the focus back to the list need not happen in the same step,
    // so the focus is polled here.
    EXPECT_TRUE(runUntil(keysInList)) << "the keys went to " << (focused() ? focused()->metaObject()->className() : "nothing");

    // A click on the home folder in the path: the keys stay in the list.
    QQuickItem* homeCrumb = crumbNamed(home.dirName());
    ASSERT_NE(homeCrumb, nullptr);
    scene->click(scene->centreOf(homeCrumb));
    settle();
    ASSERT_TRUE(folderIs(QString()));
    ASSERT_TRUE(listReady());
    EXPECT_TRUE(keysInList()) << "the click took the keys to " << (focused() ? focused()->metaObject()->className() : "nothing");

    scene->keyClick(Qt::Key_Tab);
    settle();
    // From the list the next stop must be Open itself. "Alpha" is the current entry of the home
    // folder, so pressing it adds Alpha and not the home folder that is on display.
    ASSERT_TRUE(focused() && focused()->property("text").toString() == QStringLiteral("Open"));
    scene->keyClick(Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return !world.state().folders()->libraries().isEmpty(); }, 10s));
    settle();
    const QString id = onlyFolderId();
    EXPECT_TRUE(runUntil([&] { return folderText(id, QStringLiteral("folderPath")) == home.filePath(QStringLiteral("Alpha")); }))
        << folderText(id, QStringLiteral("folderPath")).toStdString();
}

TEST_F(SourcesPage, aSubsonicServerShowsItsCardItsFailedAddAndGoesOnlyWhenConfirmed) {
    // The reason is given only when the server cannot be run on this machine; the test is then
    // skipped and does not fail.
    if (const auto why = kstest::SupysonicServer::unavailable()) GTEST_SKIP() << why->toStdString();
    kstest::SupysonicServer server;
    // One tagged track is put in place before the server starts.
    kstest::AudioFixtures::makeAll(server.musicFolder(),
                                   {{QStringLiteral("Cy Moor/Red Harbour/01 Far Shore.flac"),
                                     kstest::soundOf(kstest::AudioFormat::Flac,
                                                     {{QStringLiteral("title"), {QStringLiteral("Far Shore")}},
                                                      {QStringLiteral("artist"), {QStringLiteral("Cy Moor")}},
                                                      {QStringLiteral("album"), {QStringLiteral("Red Harbour")}}})}});
    server.start();
    // The settings open from the library shell: a folder is there already.
    const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
    // The folder is more than a backdrop: with a second library in the collection the server's own
    // can be switched off. The folder is removed later on to show that the switch then locks.
    kstest::makeFolderLibrary(music, harbourAlbum());
    world.addFolder(music);
    app::AppState& state = world.state();
    const QString address = server.address().toString();
    const QString user = QString::fromLatin1(kstest::SupysonicServer::user);
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_NE(shown(QStringLiteral("noServerCard")), nullptr);

    // "Add server", Navidrome, the form; Connect closes the dialog and the panel shows the rest.
    const auto addThroughDialog = [&](const QString& password, const std::function<bool()>& done) {
        press(QStringLiteral("servers.add"));
        ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("addServerDialog")) != nullptr; }));
        settle();
        EXPECT_EQ(shown(QStringLiteral("serverKind:plex")) != nullptr, true); // no Plex sign-in yet
        press(QStringLiteral("serverKind:subsonic"));
        press(QStringLiteral("serverAddress"));
        type(address);
        press(QStringLiteral("serverUser"));
        type(user);
        press(QStringLiteral("serverPassword"));
        type(password);
        scene->save(QStringLiteral("settings_sources_add_subsonic_form"));
        press(QStringLiteral("serverConnect"));
        ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("addServerDialog")) == nullptr; }));
        // No attempt in progress is also the state before one has begun, so that alone would not
        // show that it ran. The caller's condition names the outcome to expect: an error for the
        // wrong password, a server in the list for the right one.
        ASSERT_TRUE(runUntil([&] { return !state.adding() && done(); }, 60s));
        settle();
    };
    // A wrong password: the app state's sentence under the cards, and nothing is added.
    ASSERT_NO_FATAL_FAILURE(addThroughDialog(QStringLiteral("wrong"), [&] { return state.addError().has_value(); }));
    // The error is an optional that is read just below, so its presence is asserted first.
    ASSERT_TRUE(state.addError());
    EXPECT_EQ(*state.addError(), QStringLiteral("Could not connect: The server did not accept the user name or password."));
    EXPECT_TRUE(state.servers().isEmpty());
    EXPECT_EQ(text(QStringLiteral("serverAddLine")), *state.addError());
    scene->save(QStringLiteral("settings_sources_add_failed"));

    ASSERT_NO_FATAL_FAILURE(addThroughDialog(QString::fromLatin1(kstest::SupysonicServer::password),
                                             [&] { return !state.servers().isEmpty(); }));
    ASSERT_EQ(state.servers().size(), 1);
    ASSERT_NE(state.servers().first()->backend(), nullptr);
    // The tag identifies the server in the object names of its card, its buttons and its library
    // list, and in the artists pass, so all later lookups are built from it.
    const QString tag = state.servers().first()->saved.tag;
    settle();
    EXPECT_EQ(shown(QStringLiteral("noServerCard")), nullptr);
    // A successful add must also clear the sentence left under the cards by the failed one.
    EXPECT_EQ(shown(QStringLiteral("serverAddLine")), nullptr);
    QQuickItem* card = scene->item(QStringLiteral("serverCard:") + tag);
    ASSERT_NE(card, nullptr);
    QString detail;
    for (QQuickItem* child : card->findChildren<QQuickItem*>())
        if (child->objectName() == QStringLiteral("serverDetail")) detail = child->property("text").toString();
    // One library that is on needs no phrase; the server runs on this computer.
    EXPECT_EQ(detail, QStringLiteral("Navidrome · ann · on your computer"));
    // The server takes no tokens, and the card says how it is signed in to.
    EXPECT_EQ(text(QStringLiteral("serverSignInNote")), QStringLiteral("Signs in with its password: this server takes no tokens"));
    press(QStringLiteral("serverDisclosure:") + tag);
    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("serverLibraries:") + tag) != nullptr; }));
    const QList<ks::Library> libraries = state.servers().first()->backend()->libraries();
    ASSERT_EQ(libraries.size(), 1);
    const QString librarySwitch = QStringLiteral("librarySwitch:") + libraries.first().id;
    // Finds the card again at each call, so polling stays valid if the card is rebuilt when its
    // library is switched. Without a detail line it gives an empty string, which matches none of
    // the expected texts.
    const auto detailNow = [&] {
        QQuickItem* shownCard = scene->item(QStringLiteral("serverCard:") + tag);
        for (QQuickItem* child : shownCard->findChildren<QQuickItem*>())
            if (child->objectName() == QStringLiteral("serverDetail")) return child->property("text").toString();
        return QString();
    };
    // Beside the folder, the server's library can be left out and put back.
    ASSERT_TRUE(actionable(librarySwitch));
    // The first press must add " · library off" to the line and the second must take it away
    // again, which leaves the library on for the steps that follow.
    press(librarySwitch);
    ASSERT_TRUE(runUntil([&] { return detailNow() == QStringLiteral("Navidrome · ann · on your computer · library off"); }));
    scene->save(QStringLiteral("settings_sources_subsonic"));
    press(librarySwitch);
    ASSERT_TRUE(runUntil([&] { return detailNow() == QStringLiteral("Navidrome · ann · on your computer"); }));
    // Once it is the only library of the collection, it cannot be.
    runTask(state.removeFolder(world.state().folders()->libraries().first().id), 20s);
    ASSERT_TRUE(runUntil([&] { return !actionable(librarySwitch); }));

    // The artists pass of the server reads under its head.
    auto* pass = world.stores().reachAs<app::ArtistsPass>("ArtistsPass");
    ASSERT_NE(pass, nullptr);
    // The server's own pass ends first: one still running would hold back or outrank this report.
    ASSERT_TRUE(runUntil([&] { return !pass->of(tag); }, 60s));
    // Reports progress by hand for this server. The figures are large enough to need grouping, so
    // 1234 and 56789 must come out as "1,234 of 56,789 songs".
    pass->update(tag, 1234, 56789);
    ASSERT_TRUE(runUntil([&] { return text(QStringLiteral("artistsCount")) == QStringLiteral("Finding every artist · 1,234 of 56,789 songs"); }));
    pass->finish(tag);

    // While another server is being added, nothing that changes a server works but the disclosure.
    kstest::TestHttpServer slow;
    // Shared ownership, because the request handler and each held reply keep the gate as well. As
    // long as it is closed the 404 is held back, so the attempt stays half done for as long as the
    // checks need.
    auto gate = std::make_shared<kstest::ReplyGate>();
    slow.routeUnder("*", QStringLiteral("/"), [gate](const kstest::TestHttpServer::Request&) {
        kstest::TestHttpServer::Reply reply = kstest::TestHttpServer::Reply::withStatus(404);
        reply.heldBy = gate;
        return reply;
    });
    const QString slowAddress = slow.url(QStringLiteral("/")).toString();
    // Started without waiting for it: the attempt cannot end until the gate opens, and the gate is
    // opened further down in this same function, so waiting here would get nowhere.
    ks::runDetached(state.connectSubsonic(slowAddress, user, QStringLiteral("pw")), QStringLiteral("slow add: "));
    ASSERT_TRUE(runUntil([&] { return state.adding().has_value(); }));
    settle();
    EXPECT_EQ(text(QStringLiteral("serverAddLine")), QStringLiteral("Connecting to ") + *state.adding() + QChar(0x2026));
    EXPECT_FALSE(actionable(QStringLiteral("servers.add")));
    EXPECT_FALSE(actionable(QStringLiteral("serverRemove:") + tag));
    EXPECT_TRUE(actionable(QStringLiteral("serverDisclosure:") + tag));
    scene->save(QStringLiteral("settings_sources_adding"));
    // Lets the held 404 through. The attempt then comes to an end, adding() becomes empty and the
    // add button works again, which shows that the lock lasts no longer than the attempt.
    gate->open();
    ASSERT_TRUE(runUntil([&] { return !state.adding(); }, 30s));
    settle();
    EXPECT_TRUE(actionable(QStringLiteral("servers.add")));

    const QString remove = QStringLiteral("serverRemove:") + tag;
    // Both ways of saying no come first and must leave the server in place; only then is the same
    // question confirmed.
    ASSERT_NO_FATAL_FAILURE(removeAnswering(remove, QStringLiteral("serverRemoveConfirm"), "dismiss"));
    ASSERT_NO_FATAL_FAILURE(removeAnswering(remove, QStringLiteral("serverRemoveConfirm"), "cancel"));
    EXPECT_EQ(state.servers().size(), 1);
    ASSERT_NO_FATAL_FAILURE(removeAnswering(remove, QStringLiteral("serverRemoveConfirm"), "confirm"));
    ASSERT_TRUE(runUntil([&] { return state.servers().isEmpty(); }, 20s));
    settle();
    EXPECT_NE(shown(QStringLiteral("noServerCard")), nullptr);
}


// The About card reads the program's own library: nothing before a source, then the folders.
TEST_F(SourcesPage, theAboutCardSaysWhatTheProgramPlaysFromOnceAFolderIsAdded) {
    world.load();
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("about")));
    EXPECT_EQ(text(QStringLiteral("aboutLibrary")), QStringLiteral("Not connected to a library"));
    EXPECT_EQ(text(QStringLiteral("aboutName")), QStringLiteral("Kestrand"));
    // Only the beginning is compared, so the test does not change with the version number.
    EXPECT_TRUE(text(QStringLiteral("aboutVersion")).startsWith(QStringLiteral("Version ")));
    ASSERT_NE(shown(QStringLiteral("aboutMakerMark")), nullptr);
    scene->save(QStringLiteral("settings_about_not_connected"));

    const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
    kstest::makeFolderLibrary(music, harbourAlbum());
    world.addFolder(music);
    const int libraries = int(world.library().libraries().size());
    // The sentence is built from the library's own count, with singular and plural apart: one
    // gives "1 library", two would give "2 libraries".
    const QString expected = QStringLiteral("Plays from Local folders \u00B7 %1 %2")
                                 .arg(libraries)
                                 .arg(libraries == 1 ? QStringLiteral("library") : QStringLiteral("libraries"));
    ASSERT_TRUE(runUntil([&] { return text(QStringLiteral("aboutLibrary")) == expected; }))
        << text(QStringLiteral("aboutLibrary")).toStdString();
    settle();
    scene->save(QStringLiteral("settings_about_local_folders"));
}

} // namespace sources_page
} // namespace

