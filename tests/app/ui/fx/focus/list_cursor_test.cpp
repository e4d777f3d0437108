// Where the keys move the current item of a list or a grid.
#include "app/ui/fx/focus/list_cursor.h"

#include <gtest/gtest.h>

#include <QList>

using app::ListCursor;

namespace {

// Runs tables of key presses and scroll positions through the static functions of ListCursor and
// compares each result with a worked value. One row type serves both the evenly divided grid and
// the rows of differing lengths, and each check prints the row's name when it fails. Items count
// from 0, and a current item of -1 means there is none yet.
struct CursorMove {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    int current;
    // 1 stands for a plain list. The table for rows of differing lengths sets 0 here, and its loop
    // never reads it.
    int columns;
    // An empty value means the key is not the cursor's to handle. That differs from a move that
    // ends where it began, such as Up at item 0, which still yields 0.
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
    // The item count and page size are fixed here, so the last item is 99. A page in a grid counts
    // rows: from card 1, 10 rows of 4 lead to 1 + 40 = 41. Down from 98 would reach 102 and is
    // held at 99.
    for (const CursorMove& move : moves)
        EXPECT_EQ(ListCursor::target(move.key, move.modifiers, move.current, 100, 10, move.columns), move.to) << move.name;
}

// Rows of 4, 2, 4 and 3 cards (cards 0-3, 4-5, 6-9 and 10-12), 2 rows to a page.
TEST(ListCursor, rowsOfTheirOwnLengthsKeepTheColumnOrTakeTheLastCardOfAShorterRow) {
    // The rows start at cards 0, 4, 6 and 10. Card 8 is therefore column 2 of the third row, and
    // Up lands on card 5, the last of the two-card row. Down from 5 keeps column 1 and gives 7,
    // since the column left behind at 8 is not remembered.
    const QList<int> rows{4, 2, 4, 3};
    const QList<CursorMove> moves = {
        {"Right goes on into the next group", Qt::Key_Right, {}, 3, 0, 4},
        {"Left comes back into the group before", Qt::Key_Left, {}, 4, 0, 3},
        {"Right stops at the last card", Qt::Key_Right, {}, 12, 0, 12},
        {"Down keeps the column", Qt::Key_Down, {}, 1, 0, 5},
        {"Down into a shorter row takes its last card", Qt::Key_Down, {}, 3, 0, 5},
        {"Up keeps the column", Qt::Key_Up, {}, 8, 0, 5},
        {"Down from a short row keeps its column", Qt::Key_Down, {}, 5, 0, 7},
        {"Down from the last row goes to the last card", Qt::Key_Down, {}, 10, 0, 12},
        {"Up from the first row goes to the first card", Qt::Key_Up, {}, 2, 0, 0},
        {"Page Down moves two rows", Qt::Key_PageDown, {}, 1, 0, 7},
        {"Page Up from the second row stops at the first", Qt::Key_PageUp, {}, 5, 0, 1},
        {"End", Qt::Key_End, {}, 2, 0, 12},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 9, 0, 0},
        {"from none the first card", Qt::Key_Down, {}, -1, 0, 0},
        {"Ctrl+Right is the program's", Qt::Key_Right, Qt::ControlModifier, 2, 0, std::nullopt},
        {"a letter moves nothing", Qt::Key_B, {}, 2, 0, std::nullopt},
    };
    for (const CursorMove& move : moves)
        EXPECT_EQ(ListCursor::targetInRows(move.key, move.modifiers, move.current, rows, 2), move.to) << move.name;
    // With rows present, the same key from -1 gives card 0; without any there is no card to name.
    EXPECT_EQ(ListCursor::targetInRows(Qt::Key_Down, {}, -1, {}, 2), std::nullopt) << "no rows";
}

// Scrolling to show a span of 100 in a view of 300 whose top 50 a bar covers, in a page that
// scrolls from 0 to 1000.
TEST(ListCursor, theOffsetShowingASpanMovesOnlyAsFarAsItMust) {
    // The span is held as start and length, while offsetShowing takes start and end, so the loop
    // adds the two.
    struct Showing {
        const char* name;
        double offset;
        double start;
        double length;
        double to;
    };
    // At offset 0 the free part of the view runs from 50 to 300. A span ending at 500 needs 500 -
    // 300 = 200; one starting at 400 above the view needs 400 - 50 = 350. The last two cases work
    // out to 1050 and -30 before the page's limits hold them at 1000 and 0.
    const QList<Showing> cases = {
        {"already shown stays", 200, 300, 100, 200},
        {"below the view comes up to its bottom", 0, 400, 100, 200},
        {"above the view goes below the bar", 500, 400, 100, 350},
        {"under the bar goes below it", 400, 420, 100, 370},
        {"longer than the room shows from its start", 0, 600, 400, 550},
        {"near the end stops at the page's end", 900, 1250, 100, 1000},
        {"near the top stops at the page's top", 100, 20, 100, 0},
    };
    for (const Showing& c : cases)
        EXPECT_DOUBLE_EQ(ListCursor::offsetShowing(c.offset, 300, 50, c.start, c.start + c.length, 0, 1000), c.to) << c.name;
}

TEST(ListCursor, anEmptyListMovesNothing) {
    // End matters most here: it goes to the last item, and a count of 0 has none.
    for (const int key : {int(Qt::Key_Down), int(Qt::Key_End), int(Qt::Key_Home), int(Qt::Key_PageDown)})
        EXPECT_EQ(ListCursor::target(key, {}, -1, 0, 10), std::nullopt);
}

} // namespace
