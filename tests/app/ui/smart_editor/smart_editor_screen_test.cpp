// The smart-playlist editor in a real window over the real program: a music folder that the
// fixtures make (with a 300-character title, right-to-left texts and titles that look like HTML)
// is added as the sign-in screen adds it. The sidebar's "Smart playlist" opens the editor in the
// library shell; a rule typed into it is counted and saved as a real playlist of the folder,
// which the shell then opens. The other scenes show the editor of an existing playlist, its
// error, and the preview counting, at nothing and failing. Each is saved under build/screenshots/.
#include "app/core/combined/combined_backend.h"
#include "app/smart/smart_playlists.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/state/playlists_store.h"
#include "app/ui/fx/controls/tag_field_rules.h"
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/library/common/quick_library_dialogs.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "app/ui/smart_editor/smart_playlist_editor.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

#include "tests/support/app_qml_plugin.h"
#include "tests/support/folder_library.h"
#include "tests/support/program_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QQuickItem>

using namespace std::chrono_literals;
using kstest::QmlScene;
using kstest::runTask;
using kstest::runUntil;

namespace {
namespace smart_screen {

// An empty page of the window's size. The dialogs are laid over its anchor item, so the editor can
// be shown without the library shell around it.
const QString anchorScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 1280; height: 800
    color: Fx.base
    Item { objectName: "anchor"; anchors.fill: parent }
}
)");

// What an editor opened by the test answered, once it has.
struct Answer {
    bool done = false;
    std::optional<ks::Playlist> saved;
};

// Both parameters are taken by value, so the coroutine frame owns the editing task and a share of
// the answer. A test may drop the pointer it got back while the editor is still open.
QCoro::Task<void> answerInto(QCoro::Task<std::optional<ks::Playlist>> editing, std::shared_ptr<Answer> answer) {
    // The result is stored before done is set, so done never shows while saved is still to come.
    // If the editing throws, neither is changed.
    answer->saved = co_await std::move(editing);
    answer->done = true;
}

class SmartEditorScreen : public ::testing::Test {
protected:
    void SetUp() override {
        const QString music = QDir(world.root()).filePath(QStringLiteral("Music"));
        kstest::makeFolderLibrary(music, kstest::showcaseAlbums());
        world.addFolder(music);
    }
    // The menu host is one object for the whole process, so a menu left open would carry over into
    // the next test. The dialogs go before the scene because they are built on an item of it.
    void TearDown() override {
        app::FxMenuHost::instance().closeCurrent();
        dialogs.reset();
        scene.reset();
    }
    app::SmartPlaylists* smart() const { return world.stores().reachAs<app::SmartPlaylists>("SmartPlaylists"); }
    app::PlaylistsStore* playlists() const { return world.stores().reachAs<app::PlaylistsStore>("PlaylistsStore"); }

