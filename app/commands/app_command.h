#pragma once

#include "app/state/app_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QKeyEvent;

namespace app {

// One user command: what the keyboard, the remote control and the settings' commands page know
// of it. What it does is bound by the library shell (see CommandRunner).
struct AppCommand {
    QString id;          // an area, a point and a name: "playback.playPause"
    QString label;       // shown to the user
    QString group;       // "Playback", "View", "Library" or "App"
    QStringList defaultKeys;
    bool whileTyping = false;   // its Ctrl and Alt combinations also run while a text field has the focus
    bool repeats = false;       // runs again on the key repeat of a held key
    bool bringsForward = false; // the remote control brings the main window forward before running it
    bool ownKeys = false;       // another key handler owns its keys; the shell's never runs it
};

// The fixed table of the 23 commands, in their order.
const QList<AppCommand>& appCommands();
// The row of that id; the id must be one of the table's.
const AppCommand& commandById(const QString& id);
bool isCommandId(const QString& id);

// A key combination is text: its modifiers "Ctrl", "Alt", "Shift" (each at most once, in this
// order), then a key name, joined by "+" ("Ctrl+Shift+E", "Space", "MediaPlayPause").
bool isMediaCombo(const QString& combo);
bool validCombo(const QString& value);

// The name of a key: none for a modifier or lock key alone and for a key without a label; "Space",
// "Plus", one upper-case character, or the key's label without blanks ("ArrowRight",
// "MediaPlayPause", "PageUp", "F5"). `keypad` marks a key of the number pad ("Numpad1").
std::optional<QString> keyName(int qtKey, bool keypad = false);
// The combination of a key press or repeat; none for a release and for a key without a name.
// Control and Meta both read as "Ctrl".
std::optional<QString> comboOf(const QKeyEvent& event);

// The command's combinations under the key map: the map's entry, else its defaults.
QStringList keysOf(const AppCommand& command, const Keymap& keymap);
// The first of them that is not a media combination.
std::optional<QString> hintKey(const AppCommand& command, const Keymap& keymap);
// The first command, in table order, whose combinations hold the combination.
const AppCommand* commandFor(const QString& combo, const Keymap& keymap);
// Whether the combination runs the command while a text field has the focus.
bool runsWhileTyping(const AppCommand& command, const QString& combo);

// The parts of a combination to show: the modifiers as they are, the key by its display name.
QStringList comboKeys(const QString& combo);
QString comboText(const QString& combo);
// The shown hint of a command under the key map: its hint key as text, or none.
std::optional<QString> commandHint(const QString& id, const Keymap& keymap);
// The label, a blank and the hint in parentheses; the label alone without a hint.
QString commandTip(const QString& label, const QString& id, const Keymap& keymap);

// Key-map edits; each returns a new map and leaves the given one as it was.
Keymap cleanKeymap(const nlohmann::ordered_json& value);
Keymap trimKeymap(const Keymap& keymap);
Keymap assignCombo(const Keymap& keymap, const QString& id, const QString& combo);
Keymap clearCombos(const Keymap& keymap, const QString& id);
Keymap mergeKeymap(const Keymap& current, const Keymap& imported);

// The shortcuts file: "format", "schema", "app" and "keys", indented by two blanks. Decoding
// gives none for a text that is not such a file.
QString encodeCommandsFile(const Keymap& keymap, const QString& app);
std::optional<Keymap> decodeCommandsFile(const QString& text);

// How the settings clean and trim their stored key map with this table.
KeymapRules commandKeymapRules();

} // namespace app
