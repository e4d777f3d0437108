// The main of every test executable: a Qt application (with a GUI when the executable needs
// windows, with widgets when it needs the system tray), so that event loops, timers and sockets
// work in tests.
#include "ks_core/base/worker_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

#include <openssl/crypto.h>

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

namespace {

// Objects handed to deleteLater go when the event loop next runs; a test that ends without one
// would leave them to the leak checker, so every test ends by deleting them.
class DeferredDeletes final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { flush(); }

public:
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// A worker on a thread of its own goes a few turns of the event loop after it was told to stop;
// one stopped by the last test would be left to the leak checker, so the program waits for them,
// for 15 s at most.
void awaitOwnThreadWorkers() {
    QElapsedTimer waited;
    waited.start();
    while (ks::ownThreadWorkers().load() > 0 && waited.elapsed() < 15'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        DeferredDeletes::flush();
        QThread::msleep(5);
    }
}

} // namespace

int main(int argc, char** argv) {
    // A network thread of Qt's may still be in a TLS handshake as the program ends; OpenSSL keeps
    // its state to the end instead of freeing it from an exit handler under that thread.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test mounts a share of the desktop's: GIO reads local files only, unless a share test
    // points it at a GVfs of its own (tests/support/samba_share).
    qputenv("GIO_USE_VFS", "local");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication application(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("Kestrand"));
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeferredDeletes);
    const int failed = RUN_ALL_TESTS();
    awaitOwnThreadWorkers();
    DeferredDeletes::flush();
    return failed;
}
