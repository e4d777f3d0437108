#include "app/start/app_entry.h"

#include "app/start/composition.h"
#include "app/core/lyrics/app_lyrics.h"
#include "app/core/lyrics/support_folder.h"
#include "app/crash/crash_marker.h"
#include "app/crash/crash_service_address.h"
#include "app/links/link_inbox.h"
#include "app/windows/live_resize.h"
#include "app/windows/quick_window_management.h"
#include "app/sources/app_state.h"
#include "app/state/preferences.h"
#include "app/start/store_tree.h"
#include "app/theme/fx_theme.h"
#include "app/ui/fx/art/fx_art_images.h"
#include "app/ui/launch/launch_model.h"
#include "app/ui/launch/screen_components.h"
#include "app/ui/launch/stale_presses.h"
#include "app/ui/settings/sources/source_dialogs.h"
#include "app/visualizer/analysis/visualizer_feed.h"
#include "app/windows/window_state.h"
#include "app/windows/second_windows.h"
#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/texture_registry.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/signal_wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlFileSelector>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace app {

QUrl mainWindowUrl() { return QUrl(QStringLiteral("qrc:/Kestrand/ui/Main.qml")); }

namespace {

// The dialog opens by itself over the window; the next link waits for nothing more.
QCoro::Task<void> askToPair(QString link) {
    SourceDialogRequests::instance().askForPairing(link);
    co_return;
}

// Makes the launch of the app view once the store tree is there, and hands it to the content.
void runLaunch(Composition& composition, QQmlEngine& engine, QQuickWindow* window, ScreenComponents& screens) {
    AppState& state = composition.ensureAppState();
    WindowState& windowState = *composition.windowState();
    LaunchInputs inputs;
    inputs.openedWithFiles = composition.openedWithFiles();
    // The desktop's request for reduced motion is not read on this platform yet.
    inputs.animationsDisabled = false;
    inputs.splashAvailable = screens.has(QStringLiteral("Splash"));
    inputs.introAvailable = screens.has(QStringLiteral("IntroReveal"));
    auto* launch = new LaunchModel(composition.settings(), windowState, inputs, ks::Clock::system(), &composition);
    Composition* owner = &composition;
    launch->startLoading = [owner] {
        ks::runDetached(owner->ensureAppState().init(), QStringLiteral("app state: "));
    };
    // The mini player and the tray start with the loading; a start away starts them itself.
    launch->startWindows = [owner] { owner->startWindows(); };
    QObject::connect(&state, &AppState::changed, launch, [launch, &state] { launch->setStage(state.stage()); });
    // Links taken from the inbox; a pairing link opens the add-server dialog at KS Server.
    launch->openPairingLink = askToPair;
    if (LinkInbox* inbox = composition.linkInbox()) {
        launch->takeLink = [inbox]() -> std::optional<PendingLink> {
            const std::optional<AppLink> link = inbox->take();
            if (!link) return std::nullopt;
            return PendingLink{link->isPair(), link->text()};
        };
        QObject::connect(inbox, &LinkInbox::changed, launch, &LaunchModel::linksChanged);
    }
    bool framesNow = false;
    if (window) {
        QObject::connect(window, &QQuickWindow::frameSwapped, launch, &LaunchModel::frameDrawn);
        // A window that is hidden or minimised draws no frames: the loading does not wait for a
        // splash that cannot be drawn.
        QObject::connect(window, &QWindow::visibilityChanged, launch, [launch](QWindow::Visibility visibility) {
            if (visibility == QWindow::Hidden || visibility == QWindow::Minimized) launch->framesStopped();
        });
        framesNow = window->isVisible() || windowState.showPending();
    }
    launch->begin(state.stage(), framesNow);
    engine.rootContext()->setContextProperty(QStringLiteral("launch"), launch);
}

} // namespace

