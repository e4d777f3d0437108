#pragma once

#include "app/windows/second_window.h"
#include "app/windows/second_windows.h"
#include "tests/support/qml_scene.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QStringList>

#include <memory>

namespace kstest {

// What the windows' owner did, as the tests see it.
struct OwnerCounts {
    int made = 0;      // windows made
    int destroyed = 0; // windows destroyed through their controller
    QPointer<QQuickWindow> last;
};

// How the test's owner spoils its windows.
struct OwnerFaults {
    bool noNativeHandle = false;
    // A native window that stands for the made one and never shows.
    QWindow* neverShown = nullptr;
};

// The real owner of QML Windows in the engine, counting what it does.
class CountingOwner final : public app::SecondWindowOwner {
public:
    CountingOwner(QQmlEngine& engine, OwnerCounts& counts, OwnerFaults faults);
    std::unique_ptr<app::SecondWindowController> createWindow(std::shared_ptr<app::SecondWindowDelegate> delegate,
                                                              QSize size, bool resizable, const QString& title) override;

private:
    app::QuickWindowOwner real_;
    OwnerCounts& counts_;
    OwnerFaults faults_;
};

// A main window with the second windows' host at its root ("mainContent" inside it), the second
// windows made in its engine, and a content component for them ("windowContent", a label).
struct SecondWindowsHostScene {
    explicit SecondWindowsHostScene(OwnerFaults faults = {}, ks::Clock* clock = nullptr);
    ~SecondWindowsHostScene();

    // Opens a window of that title and size with the content, waiting for it.
    std::shared_ptr<app::SecondWindow> open(const QString& title, QSize size, app::SecondWindowOptions options = {});
    // The first item with that object name in the second window.
    static QQuickItem* itemIn(const app::SecondWindow& window, const QString& objectName);

    OwnerCounts counts;
    QStringList reports;
    std::unique_ptr<app::SecondWindows> windows;
    std::unique_ptr<QmlScene> scene;
    std::unique_ptr<QQmlComponent> content;
};

} // namespace kstest
