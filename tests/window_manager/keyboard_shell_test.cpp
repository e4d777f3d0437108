// The program from the keyboard, under a real X server with openbox, over a folder library of
// 2,000 tracks: after start-up the keys come from xdotool as a person's would. Tab reaches the
// sidebar and Enter opens a page; the track list moves by End and Page Down; after every dialog
// closes with Escape the shell's keys work at once; a click on a bar button leaves Space to
// play and pause; the list's scroll bar crosses it in one drag.
#include "app/playback/player_service.h"
#include "app/sources/app_state.h"
#include "app/start/composition.h"
#include "tests/app/start/hosted_program.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/qml_scene.h"
#include "tests/support/scanned_library.h"
#include "tests/support/task_runner.h"
#include "tests/support/xdotool.h"
#include "tests/support/temp_app_support.h"
#include "tests/window_manager/keyboard_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <QDir>
#include <QStringList>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>

using kstest::HostedProgram;
using kstest::runUntil;
using namespace std::chrono_literals;

namespace {

constexpr int libraryTracks = 2'000;
constexpr int libraryFolders = 40;

using kstest::KeyboardWorld;
using kstest::xdotool;

QQuickItem* trackRows(KeyboardWorld& world) { return world.item(QStringLiteral("trackRows")); }
QObject* trackList(KeyboardWorld& world) {
    QQuickItem* rows = trackRows(world);
    return rows ? rows->property("model").value<QObject*>() : nullptr;
}
int currentRow(KeyboardWorld& world) {
    QObject* list = trackList(world);
    return list ? list->property("currentRow").toInt() : -2;
}
bool atEnd(KeyboardWorld& world) { return trackRows(world)->property("atYEnd").toBool(); }

// The visible items under a scene point that take the pointer, topmost last, to say what took a
// press meant for another.
void collectAt(QQuickItem* item, QPointF scenePoint, QStringList& out) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    if (item->contains(item->mapFromScene(scenePoint)) && (item->acceptHoverEvents() || item->acceptedMouseButtons()))
        out << QStringLiteral("%1(%2, z %3)").arg(QString::fromLatin1(item->metaObject()->className()), item->objectName())
                   .arg(item->z());
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : children) collectAt(child, scenePoint, out);
}
std::string itemsAt(QQuickWindow& window, QPointF scenePoint) {
    QStringList found;
    collectAt(window.contentItem(), scenePoint, found);
    return found.mid(std::max<qsizetype>(0, found.size() - 8)).join(QStringLiteral(" > ")).toStdString();
}

