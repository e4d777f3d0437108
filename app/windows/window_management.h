#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace app {

// What the app does to its main window and asks of the screens, in logical pixels. A call that
// the desktop refuses throws ks::Error. The window tells of its changes by the signals; a close
// that the user asks for while closing is prevented reaches `closeRequested` instead of closing.
class WindowManagement : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Waits for nothing here; a desktop that needs a connection first makes it.
    virtual void ensureReady() {}

    virtual bool isVisible() const = 0;
    virtual bool isMinimised() const = 0;
    virtual bool isMaximised() const = 0;
    virtual bool isFullScreen() const = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual void minimise() = 0;
    // Undoes minimising; the window comes back as it was before (maximised or not).
    virtual void restore() = 0;
    virtual void maximise() = 0;
    virtual void unmaximise() = 0;
    virtual void setFullScreen(bool on) = 0;

    virtual QRectF bounds() const = 0;
    virtual void setBounds(const QRectF& bounds) = 0;
    virtual void setSize(const QSizeF& size) = 0;
    // Centres the window on the work area of the screen under the pointer, else the primary one.
    virtual void centre() = 0;
    virtual void setMinimumSize(const QSizeF& size) = 0;
    virtual void setMaximizable(bool on) = 0;
    virtual void setTitle(const QString& title) = 0;
    // The app draws its own title bar.
    virtual void hideTitleBar() = 0;
    virtual void setPreventClose(bool on) = 0;
    // Closes the window for good (with closing allowed).
    virtual void destroy() = 0;

    // The work areas of every screen, the primary screen's first.
    virtual QList<QRectF> workAreas() const = 0;
    // The size of the app's view, logical pixels.
    virtual QSizeF viewSize() const = 0;

Q_SIGNALS:
    void resized();
    void moved();
    void maximised();
    void unmaximised();
    void minimised();
    void enteredFullScreen();
    void leftFullScreen();
    // The user asked to close the window while closing is prevented.
    void closeRequested();
    // The window became the one with the keyboard focus.
    void focused();
};

} // namespace app
