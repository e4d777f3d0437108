#pragma once
// The program as its host runs it, under a real X server with openbox, over a folder library whose
// tracks are real sounds; the keys and clicks come from xdotool as a person's would.

#include "tests/app/start/hosted_program.h"
#include "tests/support/temp_app_support.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace kstest {

class KeyboardWorld {
public:
    // A library of `tracks` tracks in `folders` folders; the window shown, 1280 x 800.
    KeyboardWorld(int tracks, int folders);
    ~KeyboardWorld();

    QQuickWindow& window() { return program->window(); }
    QQuickItem* item(const QString& name) const { return program->item(name); }
    QQuickItem* focused() { return window().activeFocusItem(); }
    QString focusName() { return focused() ? focused()->objectName() : QString(); }
    bool focusIn(const QString& name);
    bool focusOnText() { return focused() && focused()->inherits("QQuickTextInput"); }
    bool key(const QString& name);
    // Presses `name` until `reached` holds, at most `times` times.
    bool pressUntil(const QString& name, int times, const std::function<bool()>& reached);
    bool playing() const;
    bool shown(const QString& name) const;
    bool click(QQuickItem* target);
    // Waits for the shell, the window's activation and the sections; true when all came.
    bool started();
    // Tab reaches the sidebar, Down its Tracks page and Enter opens it with every track; Tab
    // reaches the list, Ctrl+Home makes its first row current and Enter plays it.
    void openTracksAndPlay(int tracks);
    // Space plays or pauses: the player's state flips.
    void spaceToggles(const char* after);
    // Ctrl+K opens the palette, its field focused; Escape closes it.
    void paletteOpens(const char* after);

    TempAppSupport profile;
    std::unique_ptr<HostedProgram> program;
};

} // namespace kstest
