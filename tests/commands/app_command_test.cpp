/*
 * Pins down the command table, the translation of key events into combination strings, and the
 * edits and file format of a user's key map. A key map holds only deviations: a command without an
 * entry has its default keys, while an entry with an empty list leaves it with none. Most tests
 * pass either an empty map, to see the defaults, or one built by keymapOf, and read the effective
 * keys through keysOf. The expected values rest on the table's defaults, so changing a default key
 * means updating several tests here.
 */
#include "app/commands/app_command.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QSet>

using app::Keymap;

namespace {

// An empty list is stored as an entry of its own, not skipped, which is how tests express a
// command whose keys were all removed. An id given twice keeps the later list.
Keymap keymapOf(std::initializer_list<std::pair<const char*, QStringList>> entries) {
    Keymap keymap;
    for (const auto& [id, keys] : entries) keymap[QString::fromLatin1(id)] = keys;
    return keymap;
}

// Goes through the table to get the command, so the result is what is in force, defaults included,
// rather than the raw map entry.
QStringList keysOf(const char* id, const Keymap& keymap) {
    return app::keysOf(app::commandById(QString::fromLatin1(id)), keymap);
}

std::optional<QString> comboOfPress(int key, Qt::KeyboardModifiers held, QEvent::Type type = QEvent::KeyPress,
                                    bool repeat = false) {
    // The event's text is left empty, so comboOf has to work from the key code and modifiers
    // alone.
    const QKeyEvent event(type, key, held, QString(), repeat);
    return app::comboOf(event);
}

} // namespace

TEST(CommandTable, holdsTwentyThreeCommandsWithDistinctIdsAndDefaultCombinations) {
    const auto& table = app::appCommands();
    // Must stop the test on failure, since first() and last() below need a table that is not
    // empty.
    ASSERT_EQ(table.size(), 23);
    EXPECT_EQ(table.first().id, QStringLiteral("playback.playPause"));
    EXPECT_EQ(table.last().id, QStringLiteral("app.settings"));
    QSet<QString> ids;
    QSet<QString> combos;
    for (const app::AppCommand& command : table) {
        SCOPED_TRACE(command.id.toStdString());
        EXPECT_FALSE(ids.contains(command.id));
        ids.insert(command.id);
        EXPECT_TRUE(QStringList({"Playback", "View", "Library", "App"}).contains(command.group));
        // The set spans all commands, so a default shared by two of them fails as well as one
        // listed twice. This keeps lookups under an empty map independent of table order.
        for (const QString& combo : command.defaultKeys) {
            EXPECT_TRUE(app::validCombo(combo)) << combo.toStdString();
            EXPECT_FALSE(combos.contains(combo)) << combo.toStdString();
            combos.insert(combo);
        }
    }
    // Only the equalizer's keys belong to another handler.
    for (const app::AppCommand& command : table)
        EXPECT_EQ(command.ownKeys, command.id == QStringLiteral("playback.equalizer")) << command.id.toStdString();
    EXPECT_TRUE(app::commandById("playback.bookmark").bringsForward);
    EXPECT_FALSE(app::commandById("playback.bookmark").repeats);
    EXPECT_TRUE(app::commandById("playback.playPause").repeats);
}

