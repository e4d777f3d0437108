#include "app/app_entry.h"
#include "app/playback/player_service.h"
#include "app/state/app_state.h"
#include "app/store_tree.h"
#include "app/window_state.h"
#include "ks_core/base/channel_messenger.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QQuickItem>
#include <QQuickWindow>
#include "tests/support/app_qml_plugin.h"

#include <nlohmann/json.hpp>

// The host's part, played by the test: a hidden window with a view for the app, and the host's
// end of the links channel. The app starts on a fresh profile in a temporary folder, with no
// session bus, so that nothing of the test reaches the desktop's secret service or media controls.
TEST(MainWindow, fillsTheHostsViewDarkShowsTheWindowInPlaceOfTheHostsTimerAndFlushesOnClose) {
    kstest::TempAppSupport profile;
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + profile.root() + QStringLiteral("/no-bus")));
    const auto restoreBus = qScopeGuard([&oldBus] { qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus); });
    // Crash reports off: the test process keeps its own handlers of fatal signals. The intro has
    // played before, so that its sound does not play on this machine's speakers.
    {
        QFile preferences(QDir(profile.configDir()).filePath(QStringLiteral("preferences.json")));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write(R"({"telemetry.crashReports": false, "intro.played": "2026-01-01T00:00:00.000"})");
    }
    kstest::LogCapture log;
    QQuickWindow window;
    window.resize(640, 400);
    QQmlEngine engine;
    auto* view = new QQuickItem(window.contentItem());
    view->setSize(window.size());
    // Like the host's, the view follows the window's size.
    QObject::connect(&window, &QWindow::widthChanged, view, [&] { view->setSize(window.size()); });
    QObject::connect(&window, &QWindow::heightChanged, view, [&] { view->setSize(window.size()); });
    ks::ChannelMessenger messenger;
    QStringList hostCalls;
    messenger.setHandler(QStringLiteral("kestrand/links"), ks::ChannelMessenger::End::host,
                         [&](const ks::MethodCall& call, ks::MethodResult result) {
                             hostCalls << call.method;
                             result.success();
                         });

    app::startUi(app::HostEmbedding{&engine, view, {}, &messenger});
    ASSERT_EQ(view->childItems().size(), 1);
    EXPECT_EQ(view->childItems().first()->size(), view->size());
    // Hidden until the start has prepared it in its first size, then shown by the app.
    EXPECT_FALSE(window.isVisible());

    ASSERT_TRUE(kstest::runUntil([&] {
        return log.contains(QStringLiteral("window: first frame drawn")) && hostCalls.contains(QStringLiteral("keepHidden"));
    }, std::chrono::seconds(60)));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.title(), QStringLiteral("Kestrand"));
    EXPECT_TRUE(window.flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.minimumSize(), QSize(640, 560));
    const QImage picture = window.grabWindow();
    ASSERT_FALSE(picture.isNull());
    const QString shot = QDir(QStringLiteral(KS_BINARY_DIR)).filePath(QStringLiteral("main_window.png"));
    EXPECT_TRUE(picture.save(shot)) << shot.toStdString();

    EXPECT_EQ(picture.size(), window.size() * window.devicePixelRatio());
    for (const QPoint at : {QPoint(0, 0), QPoint(picture.width() / 2, picture.height() / 2),
                            QPoint(picture.width() - 1, picture.height() - 1)}) {
        const QColor colour = picture.pixelColor(at);
        EXPECT_LT(colour.lightness(), 40) << "a light pixel at " << at.x() << "," << at.y();
        EXPECT_EQ(colour.alpha(), 255);
    }

    // The start made the engine's objects, handed the screens the store tree, and the app state
    // loaded once a frame was drawn: a fresh profile has no source yet.
    auto* tree = qobject_cast<app::StoreTree*>(engine.rootContext()->contextProperty(QStringLiteral("stores")).value<QObject*>());
    ASSERT_TRUE(kstest::runUntil([&] {
        tree = qobject_cast<app::StoreTree*>(engine.rootContext()->contextProperty(QStringLiteral("stores")).value<QObject*>());
        return tree != nullptr;
    }, std::chrono::seconds(60)));
    auto* state = qobject_cast<app::AppState*>(tree->reach(QStringLiteral("AppState")));
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(kstest::runUntil([&] { return state->stage() == app::AppStage::chooseSource; }, std::chrono::seconds(60)));

    // The launch shows the screen of the stage: the sign-in screen of the stage chooseSource.
    auto* launch = engine.rootContext()->contextProperty(QStringLiteral("launch")).value<QObject*>();
    ASSERT_NE(launch, nullptr);
    EXPECT_TRUE(kstest::runUntil([&] { return launch->property("rootScreen").toString() == QStringLiteral("SignInScreen"); }));

    // Second windows are on, made in the same engine, and the app frame lies inside their host.
    auto* secondWindows = engine.rootContext()->contextProperty(QStringLiteral("secondWindows")).value<QObject*>();
    ASSERT_NE(secondWindows, nullptr);
    EXPECT_TRUE(secondWindows->property("enabled").toBool());
    QQuickItem* frame = view->childItems().first()->findChild<QQuickItem*>(QStringLiteral("appFrame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentItem()->parentItem()->objectName(), QStringLiteral("secondWindowsHost"));

    // Closing the window is held back until the quit steps ran: a volume change, which is saved
    // only 600 ms after it, is in the preferences file by then.
    auto* player = qobject_cast<app::PlayerService*>(tree->reach(QStringLiteral("PlayerService")));
    ASSERT_NE(player, nullptr);
    auto* windowState = qobject_cast<app::WindowState*>(
        engine.rootContext()->contextProperty(QStringLiteral("windowState")).value<QObject*>());
    ASSERT_NE(windowState, nullptr);
    kstest::runTask(player->setVolume(0.37));
    QCloseEvent close;
    QCoreApplication::sendEvent(&window, &close);
    EXPECT_FALSE(close.isAccepted());
    ASSERT_TRUE(kstest::runUntil([&] { return windowState->hasEnded(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(hostCalls.contains(QStringLiteral("quitting")));
    EXPECT_FALSE(window.isVisible());
    const QString preferences = QDir(profile.configDir()).filePath(QStringLiteral("preferences.json"));
    QFile written(preferences);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << preferences.toStdString();
    const auto values = nlohmann::ordered_json::parse(written.readAll().toStdString(), nullptr, false);
    ASSERT_TRUE(values.is_object());
    EXPECT_TRUE(values.contains("servers"));
    EXPECT_DOUBLE_EQ(values.value("playback.volume", 0.0), 0.37);
}