    // Waits for the newest dialog to be fully opaque, not just present, so that clicks and
    // screenshots do not fall into its opening animation. The editor item has to exist as well,
    // since another dialog could be the one on top.
    bool editorShown() {
        return runUntil([&] {
            const QList<QQuickItem*> shown = scene->items(QStringLiteral("dialogContent"));
            return !shown.isEmpty() && shown.last()->opacity() >= 1 && scene->item(QStringLiteral("smartEditor"));
        });
    }
    // Closing may follow a save that writes to the folder, hence the longer limit.
    bool editorGone() {
        return runUntil([&] { return scene->item(QStringLiteral("smartEditor")) == nullptr; }, 30s);
    }
    // The editor shown straight over an anchor, with the library read given.
    std::shared_ptr<Answer> openDirect(std::function<QCoro::Task<app::SmartLibrary>()> library,
                                       std::optional<ks::Playlist> playlist = std::nullopt,
                                       std::optional<app::SmartRules> rules = std::nullopt) {
        // A new scene replaces the one before it. A test that calls this a second time has to drop
        // the old dialogs first, because they are anchored in the old scene.
        scene = world.show(anchorScene, QSize(1280, 800));
        dialogs = std::make_unique<app::QuickLibraryDialogs>(scene->item(QStringLiteral("anchor")));
        app::SmartEditorModel::Services services;
        services.backend = &world.library();
        services.smart = smart();
        services.playlists = playlists();
        // The only service that differs between the tests: the real read, or one that is held back
        // and then fails.
        services.library = std::move(library);
        app::CombinedBackend* backend = &world.library();
        // The genres for the suggestions are asked of the real library even when the track read is
        // a held one.
        services.genres = [backend] { return app::knownGenres(*backend, std::nullopt); };
        // The dialogs are looked up through the fixture at the time of the call, and the file and
        // properties are handed on unchanged.
        app::ShowDialog show = [this](QString file, QVariantMap properties) {
            return dialogs->show(std::move(file), std::move(properties));
        };
        auto answer = std::make_shared<Answer>();
        // The editing task ends only when the dialog closes, so it runs detached. Awaiting it here
        // would block the test that has to do the closing.
        ks::runDetached(answerInto(app::showSmartPlaylistEditor(services, show, std::move(playlist), std::move(rules)), answer),
                        QStringLiteral("editor: "));
        EXPECT_TRUE(editorShown());
        return answer;
    }
    std::function<QCoro::Task<app::SmartLibrary>()> realLibrary() {
        app::CombinedBackend* backend = &world.library();
        // Fixed when the function is made, so that each read through it asks for the same library
        // version.
        const qint64 revision = world.state().libraryVersion();
        return [backend, revision] { return app::smartLibrary(*backend, revision); };
    }
    QString textOf(const QString& name) { return scene->property(name, "text").toString(); }
    // Sends the text as key events, so the field sees one change per character, as with real
    // typing: "Jazz" arrives as four. Text already in the field is kept, so callers empty it first
    // where it matters.
    void typeInto(const QString& name, const QString& text) {
        QQuickItem* field = scene->item(name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        // The events go to the window, which passes them to the item with the active focus;
        // without this they would reach another item.
        field->forceActiveFocus();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            // sendEvent delivers before it returns and does not take ownership, so an event on the
            // stack is fine here.
            QCoreApplication::sendEvent(&scene->window(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&scene->window(), &release);
        }
    }
    // Clicks the item of that name that shows (a collapsed header keeps a see-through copy).
    void press(const QString& name) {
        QQuickItem* shown = nullptr;
        for (QQuickItem* item : scene->items(name)) {
            qreal opacity = 1;
            // An item's opacity property holds only its own value, while isVisible already takes
            // the parents into account. Multiplying up the parent chain finds items hidden by a
            // see-through parent: 1 × 0 × 1 gives 0.
            for (QQuickItem* up = item; up; up = up->parentItem()) opacity *= up->opacity();
            // The first match is kept, so with several visible items of one name the click goes to
            // the first in the scene's order.
            if (item->isVisible() && opacity > 0 && !shown) shown = item;
        }
        // A failed ASSERT leaves only this helper. The test runs on and fails again at its next
        // wait.
        ASSERT_NE(shown, nullptr) << name.toStdString();
        scene->click(scene->centreOf(shown));
    }
    // Checks each visible item of that name against the left, right and bottom edges. Hidden items
    // are skipped, and with no visible item the answer is true, so presence has to be checked
    // separately.
    bool insideWindow(const QString& name) {
        for (QQuickItem* item : scene->items(name)) {
            if (!item->isVisible()) continue;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            // Half a pixel is allowed for sizes that layout or scaling leaves fractional.
            if (box.left() < 0 || box.right() > scene->window().width() + 0.5 || box.bottom() > scene->window().height() + 0.5)
                return false;
        }
        return true;
    }
    void saveScreen(const QString& name) {
        // Lets the latest changes be painted first; otherwise the picture could show the state
        // before them.
        scene->waitForFrame();
        scene->save(name);
    }

    // Members are destroyed in reverse order, so the dialogs and the scene go before the world
    // whose library and stores they use.
    kstest::ProgramWorld world;
    std::unique_ptr<QmlScene> scene;
    std::unique_ptr<app::QuickLibraryDialogs> dialogs;
};

TEST_F(SmartEditorScreen, smartPlaylistInTheShellCountsATypedRuleAndOpensThePlaylistItSaved) {
    scene = world.show(QStringLiteral("import QtQuick\nimport Kestrand\nLibraryShell {}\n"), QSize(1280, 800));
    // The shell is driven through its model by method name, so this part does not depend on where
    // the sidebar places its entry.
    QObject* shell = scene->root()->property("model").value<QObject*>();
    ASSERT_NE(shell, nullptr);
    QMetaObject::invokeMethod(shell, "newSmartPlaylist");
    ASSERT_TRUE(editorShown());
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("smart.count")) && scene->item(QStringLiteral("smart.count"))->isVisible(); }));
    EXPECT_EQ(textOf(QStringLiteral("smart.title")), QStringLiteral("New smart playlist"));
    EXPECT_EQ(scene->items(QStringLiteral("smart.rule")).size(), 1);
    EXPECT_EQ(scene->property(QStringLiteral("smart.field"), "label").toString(), QStringLiteral("Genre"));
    EXPECT_EQ(scene->property(QStringLiteral("smart.op"), "label").toString(), QStringLiteral("is"));
    // A single row has no remove button, in line with the model, which ignores removing the only
    // row.
    EXPECT_FALSE(scene->item(QStringLiteral("smart.remove"))->isVisible());
    EXPECT_EQ(scene->property(QStringLiteral("smart.save"), "label").toString(), QStringLiteral("Create playlist"));
    // The name has the focus on opening, so a user can start typing without a click.
    EXPECT_TRUE(scene->item(QStringLiteral("smart.name"))->hasActiveFocus());
    // Kept as text and used as a baseline, so the test needs no fixed number for the showcase
    // albums.
    const QString all = textOf(QStringLiteral("smart.count"));
    EXPECT_TRUE(insideWindow(QStringLiteral("smart.sampleTitle")));
    saveScreen(QStringLiteral("smart_editor_new"));

    // Typing is counted after the pause; the name hint follows the rule.
    typeInto(QStringLiteral("smart.value"), QStringLiteral("Jazz"));
    // The real clock runs here, so this waits through the pause after typing. It relies on the
    // albums holding some tracks that are not Jazz, or else the count would not change.
    ASSERT_TRUE(runUntil([&] { return textOf(QStringLiteral("smart.count")) != all; }));
    const QString jazz = textOf(QStringLiteral("smart.count"));
    saveScreen(QStringLiteral("smart_editor_typed"));

    // Two rows show the remove buttons; removing one hides them again.
    press(QStringLiteral("smart.addRule"));
    ASSERT_TRUE(runUntil([&] { return scene->items(QStringLiteral("smart.rule")).size() == 2; }));
    EXPECT_TRUE(scene->items(QStringLiteral("smart.remove")).first()->isVisible());
    press(QStringLiteral("smart.remove"));
    ASSERT_TRUE(runUntil([&] { return scene->items(QStringLiteral("smart.rule")).size() == 1; }));
    EXPECT_FALSE(scene->item(QStringLiteral("smart.remove"))->isVisible());

    // The name field was left empty, so the playlist takes its title from the rule's value, which
    // is checked below.
    press(QStringLiteral("smart.save"));
    ASSERT_TRUE(editorGone());
    const QList<ks::Playlist> made = runTask(world.library().playlists());
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first().title, QStringLiteral("Jazz"));
    // The count on screen has to equal the number of tracks really saved. The plain number matches
    // the shown text only below 1,000, where no separator is added.
    EXPECT_EQ(QString::number(runTask(world.library().playlistItems(made.first().id)).size()), jazz);
    // The shell shows the playlist it made.
    auto* navigator = scene->root()->property("navigator").value<app::ShellNavigator*>();
    ASSERT_NE(navigator, nullptr);
    ASSERT_TRUE(runUntil([&] { return navigator->property("playlistId").toString() == made.first().id; }))
        << navigator->property("playlistId").toString().toStdString();
    saveScreen(QStringLiteral("smart_editor_saved_playlist"));

    // "Edit rules" on the playlist page opens the editor on its rules; what it saves, the page
    // takes as its playlist, with the tracks the new rules pick.
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("editRules")) && scene->item(QStringLiteral("editRules"))->isVisible(); }));
    // The page brings the playlist in line with its rules on opening; the button waits for it.
    ASSERT_TRUE(runUntil([&] { return scene->property(QStringLiteral("editRules"), "actionable").toBool(); }, 30s));
    press(QStringLiteral("editRules"));
    ASSERT_TRUE(editorShown());
    EXPECT_EQ(textOf(QStringLiteral("smart.title")), QStringLiteral("Edit smart playlist"));
    EXPECT_EQ(textOf(QStringLiteral("smart.value")), QStringLiteral("Jazz"));
    // The rules are unchanged so far, so the preview has to arrive at the count from before.
    // Waiting for it also gives the next comparison a settled starting point.
    ASSERT_TRUE(runUntil([&] { return textOf(QStringLiteral("smart.count")) == jazz; }));
    // Emptied directly, because typeInto adds to what is there and would otherwise mix Jazz and
    // Folk in one value.
    scene->item(QStringLiteral("smart.value"))->setProperty("text", QString());
    typeInto(QStringLiteral("smart.value"), QStringLiteral("Folk"));
    // Needs the showcase albums to hold different numbers of Jazz and Folk tracks.
    ASSERT_TRUE(runUntil([&] { return textOf(QStringLiteral("smart.count")) != jazz; }));
    const QString folk = textOf(QStringLiteral("smart.count"));
    scene->item(QStringLiteral("smart.name"))->setProperty("text", QString());
    typeInto(QStringLiteral("smart.name"), QStringLiteral("Folk songs"));
    press(QStringLiteral("smart.save"));
    ASSERT_TRUE(editorGone());
    // Read under the first playlist's id: the edit has to change that playlist and not make a
    // second one.
    EXPECT_EQ(QString::number(runTask(world.library().playlistItems(made.first().id)).size()), folk);
    ASSERT_TRUE(runUntil([&] {
        return scene->property(QStringLiteral("playlistHero"), "title").toString() == QStringLiteral("Folk songs");
    })) << scene->property(QStringLiteral("playlistHero"), "title").toString().toStdString();
    saveScreen(QStringLiteral("smart_editor_rules_edited"));
}

