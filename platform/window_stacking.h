#pragma once

class QWindow;

namespace platform {

// Keeps a window of the program's own that stays on top above every other window of the
// program, the main window included, whatever layer the window manager gives that one (a
// frameless main window that covers its screen counts as full screen to some). On X11 it is
// made a transient of its window group, as the desktop's window-state rules describe it
// (WM_TRANSIENT_FOR on the root window); off again, it is the transient of the group's leader
// only, as Qt makes it. The window must be shown: a show sets the property anew. Does nothing
// where the window system has no such rule.
void keepAboveItsGroup(QWindow& window, bool on);

} // namespace platform
