#pragma once

#include <QList>
#include <Qt>

#include <optional>

namespace app {

// Where the arrow, page and end keys move the current item of a list or a grid: Up and Down by a
// line (a row of `columns` cards in a grid), Left and Right by one card (grids only), Page Up and
// Page Down by `pageLines` lines, Home and End (with or without Ctrl) to the ends. The result is
// kept inside the `count` items; from no current item (-1) every key starts at the first item, End
// at the last. Shift may be held (it extends a selection); any other key, or one with Alt or Meta,
// moves nothing.
struct ListCursor {
    static std::optional<int> target(int key, Qt::KeyboardModifiers modifiers, int current, int count,
                                     int pageLines, int columns = 1);
    // The same keys over cards laid out in rows of their own lengths, `rowCards` cards (one at
    // least) in each row in the grid's order (a grid cut into groups, each group starting a row):
    // Left and Right move by one card in that order, across the groups too; Up and Down go to the
    // same column of the row above or below, or to its last card when that row is shorter, and
    // from the first or the last row to that end; Page Up and Page Down by `pageLines` rows.
    static std::optional<int> targetInRows(int key, Qt::KeyboardModifiers modifiers, int current,
                                           const QList<int>& rowCards, int pageLines);
    // The scroll offset nearest to `offset` at which the span from `start` to `end` shows whole in
    // a view `length` long whose first `inset` is covered (by a pinned bar), kept from `lowest`
    // to `highest`: a span above the room or longer than it shows from its start.
    static double offsetShowing(double offset, double length, double inset, double start, double end, double lowest,
                                double highest);
    // Whether Shift was held with a key that moved the cursor.
    static bool extends(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::ShiftModifier); }
};

} // namespace app
