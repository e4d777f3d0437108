// The app frame as QML draws it: the launch over the root view, inside the live-resize box and the
// resize edges, on the real view-models.
#include "app/windows/live_resize.h"
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/ui/launch/launch_model.h"
#include "app/ui/launch/screen_components.h"
#include "app/windows/window_state.h"
#include "ks_core/base/channel_messenger.h"
#include "tests/app/windows/state/fake_window_management.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QTemporaryDir>

using app::AppStage;
using kstest::runTask;
using kstest::runUntil;

namespace {

// The scene is declared last and so is destroyed first, while the models its QML is bound to are
// still alive. The temporary folder comes first and outlives the preferences kept in it.
struct Frame {
    QTemporaryDir dir;
    std::optional<app::Preferences> preferences;
    app::AppSettings settings;
    ks::ChannelMessenger messenger;
    kstest::FakeWindowManagement window;
    app::WindowState windowState{&messenger};
    app::LiveResize liveResize{&messenger};
    std::unique_ptr<app::LaunchModel> launch;
    std::unique_ptr<kstest::QmlScene> scene;

    explicit Frame(bool collapsed = false) {
        preferences.emplace(dir.filePath(QStringLiteral("preferences.json")));
        // One screen area, given to the fake window before the window state is set up on it.
        window.areas = {QRectF(0, 0, 1920, 1080)};
        // The same value goes to the settings and to the window state, so the launch model and the
        // window agree on the layout they start with.
        runTask(settings.setWindowCollapsed(collapsed));
        runTask(windowState.initialize(*preferences, window, collapsed, true));
        runTask(windowState.showWhenDrawn());
        // A start with files: no splash and no intro over the root view.
        launch = std::make_unique<app::LaunchModel>(settings, windowState, app::LaunchInputs{true, false, true, true});
        launch->begin(AppStage::loading, true);
        scene = std::make_unique<kstest::QmlScene>(QStringLiteral(R"(
import QtQuick
import Kestrand
KestrandApp {
    width: 900; height: 640
    launch: theLaunch
    windowState: theWindow
    liveResize: theDrag
    screens: theScreens
}
)"),
                                                   QSize(900, 640), [this](QQmlEngine& engine) {
                                                       // These names are the ones the QML above binds to,
                                                       // so a name changed in one place has to change in
                                                       // the other. The screen components have the engine
                                                       // as their parent and are deleted with it.
                                                       QQmlContext* context = engine.rootContext();
                                                       context->setContextProperty(QStringLiteral("theLaunch"), launch.get());
                                                       context->setContextProperty(QStringLiteral("theWindow"), &windowState);
                                                       context->setContextProperty(QStringLiteral("theDrag"), &liveResize);
                                                       context->setContextProperty(QStringLiteral("theScreens"),
                                                                                   new app::ScreenComponents(engine, &engine));
                                                   });
        // Reported by hand: the launch model holds back its first window mode until a frame has
        // been drawn.
        launch->frameDrawn();
    }
    // Gives null both for an item that does not exist and for one that is hidden, itself or
    // through a parent, so the tests can ask for "not shown" without telling the two apart.
    QQuickItem* shown(const QString& name) {
        QQuickItem* item = scene->item(name);
        return item && item->isVisible() ? item : nullptr;
    }
};

} // namespace

TEST(LaunchScreen, whileLoadingAProgressIndicatorIsCentredAndTheFrameCanBeResized) {
    Frame f;
    QQuickItem* waiting = f.shown(QStringLiteral("waitingView"));
    ASSERT_NE(waiting, nullptr);
    QQuickItem* spinner = f.shown(QStringLiteral("waitingSpinner"));
    ASSERT_NE(spinner, nullptr);
    const QPointF centre = f.scene->centreOf(spinner);
    // The frame is 900 by 640, so its centre is at 450 and 320. A header moves the centre of the
    // view below it down by half its height: one of 40 would put the spinner at 340.
    EXPECT_NEAR(centre.x(), 450, 1);
    EXPECT_GT(centre.y(), 320 - 1); // below the header, when the build has one
    EXPECT_NE(f.shown(QStringLiteral("resizeFrame")), nullptr);
    f.scene->waitForFrame();
    f.scene->save(QStringLiteral("launch_waiting"));

    // Maximised, the resize edges go; restored, they come back.
    f.window.maximise();
    // The new window state reaches the QML through signals and bindings, so the test polls for the
    // change instead of looking once.
    ASSERT_TRUE(runUntil([&] { return f.shown(QStringLiteral("resizeFrame")) == nullptr; }));
    f.window.unmaximise();
    ASSERT_TRUE(runUntil([&] { return f.shown(QStringLiteral("resizeFrame")) != nullptr; }));
}

TEST(LaunchScreen, theCompactWindowShowsTheCompactWaitingViewUntilItHasSwitchedToItsFullSize) {
    Frame f(true);
    // The window starts compact here, so the compact view is what the root shows for the loading
    // stage.
    ASSERT_TRUE(runUntil([&] { return f.shown(QStringLiteral("compactWaitingView")) != nullptr; }));
    f.scene->waitForFrame();
    f.scene->save(QStringLiteral("launch_compact_waiting"));

    // The sign-in stage wants the full window; the compact layout shows the waiting view meanwhile.
    f.launch->setStage(AppStage::chooseSource);
    // The stage changes at once, but the layout follows when the window has switched; the checks
    // below hold from that point on.
    ASSERT_TRUE(runUntil([&] { return !f.windowState.collapsedShown(); }));
    EXPECT_EQ(f.launch->rootScreenName(), QStringLiteral("SignInScreen"));
    EXPECT_EQ(f.shown(QStringLiteral("compactWaitingView")), nullptr);
    // The sign-in screen comes with its own part: until then the root shows nothing in its place.
    QQuickItem* root = f.scene->item(QStringLiteral("rootScreen"));
    ASSERT_NE(root, nullptr);
    // The empty root is checked just where the screens have no sign-in screen; where they have
    // one, nothing is said about the root's item.
    if (!f.scene->engine().rootContext()->contextProperty(QStringLiteral("theScreens")).value<app::ScreenComponents*>()->has(
            QStringLiteral("SignInScreen")))
        EXPECT_EQ(root->property("item").value<QObject*>(), nullptr);
}
