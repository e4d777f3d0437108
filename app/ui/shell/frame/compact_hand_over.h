#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace app {

class AppSettings;
class SidePanelState;

// The hand-over between the full window and the compact one: what the compact player starts on,
// the equalizer popover carried over into its own window, and actions that need the full window.
// UI thread only.
class CompactHandOver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool lyricsWhenCollapsed READ lyricsWhenCollapsed NOTIFY lyricsWhenCollapsedChanged)

public:
    // What the hand-over drives; an absent hook leaves its part out.
    struct Hooks {
        std::function<bool()> compactShown;                // the compact window is shown
        std::function<QCoro::Task<void>(bool)> switchMode; // switches the window and waits for it
        std::function<bool()> shellShown;                  // the shell is still shown
        std::function<void(std::function<void()>)> afterFrame;
        std::function<bool()> secondWindowsEnabled;
        std::function<bool()> popoverOpenInWindow; // the equalizer popover is open inside the main window
        std::function<void()> closePopoverInApp;
        std::function<void()> openPopover;
    };

    explicit CompactHandOver(QObject* parent = nullptr);

    void setup(AppSettings* settings, SidePanelState* panel, Hooks hooks);

    bool lyricsWhenCollapsed() const { return lyricsWhenCollapsed_; }

    // Switches between the full and the compact window.
    QCoro::Task<void> setCollapsed(bool compact);
    Q_INVOKABLE void collapse(bool compact);
    // Runs the action in the full window: now, or once the full window is back and drawn; not
    // at all when the shell went away meanwhile.
    void inFull(std::function<void()> action);

Q_SIGNALS:
    void lyricsWhenCollapsedChanged();

private:
    QPointer<AppSettings> settings_;
    QPointer<SidePanelState> panel_;
    Hooks hooks_;
    bool lyricsWhenCollapsed_ = false;
};

} // namespace app
