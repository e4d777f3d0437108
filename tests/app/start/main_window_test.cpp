#include "app/start/app_entry.h"
#include "app/playback/player_service.h"
#include "app/sources/app_state.h"
#include "app/start/store_tree.h"
#include "app/windows/window_state.h"
#include "ks_core/base/channel_messenger.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/qml_scene.h"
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
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QQuickItem>
#include <QQuickWindow>
#include "tests/support/app_qml_plugin.h"

#include <nlohmann/json.hpp>

#include <functional>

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

namespace {

// Every item of the window, overlays (and the popups in them) included.
QList<QQuickItem*> allItems(QQuickItem* root) {
    QList<QQuickItem*> items{root};
    for (qsizetype i = 0; i < items.size(); ++i) items.append(items[i]->childItems());
    return items;
}

QQuickItem* shownItem(QQuickWindow& window, const std::function<bool(QQuickItem*)>& wanted) {
    for (QQuickItem* item : allItems(window.contentItem()))
        if (item->isVisible() && wanted(item)) return item;
    return nullptr;
}

QQuickItem* shownNamed(QQuickWindow& window, const QString& name) {
    return shownItem(window, [&](QQuickItem* item) { return item->objectName() == name; });
}

QQuickItem* shownText(QQuickWindow& window, const QString& text) {
    return shownItem(window, [&](QQuickItem* item) {
        return item->property("text").toString() == text && item->inherits("QQuickText");
    });
}

// Waits until the window has drawn two more frames, so that what changed is laid out.
bool drawnAgain(QQuickWindow& window) {
    int frames = 0;
    const QMetaObject::Connection counting = QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    window.update();
    const bool drawn = kstest::runUntil([&] {
        if (frames == 1) window.update();
        return frames >= 2;
    }, std::chrono::seconds(10));
    QObject::disconnect(counting);
    return drawn;
}

void clickOn(QQuickWindow& window, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    for (const auto& [type, buttons] : {std::pair{QEvent::MouseMove, Qt::MouseButtons()}, {QEvent::MouseButtonPress, Qt::LeftButton},
                                        {QEvent::MouseButtonRelease, Qt::MouseButtons()}}) {
        QMouseEvent event(type, at, window.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
}

} // namespace

// A new user's first step on a desktop without a folder picker of its own: "Choose folder" on the
// sign-in screen opens Qt's own picker, dark, in the music folder; the folder picked there becomes
// the library and its albums show.
TEST(FirstFolder, chooseFolderOffersTheMusicFolderAndOpenShowsTheAlbumsOfEveryFolderInIt) {
    kstest::TempAppSupport profile;
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + profile.root() + QStringLiteral("/no-bus")));
    const QString home = profile.root() + QStringLiteral("/home");
    qputenv("HOME", QFile::encodeName(home));
    const auto restore = qScopeGuard([&] {
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
        qputenv("HOME", oldHome);
    });
    const QString music = home + QStringLiteral("/Music");
    const auto tagged = [](const QString& title, const QString& artist, const QString& album) {
        return kstest::soundOf(kstest::AudioFormat::Flac, {{"title", {title}}, {"artist", {artist}}, {"album", {album}}});
    };
    kstest::AudioFixtures::makeAll(music, {{QStringLiteral("Di Lark/01 Open Field.flac"), tagged("Open Field", "Di Lark", "Low Tide")},
                                           {QStringLiteral("Di Lark/02 Grey Gulls.flac"), tagged("Grey Gulls", "Di Lark", "Low Tide")},
                                           {QStringLiteral("Cy Moor/01 Far Shore.flac"), tagged("Far Shore", "Cy Moor", "Shore Sessions")}});
    {
        QFile preferences(QDir(profile.configDir()).filePath(QStringLiteral("preferences.json")));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write(R"({"telemetry.crashReports": false, "intro.played": "2026-01-01T00:00:00.000"})");
    }
    // A folder before the music folder in the home folder's order, which the picker must not take.
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Documents")));
    // The program is started from another folder, which the picker must not open in.
    const QString started = QDir::currentPath();

    // The window goes first, and with it Qt's picker, whose pictures it holds.
    QQmlEngine engine;
    QQuickWindow window;
    auto* view = new QQuickItem(window.contentItem());
    QObject::connect(&window, &QWindow::widthChanged, view, [&] { view->setSize(window.size()); });
    QObject::connect(&window, &QWindow::heightChanged, view, [&] { view->setSize(window.size()); });
    ks::ChannelMessenger messenger;
    app::startUi(app::HostEmbedding{&engine, view, {}, &messenger});
    view->setSize(window.size());
    ASSERT_TRUE(kstest::runUntil([&] {
        auto* launch = engine.rootContext()->contextProperty(QStringLiteral("launch")).value<QObject*>();
        return window.isExposed() && launch && launch->property("rootScreen").toString() == QStringLiteral("SignInScreen");
    }, std::chrono::seconds(60)));

    QQuickItem* choose = nullptr;
    ASSERT_TRUE(kstest::runUntil([&] {
        choose = shownItem(window, [](QQuickItem* item) {
            return item->objectName() == QStringLiteral("cardButton") && item->property("label").toString() == QStringLiteral("Choose folder");
        });
        return choose != nullptr;
    }, std::chrono::seconds(30)));
    // The splash has gone and the cards have come to rest.
    ASSERT_TRUE(kstest::runUntil([&] {
        auto* launch = engine.rootContext()->contextProperty(QStringLiteral("launch")).value<QObject*>();
        return !launch->property("splash").toBool();
    }, std::chrono::seconds(30)));
    QPointF resting;
    ASSERT_TRUE(kstest::runUntil([&] {
        const QPointF now = choose->mapToScene(QPointF());
        const bool still = now == resting;
        resting = now;
        return drawnAgain(window) && still;
    }, std::chrono::seconds(30)));
    clickOn(window, choose);

