#pragma once

#include "app/state/settings_enums.h"
#include "app/theme/fx_text_style.h"

#include <QColor>
#include <QString>

#include <optional>

namespace app {

// The settings kit's own dark palette: the kit does not draw with the theme's colours.
namespace kit {
inline const QColor text{0xED, 0xED, 0xF1};
inline const QColor desc{0xA1, 0xA1, 0xAC};
inline const QColor dim{0x85, 0x85, 0x8F};
inline const QColor placeholder{0x6E, 0x6E, 0x7A};
inline const QColor accent{0x7C, 0x5C, 0xFF};
inline const QColor lightAccent{0x9D, 0x85, 0xFF};
inline const QColor paleAccent{0xC9, 0xBC, 0xFF};
inline const QColor field{0x0E, 0x0E, 0x12};
inline const QColor fieldBorder{0x2C, 0x2C, 0x35};
inline const QColor fieldBorderHover{0x3C, 0x3C, 0x47};
} // namespace kit

enum class KitTone { ok, neutral, accent, warn };
enum class KitDensity { normal, compact, well };
enum class KitButtonKind { secondary, primary, quiet, danger };

template <>
struct EnumNames<KitTone> {
    static constexpr auto names = std::to_array<const char*>({"ok", "neutral", "accent", "warn"});
};
template <>
struct EnumNames<KitDensity> {
    static constexpr auto names = std::to_array<const char*>({"normal", "compact", "well"});
};
template <>
struct EnumNames<KitButtonKind> {
    static constexpr auto names = std::to_array<const char*>({"secondary", "primary", "quiet", "danger"});
};


// The kit's text recipe. `weight` picks the face: the nominal weight is the nearest step of
// 100 … 900 (halves away from zero), and the face drawn is the one baked at exactly `weight`.
struct KitStyleArgs {
    double size = 13;
    std::optional<QColor> color;
    std::optional<double> height; // line height factor
    bool mono = false;
    bool tabular = false;
    double tracking = 0; // em
    int weight = 400;
};

FxTextStyle kitStyle(const KitStyleArgs& args);
// The nominal weight step of a kit weight: 100 … 900.
int kitNominalWeight(int weight);
// The style of every description line.
FxTextStyle kitDesc();

// The colours of a tone: a status pill's fill, border (transparent for none), text and dot, and a
// badge's fill and text.
struct KitToneColours {
    QColor statusFill;
    QColor statusBorder;
    QColor statusText;
    QColor statusDot;
    QColor badgeFill;
    QColor badgeText;
};
KitToneColours kitToneColours(KitTone tone);

// A row's insets by density.
struct KitRowInsets {
    double left = 16;
    double right = 16;
    double vertical = 14;
    double minHeight = 0;
};
KitRowInsets kitRowInsets(KitDensity density, bool alignToWell);

// A button's colours by kind: fill, border and text, idle and hovered.
struct KitButtonLook {
    QColor fill;
    QColor border;
    QColor text;
};
KitButtonLook kitButtonLook(KitButtonKind kind, bool hovered);

} // namespace app
