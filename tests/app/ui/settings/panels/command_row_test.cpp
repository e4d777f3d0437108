// The shortcut editor of the Commands page over the real command table and real settings on a
// temporary file: capturing a key press, the conflict with another command, clearing and
// resetting; and the shortcuts file written and read in a temporary folder.
#include "app/commands/app_command.h"
#include "app/ui/settings/panels/command_row_view.h"
#include "app/ui/settings/panels/shortcuts_file.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/named_pipe.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>

#include <nlohmann/json.hpp>

using namespace app;
using kstest::runUntil;

namespace {

// The command's row over the world's settings.
struct Row {
    explicit Row(kstest::SettingsWorld& world, const char* id) : settings(world.settings) {
        model.setSettings(&world.settings);
        model.setCommandId(QString::fromLatin1(id));
    }
    // A press and its release, as they reach the focused cell; whether the press was consumed.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const bool consumed = model.key(key, int(modifiers), true, false);
        model.key(key, int(modifiers), false, false);
        QCoreApplication::processEvents();
        return consumed;
    }
    QStringList keysOf(const char* id) const { return app::keysOf(commandById(QString::fromLatin1(id)), settings.keymap()); }

    AppSettings& settings;
    CommandRowModel model;
};

} // namespace

TEST(CommandRow, aFreeCombinationIsRecordedAndModifiersAloneDoNothing) {
    kstest::SettingsWorld world;
    Row volume(world, "playback.volumeUp");
    EXPECT_EQ(volume.model.cellText(), QStringLiteral("Not assigned"));
    EXPECT_EQ(volume.model.resetTip(), QStringLiteral("Reset to Not assigned"));
    EXPECT_FALSE(volume.press(Qt::Key_J)) << "an idle cell lets keys pass";

    volume.model.toggle();
    EXPECT_TRUE(volume.model.recording());
    EXPECT_EQ(volume.model.cellText(), QStringLiteral("Press keys\u2026"));
    EXPECT_EQ(volume.model.belowText(), QStringLiteral("Press a key or combination. Esc cancels, Backspace clears."));
    EXPECT_TRUE(volume.press(Qt::Key_Control, Qt::ControlModifier));
    EXPECT_TRUE(volume.model.recording());
    // Tab cannot be bound: it is swallowed and the capture goes on.
    EXPECT_TRUE(volume.press(Qt::Key_Tab));
    EXPECT_TRUE(volume.press(Qt::Key_Backtab, Qt::ShiftModifier));
    EXPECT_TRUE(volume.model.recording());
    EXPECT_TRUE(volume.press(Qt::Key_J, Qt::ControlModifier));
    EXPECT_FALSE(volume.model.recording());
    ASSERT_TRUE(runUntil([&] { return volume.keysOf("playback.volumeUp") == QStringList{QStringLiteral("Ctrl+J")}; }));
    EXPECT_TRUE(volume.model.modified());
    EXPECT_EQ(volume.model.cellText(), QStringLiteral("Ctrl+J"));

    // Ctrl+Backspace is a combination like any other.
    volume.model.toggle();
    volume.press(Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_TRUE(runUntil([&] { return volume.keysOf("playback.volumeUp") == QStringList{QStringLiteral("Ctrl+Backspace")}; }));

    // The reset brings back no keys; it is stored so.
    volume.model.reset();
    ASSERT_TRUE(runUntil([&] { return !volume.model.modified(); }));
    world.flush();
    Preferences reopened(world.support.filePath(QStringLiteral("preferences.json")));
    AppSettings again;
    again.setKeymapRules(commandKeymapRules());
    again.load(reopened);
    EXPECT_FALSE(again.keymap().contains(QStringLiteral("playback.volumeUp")));
}

TEST(CommandRow, theOwnKeyEscapeAndALostFocusEndTheCaptureWithoutAChange) {
    kstest::SettingsWorld world;
    Row shuffle(world, "playback.shuffle");
    struct Case {
        const char* what;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"its own key", [&] { shuffle.press(Qt::Key_S); }},
        {"Escape", [&] { shuffle.press(Qt::Key_Escape); }},
        {"the focus gone", [&] { shuffle.model.focusLost(); }},
        {"a second click", [&] { shuffle.model.toggle(); }},
    };
    for (const Case& c : cases) {
        shuffle.model.toggle();
        ASSERT_TRUE(shuffle.model.recording()) << c.what;
        c.end();
        EXPECT_FALSE(shuffle.model.recording()) << c.what;
        EXPECT_FALSE(shuffle.model.conflict()) << c.what;
        EXPECT_EQ(shuffle.keysOf("playback.shuffle"), QStringList{QStringLiteral("S")}) << c.what;
        EXPECT_TRUE(world.settings.keymap().empty()) << c.what;
    }
}

