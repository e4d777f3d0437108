#pragma once

#include "app/theme/fx_text_style.h"

#include <QList>
#include <QString>

#include <optional>

namespace app {

// The layout rules of the settings kit, apart from any view so that tests reach them.
namespace kitRules {

// One line of text in a style, left to right, as wide as it draws.
double textWidth(const QString& text, const FxTextStyle& style);

// The natural width of a segmented control of segments 28 high at 12.5: the frame's 6, 2 between
// segments, and each label's width in the chosen weight with 24 of insets (and 20 for an icon).
double segWidth(const QList<double>& labelWidths, const QList<bool>& icons);
double segWidthOf(const QStringList& labels, const QList<bool>& icons);

// Where a row's control goes: under the text when the row asks for it, or when a control wider
// than 40 leaves the text less than 180 of the row's width W (with 34 more for a reset slot).
struct RowPlacement {
    bool stacked = false;
    // Stacked and wider than the whole row: the narrow select stands in for the control.
    bool narrow = false;
};
RowPlacement rowPlacement(double width, bool hasControl, std::optional<double> controlWidth, bool resetSlot,
                          bool stacked, bool hasNarrow);

// Columns of a card grid: as many cells of min(minWidth, W) as fit with the gaps, 1 … count.
int cardColumns(double width, double minWidth, double gap, int count);

// A kit dialog's distance from the top of the screen: 8 % of its height, 24 … 72.
double dialogTop(double screenHeight);

// The stepper's reading of typed text: U+2212 read as "-", everything but digits, ".", "+" and "-"
// dropped, then an optional sign, digits and at most one point; none when that is not a number.
std::optional<double> stepperRead(const QString& text);
// A value snapped to the step (halves away from zero) and clamped to the limits.
double stepperSnap(double value, double step, double min, double max);

// A fact row's control width: the fact's one-line width rounded up plus 1, at most 280.
double factWidth(const QString& fact);

} // namespace kitRules

} // namespace app
