/*
 * Hosts second windows in a QML test scene and lets tests count, observe and disturb how they are
 * made. The scene gives its SecondWindows a factory for CountingOwner, which has a real owner
 * build each window and wraps the result in a CountingController. Counts and reports collect in
 * the scene object, which therefore has to outlive the windows. Tests enable the windows, call
 * open() and find items in the result by object name.
 */
#include "tests/app/windows/second_window_fixture.h"

#include "ks_core/base/error.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <QQmlContext>
#include <QQuickItem>

#include <stdexcept>

namespace kstest {
namespace {

// Forwards to the real controller, except where a fault is set. The counts are held by reference
// and shared with the owner, while the faults are a copy, fixed when the window is made.
class CountingController final : public app::SecondWindowController {
public:
    CountingController(std::unique_ptr<app::SecondWindowController> real, OwnerCounts& counts, OwnerFaults faults)
        : real_(std::move(real)), counts_(counts), faults_(faults) {}
    QQuickWindow* view() const override { return real_->view(); }
    QQuickItem* slot() const override { return real_->slot(); }
    QWindow* nativeHandle() const override {
        // This fault is checked first, so it wins when both are set.
        if (faults_.noNativeHandle) throw ks::Error(QStringLiteral("The window is not ready."));
        // The substitute is a window supplied by the test, so waiting for the real one to appear
        // there has no effect.
        if (faults_.neverShown) return faults_.neverShown;
        return real_->nativeHandle();
    }
    void destroy() override {
        // Counted before forwarding, so an attempt counts even if the real destroy() throws.
        ++counts_.destroyed;
        real_->destroy();
    }

private:
    std::unique_ptr<app::SecondWindowController> real_;
    OwnerCounts& counts_;
    OwnerFaults faults_;
};

} // namespace

CountingOwner::CountingOwner(QQmlEngine& engine, OwnerCounts& counts, OwnerFaults faults)
    : real_(engine), counts_(counts), faults_(faults) {}

std::unique_ptr<app::SecondWindowController> CountingOwner::createWindow(std::shared_ptr<app::SecondWindowDelegate> delegate,
                                                                         QSize size, bool resizable, const QString& title) {
    std::unique_ptr<app::SecondWindowController> real = real_.createWindow(std::move(delegate), size, resizable, title);
    // Counted after the real window exists; a creation that throws leaves both made and last as
    // they were.
    ++counts_.made;
    counts_.last = real->view();
    return std::make_unique<CountingController>(std::move(real), counts_, faults_);
}

SecondWindowsHostScene::SecondWindowsHostScene(OwnerFaults faults, ks::Clock* clock) {
    scene = std::make_unique<QmlScene>(QStringLiteral(R"(
import QtQuick
import Kestrand
SecondWindowsHost {
    width: 480; height: 200
    windows: secondWindows
    Rectangle {
        objectName: "mainContent"
        anchors.fill: parent
        color: "#16141b"
        Text { anchors.centerIn: parent; color: "#e8e4ef"; text: "Kestrand"; font.pixelSize: 22 }
    }
}
)"),
                                       QSize(480, 200), [this, faults, clock](QQmlEngine& engine) {
                                           // The factory below can run after this callback has
                                           // returned, so it captures a copied pointer rather than
                                           // the reference parameter.
                                           QQmlEngine* e = &engine;
                                           windows = std::make_unique<app::SecondWindows>(
                                               [this, e, faults]() -> std::unique_ptr<app::SecondWindowOwner> {
                                                   return std::make_unique<CountingOwner>(*e, counts, faults);
                                               },
                                               clock ? *clock : ks::Clock::system());
                                           // Failures are gathered by their description alone, for
                                           // tests to compare; the exception itself is dropped.
                                           windows->reporter = [this](const QString& what, std::exception_ptr, const QStringList&) {
                                               reports.append(what);
                                           };
                                           // The scene's QML binds to this name, so it has to be
                                           // set before that QML is evaluated.
                                           engine.rootContext()->setContextProperty(QStringLiteral("secondWindows"), windows.get());
                                       });
    // Different from the main window's exact title, so a search for the main window doesn't find
    // this one.
    scene->window().setTitle(QStringLiteral("Kestrand test scene"));
    content = std::make_unique<QQmlComponent>(&scene->engine());
    content->setData(R"(
import QtQuick
Rectangle {
    objectName: "windowContent"
    color: "#2a2633"
    Text {
        objectName: "windowLabel"
        anchors.centerIn: parent
        color: "#f4f1f8"
        text: "Now playing: Ünïcode & <b>not bold</b>"
        textFormat: Text.PlainText
        font.pixelSize: 14
    }
}
)",
                     QUrl(QStringLiteral("file:///kstest/window_content.qml")));
    // A mistake in the QML above stops the test here with its message, not later as a window
    // without content.
    if (content->isError()) throw std::runtime_error(content->errorString().toStdString());
}

SecondWindowsHostScene::~SecondWindowsHostScene() {
    // The windows go before the engine that made their content, and the host lets go of them first.
    scene->engine().rootContext()->setContextProperty(QStringLiteral("secondWindows"), QVariant::fromValue<QObject*>(nullptr));
    // The component was created with the scene's engine, so it goes after the windows that use it
    // and before the scene.
    windows.reset();
    content.reset();
    scene.reset();
}

std::shared_ptr<app::SecondWindow> SecondWindowsHostScene::open(const QString& title, QSize size, app::SecondWindowOptions options) {
    // The title and size arguments replace whatever the options held; the builder is filled in
    // only when the caller left it unset. It stays owned by this object.
    options.title = title;
    options.size = size;
    if (!options.builder) options.builder = content.get();
    return runTask(app::SecondWindow::open(*windows, std::move(options)));
}

QQuickItem* SecondWindowsHostScene::itemIn(const app::SecondWindow& window, const QString& objectName) {
    // A window without a view has no items, so the result is null rather than a crash.
    return window.view() ? kstest::itemNamed(window.view()->contentItem(), objectName) : nullptr;
}

} // namespace kstest
