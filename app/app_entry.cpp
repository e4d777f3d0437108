#include "app/app_entry.h"

#include "app/composition.h"
#include "app/core/lyrics/support_folder.h"
#include "app/crash_marker.h"
#include "app/crash_service_address.h"
#include "app/quit_steps.h"
#include "app/state/app_state.h"
#include "app/state/preferences.h"
#include "app/store_tree.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/method_channel.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace app {

QUrl mainWindowUrl() { return QUrl(QStringLiteral("qrc:/Kestrand/ui/Main.qml")); }

void startUi(const HostEmbedding& host) {
    if (!host.engine || !host.view || !host.view->window())
        throw ks::Error(QStringLiteral("The main window could not be created."));
    QQuickWindow* window = host.view->window();

    // The composition root lives as long as the engine; the quit steps run before either goes,
    // when the window closes or the program is asked to end.
    StartInputs inputs;
    inputs.arguments = host.arguments;
    inputs.supportFolder = applicationSupportFolder();
    inputs.preferencesFile = Preferences::defaultFilePath();
    inputs.telemetry.dsn = CrashServiceAddress::ofThisBuild();
    if (!inputs.supportFolder.isEmpty()) inputs.telemetry.markerPath = CrashMarker::fileIn(inputs.supportFolder);
    auto* composition = new Composition(std::move(inputs), host.engine);
    composition->prepare();
    auto* quitSteps = new QuitSteps(*composition, composition);
    quitSteps->watch(window);

    QQmlComponent component(host.engine, mainWindowUrl());
    auto* content = qobject_cast<QQuickItem*>(component.beginCreate(host.engine->rootContext()));
    if (!content) {
        ks::debugLog(QStringLiteral("main window: ") + component.errorString().trimmed());
        throw ks::Error(QStringLiteral("The main window could not be created."));
    }
    content->setParent(host.view);
    content->setParentItem(host.view);
    component.completeCreate();

    auto firstFrame = std::make_shared<bool>(false);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [firstFrame] {
        *firstFrame = true;
        ks::debugLog(QStringLiteral("window: first frame drawn"));
    }, Qt::SingleShotConnection);
    // The host keeps the window hidden until the app shows it. Until the window state takes this
    // over, the window shows at once and the host's fallback is stopped.
    window->show();
    ks::MethodChannel(host.messenger, QStringLiteral("kestrand/links"), ks::ChannelMessenger::End::app)
        .invokeMethod(QStringLiteral("keepHidden"));

    // The app view: the screens reach the tree through "stores"; the app state starts loading
    // once a frame is on screen.
    QPointer<QQmlEngine> engine = host.engine;
    QPointer<QQuickWindow> shown = window;
    const auto runAppView = [composition, engine, shown, firstFrame](StoreTree& tree) {
        if (engine) engine->rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
        const auto load = [composition] {
            ks::runDetached(composition->ensureAppState().init(), QStringLiteral("app state: "));
        };
        if (*firstFrame || !shown) load();
        else QObject::connect(shown.data(), &QQuickWindow::frameSwapped, composition, load, Qt::SingleShotConnection);
    };
    ks::runDetached(composition->run(runAppView), QStringLiteral("start failed: "));
}

} // namespace app
