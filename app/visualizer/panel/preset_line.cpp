/*
 * Finds where a line lies by adding up the extents above it, since folder and preset lines can
 * differ in height.
 */
#include "app/visualizer/panel/preset_line.h"

#include <algorithm>

namespace app {

std::optional<double> offsetOfPreset(const QList<PresetLine>& lines, const QString& relative) {
    double y = 0;
    for (const PresetLine& line : lines) {
        if (!line.isFolder() && line.preset.relative == relative) return y;
        y += line.extent();
    }
    return std::nullopt;
}

std::optional<double> scrollToShowFolder(const QList<PresetLine>& lines, const QString& folderId, double offset,
                                         double visibleHeight, double maxOffset, double top) {
    double y = top;
    for (const PresetLine& line : lines) {
        if (line.isFolder() && !line.kindPath && line.folder.id == folderId) {
            if (y < offset) return y;
            // At offset 0 and height 100, a folder at 80 ends at 116, so the list scrolls to 16,
            // just enough to show its lower edge; maxOffset caps that.
            if (y + PresetLine::folderExtent > offset + visibleHeight)
                return std::min(y + PresetLine::folderExtent - visibleHeight, maxOffset);
            return std::nullopt;
        }
        y += line.extent();
    }
    return std::nullopt;
}

} // namespace app
