#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QWindow;

namespace app {

// What the owner of a window tells the app about it: the system asks to close it (the window
// stays unless the callback closes it), or the window was destroyed, for whatever reason.
struct SecondWindowDelegate {
    std::function<void()> onCloseRequested;
    std::function<void()> destroyed; // filled in once the window object exists

    void closeRequested() const {
        if (onCloseRequested) onCloseRequested();
    }
    void windowDestroyed() const {
        if (destroyed) destroyed();
    }
};

// One window made by the owner: the view its content is drawn into, the item that content fills,
// the native window, and destroying it.
class SecondWindowController {
public:
    virtual ~SecondWindowController() = default;
    virtual QQuickWindow* view() const = 0;
    virtual QQuickItem* slot() const = 0;
    // Throws ks::Error while the window is not ready (or gone).
    virtual QWindow* nativeHandle() const = 0;
    virtual void destroy() = 0;
};

// Makes the second windows' top-level windows. Throws ks::Error when one cannot be made.
class SecondWindowOwner {
public:
    virtual ~SecondWindowOwner() = default;
    virtual std::unique_ptr<SecondWindowController> createWindow(std::shared_ptr<SecondWindowDelegate> delegate, QSize size,
                                                                 bool resizable, const QString& title) = 0;
};

// The windows as QML Windows (SecondWindowFrame.qml) made in the app's one engine, so that their
// content is part of the same UI tree as the main window's.
class QuickWindowOwner final : public SecondWindowOwner {
public:
    // Throws ks::Error when the frame's QML cannot be loaded in the engine.
    explicit QuickWindowOwner(QQmlEngine& engine);
    ~QuickWindowOwner() override;

    std::unique_ptr<SecondWindowController> createWindow(std::shared_ptr<SecondWindowDelegate> delegate, QSize size,
                                                         bool resizable, const QString& title) override;

private:
    QPointer<QQmlEngine> engine_;
    std::unique_ptr<QQmlComponent> frame_;
};

} // namespace app
