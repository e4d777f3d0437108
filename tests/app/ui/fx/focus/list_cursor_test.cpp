// Where the keys move the current item of a list or a grid.
#include "app/ui/fx/focus/list_cursor.h"

#include <gtest/gtest.h>

#include <QList>

using app::ListCursor;

namespace {

struct CursorMove {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    int current;
    int columns;
    std::optional<int> to;
};

TEST(ListCursor, movesByLinePageAndEndAndKeepsInsideTheItems) {
    // 100 items, 10 lines to a page.
    const QList<CursorMove> moves = {
        {"Down from none starts at the first", Qt::Key_Down, {}, -1, 1, 0},
        {"Up from none starts at the first", Qt::Key_Up, {}, -1, 1, 0},
        {"End from none goes to the last", Qt::Key_End, {}, -1, 1, 99},
        {"Down", Qt::Key_Down, {}, 4, 1, 5},
        {"Up stops at the first", Qt::Key_Up, {}, 0, 1, 0},
        {"Down stops at the last", Qt::Key_Down, {}, 99, 1, 99},
        {"Page Down moves a page", Qt::Key_PageDown, {}, 3, 1, 13},
        {"Page Down stops at the last", Qt::Key_PageDown, {}, 95, 1, 99},
        {"Page Up stops at the first", Qt::Key_PageUp, {}, 5, 1, 0},
        {"Home", Qt::Key_Home, {}, 50, 1, 0},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 50, 1, 99},
        {"Shift+Down extends and still moves", Qt::Key_Down, Qt::ShiftModifier, 7, 1, 8},
        {"Shift+Ctrl+Home", Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier, 7, 1, 0},
        {"Left does nothing in a list", Qt::Key_Left, {}, 7, 1, std::nullopt},
        {"Ctrl+Down is the program's", Qt::Key_Down, Qt::ControlModifier, 7, 1, std::nullopt},
        {"Alt+Down is the program's", Qt::Key_Down, Qt::AltModifier, 7, 1, std::nullopt},
        {"a letter moves nothing", Qt::Key_A, {}, 7, 1, std::nullopt},
        {"a stale current item starts again at the first", Qt::Key_Down, {}, 250, 1, 0},
        // A grid of 4 columns.
        {"Down in a grid moves a row", Qt::Key_Down, {}, 5, 4, 9},
        {"Right in a grid moves a card", Qt::Key_Right, {}, 5, 4, 6},
        {"Left at the first card stays", Qt::Key_Left, {}, 0, 4, 0},
        {"Down from the last row stops at the last card", Qt::Key_Down, {}, 98, 4, 99},
        {"Page Down in a grid moves a page of rows", Qt::Key_PageDown, {}, 1, 4, 41},
    };
    for (const CursorMove& move : moves)
        EXPECT_EQ(ListCursor::target(move.key, move.modifiers, move.current, 100, 10, move.columns), move.to) << move.name;
}

TEST(ListCursor, anEmptyListMovesNothing) {
    for (const int key : {int(Qt::Key_Down), int(Qt::Key_End), int(Qt::Key_Home), int(Qt::Key_PageDown)})
        EXPECT_EQ(ListCursor::target(key, {}, -1, 0, 10), std::nullopt);
}

} // namespace
