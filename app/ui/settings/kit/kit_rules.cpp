/*
 * Works out the sizes and positions of the settings kit from plain numbers and texts, and reads
 * and rounds what is typed into a stepper. The results depend on the arguments and, where text is
 * measured, on the loaded fonts. Widths of labels and facts go through textWidth; stepperRead only
 * parses, and leaves step and limits to stepperSnap.
 */
#include "app/ui/settings/kit/kit_rules.h"

#include "app/theme/fx_fonts.h"
#include "app/ui/settings/kit/kit_style.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace app::kitRules {

double textWidth(const QString& text, const FxTextStyle& style) {
    // The fonts must be loaded before the metrics are made, or Qt would measure with a substitute
    // face.
    FxFonts::ensureLoaded();
    return QFontMetricsF(style.font()).horizontalAdvance(text);
}

// Labels of 40.2 and 30 with an icon on the second: 6 + 2 + 64.2 + 74 = 146.2, returned as 147.
// Without labels the frame's 6 is left.
double segWidth(const QList<double>& labelWidths, const QList<bool>& icons) {
    const qsizetype n = labelWidths.size();
    double sum = 6 + 2.0 * double(std::max<qsizetype>(0, n - 1));
    for (qsizetype i = 0; i < n; ++i) sum += labelWidths[i] + 24 + (i < icons.size() && icons[i] ? 20 : 0);
    return std::ceil(sum);
}

double segWidthOf(const QStringList& labels, const QList<bool>& icons) {
    // Every label is measured in the chosen weight, so the width holds whichever segment is
    // chosen.
    const FxTextStyle chosen = kitStyle({.size = 12.5, .weight = 600});
    QList<double> widths;
    for (const QString& label : labels) widths.append(textWidth(label, chosen));
    return segWidth(widths, icons);
}

RowPlacement rowPlacement(double width, bool hasControl, std::optional<double> controlWidth, bool resetSlot,
                          bool stacked, bool hasNarrow) {
    RowPlacement placement;
    if (!hasControl) return placement;
    // In a row 400 wide, a control of 200 leaves 188 and stays beside the text; with a reset slot
    // it leaves 154 and is stacked.
    const bool crowded = controlWidth && *controlWidth > 40 && width - *controlWidth - 12 - (resetSlot ? 34 : 0) < 180;
    placement.stacked = stacked || crowded;
    placement.narrow = placement.stacked && hasNarrow && controlWidth && *controlWidth > width;
    return placement;
}

int cardColumns(double width, double minWidth, double gap, int count) {
    // A grid narrower than one card shrinks the card to its own width. For 700 wide, cards of 220
    // and gaps of 12, 712 / 232 gives 3 columns.
    const double tile = std::min(minWidth, width);
    const int columns = int(std::floor((width + gap) / (tile + gap)));
    // The inner max keeps the upper bound at 1 when count is 0, as clamp needs ordered bounds.
    return std::clamp(columns, 1, std::max(1, count));
}

double dialogTop(double screenHeight) { return std::clamp(screenHeight * 0.08, 24.0, 72.0); }

std::optional<double> stepperRead(const QString& text) {
    // A named copy: a loop over what replace() answers would outlive the temporary it is part of.
    QString typed = text;
    typed.replace(QChar(0x2212), u'-');
    QString kept;
    for (QChar c : typed) {
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-') kept.append(c);
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    // Signs are kept wherever they stand, so "12 px" reads as 12 but "1-2" is refused here.
    if (!number.match(kept).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = kept.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

double stepperSnap(double value, double step, double min, double max) {
    double snapped = value;
    if (step > 0) {
        // Halves away from zero, also where the division lands a hair beside the half.
        const double q = value / step;
        double whole = std::round(q);
        // A quotient of 3.4999999999999996 would round to 3; within 1e-9 of the half, it becomes
        // 4.
        if (std::abs(std::abs(q - std::trunc(q)) - 0.5) < 1e-9) whole = std::trunc(q) + (q < 0 ? -1 : 1);
        // 3 × 0.1 is stored as 0.3, not 0.30000000000000004.
        snapped = std::round(whole * step * 1e9) / 1e9;
    }
    // The limits come after the step, so a limit off the step can be reached: 10 with step 4 snaps
    // to 12, and a maximum of 10 brings it back to 10. If max is below min, min wins.
    return std::clamp(snapped, min, std::max(min, max));
}

double factWidth(const QString& fact) {
    const FxTextStyle style = kitDesc().withSize(12.5);
    return std::min(280.0, std::ceil(textWidth(fact, style)) + 1);
}

} // namespace app::kitRules
