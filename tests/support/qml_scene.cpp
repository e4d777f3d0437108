/*
 * Shows a piece of QML in a real window and lets a test find its items, send it input and take
 * pictures of it. The constructor compiles the text, puts the root item in the window and waits
 * for a first frame. From then on frames_ counts the frames shown, and waitForFrame and the
 * destructor watch it to know that something was drawn. Input events are sent straight to the
 * window and are handled before the call returns, with mouseAt_ and buttons_ holding the pointer's
 * state between calls.
 */
#include "tests/support/qml_scene.h"

#include "tests/support/task_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlComponent>

#include <stdexcept>

namespace kstest {

namespace {

// Depth first, a parent before its children, and along the visual tree (childItems) instead of
// QObject parents. An item moved into an overlay is thus found where it is shown.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    if (!item) return;
    if (item->objectName() == name) found << item;
    for (QQuickItem* child : item->childItems()) collect(child, name, found);
}

} // namespace

// The same order as collect, but it stops at the first match. The item itself counts, and null
// gives null.
QQuickItem* itemNamed(QQuickItem* item, const QString& objectName) {
    if (!item) return nullptr;
    if (item->objectName() == objectName) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = itemNamed(child, objectName)) return found;
    return nullptr;
}

QString screenshotDir() {
    const QString dir = QStringLiteral(KS_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
}

QmlScene::QmlScene(const QString& qml, QSize size) : QmlScene(qml, size, {}) {}

QmlScene::QmlScene(const QString& qml, QSize size, const std::function<void(QQmlEngine&)>& setup)
    : engine_(std::make_unique<QQmlEngine>()), window_(std::make_unique<QQuickWindow>()) {
    // The app module's qmldir sits at qrc:/Kestrand/qmldir.
    engine_->addImportPath(QStringLiteral("qrc:/"));
    // Before the component is made, so that context properties and image providers exist when its
    // bindings first run.
    if (setup) setup(*engine_);
    QQmlComponent component(engine_.get());
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("file:///kstest/scene.qml")));
    QObject* made = component.create();
    root_ = qobject_cast<QQuickItem*>(made);
    // Null both when the QML has errors and when its root is some other object, which is then
    // deleted here.
    if (!root_) {
        delete made;
        throw std::runtime_error(("The scene's QML makes no item: " + component.errorString()).toStdString());
    }
    // The QObject parent settles ownership; the parent item is what makes the root visible in the
    // window.
    root_->setParent(window_.get());
    root_->setParentItem(window_->contentItem());
    window_->setColor(QColor::fromRgba(0xFF0B0A0E));
    window_->resize(size);
    // A root lacking either dimension gets both: in an 800 x 600 scene a root of 200 x 0 becomes
    // 800 x 600, while one of 200 x 100 stays as it is.
    if (root_->width() <= 0 || root_->height() <= 0) root_->setSize(size);
    // Connected before show() so that the first frame counts. frameSwapped may come from a render
    // thread; with the window as context the count is raised on the window's own thread, where
    // runUntil reads it.
    QObject::connect(window_.get(), &QQuickWindow::frameSwapped, window_.get(), [this] { ++frames_; });
    window_->show();
    window_->requestActivate();
    waitForFrame();
}

