/*
 * Turns a shortcut label into key combinations and tests key presses against them. A label is
 * first split into named parts, with Mac symbols replaced by their names, then the last part
 * becomes the key and the earlier ones the modifiers. Nothing is cached: fxShortcutAccepts parses
 * the label anew at each call.
 */
#include "app/ui/fx/text/fx_shortcut_keys.h"

#include <QRegularExpression>

namespace app {

namespace {

QString keyNameOfSymbol(QChar symbol) {
    switch (symbol.unicode()) {
    case 0x21E7: return QStringLiteral("Shift"); // ⇧
    case 0x2318: return QStringLiteral("Cmd");   // ⌘
    case 0x2325: return QStringLiteral("Alt");   // ⌥
    case 0x2303: return QStringLiteral("Ctrl");  // ⌃
    default: return {};
    }
}

QStringList partsOf(const QString& label) {
    static const QRegularExpression separators(QStringLiteral("[\\s+]+"));
    QStringList parts;
    for (QString part : label.trimmed().split(separators, Qt::SkipEmptyParts)) {
        // Symbols may be written without separators, so they are peeled off the front: "⇧⌘K"
        // becomes Shift, Cmd, K. The last character is left for the check below, which also names
        // a symbol standing alone, as in "⌘ K".
        while (part.size() >= 2 && !keyNameOfSymbol(part.front()).isEmpty()) {
            parts << keyNameOfSymbol(part.front());
            part.remove(0, 1);
        }
        if (part.isEmpty()) continue;
        const QString lone = part.size() == 1 ? keyNameOfSymbol(part.front()) : QString();
        parts << (lone.isEmpty() ? part : lone);
    }
    return parts;
}

// The keypad flag is left out on purpose, so a digit from the numeric pad still matches a label
// such as "5".
const Qt::KeyboardModifiers checkedModifiers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

bool FxKeyCombination::accepts(int pressed, Qt::KeyboardModifiers held) const {
    if (pressed != key) return false;
    // Equality, not inclusion: with Ctrl and Shift held, a label of "Ctrl+K" does not match.
    if ((held & checkedModifiers) != modifiers) return false;
    if (key == Qt::Key_Enter) return keypad == held.testFlag(Qt::KeypadModifier);
    return true;
}

QList<FxKeyCombination> fxShortcutKeys(const QString& label) {
    const QStringList parts = partsOf(label);
    if (parts.isEmpty()) return {};
    Qt::KeyboardModifiers modifiers;
    // The last part is never read as a modifier, so "Ctrl" alone gets through this loop and ends
    // below without a key.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part == QLatin1String("Ctrl")) modifiers |= Qt::ControlModifier;
        else if (part == QLatin1String("Shift")) modifiers |= Qt::ShiftModifier;
        else if (part == QLatin1String("Alt") || part == QLatin1String("Option")) modifiers |= Qt::AltModifier;
        else if (part == QLatin1String("Cmd")) modifiers |= Qt::MetaModifier;
        else return {};
    }
    const QString& name = parts.back();
    const auto one = [&](Qt::Key key) { return QList<FxKeyCombination>{{key, modifiers, false}}; };
    if (name == QStringLiteral("↵") || name == QLatin1String("Enter") || name == QLatin1String("Return")) {
        // Qt calls the main Enter key Return; numeric-pad Enter is Key_Enter with the keypad flag.
        return {{Qt::Key_Return, modifiers, false}, {Qt::Key_Enter, modifiers, true}};
    }
    if (name == QLatin1String("Esc")) return one(Qt::Key_Escape);
    if (name == QLatin1String("Del") || name == QLatin1String("Delete")) return one(Qt::Key_Delete);
    if (name == QLatin1String("Space")) return one(Qt::Key_Space);
    if (name.size() == 1) {
        // Qt names a character's key by its upper-case code; letters, digits and punctuation
        // of the Latin-1 range have keys of their own.
        const QChar c = name.front().toUpper();
        // "e" becomes "E", 0x45, which is the value of Qt::Key_E. The upper bound is tested after
        // the change of case, so "ÿ", whose capital lies above 0xFF, gives no key.
        if (c.unicode() >= 0x20 && c.unicode() <= 0xFF && !c.isSpace()) return one(Qt::Key(c.unicode()));
    }
    return {};
}

bool fxShortcutAccepts(const QString& label, int key, Qt::KeyboardModifiers held) {
    for (const FxKeyCombination& combination : fxShortcutKeys(label)) {
        if (combination.accepts(key, held)) return true;
    }
    return false;
}

} // namespace app
