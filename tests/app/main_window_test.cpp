#include "app/app_entry.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrandPlugin)

TEST(MainWindow, rendersADarkWindowTitledKestrand) {
    kstest::LogCapture log;
    QQmlApplicationEngine engine;
    app::startUi(engine);
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Kestrand"));

    ASSERT_TRUE(kstest::runUntil([&] { return log.contains(QStringLiteral("window: first frame drawn")); }));
    const QImage picture = window->grabWindow();
    ASSERT_FALSE(picture.isNull());
    const QString shot = QDir(QStringLiteral(KS_BINARY_DIR)).filePath(QStringLiteral("main_window.png"));
    EXPECT_TRUE(picture.save(shot)) << shot.toStdString();

    EXPECT_EQ(picture.size(), window->size() * window->devicePixelRatio());
    for (const QPoint at : {QPoint(0, 0), QPoint(picture.width() / 2, picture.height() / 2),
                            QPoint(picture.width() - 1, picture.height() - 1)}) {
        const QColor colour = picture.pixelColor(at);
        EXPECT_LT(colour.lightness(), 40) << "a light pixel at " << at.x() << "," << at.y();
        EXPECT_EQ(colour.alpha(), 255);
    }
}
