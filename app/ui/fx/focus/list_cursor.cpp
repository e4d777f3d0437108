/*
 * Works out, without keeping state, which item a key moves to and how far a view must scroll to
 * show a span. An empty result means the key is not a cursor move here, which differs from a
 * result equal to the current index. Even grids use plain index steps, while rows of varying
 * length need the first index of each row.
 */
#include "app/ui/fx/focus/list_cursor.h"

#include <algorithm>

namespace app {

std::optional<int> ListCursor::target(int key, Qt::KeyboardModifiers modifiers, int current, int count,
                                      int pageLines, int columns) {
    if (count <= 0 || modifiers & (Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool ends = key == Qt::Key_Home || key == Qt::Key_End;
    if (ctrl && !ends) return std::nullopt; // Ctrl with the arrows belongs to the program's commands
    columns = std::max(1, columns);
    // A page is whole lines of cards: 3 lines of 4 columns move by 12.
    const int page = std::max(1, pageLines) * columns;
    const int last = count - 1;
    if (key == Qt::Key_End) return last;
    if (key == Qt::Key_Home) return 0;
    int step = 0;
    switch (key) {
    case Qt::Key_Up: step = -columns; break;
    case Qt::Key_Down: step = columns; break;
    case Qt::Key_PageUp: step = -page; break;
    case Qt::Key_PageDown: step = page; break;
    case Qt::Key_Left: step = columns > 1 ? -1 : 0; break;
    case Qt::Key_Right: step = columns > 1 ? 1 : 0; break;
    default: return std::nullopt;
    }
    // Left and Right in a single column end here, before the missing-current case, so they do not
    // select the first item.
    if (step == 0) return std::nullopt;
    if (current < 0 || current > last) return 0;
    // Down from 7 among 10 items in 4 columns aims at 11 and stops at 9.
    return std::clamp(current + step, 0, last);
}

std::optional<int> ListCursor::targetInRows(int key, Qt::KeyboardModifiers modifiers, int current,
                                            const QList<int>& rowCards, int pageLines) {
    QList<int> firsts;
    int count = 0;
    for (const int cards : rowCards) {
        firsts.append(count);
        // Counting an empty row as one card keeps the first indexes strictly rising, which the row
        // search below relies on.
        count += std::max(1, cards);
    }
    if (count <= 0 || modifiers & (Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
    if (key == Qt::Key_Home) return 0;
    if (key == Qt::Key_End) return count - 1;
    if (modifiers.testFlag(Qt::ControlModifier)) return std::nullopt;
    int cardStep = 0;
    int rowStep = 0;
    switch (key) {
    case Qt::Key_Left: cardStep = -1; break;
    case Qt::Key_Right: cardStep = 1; break;
    case Qt::Key_Up: rowStep = -1; break;
    case Qt::Key_Down: rowStep = 1; break;
    case Qt::Key_PageUp: rowStep = -std::max(1, pageLines); break;
    case Qt::Key_PageDown: rowStep = std::max(1, pageLines); break;
    default: return std::nullopt;
    }
    if (current < 0 || current >= count) return 0;
    if (cardStep != 0) return std::clamp(current + cardStep, 0, count - 1);
    // Finds the last row starting at or before the card. Rows of 3, 2 and 4 start at 0, 3 and 5,
    // so card 4 is in row 1, column 1, and Down leads to card 6.
    const int row = int(std::upper_bound(firsts.begin(), firsts.end(), current) - firsts.begin()) - 1;
    const int to = std::clamp(row + rowStep, 0, int(rowCards.size()) - 1);
    // From the first or the last row, as in an even grid, the key goes on to the end.
    if (to == row) return rowStep > 0 ? count - 1 : 0;
    return firsts[to] + std::min(current - firsts[row], std::max(1, rowCards[to]) - 1);
}

double ListCursor::offsetShowing(double offset, double length, double inset, double start, double end, double lowest,
                                 double highest) {
    double to = offset;
    // With offset 100, length 400 and inset 40, a start at 120 scrolls to 80, and a span from 480
    // to 530 scrolls to 130.
    if (start < offset + inset || end - start > length - inset) to = start - inset;
    else if (end > offset + length) to = end - length;
    // Content shorter than the view can put highest below lowest, and std::clamp requires ordered
    // bounds.
    return std::clamp(to, lowest, std::max(lowest, highest));
}

} // namespace app
