#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace kstest {

// The folder of the screenshots that screen tests and scripts/screenshots save: build/screenshots.
QString screenshotDir();

// The window's picture with the child windows it shows laid over it (a live drawing in a window of
// its own), within their masks, as the screen shows them.
QImage grabWithChildWindows(QQuickWindow& window);

// The first item below `item` (itself included, depth first) with that object name, or null.
QQuickItem* itemNamed(QQuickItem* item, const QString& objectName);

// Real QML in a real window (offscreen, or under X when the test runs there): the QML text of one
// item, which imports what it uses (Kestrand among them). Layout and behaviour are read from the
// item tree; `save` keeps a PNG of the window for a person to look at.
class QmlScene {
public:
    // Throws std::runtime_error with QML's messages when the text does not make an item.
    explicit QmlScene(const QString& qml, QSize size = QSize(640, 400));
    // `setup` prepares the engine before the QML is made (image providers, for instance).
    QmlScene(const QString& qml, QSize size, const std::function<void(QQmlEngine&)>& setup);
    ~QmlScene();

    QQuickWindow& window() { return *window_; }
    QQmlEngine& engine() { return *engine_; }
    QQuickItem* root() const { return root_; }

    // The first item with that object name anywhere in the window (overlays too), or null.
    QQuickItem* item(const QString& objectName) const;
    QList<QQuickItem*> items(const QString& objectName) const;
    // A property of the named item (an invalid variant when there is no such item).
    QVariant property(const QString& objectName, const char* name) const;

    // Waits (at most 5 s) until the window has drawn a frame since the last call.
    bool waitForFrame();
    QImage grab();
    // Saves the window to build/screenshots/<name>.png; returns the path.
    QString save(const QString& name);

    // Where an item's centre (or a point of it) is in the window.
    QPointF centreOf(const QQuickItem* item) const;
    QPointF pointOf(const QQuickItem* item, QPointF local) const;

    // Input through the window, as the platform would deliver it.
    void mouseMove(QPointF at);
    void mousePress(QPointF at, Qt::MouseButton button = Qt::LeftButton);
    void mouseRelease(QPointF at, Qt::MouseButton button = Qt::LeftButton);
    void click(QPointF at);
    void keyPress(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);
    void keyRelease(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void keyClick(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

private:
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    QQuickItem* root_ = nullptr;
    int frames_ = 0;
    QPointF mouseAt_;
    Qt::MouseButtons buttons_;
};

} // namespace kstest
