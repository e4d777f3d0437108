/*
 * Turns the state flags of pills, icon buttons, check boxes and chips into plain structs of
 * colours, sizes and opacities. Each `of` starts from the defaults in the header, overwrites them
 * from its arguments and the standard palette, and keeps nothing between calls, so equal input
 * gives an equal look. Disabling shows as a lower opacity and no click cursor, not as a separate
 * set of colours.
 */
#include "app/ui/fx/controls/fx_control_looks.h"

#include "app/theme/fx_colors.h"

namespace app {

namespace {
const FxColors& c() {
    return FxColors::standard();
}
QColor withAlpha(QColor colour, double alpha) {
    // Scales the alpha the colour already has instead of replacing it: 0.9 on a half transparent
    // colour gives 0.45.
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}
} // namespace

FxPillLook FxPillLook::of(bool filled, bool hovered, bool enabled, bool hasIcon, bool compact) {
    FxPillLook look;
    if (filled) {
        look.fill = hovered ? withAlpha(c().lime, 0.9) : c().lime;
        look.border = Qt::transparent;
        look.borderWidth = 0;
        look.ink = c().onLime;
    } else {
        look.fill = hovered ? c().raisedHigh : c().raised;
        look.border = c().line;
        look.borderWidth = 1;
        look.ink = c().text;
    }
    look.opacity = enabled ? 1.0 : 0.45;
    look.clickCursor = enabled;
    look.iconSize = compact ? 15 : 18;
    look.labelSize = compact ? 12.5 : 14;
    // Without an icon the left padding is 18 even when compact; with one it is 10 compact or 16
    // normal.
    look.leftPadding = !hasIcon ? 18 : (compact ? 10 : 16);
    look.rightPadding = compact ? 14 : 20;
    return look;
}

FxIconButtonLook FxIconButtonLook::of(bool outlined, bool filled, bool active, bool hovered, bool enabled,
                                      const QColor& colour, double iconSize, bool emptyIcon, bool hasBadge) {
    FxIconButtonLook look;
    // The pointer counts on an enabled button alone; the fill and the icon colour below both use
    // this value, not `hovered`.
    const bool hover = hovered && enabled;
    look.circle = outlined || filled;
    look.borderWidth = outlined ? 1 : 0;
    if (filled) look.fill = c().text;
    else look.fill = hover ? c().raised : QColor(Qt::transparent);
    // A valid caller's colour wins over the active colour too.
    const QColor base = colour.isValid() ? colour : (active ? c().lime : c().sub);
    if (filled) look.iconColour = c().surface;
    else look.iconColour = hover && !active ? c().text : base;
    look.opacity = enabled ? 1.0 : 0.4;
    look.clickCursor = enabled;
    // With no icon drawn the overlay text may be larger: for an icon size of 20 it is 12.8 instead
    // of 8.4.
    look.overlaySize = (emptyIcon ? 0.64 : 0.42) * iconSize;
    // A badge takes the place of the dot.
    look.activeDot = active && !hasBadge;
    return look;
}

FxCheckBoxLook FxCheckBoxLook::of(bool checked, bool mixed, double size) {
    FxCheckBoxLook look;
    const bool on = checked || mixed;
    if (on) {
        look.fill = c().accent;
        look.borderWidth = 0;
    } else {
        look.fill = size > 16 ? c().surface : QColor(Qt::transparent);
        look.borderWidth = 1.5;
    }
    // Boxes above 16 get one extra pixel of rounding: 16 gives 4, 20 gives 6.
    look.radius = size / 4 + (size > 16 ? 1 : 0);
    // `mixed` wins when both flags are set.
    look.mark = mixed ? bar : (checked ? check : none);
    return look;
}

FxChipLook FxChipLook::of(bool selected, bool dashed, bool hasDotOrLeading, bool hasTrailing) {
    FxChipLook look;
    // A dashed chip stays unfilled even when selected; selection then shows in the label colour.
    look.fill = selected && !dashed ? c().raised : QColor(Qt::transparent);
    look.dashedBorder = dashed;
    look.border = dashed ? QColor(Qt::transparent) : (selected ? c().line : c().divider);
    look.borderWidth = dashed ? 0 : 1;
    look.labelColour = selected ? c().text : c().dim;
    look.leftPadding = hasDotOrLeading ? 10 : 12;
    look.rightPadding = hasTrailing ? 8 : 12;
    return look;
}

} // namespace app