TEST_F(SmartEditorScreen, anAllBlankSaveShowsTheErrorInTheFooterAndKeepsTheDialog) {
    // The answer is not needed here; the detached task holds its own share of it.
    openDirect(realLibrary());
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("smart.count"))->isVisible(); }));
    press(QStringLiteral("smart.save"));
    // The error takes the place of the usual footer text, and the dialog stays open so that the
    // form can be completed.
    ASSERT_TRUE(runUntil([&] { return textOf(QStringLiteral("smart.footer")) == QStringLiteral("Give it a rule, or a number of tracks to keep"); }));
    EXPECT_TRUE(scene->item(QStringLiteral("smartEditor")) != nullptr);
    saveScreen(QStringLiteral("smart_editor_error"));
    press(QStringLiteral("smart.cancel"));
    EXPECT_TRUE(editorGone());
}

TEST_F(SmartEditorScreen, anExistingPlaylistWithLongAndHostileTextsStaysPlainAndInsideTheWindow) {
    app::SmartRules rules;
    // The "<" picks titles that look like markup, so that such titles reach the sample list. The
    // 300 wide letters in the second row try to push it out of the window.
    rules.rules = {app::SmartRule{app::SmartField::title, app::SmartOp::contains, QStringLiteral("<")},
                   app::SmartRule{app::SmartField::artist, app::SmartOp::notEquals, QString(300, QLatin1Char('W'))}};
    // One met rule is enough, so the nearly always true "is not" rule keeps the list filled
    // whatever the first one finds.
    rules.any = true;
    rules.sort = app::SmartSort::artist;
    // Above 999, so that the separator in "at most 1,234" is tested too. The field itself is a
    // plain number.
    rules.limit = 1234;
    // Only the id and title are given, as this test never saves. The long right-to-left title
    // checks that the name field takes such a text unchanged.
    const ks::Playlist playlist{.id = QStringLiteral("f~p1"), .title = QStringLiteral("قائمة تشغيل ذكية للمساء الطويل مع موسيقى هادئة وأغانٍ قديمة جميلة جداً")};
    openDirect(realLibrary(), playlist, rules);
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("smart.count"))->isVisible(); }));
    EXPECT_EQ(textOf(QStringLiteral("smart.title")), QStringLiteral("Edit smart playlist"));
    EXPECT_EQ(scene->property(QStringLiteral("smart.save"), "label").toString(), QStringLiteral("Save changes"));
    EXPECT_EQ(scene->property(QStringLiteral("smart.name"), "text").toString(), playlist.title);
    // The second segment is the "any" choice set in the rules above.
    EXPECT_EQ(scene->property(QStringLiteral("segment1"), "chosen").toBool(), true);
    // Only the end of the line is compared, since its beginning names the sources.
    EXPECT_TRUE(textOf(QStringLiteral("smart.from")).endsWith(QStringLiteral(" · artist · at most 1,234")));
    for (QQuickItem* title : scene->items(QStringLiteral("smart.sampleTitle")))
        EXPECT_EQ(title->property("textFormat").toInt(), int(Qt::PlainText));
    // Every visible row is measured, including the one with the 300 letters.
    EXPECT_TRUE(insideWindow(QStringLiteral("smart.rule")));
    EXPECT_TRUE(insideWindow(QStringLiteral("smart.footer")));
    saveScreen(QStringLiteral("smart_editor_editing"));
}

