#include "app/app_entry.h"
#include "ks_core/base/channel_messenger.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

// The host's part, played by the test: a hidden window with a view for the app, and the host's
// end of the links channel.
TEST(MainWindow, fillsTheHostsViewDarkAndShowsTheWindowInPlaceOfTheHostsTimer) {
    kstest::LogCapture log;
    QQuickWindow window;
    window.resize(640, 400);
    QQmlEngine engine;
    auto* view = new QQuickItem(window.contentItem());
    view->setSize(window.size());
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
    EXPECT_TRUE(window.isVisible());

    ASSERT_TRUE(kstest::runUntil([&] {
        return log.contains(QStringLiteral("window: first frame drawn")) && hostCalls.contains(QStringLiteral("keepHidden"));
    }));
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
}