QmlScene::~QmlScene() {
    // The items go while their window and engine are still alive.
    delete root_;
    root_ = nullptr;
    // Items made in the overlay (menus, dialogs, pictures' textures) go with deferred deletes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The renderer lets go of the textures of pictures that went with the items at its next
    // frame, so the window draws once more before it hides (a hidden window draws no more, and the
    // software renderer would keep them past the window).
    if (window_->isExposed()) {
        const int before = frames_;
        window_->update();
        runUntil([&] { return frames_ > before; }, std::chrono::seconds(1));
    }
    window_->hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQuickItem* QmlScene::item(const QString& objectName) const {
    const QList<QQuickItem*> found = items(objectName);
    return found.isEmpty() ? nullptr : found.first();
}

QList<QQuickItem*> QmlScene::items(const QString& objectName) const {
    QList<QQuickItem*> found;
    // Starts at the window's content item, not at root_, so that menus and dialogs in the overlay
    // are found too.
    collect(window_->contentItem(), objectName, found);
    return found;
}

QVariant QmlScene::property(const QString& objectName, const char* name) const {
    const QQuickItem* found = item(objectName);
    return found ? found->property(name) : QVariant();
}

bool QmlScene::waitForFrame() {
    // Taken before the update is asked for, so a frame shown earlier does not count. False when no
    // new frame came within 5 s.
    const int before = frames_;
    window_->update();
    return runUntil([&] { return frames_ > before; }, std::chrono::seconds(5));
}

QImage grabWithChildWindows(QQuickWindow& window) {
    QImage picture = window.grabWindow();
    QPainter painter(&picture);
    for (QWindow* shown : QGuiApplication::allWindows()) {
        auto* child = qobject_cast<QQuickWindow*>(shown);
        // Only visible direct children of the window are drawn; windows of other scenes are passed
        // over.
        if (!child || child->parent() != &window || !child->isVisible()) continue;
        // A mask is in the child's own coordinates and is moved to its place in the parent.
        // Without one the whole child is drawn: 200 x 100 at (50, 30) covers x from 50 to 249 and
        // y from 30 to 129.
        const QRegion within = child->mask().isEmpty() ? QRegion(QRect(QPoint(0, 0), child->size())) : child->mask();
        painter.setClipRegion(within.translated(child->position()));
        painter.drawImage(child->position(), child->grabWindow());
    }
    return picture;
}

QImage QmlScene::grab() {
    waitForFrame();
    return grabWithChildWindows(*window_);
}

QString QmlScene::save(const QString& name) {
    const QString path = QDir(screenshotDir()).filePath(name + QStringLiteral(".png"));
    grab().save(path);
    return path;
}

QPointF QmlScene::centreOf(const QQuickItem* item) const {
    // For an item of 100 x 40 whose corner is at (10, 20) in the scene, unscaled, this gives (60,
    // 40). The item must not be null.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

QPointF QmlScene::pointOf(const QQuickItem* item, QPointF local) const {
    return item->mapToScene(local);
}

void QmlScene::mouseMove(QPointF at) {
    mouseAt_ = at;
    // A move has no button of its own but carries those held down, so a move between mousePress
    // and mouseRelease is a drag.
    QMouseEvent event(QEvent::MouseMove, at, window_->mapToGlobal(at), Qt::NoButton, buttons_, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &event);
}

void QmlScene::mousePress(QPointF at, Qt::MouseButton button) {
    // Brings the pointer there first, so that hover handling sees it arrive before the press.
    if (at != mouseAt_) mouseMove(at);
    // The state changes before the event is built: a press lists its own button among those held,
    // and a release no longer does.
    buttons_ |= button;
    QMouseEvent event(QEvent::MouseButtonPress, at, window_->mapToGlobal(at), button, buttons_, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &event);
}

void QmlScene::mouseRelease(QPointF at, Qt::MouseButton button) {
    buttons_ &= ~button;
    QMouseEvent event(QEvent::MouseButtonRelease, at, window_->mapToGlobal(at), button, buttons_, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &event);
}

void QmlScene::click(QPointF at) {
    mousePress(at);
    mouseRelease(at);
}

void QmlScene::keyPress(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    // The event has no text, so it reaches key handlers but types nothing into a text field. For a
    // held key, call this again with autoRepeat before keyRelease.
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(window_.get(), &event);
}

void QmlScene::keyRelease(int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(window_.get(), &event);
}

void QmlScene::keyClick(int key, Qt::KeyboardModifiers modifiers) {
    keyPress(key, modifiers);
    keyRelease(key, modifiers);
}

} // namespace kstest
