#pragma once

#include "app/commands/app_command.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;

namespace app {

class EqController;
class AppSettings;

// Wraps the program's content and turns the equalizer on or off on the user's keys for
// "playback.equalizer", whatever has the focus inside it: it takes the key presses that no
// control took as they bubble up. The popovers and dialogs of its window stand on the window's
// overlay, beside the content, so it also takes what bubbles up from them to the window's root.
// It never takes the focus itself, and reads the key map and the controller afresh at every key
// (through the store tree of its QML context). UI thread only.
class EqShortcut : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit EqShortcut(QQuickItem* parent = nullptr);

    // Whether a key press with that combination (none for a key without a name), repeat flag and
    // focus in a text field runs the equalizer's command under the key map.
    static bool takes(const std::optional<QString>& combo, bool autoRepeat, bool typing, const Keymap& keymap);

    // Where the controller and settings come from when the context has no store tree.
    void setSources(EqController* eq, AppSettings* settings);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the key was the shortcut's (and the equalizer was switched).
    bool take(QKeyEvent& event);

    EqController* controller() const;
    AppSettings* settings() const;

    QPointer<EqController> eq_;
    QPointer<AppSettings> settings_;
    QPointer<QQuickItem> root_;
};

} // namespace app
