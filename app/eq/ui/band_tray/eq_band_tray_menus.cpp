/*
 * Builds one menu row for each shape or slope, with the dot lit on the band's current value. A tap
 * only calls choose with the row's value; the band itself is not changed here.
 */
#include "app/eq/ui/band_tray/eq_band_tray_menus.h"

#include "app/eq/ui/eq_tokens.h"

namespace app {
namespace {

FxMenuEntry::Led inspectorDot(bool current) { return FxMenuEntry::Led{EqColors::standard().green, 9, current}; }

} // namespace

QList<FxMenuEntry> eqShapeEntries(const EqBand& band, const std::function<void(EqShape)>& choose) {
    QList<FxMenuEntry> entries;
    // Relies on the shapes being numbered from 0 without gaps and on notch being the last.
    for (int index = 0; index <= int(EqShape::notch); ++index) {
        const auto shape = EqShape(index);
        FxMenuEntry entry;
        entry.label = labelOf(shape);
        entry.led = inspectorDot(shape == band.shape);
        entry.keepOpen = true;
        // Captures copies, because the row is used after this function has returned.
        entry.onTap = [choose, shape] { choose(shape); };
        entries << entry;
    }
    return entries;
}

QList<FxMenuEntry> eqSlopeEntries(const EqBand& band, const std::function<void(qint64)>& choose) {
    QList<FxMenuEntry> entries;
    for (qint64 slope : eqSlopes) {
        FxMenuEntry entry;
        entry.label = QString::number(slope) + QStringLiteral(" dB/oct");
        entry.led = inspectorDot(slope == band.slope);
        entry.keepOpen = true;
        entry.onTap = [choose, slope] { choose(slope); };
        entries << entry;
    }
    return entries;
}

} // namespace app
