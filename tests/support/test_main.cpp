// The main of every test executable: a Qt application (with a GUI when the executable needs
// windows, with widgets when it needs the system tray), so that event loops, timers and sockets
// work in tests.
#include <gtest/gtest.h>

#if defined(KS_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(KS_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication application(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("Kestrand"));
    return RUN_ALL_TESTS();
}