    // Qt's own picker, in the home folder with the music folder highlighted, so that "Open" takes
    // the music folder (not the first folder inside it).
    QQuickItem* list = nullptr;
    ASSERT_TRUE(kstest::runUntil([&] {
        list = shownItem(window, [](QQuickItem* item) { return item->inherits("QQuickListView") && item->objectName().endsWith(QStringLiteral("DialogListView")); });
        return list && shownText(window, QStringLiteral("Music"));
    }, std::chrono::seconds(10))) << "no folder picker showed the home folder";
    QQuickItem* popupItem = list;
    while (popupItem && !popupItem->inherits("QQuickPopupItem")) popupItem = popupItem->parentItem();
    ASSERT_NE(popupItem, nullptr);
    QPointer<QObject> picker = popupItem->parent();
    ASSERT_TRUE(picker && picker->inherits("QQuickFolderDialogImpl")) << (picker ? picker->metaObject()->className() : "none");
    EXPECT_EQ(picker->property("currentFolder").toUrl(), QUrl::fromLocalFile(home));
    EXPECT_NE(picker->property("currentFolder").toUrl(), QUrl::fromLocalFile(started));
    EXPECT_TRUE(kstest::runUntil([&] { return picker->property("selectedFolder").toUrl() == QUrl::fromLocalFile(music); }))
        << "the music folder is not the one highlighted: " << picker->property("selectedFolder").toUrl().toString().toStdString();
    EXPECT_TRUE(kstest::runUntil([&] {
        auto* current = list->property("currentItem").value<QQuickItem*>();
        return current && current->property("file").toUrl() == QUrl::fromLocalFile(music);
    })) << "the highlighted row is not the music folder";
    EXPECT_TRUE(shownText(window, QStringLiteral("Add folder")));

    // Dark, in the kit's colours: its background and its rows dark, its names light.
    ASSERT_TRUE(kstest::runUntil([&] { return window.isExposed(); }));
    const QImage shot = window.grabWindow();
    EXPECT_TRUE(shot.save(kstest::screenshotDir() + QStringLiteral("/folder_picker.png")));
    const qreal ratio = window.devicePixelRatio();
    const auto pixelAt = [&](QQuickItem* item, QPointF local) {
        return shot.pixelColor((item->mapToScene(local) * ratio).toPoint());
    };
    EXPECT_LT(pixelAt(popupItem, QPointF(popupItem->width() / 2, 6)).lightness(), 60);
    EXPECT_LT(pixelAt(list, QPointF(list->width() - 12, list->height() - 6)).lightness(), 60);
    QQuickItem* path = shownItem(window, [](QQuickItem* item) { return item->inherits("QQuickFolderBreadcrumbBar"); });
    ASSERT_NE(path, nullptr);
    EXPECT_LT(pixelAt(path, QPointF(path->width() - 8, path->height() / 2)).lightness(), 60) << "the folder path is drawn light";
    QQuickItem* name = shownText(window, QStringLiteral("Music"));
    EXPECT_GT(name->property("color").value<QColor>().lightness(), 180);

    // Open takes the music folder: the albums of every folder in it are the library's.
    QQuickItem* open = shownItem(window, [](QQuickItem* item) {
        return item->inherits("QQuickAbstractButton") && item->property("text").toString() == QStringLiteral("Open");
    });
    clickOn(window, open);
    ASSERT_TRUE(kstest::runUntil([&] {
        return shownText(window, QStringLiteral("Low Tide")) != nullptr && shownText(window, QStringLiteral("Shore Sessions")) != nullptr;
    }, std::chrono::seconds(60))) << "the albums of the music folder did not show";
    EXPECT_EQ(shownNamed(window, QStringLiteral("fileDialogListView")), nullptr);
    EXPECT_TRUE(window.grabWindow().save(kstest::screenshotDir() + QStringLiteral("/folder_picked.png")));
    // Qt's picker stays in the window after its screen has gone, and the textures of its icons
    // are freed only on a frame: it goes now, while the window still draws.
    if (picker) {
        delete picker.data();
        window.releaseResources();
        ASSERT_TRUE(drawnAgain(window));
    }

    auto* tree = qobject_cast<app::StoreTree*>(engine.rootContext()->contextProperty(QStringLiteral("stores")).value<QObject*>());
    ASSERT_NE(tree, nullptr);
    auto* state = qobject_cast<app::AppState*>(tree->reach(QStringLiteral("AppState")));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->stage(), app::AppStage::ready);

    // The quit steps run before the test's objects go.
    auto* windowState = qobject_cast<app::WindowState*>(
        engine.rootContext()->contextProperty(QStringLiteral("windowState")).value<QObject*>());
    ASSERT_NE(windowState, nullptr);
    QCloseEvent close;
    QCoreApplication::sendEvent(&window, &close);
    ASSERT_TRUE(kstest::runUntil([&] { return windowState->hasEnded(); }, std::chrono::seconds(30)));
}