TEST_F(SmartEditorScreen, aGenreSuggestionReplacesTheValueAndIsCountedAtOnce) {
    openDirect(realLibrary());
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("smart.count"))->isVisible(); }));
    const QString all = textOf(QStringLiteral("smart.count"));
    // The texts of the suggestion lines now on screen. Lines that are hidden or no longer belong
    // to a window are left out, so a closed list gives an empty result.
    const auto shownLines = [&] {
        QStringList texts;
        for (QQuickItem* line : scene->items(QStringLiteral("suggestionLine")))
            if (line->isVisible() && line->window()) texts.append(line->property("text").toString());
        return texts;
    };
    // Arrow Down in the empty value offers every genre of the folder.
    scene->item(QStringLiteral("smart.value"))->forceActiveFocus();
    // The key opens the list although nothing is typed, so no filter applies yet.
    scene->keyClick(Qt::Key_Down);
    // The showcase albums have six genres between them; adding one with a new genre changes this
    // number.
    ASSERT_TRUE(runUntil([&] { return shownLines().size() == 6; })) << shownLines().join(QLatin1Char(',')).toStdString();
    saveScreen(QStringLiteral("smart_editor_genres"));

    // The typed value itself is never offered.
    typeInto(QStringLiteral("smart.value"), QStringLiteral("Rock"));
    ASSERT_TRUE(runUntil([&] { return !shownLines().contains(QStringLiteral("Rock")); }));
    // Clears Rock first, so that the next letters stand alone as the filter.
    scene->item(QStringLiteral("smart.value"))->setProperty("text", QString());
    // Lower case on purpose: "ja" has to find "Jazz", so the match ignores case.
    typeInto(QStringLiteral("smart.value"), QStringLiteral("ja"));
    ASSERT_TRUE(runUntil([&] { return shownLines() == QStringList{QStringLiteral("Jazz")}; })) << shownLines().join(QLatin1Char(',')).toStdString();
    // The check above left one line, so the visible line found here is the Jazz one.
    QQuickItem* jazz = nullptr;
    for (QQuickItem* line : scene->items(QStringLiteral("suggestionLine")))
        if (line->isVisible()) jazz = line;
    ASSERT_NE(jazz, nullptr);
    scene->click(scene->centreOf(jazz));
    // Picked: the value reads the genre with the cursor at its end, and the count follows at once.
    ASSERT_TRUE(runUntil([&] { return textOf(QStringLiteral("smart.value")) == QStringLiteral("Jazz"); }));
    // Four characters, so position 4 is behind the last letter and further typing would extend the
    // genre.
    EXPECT_EQ(scene->property(QStringLiteral("smart.value"), "cursorPosition").toInt(), 4);
    EXPECT_NE(textOf(QStringLiteral("smart.count")), all);
    EXPECT_TRUE(shownLines().isEmpty());
}