TEST(CommandKeys, aKeyEventGivesItsCombination) {
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers held;
        // nullopt means the event is no combination at all, as for a modifier pressed alone.
        std::optional<QString> combo;
    };
    // The keypad modifier never appears as a prefix; it selects the Numpad names instead, so Key_1
    // gives "Numpad1". The plus key is spelled "Plus" because "+" separates the parts. Two
    // different play key codes share one name, so a single binding covers both.
    const Case cases[] = {
        {"shift alone", Qt::Key_Shift, Qt::ShiftModifier, std::nullopt},
        {"control alone", Qt::Key_Control, Qt::ControlModifier, std::nullopt},
        {"alt graph alone", Qt::Key_AltGr, Qt::NoModifier, std::nullopt},
        {"caps lock", Qt::Key_CapsLock, Qt::NoModifier, std::nullopt},
        {"a key without a label", Qt::Key_unknown, Qt::NoModifier, std::nullopt},
        {"shift with s", Qt::Key_S, Qt::ShiftModifier, QStringLiteral("Shift+S")},
        {"meta reads as ctrl", Qt::Key_S, Qt::MetaModifier, QStringLiteral("Ctrl+S")},
        {"modifiers in their order", Qt::Key_E, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier,
         QStringLiteral("Ctrl+Alt+Shift+E")},
        {"space", Qt::Key_Space, Qt::NoModifier, QStringLiteral("Space")},
        {"arrow", Qt::Key_Right, Qt::ControlModifier, QStringLiteral("Ctrl+ArrowRight")},
        {"page up", Qt::Key_PageUp, Qt::NoModifier, QStringLiteral("PageUp")},
        {"function key", Qt::Key_F5, Qt::NoModifier, QStringLiteral("F5")},
        {"comma", Qt::Key_Comma, Qt::ControlModifier, QStringLiteral("Ctrl+,")},
        {"plus", Qt::Key_Plus, Qt::NoModifier, QStringLiteral("Plus")},
        {"keypad digit", Qt::Key_1, Qt::KeypadModifier, QStringLiteral("Numpad1")},
        {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, QStringLiteral("Ctrl+NumpadAdd")},
        {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("NumpadEnter")},
        {"play key", Qt::Key_MediaTogglePlayPause, Qt::NoModifier, QStringLiteral("MediaPlayPause")},
        {"play key of another keyboard", Qt::Key_MediaPlay, Qt::NoModifier, QStringLiteral("MediaPlayPause")},
        {"next key", Qt::Key_MediaNext, Qt::NoModifier, QStringLiteral("MediaTrackNext")},
        {"stop key", Qt::Key_MediaStop, Qt::NoModifier, QStringLiteral("MediaStop")},
    };
    for (const Case& c : cases) EXPECT_EQ(comboOfPress(c.key, c.held), c.combo) << c.what;

    // A release gives none; a repeat gives the same combination as the press.
    EXPECT_EQ(comboOfPress(Qt::Key_S, Qt::NoModifier, QEvent::KeyRelease), std::nullopt);
    // Since repeats come through unchanged, ignoring a held key is not comboOf's task.
    EXPECT_EQ(comboOfPress(Qt::Key_S, Qt::NoModifier, QEvent::KeyPress, true), QStringLiteral("S"));
}

TEST(CommandKeys, combinationsAreShownByTheirDisplayNames) {
    // Display names are for reading only: "Ctrl+Plus" becomes "Ctrl++", which no longer splits
    // cleanly at the separator. A bare "Numpad" has nothing after the prefix and stays unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Ctrl+ArrowRight", "Ctrl+→"}, {"PageDown", "PgDn"},     {"Escape", "Esc"},
        {"Ctrl+Plus", "Ctrl++"},        {"MediaPlayPause", "Play/Pause"}, {"Numpad1", "Num 1"},
        {"Numpad", "Numpad"},           {"Ctrl+Shift+M", "Ctrl+Shift+M"},
    };
    for (const auto& [combo, shown] : cases) EXPECT_EQ(app::comboText(combo), QString::fromUtf8(shown)) << combo;
    // Gives the same display names as separate entries instead of one joined string.
    EXPECT_EQ(app::comboKeys("Ctrl+Alt+ArrowUp"), (QStringList{"Ctrl", "Alt", "↑"}));
}

TEST(CommandKeys, validCombinationsHaveTheirModifiersOnceInOrderBeforeAKey) {
    // Validity concerns form and length, not whether such a key exists: 40 letters pass and 41
    // fail. A modifier cannot stand in for the key, so "Alt+Alt" fails, and "Meta" is not an
    // accepted modifier, matching comboOf, which writes it as Ctrl.
    const std::pair<QString, bool> cases[] = {
        {"Ctrl+Shift+A", true},  {"Shift+Ctrl+A", false}, {"Ctrl+Ctrl+A", false},  {"A", true},
        {"Ctrl+", false},        {"Ctrl+Shift", false},   {"", false},             {"Meta+A", false},
        {"Ctrl+,", true},        {QString(40, 'A'), true}, {QString(41, 'A'), false}, {"Alt+Alt", false},
    };
    for (const auto& [value, valid] : cases) EXPECT_EQ(app::validCombo(value), valid) << value.toStdString();
}

TEST(CommandKeys, aCombinationFindsTheFirstCommandHoldingItUnderTheKeyMap) {
    // Ctrl+L is the last of the three default keys of search, so the lookup has to go through the
    // whole list, not just the key shown as the hint.
    EXPECT_EQ(app::commandFor("Ctrl+L", {})->id, QStringLiteral("library.search"));
    EXPECT_EQ(app::commandFor("Ctrl+Q", {}), nullptr);
    const Keymap emptied = keymapOf({{"view.queue", {}}});
    // An emptied entry must not fall back to the default Q.
    EXPECT_EQ(app::commandFor("Q", emptied), nullptr);
    EXPECT_EQ(app::commandFor("Q", {})->id, QStringLiteral("view.queue"));
    // Two rows holding one combination: the first in table order wins.
    const Keymap doubled = keymapOf({{"app.settings", {"S"}}});
    EXPECT_EQ(app::commandFor("S", doubled)->id, QStringLiteral("playback.shuffle"));

    const app::AppCommand& search = app::commandById("library.search");
    const app::AppCommand& queue = app::commandById("view.queue");
    // The answer depends on both command and combination: a Ctrl combination passes for search but
    // not for the queue, while a media key passes even for the queue. It does not ask whether the
    // command holds the combination, as the queue does not have MediaPlayPause by default.
    EXPECT_TRUE(app::runsWhileTyping(search, "Ctrl+K"));
    EXPECT_FALSE(app::runsWhileTyping(search, "K"));
    EXPECT_FALSE(app::runsWhileTyping(queue, "Ctrl+Q"));
    EXPECT_TRUE(app::runsWhileTyping(queue, "MediaPlayPause"));
}

