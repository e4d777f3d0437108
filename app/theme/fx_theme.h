#pragma once

#include "app/theme/fx_colors.h"
#include "app/theme/fx_material_theme.h"
#include "app/theme/fx_text_style.h"

#include <QColor>
#include <QPalette>

#include <optional>

namespace app {

// The theme of every window: one palette and the type scale built from it. There is one
// instance, built into the program; each getter builds a new style.
class FxTheme {
public:
    static const FxTheme& standard();

    const FxColors& colors() const { return colors_; }

    FxTextStyle row() const;
    FxTextStyle rowTitle() const;
    FxTextStyle rowSub() const;
    FxTextStyle body() const;
    FxTextStyle label() const;
    FxTextStyle cardTitle() const;
    FxTextStyle cardSub() const;
    FxTextStyle small() const { return cardSub(); }
    FxTextStyle heading() const;
    FxTextStyle title() const;
    FxTextStyle displayStyle() const;
    FxTextStyle pageHero() const;
    FxTextStyle monoStyle() const;
    // monoStyle at a size, in a colour (else `sub`) and a weight, its weight axis set to that weight.
    FxTextStyle monoAt(double size, std::optional<QColor> colour = std::nullopt, int weight = 500) const;

    FxMaterialTheme toMaterial() const;
    // The palette that Qt's stock controls draw with, such as its own folder picker where the
    // desktop offers none: the kit's dark colours.
    QPalette toPalette() const;
    // Gives the window (a Qt Quick window) this palette, which every item and popup in it
    // inherits; the style's own light palette stays the default elsewhere.
    static void applyPalette(QObject& window, const QPalette& palette);

private:
    explicit FxTheme(const FxColors& colors) : colors_(colors) {}

    // The one builder of the type scale: tracking is in em, the axes default to the weight.
    FxTextStyle t(const QString& family, int weight, double size, double line, std::optional<QColor> colour = {},
                  double tracking = 0, std::optional<int> wghtAxis = {}, std::optional<int> wdthAxis = {}) const;
    FxTextStyle disp(double size, double line) const;

    FxColors colors_;
};

} // namespace app