TEST(CommandRow, aCombinationHeldByAnotherCommandAsksFirstAndReplaceMovesIt) {
    kstest::SettingsWorld world;
    Row shuffle(world, "playback.shuffle");
    Row repeat(world, "playback.repeat");
    shuffle.model.toggle();
    shuffle.press(Qt::Key_R);
    ASSERT_TRUE(shuffle.model.conflict());
    EXPECT_FALSE(shuffle.model.recording());
    EXPECT_EQ(shuffle.model.belowText(), QStringLiteral("R is already assigned to Repeat."));
    // Escape cancels: both keep their keys.
    EXPECT_TRUE(shuffle.press(Qt::Key_Escape));
    EXPECT_FALSE(shuffle.model.conflict());
    EXPECT_EQ(shuffle.keysOf("playback.repeat"), QStringList{QStringLiteral("R")});
    EXPECT_EQ(shuffle.keysOf("playback.shuffle"), QStringList{QStringLiteral("S")});

    shuffle.model.toggle();
    shuffle.press(Qt::Key_R);
    ASSERT_TRUE(shuffle.model.conflict());
    shuffle.model.replace();
    ASSERT_TRUE(runUntil([&] { return shuffle.keysOf("playback.shuffle") == QStringList{QStringLiteral("R")}; }));
    EXPECT_TRUE(shuffle.keysOf("playback.repeat").isEmpty());
    EXPECT_EQ(repeat.model.cellText(), QStringLiteral("Not assigned"));
    EXPECT_TRUE(repeat.model.modified());
    EXPECT_EQ(repeat.model.resetTip(), QStringLiteral("Reset to R"));
}

TEST(CommandRow, backspaceClearsAllButTheMediaKey) {
    kstest::SettingsWorld world;
    Row play(world, "playback.playPause");
    EXPECT_EQ(play.model.cellText(), QStringLiteral("Space"));
    EXPECT_EQ(play.model.moreKeys(), 1);
    EXPECT_EQ(play.model.tooltip(), QStringLiteral("Space, Play/Pause"));
    EXPECT_EQ(play.model.accessibleLabel(), QStringLiteral("Keyboard shortcut for Play or pause: Space +1"));
    play.model.toggle();
    play.press(Qt::Key_Backspace);
    ASSERT_TRUE(runUntil([&] { return play.keysOf("playback.playPause") == QStringList{QStringLiteral("MediaPlayPause")}; }));
    EXPECT_EQ(play.model.cellText(), QStringLiteral("Play/Pause"));
    EXPECT_TRUE(play.model.modified());
    EXPECT_EQ(play.model.resetTip(), QStringLiteral("Reset to Space"));
}