TEST(CommandKeys, hintsAndTipsFollowTheKeyMap) {
    // Search has several default keys; the tip shows only the first, Ctrl+K.
    EXPECT_EQ(app::commandTip("Search", "library.search", {}), QStringLiteral("Search (Ctrl+K)"));
    EXPECT_EQ(app::commandTip("Collapse or expand the window", "view.collapse", {}),
              QStringLiteral("Collapse or expand the window (Ctrl+Shift+M)"));
    EXPECT_EQ(app::commandHint("playback.next", {}), QStringLiteral("Ctrl+→"));
    // A media key is never the hint; without another key there is none.
    EXPECT_EQ(app::commandHint("playback.next", keymapOf({{"playback.next", {"MediaTrackNext"}}})), std::nullopt);
    // Without a hint the label stands alone, with no empty parentheses.
    EXPECT_EQ(app::commandTip("Next", "playback.next", keymapOf({{"playback.next", {"MediaTrackNext"}}})),
              QStringLiteral("Next"));
    EXPECT_EQ(app::commandTip("Search", "library.search", keymapOf({{"library.search", {"Ctrl+Alt+F"}}})),
              QStringLiteral("Search (Ctrl+Alt+F)"));
}

TEST(KeymapEdits, assignClearTrimAndMergeKeepEveryCombinationOnOneCommand) {
    // Assigning takes the combination from its other holder and leaves one non-media key.
    const Keymap given;
    // Ctrl+K is a default of search, so taking it has to change search too, although the given map
    // has no entry for it. The queue's own Q is replaced.
    const Keymap assigned = app::assignCombo(given, "view.queue", "Ctrl+K");
    EXPECT_TRUE(given.empty()); // the given map stays as it was
    EXPECT_EQ(keysOf("view.queue", assigned), (QStringList{"Ctrl+K"}));
    EXPECT_EQ(keysOf("library.search", assigned), (QStringList{"Ctrl+F", "Ctrl+L"}));

    // A media key goes at the end, beside the others.
    const Keymap media = app::assignCombo({}, "playback.playPause", "MediaStop");
    // MediaStop is added without displacing Space, because only non-media keys replace each other.
    EXPECT_EQ(keysOf("playback.playPause", media), (QStringList{"Space", "MediaPlayPause", "MediaStop"}));
    // A plain key replaces the non-media ones and keeps the media ones.
    const Keymap plain = app::assignCombo({}, "playback.playPause", "P");
    // P takes the place of Space at the front, ahead of the media key.
    EXPECT_EQ(keysOf("playback.playPause", plain), (QStringList{"P", "MediaPlayPause"}));
    // A media key moved from another command leaves that command.
    const Keymap moved = app::assignCombo({}, "playback.playPause", "MediaTrackNext");
    EXPECT_EQ(keysOf("playback.next", moved), (QStringList{"Ctrl+ArrowRight"}));

    // Clearing keeps the media keys.
    EXPECT_EQ(keysOf("playback.next", app::clearCombos({}, "playback.next")), (QStringList{"MediaTrackNext"}));
    // The queue's only default is Q, so clearing leaves an empty list, not a return to the
    // default.
    EXPECT_EQ(keysOf("view.queue", app::clearCombos({}, "view.queue")), QStringList());

    // Trimming leaves out an entry equal to the defaults, in their order only.
    const Keymap trimmed = app::trimKeymap(keymapOf({{"playback.playPause", {"Space", "MediaPlayPause"}},
                                                     {"playback.next", {"MediaTrackNext", "Ctrl+ArrowRight"}},
                                                     {"view.queue", {}}}));
    // Only the playPause entry goes. The one for next has the default keys in another order and so
    // counts as a change, and dropping the empty queue entry would bring Q back.
    EXPECT_EQ(trimmed, keymapOf({{"playback.next", {"MediaTrackNext", "Ctrl+ArrowRight"}}, {"view.queue", {}}}));
    // An unknown id throws here, whereas cleanKeymap drops it silently, so stored data has to be
    // cleaned before it is trimmed.
    EXPECT_THROW(app::trimKeymap(keymapOf({{"view.nothing", {"X"}}})), std::exception);

    // Merging puts the imported entries over the current ones and takes their keys from others.
    const Keymap current = keymapOf({{"view.lyrics", {"Ctrl+Y"}}});
    // Ctrl+Y is taken from an entry of the current map and S from a default of shuffle, so both
    // kinds of holder must give way. Unlike assignCombo, merging lets a command keep two non-media
    // keys.
    const Keymap merged = app::mergeKeymap(current, keymapOf({{"view.queue", {"Ctrl+Y", "S"}}}));
    EXPECT_EQ(keysOf("view.queue", merged), (QStringList{"Ctrl+Y", "S"}));
    EXPECT_EQ(keysOf("view.lyrics", merged), QStringList());
    EXPECT_EQ(keysOf("playback.shuffle", merged), QStringList());
    // Commands untouched by the import keep their defaults.
    EXPECT_EQ(keysOf("playback.repeat", merged), (QStringList{"R"}));
}

