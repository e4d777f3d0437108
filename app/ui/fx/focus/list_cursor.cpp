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
    if (step == 0) return std::nullopt;
    if (current < 0 || current > last) return 0;
    return std::clamp(current + step, 0, last);
}

} // namespace app
