#pragma once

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
    // Whether Shift was held with a key that moved the cursor.
    static bool extends(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::ShiftModifier); }
};

} // namespace app
