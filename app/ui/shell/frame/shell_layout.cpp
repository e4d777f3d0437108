/*
 * Works out the layout flags from the fixed widths alone.
 */
#include "app/ui/shell/frame/shell_layout.h"

namespace app {

ShellLayout ShellLayout::resolve(bool pinned, bool sidebarCollapsed, double width) {
    const double sidebar = sidebarCollapsed ? collapsedSidebar : fullSidebar;
    ShellLayout layout;
    // With the full sidebar this needs 244 + 420 + 560 = 1224 px, with the collapsed one 1048 px.
    layout.panelFits = width - sidebar - leastPages >= panelRoom;
    layout.sidebarFits = width - fullSidebar - sidebarGap >= panelRoom;
    layout.sidebarCollapsed = sidebarCollapsed || !layout.sidebarFits;
    layout.panelPinned = pinned && layout.panelFits;
    return layout;
}

} // namespace app
