/*
 * Picks each control's colour from its state by a fixed precedence and stores nothing, so the same
 * state gives the same colour.
 */
#include "app/visualizer/panel/plate_look.h"

#include "app/state/settings_enums.h"
#include "app/visualizer/sidebar/sidebar_analyzer.h"

namespace app {

QColor PlateLook::iconColour(bool enabled, const QVariant& own, bool on, bool hovered) {
    if (!enabled) return disabled();
    // A string is parsed as a colour name or hex form. An absent value converts to an invalid
    // QColor, so the choice falls through to the on and hover colours.
    const QColor given = own.typeId() == QMetaType::QString ? QColor(own.toString()) : own.value<QColor>();
    if (given.isValid()) return given;
    if (on) return accent();
    return hovered ? bright() : normal();
}

QColor PlateLook::nameText(bool open, bool hovered) { return open || hovered ? bright() : normal(); }

QColor PlateLook::nameBorder(bool open, bool focused) { return open || focused ? accent() : border(); }

QColor PlateLook::buttonBorder(bool focused) { return focused ? accent() : border(); }

QColor PlateLook::buttonText(bool hovered) { return hovered ? bright() : normal(); }

QColor PlateLook::switchText(bool on, bool hovered) { return on || hovered ? bright() : dim(); }

QVariantList PlateLook::swatchColours(const QString& scheme) {
    // An unknown scheme name is no error here: it yields the kestrand colours.
    const AnalyzerColors colors = enumFromString<AnalyzerColors>(scheme).value_or(AnalyzerColors::kestrand);
    QVariantList out;
    for (const QColor& colour : AnalyzerColorsLook::colorsOn(colors)) out.append(colour);
    return out;
}

} // namespace app
