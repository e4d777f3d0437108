#pragma once

#include <QList>
#include <QString>
#include <Qt>

namespace app {

// One key with exactly these modifiers down (the others must be up).
struct FxKeyCombination {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    // Numeric-pad Enter is its own combination, told apart by the keypad modifier.
    bool keypad = false;

    bool accepts(int pressed, Qt::KeyboardModifiers held) const;
    bool operator==(const FxKeyCombination&) const = default;
};

// The key combinations a shortcut label stands for ("Ctrl+Shift+P", "⌘K", "Del", "E"): the last
// part names the key, every other part a modifier. An unknown modifier, a function key, an arrow
// or any longer key name gives no combination, so such a label never matches a key.
QList<FxKeyCombination> fxShortcutKeys(const QString& label);

// Whether a key press (a Qt key and the modifiers held) is one of the label's combinations.
bool fxShortcutAccepts(const QString& label, int key, Qt::KeyboardModifiers held);

} // namespace app
