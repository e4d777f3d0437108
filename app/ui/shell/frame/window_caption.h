#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace app {

// The caption operations of the window an item is shown in: minimise, maximise or restore,
// close (which the window state's close handler then takes), and a native move. `maximised`
// follows the window, also when the desktop maximises it. A window in full screen does not move.
class WindowCaption : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool maximised READ maximised NOTIFY maximisedChanged)

public:
    using QObject::QObject;

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);
    bool maximised() const;

    Q_INVOKABLE void minimise();
    Q_INVOKABLE void toggleMaximised();
    Q_INVOKABLE void close();
    // Asks the window manager to move the window with the pointer; false when it will not.
    Q_INVOKABLE bool startMove();

Q_SIGNALS:
    void itemChanged();
    void maximisedChanged();

private:
    void useWindow(QQuickWindow* window);

    QPointer<QQuickItem> item_;
    QPointer<QWindow> window_;
    bool maximised_ = false;
};

} // namespace app
