#pragma once

#include "app/eq/eq_band.h"
#include "app/ui/fx/menus/fx_menu_entry.h"

#include <QList>

#include <functional>

namespace app {

// The entries of the band inspector's two menus, made from the band as it is when the menu opens.
// Each entry leads with a 9-pixel dot, filled green for the band's current value.

// The eight shapes, in their order, each choosing that shape.
QList<FxMenuEntry> eqShapeEntries(const EqBand& band, const std::function<void(EqShape)>& choose);
// "12 dB/oct" … "96 dB/oct", each choosing that slope.
QList<FxMenuEntry> eqSlopeEntries(const EqBand& band, const std::function<void(qint64)>& choose);

} // namespace app
