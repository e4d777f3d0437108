#pragma once

namespace host {

// What the parts of the host need to do to the main window beyond drawing it.
class MainWindowControl {
public:
    virtual ~MainWindowControl() = default;

    virtual bool isVisible() const = 0;
    virtual bool isMinimised() const = 0;
    virtual bool hasMark(const char* mark) const = 0;
    virtual void setMark(const char* mark, bool on) = 0;
    // Shows the window in its normal (restored) state.
    virtual void restore() = 0;
    // Shows the window as it was.
    virtual void show() = 0;
    virtual void bringToFront() = 0;
    // Stops the timer that would show the window if the app never does.
    virtual void stopShowTimer() = 0;
};

} // namespace host
