#pragma once

#include "app/commands/command_runner.h"
#include "app/state/app_settings.h"

#include <functional>

class QKeyEvent;
class QQuickItem;

namespace app {

// The library shell's key handler: Escape closes one thing, any other key runs the shell's action
// for its command under the user's key map. UI thread only.
class ShellKeys {
public:
    struct Escape {
        std::function<bool()> compact;            // the compact window is shown
        std::function<void()> compactBack;        // its player goes back one pane
        std::function<bool()> floatingPanelOpen;  // the side panel floats and is out
        std::function<void()> slidePanelOut;
        std::function<void()> closeVisualizer;    // when it is shown
    };

    // The actions and the settings must outlive this.
    ShellKeys(const CommandRunner::Actions& actions, const AppSettings& settings, Escape escape);

    // A key event that reached the shell: true when handled, false to pass it on. `typing` says
    // the focused control edits text; `consumedEscape` that a menu has already taken this Escape.
    bool onKey(const QKeyEvent& event, bool typing, bool consumedEscape = false) const;

    // Whether the item, or an item it lies in, is text the user can edit.
    static bool isTyping(const QQuickItem* focused);

private:
    const CommandRunner::Actions& actions_;
    const AppSettings& settings_;
    Escape escape_;
};

} // namespace app