namespace {

QByteArray fileBytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST(ShortcutsFile, anExportReadsBackAndAFailedOneLeavesTheOldFileWhole) {
    kstest::SettingsWorld world;
    const QString path = world.support.filePath(QStringLiteral("Kestrand shortcuts.json"));
    EXPECT_EQ(exportShortcuts(path, Keymap{}, QStringLiteral("Kestrand 1.0")), QStringLiteral("Saved."));
    const nlohmann::ordered_json empty = nlohmann::ordered_json::parse(fileBytesOf(path).toStdString());
    EXPECT_EQ(empty.value("format", ""), "kestrand-commands");
    EXPECT_TRUE(empty["keys"].is_object() && empty["keys"].empty());

    Keymap changed;
    changed[QStringLiteral("playback.shuffle")] = {QStringLiteral("Ctrl+J")};
    changed[QStringLiteral("playback.volumeUp")] = {QStringLiteral("Ctrl+ArrowUp")};
    changed[QStringLiteral("view.queue")] = {};
    ASSERT_EQ(exportShortcuts(path, changed, QStringLiteral("Kestrand 1.0")), QStringLiteral("Saved."));
    const QByteArray written = fileBytesOf(path);
    const ShortcutsImport back = importShortcuts(path, Keymap{});
    EXPECT_EQ(back.message, QStringLiteral("Imported 3 shortcuts."));
    ASSERT_TRUE(back.keymap);
    EXPECT_EQ(back.keymap->at(QStringLiteral("playback.shuffle")), QStringList{QStringLiteral("Ctrl+J")});

    // A disk that fills up halfway: the export says so and the file there stays as it was.
    Keymap big;
    for (const AppCommand& command : appCommands()) big[command.id] = {QStringLiteral("Ctrl+Alt+Shift+") + QString(30, u'X')};
    {
        kstest::FileSizeLimit full(64);
        ASSERT_TRUE(full.active());
        EXPECT_EQ(exportShortcuts(path, big, QStringLiteral("Kestrand 1.0")), QStringLiteral("Can\u2019t save there."));
    }
    EXPECT_EQ(fileBytesOf(path), written);
    EXPECT_EQ(exportShortcuts(world.support.filePath(QStringLiteral("no/such/folder/s.json")), changed, QString()),
              QStringLiteral("Can\u2019t save there."));
}

TEST(ShortcutsFile, anImportKeepsOnlyKnownCommandsAndValidCombinations) {
    kstest::SettingsWorld world;
    const QString path = world.support.filePath(QStringLiteral("in.json"));
    struct Case {
        const char* what;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"another kind of file", R"({"format":"other","keys":{"playback.shuffle":["J"]}})", QStringLiteral("Not a shortcuts file.")},
        {"no JSON", "shortcuts", QStringLiteral("Not a shortcuts file.")},
        {"not UTF-8", "{\"format\":\"kestrand-commands\",\"keys\":{},\"x\":\"\xff\xfe\"}", QStringLiteral("Can\u2019t read that file.")},
        {"one kept", R"({"format":"kestrand-commands","keys":{"playback.shuffle":["J"]}})", QStringLiteral("Imported 1 shortcut.")},
        {"two known, one unknown", R"({"format":"kestrand-commands","keys":{"playback.shuffle":["J"],"view.queue":["W"],"no.such":["X"]}})",
         QStringLiteral("Imported 2 shortcuts.")},
    };
    for (const Case& c : cases) {
        writeFile(path, c.bytes);
        EXPECT_EQ(importShortcuts(path, Keymap{}).message, c.message) << c.what;
    }
    // Combinations out of order, or too long, are dropped; the entry stays.
    writeFile(path, QByteArray(R"({"format":"kestrand-commands","keys":{"playback.shuffle":["Shift+Ctrl+K","Ctrl+J","Ctrl+)") +
                        QByteArray(40, 'Z') + R"("]}})");
    const ShortcutsImport cleaned = importShortcuts(path, Keymap{});
    ASSERT_TRUE(cleaned.keymap);
    EXPECT_EQ(cleaned.keymap->at(QStringLiteral("playback.shuffle")), QStringList{QStringLiteral("Ctrl+J")});

    // A file over 1 MiB is not read at all.
    writeFile(path, QByteArray(R"({"format":"kestrand-commands","keys":{}, "pad":")") + QByteArray(shortcutsFileLimit, 'a') + "\"}");
    EXPECT_EQ(importShortcuts(path, Keymap{}).message, QStringLiteral("Can\u2019t read that file."));
    EXPECT_EQ(importShortcuts(world.support.filePath(QStringLiteral("missing.json")), Keymap{}).message,
              QStringLiteral("Can\u2019t read that file."));
}

