#pragma once

#include "app/windows/native_window.h"
#include "app/windows/second_window_owner.h"

#include "ks_core/base/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QQuickItem;
class QQuickWindow;

namespace ks {
class OneShot;
}

namespace app {

class SecondWindows;

// What a feature asks of its window.
struct SecondWindowOptions {
    QString title; // the native window's title
    QSize size;    // the preferred content size, logical pixels
    // Builds the window's content; made in the app's engine, and kept alive by the caller while the
    // window is open.
    QQmlComponent* builder = nullptr;
    bool focusable = false; // whether the content may take keyboard focus
    bool resizable = false; // whether the user may resize it by its frame
    // The user asked the system to close the window; it stays open unless this closes it.
    std::function<void()> onCloseRequested;
    // Once, when the window disappears without `close` having been called on it.
    std::function<void()> onGone;
};

// A small extra top-level window of the app (mini player, tray popover, equalizer, tag sheet),
// drawn by the same engine on the same UI thread as the main window; made only by `open`. It is
// live until it is gone: closed by `close`, or destroyed by the system (then `onGone` runs once).
// Users check `gone` after every wait. UI thread only.
class SecondWindow : public QObject, public std::enable_shared_from_this<SecondWindow> {
    Q_OBJECT
    Q_PROPERTY(int redrawCount READ redrawCount NOTIFY redrawCountChanged)
    Q_PROPERTY(QQmlComponent* builder READ builder CONSTANT)
    Q_PROPERTY(bool focusable READ focusable CONSTANT)
    Q_PROPERTY(QQuickItem* slot READ slot CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    // How long `firstShown` looks, and how often.
    static constexpr int firstShownAttempts = 150;
    static constexpr qint64 firstShownStepMs = 20;
    // How long `close` waits for the frame being drawn.
    static constexpr qint64 closeFrameWaitMs = 250;

    // A window, or null when second windows are off or the window could not be made (a half-made
    // window is destroyed, and the failure reported as "open").
    static QCoro::Task<std::shared_ptr<SecondWindow>> open(SecondWindows& windows, SecondWindowOptions options);
    ~SecondWindow() override;

    // Idempotent and never fails: every call gets the one closing.
    QCoro::Task<void> close();
    // Completes when the native window reports itself visible, after at most about 3 s, or at
    // once when the window is gone.
    QCoro::Task<void> firstShown();
    // Makes the window paint a new frame.
    void redraw();

    bool gone() const { return gone_; }
    NativeWindow native() const { return native_; }
    QQuickWindow* view() const;
    int redrawCount() const { return redrawCount_; }
    QQmlComponent* builder() const { return builder_; }
    bool focusable() const { return focusable_; }
    QQuickItem* slot() const;
    QString title() const { return title_; }

Q_SIGNALS:
    void redrawCountChanged();

private:
    struct Private {};

public:
    SecondWindow(Private, SecondWindows& windows, std::unique_ptr<SecondWindowController> controller,
                 NativeWindow native, SecondWindowOptions& options);

private:
    QCoro::Task<void> closing();
    void destroyed();

    QPointer<SecondWindows> windows_;
    std::unique_ptr<SecondWindowController> controller_;
    NativeWindow native_;
    QPointer<QQmlComponent> builder_;
    bool focusable_ = false;
    QString title_;
    std::function<void()> onGone_;
    bool gone_ = false;
    int redrawCount_ = 0;
    std::shared_ptr<ks::OneShot> pendingClose_;
};

} // namespace app