void startUi(const HostEmbedding& host) {
    if (!host.engine || !host.view || !host.view->window())
        throw ks::Error(QStringLiteral("The main window could not be created."));
    QQuickWindow* window = host.view->window();
    // Before the settings load: a press whose release the platform lost is cancelled when its
    // device goes down again. It stays for the life of the process.
    StalePresses::install(*QCoreApplication::instance());
    // Qt's stock controls in the window, such as its own folder picker where the desktop has
    // none, in the kit's dark colours rather than the style's light ones.
    FxTheme::applyPalette(*window, FxTheme::standard().toPalette());
    // Qt's own dialogs pick the files of the style in use through the engine's file selector;
    // without one they fall back to the plain style's, whose parts ignore the palette.
    new QQmlFileSelector(host.engine, host.engine);

    // The composition root lives as long as the engine. The window state runs the quit steps when
    // the window closes, or before the program ends when the system asks it to.
    StartInputs inputs;
    inputs.arguments = host.arguments;
    inputs.programPath = QCoreApplication::applicationFilePath();
    inputs.supportFolder = applicationSupportFolder();
    inputs.preferencesFile = Preferences::defaultFilePath();
    inputs.telemetry.dsn = CrashServiceAddress::ofThisBuild();
    if (!inputs.supportFolder.isEmpty()) inputs.telemetry.markerPath = CrashMarker::fileIn(inputs.supportFolder);
    inputs.messenger = host.messenger;
    auto contentMade = std::make_shared<ks::OneShot>();
    // The window draws no frame while hidden: its first frame can be drawn once its content is made.
    inputs.firstDrawn = [contentMade]() -> QCoro::Task<void> {
        if (!contentMade->signalled()) co_await ks::nextSignal(contentMade.get(), &ks::OneShot::fired);
    };
    inputs.window = new QuickWindowManagement(window, host.engine);
    inputs.engine = host.engine;
    auto* composition = new Composition(std::move(inputs), host.engine);
    composition->prepare();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, composition, [composition] {
        if (WindowState* windowState = composition->windowState()) windowState->quitBeforeTheLoopEnds();
    });

    // The app's QML module lies in the resources under its name; covers load through the
    // toolkit's image cache.
    host.engine->addImportPath(QStringLiteral("qrc:/"));
    FxArtImages::shared().install(*host.engine);
    QQmlContext* context = host.engine->rootContext();
    auto* screens = new ScreenComponents(*host.engine, composition);
    context->setContextProperty(QStringLiteral("launch"), QVariant::fromValue<QObject*>(nullptr));
    context->setContextProperty(QStringLiteral("windowState"), QVariant::fromValue<QObject*>(nullptr));
    context->setContextProperty(QStringLiteral("liveResize"), QVariant::fromValue<QObject*>(nullptr));
    context->setContextProperty(QStringLiteral("screens"), screens);
    context->setContextProperty(QStringLiteral("secondWindows"), QVariant::fromValue<QObject*>(nullptr));
    context->setContextProperty(QStringLiteral("appLyrics"), QVariant::fromValue<QObject*>(nullptr));
    context->setContextProperty(QStringLiteral("visualizerFeed"), QVariant::fromValue<QObject*>(nullptr));
    // The host's channels and the plug-ins' textures, for the views that drive a plug-in.
    context->setContextProperty(QStringLiteral("channelMessenger"), static_cast<QObject*>(host.messenger));
    context->setContextProperty(QStringLiteral("pluginTextures"), static_cast<QObject*>(host.textures));

    QQmlComponent component(host.engine, mainWindowUrl());
    auto* content = qobject_cast<QQuickItem*>(component.beginCreate(context));
    if (!content) {
        ks::debugLog(QStringLiteral("main window: ") + component.errorString().trimmed());
        throw ks::Error(QStringLiteral("The main window could not be created."));
    }
    content->setParent(host.view);
    content->setParentItem(host.view);
    component.completeCreate();
    contentMade->signal();

    QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
        ks::debugLog(QStringLiteral("window: first frame drawn"));
    }, Qt::SingleShotConnection);

    // The app view: the screens reach the tree through "stores", and the launch decides the
    // splash, the loading and the first screen.
    QPointer<QQmlEngine> engine = host.engine;
    QPointer<QQuickWindow> shown = window;
    const auto runAppView = [composition, engine, shown, screens](StoreTree& tree) {
        if (!engine) return;
        QQmlContext* root = engine->rootContext();
        root->setContextProperty(QStringLiteral("stores"), &tree);
        root->setContextProperty(QStringLiteral("windowState"), composition->windowState());
        root->setContextProperty(QStringLiteral("liveResize"), composition->liveResize());
        root->setContextProperty(QStringLiteral("secondWindows"), static_cast<QObject*>(composition->secondWindows()));
        root->setContextProperty(QStringLiteral("appLyrics"), static_cast<QObject*>(composition->lyrics()));
        root->setContextProperty(QStringLiteral("visualizerFeed"), static_cast<QObject*>(composition->feed()));
        runLaunch(*composition, *engine, shown.data(), *screens);
    };
    ks::runDetached(composition->run(runAppView), QStringLiteral("start failed: "));
}

} // namespace app