TEST_F(SmartEditorScreen, thePreviewCountsThenShowsNothingOrTheFailure) {
    // A read that has not answered yet: the column counts.
    auto gate = std::make_shared<app::SharedOutcome<bool>>();
    // A coroutine in a lambda reaches its captures through the lambda object, which may be gone by
    // the time it resumes.
    const auto held = [gate]() -> QCoro::Task<app::SmartLibrary> {
        // A QCoro task runs at once up to its first wait, so this copy is made while the capture
        // still exists. After the wait only the frame's own data is used.
        const std::shared_ptr<app::SharedOutcome<bool>> waiting = gate;
        QCoro::Task<bool> opened = app::SharedOutcome<bool>::wait(waiting);
        co_await std::move(opened);
        throw ks::Error(QStringLiteral("The music folder could not be opened."));
    };
    openDirect(held);
    // No race here: the gate is still shut, so the preview cannot have left the counting state.
    EXPECT_TRUE(scene->item(QStringLiteral("smart.counting"))->isVisible());
    saveScreen(QStringLiteral("smart_editor_counting"));
    // Opens the gate. The read then throws, and the message has to appear with the editor's own
    // words in front of it.
    gate->finish(true);
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("smart.failure"))->isVisible(); }));
    EXPECT_EQ(textOf(QStringLiteral("smart.failure")),
              QStringLiteral("Could not read the library: The music folder could not be opened."));
    saveScreen(QStringLiteral("smart_editor_failing"));
    press(QStringLiteral("smart.close"));
    ASSERT_TRUE(editorGone());

    // A rule that nothing meets: the count is 0 with no sample list.
    app::SmartRules none;
    // None of the showcase genres is Polka, so this rule matches nothing while still being a valid
    // one.
    none.rules = {app::SmartRule{app::SmartField::genre, app::SmartOp::equals, QStringLiteral("Polka")}};
    // The next openDirect replaces the scene, and these dialogs are anchored in the old one, so
    // they have to go first.
    dialogs.reset();
    openDirect(realLibrary(), std::nullopt, none);
    ASSERT_TRUE(runUntil([&] { return scene->item(QStringLiteral("smart.count"))->isVisible(); }));
    EXPECT_EQ(textOf(QStringLiteral("smart.count")), QStringLiteral("0"));
    EXPECT_EQ(textOf(QStringLiteral("smart.countWord")), QStringLiteral("tracks match"));
    // The sample area still exists but is hidden, so the test checks its visibility and not
    // whether it can be found.
    EXPECT_FALSE(scene->item(QStringLiteral("smart.sample"))->isVisible());
    saveScreen(QStringLiteral("smart_editor_zero"));
}

} // namespace smart_screen
} // namespace
