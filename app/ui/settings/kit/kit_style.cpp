/*
 * Holds the kit's look as fixed tables: text styles, tone colours, row insets and button colours.
 * kitStyle turns a short set of arguments into a full FxTextStyle, and kitDesc is one preset of
 * it. The other functions switch over an enum and return a struct filled by position, so the order
 * of a struct's fields and of the values here must change together.
 */
#include "app/ui/settings/kit/kit_style.h"

#include <algorithm>
#include <cmath>

namespace app {

// 550 / 100 rounds to 6, so the result is 600; 420 gives 400. The clamp turns 20 into 100 and 1000
// into 900.
int kitNominalWeight(int weight) {
    const int step = std::clamp(int(std::lround(weight / 100.0)) - 1, 0, 8);
    return (step + 1) * 100;
}

FxTextStyle kitStyle(const KitStyleArgs& args) {
    FxTextStyle style;
    style.family = args.mono ? QStringLiteral("GeistMono") : QStringLiteral("Geist");
    style.size = args.size;
    style.colour = args.color.value_or(kit::text);
    style.weight = kitNominalWeight(args.weight);
    style.wght = args.weight;
    // Tracking is a share of the size: 0.02 at size 12.5 gives a spacing of 0.25.
    style.letterSpacing = args.tracking * args.size;
    // Without a factor the line is the face's own; 1.2 is what the kit's faces give.
    style.lineFactor = args.height.value_or(1.2);
    style.tabularFigures = args.tabular;
    return style;
}

FxTextStyle kitDesc() { return kitStyle({.size = 12.5, .color = kit::desc, .height = 1.45}); }

// The colours are written as 0xAARRGGBB, so 0x1A3DDC84 is a green at about a tenth of full opacity
// and 0xFF3DDC84 the same green, opaque.
KitToneColours kitToneColours(KitTone tone) {
    const QColor none = Qt::transparent;
    switch (tone) {
    case KitTone::ok:
        return {QColor::fromRgba(0x1A3DDC84), none, QColor::fromRgba(0xFF6FE3A2), QColor::fromRgba(0xFF3DDC84),
                QColor::fromRgba(0x1A3DDC84), QColor::fromRgba(0xFF6FE3A2)};
    case KitTone::neutral:
        return {QColor::fromRgba(0xFF1F1F26), QColor::fromRgba(0xFF2C2C35), QColor::fromRgba(0xFFB4B4BE),
                QColor::fromRgba(0xFFB4B4BE), QColor::fromRgba(0xFF24242C), QColor::fromRgba(0xFFC4C4CC)};
    case KitTone::accent:
        return {QColor::fromRgba(0xFF1D1830), none, QColor::fromRgba(0xFFC9BCFF), QColor::fromRgba(0xFF9D85FF),
                QColor::fromRgba(0xFF7C5CFF), Qt::white};
    case KitTone::warn:
        return {QColor::fromRgba(0xFF2A2414), QColor::fromRgba(0xFF4A3D1C), QColor::fromRgba(0xFFF0CF7A),
                QColor::fromRgba(0xFFF0CF7A), QColor::fromRgba(0xFF2A2414), QColor::fromRgba(0xFFF0CF7A)};
    }
    // Reached only by a value outside the four tones. The neutral case returns, so the call goes
    // one level deep.
    return kitToneColours(KitTone::neutral);
}

// The values stand for left, right, vertical and minHeight; compact is the one density with a
// minimum height. Aligning to a well is applied after the switch and replaces the right inset of
// any density, so compact goes from 12 to 27 and keeps the rest.
KitRowInsets kitRowInsets(KitDensity density, bool alignToWell) {
    KitRowInsets insets;
    switch (density) {
    case KitDensity::normal: insets = {16, 16, 14, 0}; break;
    case KitDensity::compact: insets = {16, 12, 8, 52}; break;
    case KitDensity::well: insets = {14, 14, 12, 0}; break;
    }
    // 12 of the well's inset, 1 of its border and 14 of a well row's inset: the parent's control
    // lines up with the controls in the well under it.
    if (alignToWell) insets.right = 27;
    return insets;
}

// Hovering changes fill, border and text of a secondary button, fill and border of a primary one,
// and the fill alone of quiet and danger.
KitButtonLook kitButtonLook(KitButtonKind kind, bool hovered) {
    switch (kind) {
    case KitButtonKind::secondary:
        return hovered ? KitButtonLook{QColor::fromRgba(0xFF25252D), QColor::fromRgba(0xFF3C3C47), Qt::white}
                       : KitButtonLook{QColor::fromRgba(0xFF1C1C22), QColor::fromRgba(0xFF30303A), kit::text};
    case KitButtonKind::primary: {
        // Border and fill share one colour, so no edge shows around a primary button.
        const QColor fill = QColor::fromRgba(hovered ? 0xFFF3FF86 : 0xFFE9FF3B);
        return {fill, fill, QColor::fromRgba(0xFF121212)};
    }
    case KitButtonKind::quiet:
        return {hovered ? QColor::fromRgba(0x249D85FF) : QColor(Qt::transparent), Qt::transparent, kit::paleAccent};
    case KitButtonKind::danger:
        return {hovered ? QColor::fromRgba(0x1AFF7878) : QColor(Qt::transparent), Qt::transparent,
                QColor::fromRgba(0xFFFF9E9E)};
    }
    // As with the tones, only a value outside the enum gets here, and the secondary case ends the
    // call.
    return kitButtonLook(KitButtonKind::secondary, hovered);
}

} // namespace app