TEST(KeyboardShell, theLibraryWorksFromTheKeyboardAfterEveryDialogAndClick) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
    KeyboardWorld world(libraryTracks, libraryFolders);
    ASSERT_TRUE(runUntil([&] { return world.item(QStringLiteral("libraryShell")) != nullptr; }, 120s));
    ASSERT_TRUE(runUntil([&] { return world.window().isActive(); }, 10s)) << "the window manager gave no focus";
    ASSERT_TRUE(runUntil([&] { return world.shown(QStringLiteral("section_tracks")); }, 60s));

    // Tab from the start reaches a sidebar page; Down moves to Tracks and Enter opens it.
    ASSERT_TRUE(world.pressUntil(QStringLiteral("Tab"), 20, [&] { return world.focusName().startsWith(QLatin1String("section_")); }))
        << "Tab never reached the sidebar; the focus is on " << world.focusName().toStdString();
    ASSERT_TRUE(world.pressUntil(QStringLiteral("Down"), 12, [&] { return world.focusName() == QLatin1String("section_tracks"); }));
    ASSERT_TRUE(world.key(QStringLiteral("Return")));
    ASSERT_TRUE(runUntil([&] {
        QObject* list = trackList(world);
        return trackRows(world) && trackRows(world)->isVisible() && list && list->property("trackCount").toInt() == libraryTracks;
    }, 60s)) << "the Tracks page did not open with every track";

    // Tab reaches the list; End shows the last row, Home the first, Page Down moves by a page.
    ASSERT_TRUE(world.pressUntil(QStringLiteral("Tab"), 40, [&] { return world.focusName() == QLatin1String("trackListKeys"); }))
        << "Tab never reached the track list; the focus is on " << world.focusName().toStdString();
    EXPECT_TRUE(runUntil([&] { return currentRow(world) == 0; }, 10s))
        << "the list reached by Tab does not start at its first row in view but at " << currentRow(world);
    ASSERT_TRUE(world.key(QStringLiteral("End")));
    EXPECT_TRUE(runUntil([&] { return currentRow(world) == libraryTracks - 1 && atEnd(world); }, 10s))
        << "End left the list at row " << currentRow(world);
    ASSERT_TRUE(world.key(QStringLiteral("ctrl+Home")));
    ASSERT_TRUE(runUntil([&] { return currentRow(world) == 0 && trackRows(world)->property("atYBeginning").toBool(); }, 10s));
    const double rowsShown = trackRows(world)->height() / 50;
    ASSERT_TRUE(world.key(QStringLiteral("Next")));
    ASSERT_TRUE(runUntil([&] { return currentRow(world) > 0; }, 10s));
    EXPECT_GE(currentRow(world), int(rowsShown) - 1) << "Page Down moved less than a page";
    EXPECT_LE(currentRow(world), int(rowsShown) + 1) << "Page Down moved more than a page";
    EXPECT_EQ(trackList(world)->property("selectedCount").toInt(), 1) << "the selection follows the current row";

    // Enter plays the current row.
    ASSERT_TRUE(world.key(QStringLiteral("Return")));
    ASSERT_TRUE(runUntil([&] { return world.playing(); }, 20s)) << "Enter did not play the row";

    // After each dialog, closed with Escape, Space plays or pauses and Ctrl+K opens the palette.
    struct Dialog {
        const char* name;
        QStringList open; // the keys that open it
        QStringList shows; // an item of the dialog (one of them)
        bool firstField;
    };
    const QList<Dialog> dialogs = {
        {"Settings", {QStringLiteral("ctrl+comma")}, {QStringLiteral("settingsDialog")}, true},
        {"New playlist", {QStringLiteral("ctrl+n")}, {QStringLiteral("nameInput")}, true},
        {"the search palette", {QStringLiteral("ctrl+k")}, {QStringLiteral("searchField")}, true},
        // E edits the selected tracks: two of them in the tag sheet, one in the metadata editor.
        {"the tag sheet", {QStringLiteral("shift+Down"), QStringLiteral("e")},
         {QStringLiteral("tagSheetDialog"), QStringLiteral("metadataEditor")}, false},
    };
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        const auto showing = [&] {
            for (const QString& name : dialog.shows)
                if (world.shown(name)) return true;
            return false;
        };
        for (const QString& key : dialog.open) ASSERT_TRUE(world.key(key));
        ASSERT_TRUE(runUntil(showing, 20s)) << dialog.name << " did not open";
        if (dialog.firstField) EXPECT_TRUE(runUntil([&] { return world.focusOnText(); }, 5s)) << "no field has the focus";
        ASSERT_TRUE(world.key(QStringLiteral("Escape")));
        ASSERT_TRUE(runUntil([&] { return !showing(); }, 10s)) << "Escape did not close it";
        world.spaceToggles(dialog.name);
        world.paletteOpens(dialog.name);
    }
    // The smart-playlist editor: its menu entry has no key, so it opens as the "+" menu's entry does.
    {
        QQuickItem* shell = world.item(QStringLiteral("libraryShell"));
        QObject* model = shell->property("model").value<QObject*>();
        ASSERT_TRUE(QMetaObject::invokeMethod(model, "newSmartPlaylist"));
        ASSERT_TRUE(runUntil([&] { return world.shown(QStringLiteral("smartEditor")); }, 20s));
        EXPECT_TRUE(runUntil([&] { return world.focusOnText(); }, 5s)) << "the editor's name field has no focus";
        ASSERT_TRUE(world.key(QStringLiteral("Escape")));
        ASSERT_TRUE(runUntil([&] { return !world.shown(QStringLiteral("smartEditor")); }, 10s));
        world.spaceToggles("the smart-playlist editor");
        world.paletteOpens("the smart-playlist editor");
    }

    // A click on a bar's button, then Space: playback flips, the button is not pressed again.
    for (const QString& name : {QStringLiteral("queueButton"),
                                QStringLiteral("transport.visualizer"), QStringLiteral("transport.shuffle")}) {
        SCOPED_TRACE(name.toStdString());
        QQuickItem* button = world.item(name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(world.click(button));
        runUntil([] { return false; }, 300ms);
        world.spaceToggles("a click on a player-bar button");
        ASSERT_TRUE(world.click(button)); // back as it was
        runUntil([] { return false; }, 300ms);
        // Nothing the button opened is left over the page, where the steps below point and drag.
        const auto over = [&] {
            return world.item(QStringLiteral("floatingSidePanel"))->isVisible() ||
                   world.item(QStringLiteral("visualizerSlot"))->property("active").toBool();
        };
        EXPECT_TRUE(runUntil([&] { return !over(); }, 5s)) << "the second click did not close what the first opened";
    }
    {
        QQuickItem* play = world.item(QStringLiteral("transport.play"));
        const bool before = world.playing();
        ASSERT_TRUE(world.click(play));
        ASSERT_TRUE(runUntil([&] { return world.playing() != before; }, 10s));
        world.spaceToggles("a click on the play button");
    }
    {
        ASSERT_TRUE(world.click(world.item(QStringLiteral("searchButton"))));
        ASSERT_TRUE(runUntil([&] { return world.shown(QStringLiteral("searchField")); }, 10s));
        ASSERT_TRUE(world.key(QStringLiteral("Escape")));
        ASSERT_TRUE(runUntil([&] { return !world.shown(QStringLiteral("searchField")); }, 10s));
        world.spaceToggles("the header's search button and Escape");
    }

    // The list's scroll bar: shown, and a drag of its thumb to the bottom shows the last row.
    ASSERT_FALSE(atEnd(world));
    QQuickItem* bar = nullptr;
    for (QQuickItem* child : trackRows(world)->childItems())
        if (child->objectName() == QLatin1String("fxScrollBar")) bar = child;
    ASSERT_NE(bar, nullptr) << "the track list has no scroll bar";
    EXPECT_TRUE(bar->isVisible());
    EXPECT_DOUBLE_EQ(bar->property("contentItem").value<QQuickItem*>()->width(), 6);
    QQuickItem* thumb = bar->property("contentItem").value<QQuickItem*>();
    const QPoint from = world.window().mapToGlobal(thumb->mapToScene(QPointF(thumb->width() / 2, 4)).toPoint());
    const QPoint to = world.window().mapToGlobal(bar->mapToScene(QPointF(bar->width() / 2, bar->height() + 40)).toPoint());
    // The pointer comes to the thumb before the press, as a hand's does; a move the X server drops
    // under load is made again a pixel lower, still on the thumb.
    const auto over = [&] { return bar->property("hovered").toBool(); };
    bool reached = false;
    for (int nudge = 0; nudge < 3 && !reached; ++nudge) {
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y() + nudge)}));
        reached = runUntil(over, 3s);
    }
    const auto pointerPlace = [&] {
        return "the pointer is at " + std::to_string(from.x()) + "," + std::to_string(from.y()) + " (window at " +
               std::to_string(world.window().position().x()) + "," + std::to_string(world.window().position().y()) +
               "), over " + itemsAt(world.window(), world.window().mapFromGlobal(from));
    };
    EXPECT_TRUE(reached) << "the pointer never reached the scroll bar; " << pointerPlace();
    ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    runUntil([] { return false; }, 200ms);
    EXPECT_TRUE(runUntil([&] { return thumb->opacity() > 0; }, 5s))
        << "the thumb does not show under the pointer: pressed " << bar->property("pressed").toBool() << ", hovered "
        << bar->property("hovered").toBool() << "; " << pointerPlace();
    for (int step = 1; step <= 8; ++step) {
        const int y = from.y() + (to.y() - from.y()) * step / 8;
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(y)}));
        runUntil([] { return false; }, 60ms);
    }
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    EXPECT_TRUE(runUntil([&] { return atEnd(world); }, 10s)) << "the drag did not reach the last row";
    world.window().grabWindow().save(QDir(kstest::screenshotDir()).filePath(QStringLiteral("keyboard_shell_dragged.png")));
}

} // namespace
