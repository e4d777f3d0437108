/*
 * Holds the table of commands with their default keys, and the rules for changing those keys. A
 * key press becomes a combo text such as "Ctrl+K" in comboOf, and commandFor looks that text up in
 * the keys in force. A Keymap stores only deviations: keysOf falls back on the defaults for a
 * command without an entry, while an entry with an empty list means no keys at all. The editing
 * functions return a changed copy and leave their argument alone. Stored or imported JSON goes
 * through cleanKeymap before the other functions see it.
 */
#include "app/commands/app_command.h"

#include "ks_core/base/bounded_json.h"
#include "ks_core/base/error.h"

#include <QHash>
#include <QKeyEvent>

namespace app {
namespace {

using nlohmann::ordered_json;

// The three or four flags at the end of a table row are, in this order, whileTyping, repeats,
// bringsForward and ownKeys.
AppCommand row(const char* id, const char* label, const char* group, QStringList keys, bool whileTyping,
               bool repeats, bool bringsForward, bool ownKeys = false) {
    return AppCommand{QString::fromLatin1(id), QString::fromLatin1(label), QString::fromLatin1(group),
                      std::move(keys), whileTyping, repeats, bringsForward, ownKeys};
}

// The order is part of the combo format: validCombo compares positions in this list, and comboOf
// appends the modifiers in the same order. Changing one without the other would make pressed
// combos invalid or unmatched.
const QStringList modifierNames{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Shift")};

// The labels of the keys that have no single printable character, as the keyboard names them.
const QHash<int, QString>& keyLabels() {
    // keyName takes the spaces out, so "Arrow Left" here is "ArrowLeft" in the command table and
    // in stored keymaps; a changed label no longer matches those. Backtab is what Qt reports for
    // Shift+Tab, so it shares the label and the combo reads "Shift+Tab".
    static const QHash<int, QString> labels{
        {Qt::Key_Escape, QStringLiteral("Escape")},
        {Qt::Key_Tab, QStringLiteral("Tab")},
        {Qt::Key_Backtab, QStringLiteral("Tab")},
        {Qt::Key_Backspace, QStringLiteral("Backspace")},
        {Qt::Key_Return, QStringLiteral("Enter")},
        {Qt::Key_Enter, QStringLiteral("Enter")},
        {Qt::Key_Insert, QStringLiteral("Insert")},
        {Qt::Key_Delete, QStringLiteral("Delete")},
        {Qt::Key_Pause, QStringLiteral("Pause")},
        {Qt::Key_Print, QStringLiteral("Print Screen")},
        {Qt::Key_Home, QStringLiteral("Home")},
        {Qt::Key_End, QStringLiteral("End")},
        {Qt::Key_Left, QStringLiteral("Arrow Left")},
        {Qt::Key_Up, QStringLiteral("Arrow Up")},
        {Qt::Key_Right, QStringLiteral("Arrow Right")},
        {Qt::Key_Down, QStringLiteral("Arrow Down")},
        {Qt::Key_PageUp, QStringLiteral("Page Up")},
        {Qt::Key_PageDown, QStringLiteral("Page Down")},
        {Qt::Key_Menu, QStringLiteral("Context Menu")},
        {Qt::Key_Help, QStringLiteral("Help")},
        // Most keyboards' play key is a toggle, whichever of the two codes the system gives it.
        {Qt::Key_MediaTogglePlayPause, QStringLiteral("Media Play Pause")},
        {Qt::Key_MediaPlay, QStringLiteral("Media Play Pause")},
        {Qt::Key_MediaPause, QStringLiteral("Media Pause")},
        {Qt::Key_MediaStop, QStringLiteral("Media Stop")},
        {Qt::Key_MediaNext, QStringLiteral("Media Track Next")},
        {Qt::Key_MediaPrevious, QStringLiteral("Media Track Previous")},
        {Qt::Key_MediaRecord, QStringLiteral("Media Record")},
        {Qt::Key_AudioForward, QStringLiteral("Media Fast Forward")},
        {Qt::Key_AudioRewind, QStringLiteral("Media Rewind")},
        {Qt::Key_VolumeUp, QStringLiteral("Audio Volume Up")},
        {Qt::Key_VolumeDown, QStringLiteral("Audio Volume Down")},
        {Qt::Key_VolumeMute, QStringLiteral("Audio Volume Mute")},
    };
    return labels;
}

// The number pad's keys other than its digits, by the character they carry.
const QHash<int, QString>& keypadLabels() {
    // Asked before keyLabels, so that Enter on the pad becomes "NumpadEnter" and stays apart from
    // the main Enter key.
    static const QHash<int, QString> labels{
        {Qt::Key_Plus, QStringLiteral("Numpad Add")},
        {Qt::Key_Minus, QStringLiteral("Numpad Subtract")},
        {Qt::Key_Asterisk, QStringLiteral("Numpad Multiply")},
        {Qt::Key_Slash, QStringLiteral("Numpad Divide")},
        {Qt::Key_Period, QStringLiteral("Numpad Decimal")},
        {Qt::Key_Comma, QStringLiteral("Numpad Comma")},
        {Qt::Key_Equal, QStringLiteral("Numpad Equal")},
        {Qt::Key_Enter, QStringLiteral("Numpad Enter")},
        {Qt::Key_Return, QStringLiteral("Numpad Enter")},
    };
    return labels;
}

// Such a key makes no combo when pressed alone; held modifiers are read from the event's flags in
// comboOf instead.
bool isModifierOrLock(int key) {
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// The label of the key, as a keyboard would print it; empty when it has none.
QString keyLabel(int key, bool keypad) {
    // A pad key that is neither a digit nor in keypadLabels, such as an arrow with Num Lock off,
    // falls through and gets the ordinary key's label.
    if (keypad) {
        // Qt's codes for the digits are their character codes, so the code itself can be printed.
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return QStringLiteral("Numpad ") + QChar(key);
        if (const auto it = keypadLabels().constFind(key); it != keypadLabels().constEnd()) return *it;
    }
    if (const auto it = keyLabels().constFind(key); it != keyLabels().constEnd()) return *it;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // Qt codes the printable keys of Latin-1 by their (upper-case) character.
    if (key > Qt::Key_Space && key <= 0xff) return QString(QChar(key));
    // Empty tells keyName that the key cannot be part of a combo.
    return {};
}

// Keeps the order of what remains, which matters because hintKey shows the first combo that is not
// a media key.
QStringList without(const QStringList& list, const QStringList& removed) {
    QStringList kept;
    for (const QString& combo : list)
        if (!removed.contains(combo)) kept.append(combo);
    return kept;
}

QStringList mediaOf(const QStringList& list) {
    QStringList media;
    for (const QString& combo : list)
        if (isMediaCombo(combo)) media.append(combo);
    return media;
}

bool shareAny(const QStringList& a, const QStringList& b) {
    for (const QString& combo : a)
        if (b.contains(combo)) return true;
    return false;
}

// Writes the entries as they stand, empty lists included, so that "no keys" survives an export and
// does not turn into the defaults on import.
ordered_json keymapJson(const Keymap& keymap) {
    ordered_json object = ordered_json::object();
    for (const auto& [id, keys] : keymap) {
        ordered_json list = ordered_json::array();
        for (const QString& combo : keys) list.push_back(combo.toStdString());
        object[id.toStdString()] = std::move(list);
    }
    return object;
}

} // namespace

// Built once and never changed, so the references and pointers that commandById and commandFor
// give out stay valid. The order counts as well: commandFor returns the first command that holds a
// combo.
const QList<AppCommand>& appCommands() {
    static const QList<AppCommand> table{
        row("playback.playPause", "Play or pause", "Playback", {"Space", "MediaPlayPause"}, false, true, false),
        row("playback.next", "Next track", "Playback", {"Ctrl+ArrowRight", "MediaTrackNext"}, false, true, false),
        row("playback.previous", "Previous track", "Playback", {"Ctrl+ArrowLeft", "MediaTrackPrevious"}, false, true,
            false),
        row("playback.forward", "Forward 10 seconds", "Playback", {"ArrowRight"}, false, true, false),
        row("playback.back", "Back 10 seconds", "Playback", {"ArrowLeft"}, false, true, false),
        row("playback.shuffle", "Shuffle", "Playback", {"S"}, false, true, false),
        row("playback.repeat", "Repeat", "Playback", {"R"}, false, true, false),
        row("playback.volumeUp", "Volume up", "Playback", {}, false, true, false),
        row("playback.volumeDown", "Volume down", "Playback", {}, false, true, false),
        row("playback.mute", "Mute", "Playback", {}, false, false, false),
        row("playback.love", "Five stars for the track playing", "Playback", {"L"}, false, true, false),
        row("playback.bookmark", "Add a bookmark", "Playback", {"B"}, false, false, true),
        row("playback.equalizer", "Equalizer on or off", "Playback", {"Ctrl+Shift+E"}, true, false, false, true),
        row("view.queue", "Queue", "View", {"Q"}, false, true, true),
        row("view.history", "History", "View", {"H"}, false, true, true),
        row("view.lyrics", "Lyrics", "View", {"Y"}, false, true, true),
        row("view.visualizer", "Visualizer", "View", {"V"}, false, true, true),
        row("view.collapse", "Collapse or expand the window", "View", {"Ctrl+Shift+M"}, true, false, true),
        row("view.mini", "Mini player on or off", "View", {"Ctrl+Shift+P"}, true, false, false),
        row("library.search", "Search", "Library", {"Ctrl+K", "Ctrl+F", "Ctrl+L"}, true, true, true),
        row("library.newPlaylist", "New playlist", "Library", {"Ctrl+N"}, true, true, true),
        row("library.edit", "Edit metadata of the track playing", "Library", {"E"}, false, false, true),
        row("app.settings", "Settings", "App", {"Ctrl+,"}, true, true, true),
    };
    return table;
}

bool isCommandId(const QString& id) {
    for (const AppCommand& command : appCommands())
        if (command.id == id) return true;
    return false;
}

// Throws on an unknown id, and so do trimKeymap, assignCombo, clearCombos and commandHint, which
// rely on it. Ids from outside must pass isCommandId first, as cleanKeymap does.
const AppCommand& commandById(const QString& id) {
    for (const AppCommand& command : appCommands())
        if (command.id == id) return command;
    throw ks::Error(QStringLiteral("There is no command \"%1\".").arg(id));
}

// Looks at the start of the text, so "MediaStop" counts but "Ctrl+MediaStop" does not.
bool isMediaCombo(const QString& combo) {
    return combo.startsWith(QLatin1String("Media"));
}

// Accepts modifiers in their fixed order, each at most once, and then one key. "Ctrl+Shift+E"
// gives positions 0 and 2 and passes; "Shift+Ctrl+E" gives 2 and then 0 and fails. The key's own
// name is not compared with the known keys.
bool validCombo(const QString& value) {
    if (value.isEmpty() || value.size() > 40) return false;
    const QStringList parts = value.split(QLatin1Char('+'));
    const QString& key = parts.last();
    // "Ctrl++" splits into "Ctrl" and two empty parts and is refused here, which is why keyName
    // calls that key "Plus".
    if (key.isEmpty() || modifierNames.contains(key)) return false;
    // Starts at -1, the value indexOf gives for an unknown name, so that `at <= last` refuses a
    // wrong first part too.
    qsizetype last = -1;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const qsizetype at = modifierNames.indexOf(parts.at(i));
        if (at <= last) return false; // not a modifier, out of order or twice
        last = at;
    }
    return true;
}

std::optional<QString> keyName(int qtKey, bool keypad) {
    if (isModifierOrLock(qtKey)) return std::nullopt;
    // Answered here because the space bar is in neither label table and keyLabel's Latin-1 range
    // begins after it.
    if (qtKey == Qt::Key_Space) return QStringLiteral("Space");
    const QString label = keyLabel(qtKey, keypad);
    if (label.isEmpty()) return std::nullopt;
    if (label == QLatin1String("+")) return QStringLiteral("Plus");
    // Letters are held in upper case, as the table's "S" and "R" are, since combos are compared
    // case-sensitively.
    if (label.size() == 1) return label.toUpper();
    return QString(label).remove(QLatin1Char(' '));
}

// The counterpart of validCombo: it builds the text that commandFor compares with the stored
// combos. Releases and lone modifiers give nothing.
std::optional<QString> comboOf(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress) return std::nullopt;
    const Qt::KeyboardModifiers held = event.modifiers();
    const std::optional<QString> key = keyName(event.key(), held.testFlag(Qt::KeypadModifier));
    if (!key) return std::nullopt;
    QStringList parts;
    // Either modifier counts as "Ctrl", and holding both still adds it once.
    if (held & (Qt::ControlModifier | Qt::MetaModifier)) parts.append(QStringLiteral("Ctrl"));
    if (held & Qt::AltModifier) parts.append(QStringLiteral("Alt"));
    if (held & Qt::ShiftModifier) parts.append(QStringLiteral("Shift"));
    parts.append(*key);
    return parts.join(QLatin1Char('+'));
}

// The one place where defaults and changes meet. A missing entry gives the defaults; an empty
// entry gives no keys, so the two must not be treated alike.
QStringList keysOf(const AppCommand& command, const Keymap& keymap) {
    const auto it = keymap.find(command.id);
    return it == keymap.end() ? command.defaultKeys : it->second;
}

// A media key is no useful hint in a tooltip or menu, so a command that has nothing else gives
// none.
std::optional<QString> hintKey(const AppCommand& command, const Keymap& keymap) {
    for (const QString& combo : keysOf(command, keymap))
        if (!isMediaCombo(combo)) return combo;
    return std::nullopt;
}

// Compares whole texts against the keys in force, so a default that the user has replaced no
// longer triggers its command. Null when no command has the combo.
const AppCommand* commandFor(const QString& combo, const Keymap& keymap) {
    for (const AppCommand& command : appCommands())
        if (keysOf(command, keymap).contains(combo)) return &command;
    return nullptr;
}

// While text is being typed, a plain key or one with only Shift would be input, so the command's
// flag counts only for combos led by Ctrl or Alt. Search runs on "Ctrl+K", but would not if it
// were moved to "K". Media keys type nothing and run for every command.
bool runsWhileTyping(const AppCommand& command, const QString& combo) {
    if (isMediaCombo(combo)) return true;
    return command.whileTyping && (combo.startsWith(QLatin1String("Ctrl+")) || combo.startsWith(QLatin1String("Alt+")));
}

// Splits a combo into the key caps to show. "Ctrl+Plus" gives "Ctrl" and "+", and "Numpad5" gives
// "Num 5". The result is for display and cannot be turned back into a combo.
QStringList comboKeys(const QString& combo) {
    static const QHash<QString, QString> shown{
        {QStringLiteral("ArrowLeft"), QStringLiteral("←")},
        {QStringLiteral("ArrowRight"), QStringLiteral("→")},
        {QStringLiteral("ArrowUp"), QStringLiteral("↑")},
        {QStringLiteral("ArrowDown"), QStringLiteral("↓")},
        {QStringLiteral("PageUp"), QStringLiteral("PgUp")},
        {QStringLiteral("PageDown"), QStringLiteral("PgDn")},
        {QStringLiteral("Escape"), QStringLiteral("Esc")},
        {QStringLiteral("Plus"), QStringLiteral("+")},
        {QStringLiteral("MediaPlayPause"), QStringLiteral("Play/Pause")},
        {QStringLiteral("MediaTrackNext"), QStringLiteral("Next Track")},
        {QStringLiteral("MediaTrackPrevious"), QStringLiteral("Previous Track")},
        {QStringLiteral("MediaStop"), QStringLiteral("Stop")},
    };
    QStringList parts = combo.split(QLatin1Char('+'));
    // A reference into `parts`, so assigning to it changes the returned list. split gives at least
    // one part even for empty text, so last() has something to refer to.
    QString& key = parts.last();
    if (const auto it = shown.constFind(key); it != shown.constEnd())
        key = *it;
    else if (key.startsWith(QLatin1String("Numpad")) && key.size() > 6)
        key = QStringLiteral("Num ") + key.mid(6);
    return parts;
}

QString comboText(const QString& combo) {
    return comboKeys(combo).join(QLatin1Char('+'));
}

std::optional<QString> commandHint(const QString& id, const Keymap& keymap) {
    const std::optional<QString> key = hintKey(commandById(id), keymap);
    if (!key) return std::nullopt;
    return comboText(*key);
}

// "Search" with the default keys becomes "Search (Ctrl+K)"; without a hint the label stays bare.
QString commandTip(const QString& label, const QString& id, const Keymap& keymap) {
    const std::optional<QString> hint = commandHint(id, keymap);
    return hint ? QStringLiteral("%1 (%2)").arg(label, *hint) : label;
}

// Never fails on odd content: a value that is no object gives an empty keymap, and unknown
// commands, non-text combos, invalid combos and repeats within a list are dropped one by one.
Keymap cleanKeymap(const ordered_json& value) {
    Keymap keymap;
    if (!value.is_object()) return keymap;
    for (const auto& [id, keys] : value.items()) {
        const QString command = QString::fromStdString(id);
        if (!isCommandId(command) || !keys.is_array()) continue;
        QStringList combos;
        for (const ordered_json& combo : keys) {
            if (!combo.is_string()) continue;
            const QString text = QString::fromStdString(combo.get<std::string>());
            if (validCombo(text) && !combos.contains(text)) combos.append(text);
        }
        // Set even when no combo is left, and the command then has no keys instead of its
        // defaults.
        keymap[command] = combos;
    }
    return keymap;
}

// Drops the entries that say the same as the defaults, so those commands follow the table again.
// The order is compared too: search's three default combos in another order stay as a change.
Keymap trimKeymap(const Keymap& keymap) {
    Keymap trimmed;
    for (const auto& [id, keys] : keymap)
        if (keys != commandById(id).defaultKeys) trimmed[id] = keys;
    return trimmed;
}

Keymap assignCombo(const Keymap& keymap, const QString& id, const QString& combo) {
    Keymap copy = keymap;
    for (const AppCommand& other : appCommands()) {
        if (other.id == id) continue;
        const QStringList keys = keysOf(other, copy);
        // Written as an entry even when the combo was a default, since without one keysOf would
        // bring it back.
        if (keys.contains(combo)) copy[other.id] = without(keys, {combo});
    }
    const QStringList current = keysOf(commandById(id), copy);
    QStringList keys;
    // A media key joins the keys already there, whereas an ordinary combo replaces the other
    // ordinary ones and leaves the media keys. The combo is taken out first in both cases, so it
    // cannot appear twice.
    if (isMediaCombo(combo)) {
        keys = without(current, {combo});
        keys.append(combo);
    } else {
        keys = QStringList{combo} + without(mediaOf(current), {combo});
    }
    copy[id] = keys;
    return copy;
}

// Media keys stay. For view.queue, which has none, this stores an empty list, and that is what
// turns its default "Q" off.
Keymap clearCombos(const Keymap& keymap, const QString& id) {
    Keymap copy = keymap;
    copy[id] = mediaOf(keysOf(commandById(id), keymap));
    return copy;
}

// Imported lists replace the current ones whole, and commands that the import does not name keep
// theirs except for clashing combos. If the import gives "L" to playback.next, playback.love loses
// its default "L" and gets an empty entry.
Keymap mergeKeymap(const Keymap& current, const Keymap& imported) {
    Keymap merged = current;
    for (const auto& [id, keys] : imported) merged[id] = keys;
    // Runs after all imported lists are in place, so that clashes are looked for in the merged
    // keys and not in lists about to be replaced.
    for (const auto& [id, keys] : imported) {
        for (const AppCommand& other : appCommands()) {
            if (other.id == id) continue;
            const QStringList otherKeys = keysOf(other, merged);
            if (shareAny(otherKeys, keys)) merged[other.id] = without(otherKeys, keys);
        }
    }
    return merged;
}

// The format text must stay the same as the one decodeCommandsFile compares with, or exported
// files are refused on import.
QString encodeCommandsFile(const Keymap& keymap, const QString& app) {
    ordered_json file = ordered_json::object();
    file["format"] = "kestrand-commands";
    file["schema"] = 1;
    file["app"] = app.toStdString();
    file["keys"] = keymapJson(keymap);
    return QString::fromStdString(file.dump(2));
}

// No value means that the text is not a commands file. A proper file without "keys" is accepted as
// one with no changes.
std::optional<Keymap> decodeCommandsFile(const QString& text) {
    const ordered_json file = ks::BoundedJson::parseOrDiscarded(text.toUtf8());
    if (file.is_discarded() || !file.is_object()) return std::nullopt;
    const auto format = file.find("format");
    if (format == file.end() || !format->is_string() || format->get<std::string>() != "kestrand-commands")
        return std::nullopt;
    const auto keys = file.find("keys");
    if (keys == file.end()) return Keymap();
    return cleanKeymap(*keys);
}

// Cleaning has to come before trimming: cleanKeymap removes the unknown ids on which trimKeymap
// would throw.
KeymapRules commandKeymapRules() {
    KeymapRules rules;
    rules.clean = [](const ordered_json& stored) { return cleanKeymap(stored); };
    rules.trim = [](const Keymap& keymap) { return trimKeymap(keymap); };
    return rules;
}

} // namespace app
