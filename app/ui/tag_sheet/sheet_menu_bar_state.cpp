/*
 * Keeps the title of the open menu and numbers the openings, so that a late closing is told from
 * the current one.
 */
#include "app/ui/tag_sheet/sheet_menu_bar_state.h"

namespace app {

int SheetMenuBarState::opening(const QString& title) {
    const bool wasOpen = !openTitle_.isEmpty();
    ++openings_;
    if (openTitle_ != title) {
        openTitle_ = title;
        emit openTitleChanged();
    }
    if (!wasOpen) emit openChanged(true);
    return openings_;
}

void SheetMenuBarState::closed(int opening) {
    // File opens as 1, then Edit as 2: closed(1) returns here.
    if (opening != openings_ || openTitle_.isEmpty()) return;
    openTitle_.clear();
    emit openTitleChanged();
    emit openChanged(false);
}

} // namespace app