TEST(KeymapEdits, aStoredKeymapIsCleanedOfUnknownIdsBadValuesAndRepeats) {
    // Each bad value fails in its own way: an unknown id, a string where a list belongs, modifiers
    // out of order, a repeated combination and a number.
    const auto stored = nlohmann::ordered_json::parse(R"({
        "view.queue": [],
        "view.nothing": ["X"],
        "view.lyrics": "Y",
        "library.search": ["Ctrl+K", "Shift+Ctrl+K", "Ctrl+K", 5, "Alt+F"],
        "playback.mute": ["M"]
    })");
    const Keymap cleaned = app::cleanKeymap(stored);
    // Bad items are removed one by one, so search keeps Ctrl+K and Alt+F, whereas an entry that is
    // not a list goes entirely. The empty queue list is valid and survives.
    EXPECT_EQ(cleaned, keymapOf({{"view.queue", {}}, {"library.search", {"Ctrl+K", "Alt+F"}}, {"playback.mute", {"M"}}}));
    // A root that is not an object counts as no customisation instead of raising an error.
    EXPECT_TRUE(app::cleanKeymap(nlohmann::ordered_json::array()).empty());
    EXPECT_EQ(keysOf("view.queue", cleaned), QStringList());
    // With no entry at all the default returns, which is why cleaning may not drop empty lists.
    EXPECT_EQ(keysOf("view.queue", {}), (QStringList{"Q"}));
}

TEST(ShortcutsFile, roundTripsInItsMemberOrderAndRefusesOtherFiles) {
    // The ids are deliberately not in alphabetical order, so sorting on the way out would fail the
    // text comparison below.
    const Keymap keymap = keymapOf({{"view.queue", {"Ctrl+Q"}}, {"playback.playPause", {"MediaPlayPause"}}, {"view.history", {}}});
    const QString text = app::encodeCommandsFile(keymap, "Kestrand 1.2.0");
    // Compares the exact text, so indentation, member order and the form of an empty list are all
    // part of the format.
    EXPECT_EQ(text, QStringLiteral(R"({
  "format": "kestrand-commands",
  "schema": 1,
  "app": "Kestrand 1.2.0",
  "keys": {
    "view.queue": [
      "Ctrl+Q"
    ],
    "playback.playPause": [
      "MediaPlayPause"
    ],
    "view.history": []
  }
})"));
    EXPECT_EQ(app::decodeCommandsFile(text), keymap);

    struct Case {
        const char* what;
        const char* text;
        // nullopt means the file was refused; an empty Keymap means it was accepted but brings no
        // keys.
        std::optional<Keymap> result;
    };
    // The format name alone decides on refusal once the text parses as an object. Missing or
    // malformed keys still give an empty map, and the schema number is not a reason to refuse.
    const Case cases[] = {
        {"not JSON", "{\"format\": ", std::nullopt},
        {"not an object", "[1, 2]", std::nullopt},
        {"no format", R"({"schema": 1, "keys": {"view.queue": ["W"]}})", std::nullopt},
        {"another format", R"({"format": "other-commands", "keys": {}})", std::nullopt},
        {"no keys", R"({"format": "kestrand-commands"})", Keymap()},
        {"keys not an object", R"({"format": "kestrand-commands", "keys": [1]})", Keymap()},
        {"another schema still read", R"({"format": "kestrand-commands", "schema": 9, "keys": {"view.queue": ["W"]}})",
         keymapOf({{"view.queue", {"W"}}})},
    };
    // Comparing optionals keeps refusal and an empty map apart, so returning one for the other
    // fails.
    for (const Case& c : cases) EXPECT_EQ(app::decodeCommandsFile(QString::fromUtf8(c.text)), c.result) << c.what;
}
