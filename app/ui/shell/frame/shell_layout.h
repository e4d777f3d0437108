#pragma once

namespace app {

// How the library shell arranges itself at a window width: whether the side panel is pinned
// beside the pages, whether the sidebar shows in its narrow form, and whether there is room for
// either. A value; two layouts are equal when all four flags are.
struct ShellLayout {
    static constexpr double fullSidebar = 244;
    static constexpr double collapsedSidebar = 68;
    static constexpr double leastPages = 420; // the least room left for the library pages
    static constexpr double panelRoom = 560;  // the room the side panel takes (it is drawn 400 wide)
    static constexpr double sidebarGap = 12;

    bool panelPinned = false;
    bool sidebarCollapsed = false;
    bool panelFits = false;
    bool sidebarFits = false;

    // The layout for the pin setting, the sidebar setting and the available width. The panel's
    // room is measured against the sidebar the user chose, not the narrow form a small window
    // forces; below 816 px no panel fits either way.
    static ShellLayout resolve(bool pinned, bool sidebarCollapsed, double width);

    // Where the header's back button starts: just right of the sidebar.
    double leadWidth() const { return (sidebarCollapsed ? collapsedSidebar : fullSidebar) + 4; }
    double sidebarWidth() const { return sidebarCollapsed ? collapsedSidebar : fullSidebar; }

    bool operator==(const ShellLayout&) const = default;
};

} // namespace app