TEST(ShortcutsFile, importedKeysAreTakenFromTheCommandsThatHeldThem) {
    kstest::SettingsWorld world;
    ShortcutsFileModel panel;
    panel.setSettings(&world.settings);
    EXPECT_EQ(panel.desc(), QStringLiteral("The file holds the shortcuts you changed."));
    const QString path = world.support.filePath(QStringLiteral("space.json"));
    writeFile(path, R"({"format":"kestrand-commands","schema":1,"keys":{"playback.shuffle":["Space"]}})");
    panel.importFrom(QUrl::fromLocalFile(path));
    ASSERT_TRUE(runUntil([&] { return panel.desc() == QStringLiteral("Imported 1 shortcut."); })) << panel.desc().toStdString();
    const auto keys = [&](const char* id) { return keysOf(commandById(QString::fromLatin1(id)), world.settings.keymap()); };
    ASSERT_TRUE(runUntil([&] { return keys("playback.shuffle") == QStringList{QStringLiteral("Space")}; }));
    EXPECT_EQ(keys("playback.playPause"), QStringList{QStringLiteral("MediaPlayPause")});

    panel.exportTo(QUrl::fromLocalFile(world.support.filePath(QStringLiteral("out.json"))));
    EXPECT_EQ(panel.desc(), QStringLiteral("Saved."));
}

// A named pipe or a device picked for an import is refused unopened, away from the window, and
// the row says why; nothing is saved over one either.
TEST(ShortcutsFile, whatIsNotAFileIsRefusedUnopenedAndTheWindowWaitsForNothing) {
    kstest::SettingsWorld world;
    ShortcutsFileModel panel;
    panel.setSettings(&world.settings);
    const QString untouched = panel.desc();
    const kstest::NamedPipe pipe(world.support.filePath(QStringLiteral("pipe.json")));
    panel.importFrom(QUrl::fromLocalFile(pipe.path()));
    EXPECT_EQ(panel.desc(), untouched) << "the file was read on the UI thread";
    ASSERT_TRUE(runUntil([&] { return panel.desc() != untouched; }));
    EXPECT_EQ(panel.desc(), QStringLiteral("Can\u2019t read that file. It is a named pipe, not a file."));
    EXPECT_EQ(importShortcuts(QStringLiteral("/dev/zero"), Keymap{}).message,
              QStringLiteral("Can\u2019t read that file. It is a device, not a file."));
    EXPECT_EQ(exportShortcuts(pipe.path(), Keymap{}, QStringLiteral("Kestrand 1.0")), QStringLiteral("Can\u2019t save there."));
    EXPECT_FALSE(pipe.wasOpened());
    EXPECT_TRUE(QFileInfo(pipe.path()).exists() && !QFileInfo(pipe.path()).isFile()) << "the pipe was replaced by a file";
}

TEST(ShortcutsFile, exportOffersTheShortcutsFileByNameInTheDocumentsFolder) {
    kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Item { width: 600; height: 120; ShortcutsFile { objectName: "row" } }
)"),
                           QSize(600, 400));
    QQuickItem* exportButton = scene.item(QStringLiteral("shortcutsExport"));
    ASSERT_NE(exportButton, nullptr);
    scene.click(scene.centreOf(exportButton));
    QObject* saver = scene.root()->findChild<QObject*>(QStringLiteral("shortcutsSaver"));
    ASSERT_NE(saver, nullptr);
    const QUrl offered = saver->property("selectedFile").toUrl();
    EXPECT_EQ(offered.fileName(), QStringLiteral("Kestrand shortcuts.json"));
    EXPECT_EQ(offered, ShortcutsFileModel::suggestedFile());
    QMetaObject::invokeMethod(saver, "close");
}
