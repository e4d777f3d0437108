#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace app {

class ShellControls;

// The library shell's focus node: key presses that no focused control took reach it and run the
// shell's commands (see ShellKeys); an unhandled key goes on to the items above. It is its
// window's home for the keyboard: the focus comes back to it when nothing else holds it.
class ShellKeyHandler : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/shell/frame/shell_controls.h")
    Q_PROPERTY(app::ShellControls* controls READ controls WRITE setControls NOTIFY controlsChanged)

public:
    explicit ShellKeyHandler(QQuickItem* parent = nullptr);

    ShellControls* controls() const { return controls_; }
    void setControls(ShellControls* controls);

Q_SIGNALS:
    void controlsChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QPointer<ShellControls> controls_;
};

} // namespace app
