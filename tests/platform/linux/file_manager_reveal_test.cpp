// Showing a file or a folder through the freedesktop file manager interface on a private session
// bus: a file manager of the test's own records what it was asked, served from a thread of its
// own so that the blocking call is answered.
#include "platform/linux/file_manager_reveal.h"

#include "tests/support/private_session_bus.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QMutex>
#include <QThread>

namespace {

// org.freedesktop.FileManager1 as a desktop's file manager offers it.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList calls() {
        // The test reads the list from its own thread while the bus calls add to it from the
        // serving thread, so both sides take the lock. The list is returned by value and can be
        // used after the lock is released.
        const QMutexLocker lock(&mutex_);
        return calls_;
    }

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startup) { record(QStringLiteral("items"), uris, startup); }
    void ShowFolders(const QStringList& uris, const QString& startup) { record(QStringLiteral("folders"), uris, startup); }

private:
    void record(const QString& what, const QStringList& uris, const QString&) {
        const QMutexLocker lock(&mutex_);
        // One line per call: the kind, a blank, then the addresses joined by commas. The startup
        // text is ignored.
        calls_.append(what + QLatin1Char(' ') + uris.join(QLatin1Char(',')));
    }
    QMutex mutex_;
    QStringList calls_;
};

class FileManagerRevealTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus_.failure().isEmpty()) GTEST_SKIP() << bus_.failure().toStdString();
        client_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), clientName));
        ASSERT_TRUE(client_->isConnected());
    }
    void TearDown() override {
        // Null when the test served no file manager; then the thread was never started and there
        // is nothing to stop.
        if (manager_) {
            // The connection was opened and the object lives on the serving thread, so both are
            // ended there. The blocking call needs that thread's event loop, which is why the loop
            // is told to quit only afterwards.
            QMetaObject::invokeMethod(manager_, [this] {
                QDBusConnection::disconnectFromBus(managerName);
                delete manager_;
            }, Qt::BlockingQueuedConnection);
            thread_.quit();
            thread_.wait();
            manager_ = nullptr;
        }
        // The handle is dropped before the named connection is closed, as Qt keeps a connection
        // open while a copy of it remains.
        client_.reset();
        QDBusConnection::disconnectFromBus(clientName);
    }

    void serveFileManager() {
        manager_ = new FakeFileManager;
        // The object has to be without a parent for this move, and after it its slots run on the
        // other thread. That leaves the test free to block in a call which this object answers.
        manager_->moveToThread(&thread_);
        thread_.start();
        bool served = false;
        QMetaObject::invokeMethod(manager_, [this, &served] {
            QDBusConnection connection = QDBusConnection::connectToBus(bus_.address(), managerName);
            // The object is registered before the name, so a caller that finds the name on the bus
            // also finds the object behind it. The local flag may be captured by reference because
            // the call blocks until the lambda is done.
            served = connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), manager_,
                                               QDBusConnection::ExportAllSlots) &&
                     connection.registerService(QStringLiteral("org.freedesktop.FileManager1"));
        }, Qt::BlockingQueuedConnection);
        ASSERT_TRUE(served);
    }

    static inline const QString clientName = QStringLiteral("kstest-reveal-client");
    // The names differ so that Qt opens two separate connections to the same bus, one for each
    // side.
    static inline const QString managerName = QStringLiteral("kstest-reveal-manager");
    kstest::PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> client_;
    QThread thread_;
    FakeFileManager* manager_ = nullptr;
};

TEST_F(FileManagerRevealTest, aFileIsShownSelectedAndAFolderOpenedThroughTheBusAsAddresses) {
    // A failed assertion in the helper ends the helper alone; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(serveFileManager());
    platform::FileManagerReveal reveal(*client_);
    // A path with blanks and a quote stays one argument: nothing passes through a shell.
    EXPECT_TRUE(reveal.reveal(QStringLiteral("/music/Ann & Bo/01 \"One\".flac"), false));
    EXPECT_TRUE(reveal.reveal(QStringLiteral("/music/Ann & Bo"), true));
    // Blanks become %20 and quotes %22, while "&" stays as it is. The second argument chose the
    // call: false gave "items", true gave "folders".
    EXPECT_EQ(manager_->calls(), (QStringList{QStringLiteral("items file:///music/Ann%20&%20Bo/01%20%22One%22.flac"),
                                             QStringLiteral("folders file:///music/Ann%20&%20Bo")}));
}

TEST_F(FileManagerRevealTest, withoutAFileManagerAPathThatIsNotHereOpensNothing) {
    platform::FileManagerReveal reveal(*client_);
    // With nobody on the bus to ask, the path itself decides. Neither a file, a folder nor an
    // empty path that does not exist may be reported as shown.
    EXPECT_FALSE(reveal.reveal(QStringLiteral("/no/such/folder/song.flac"), false));
    EXPECT_FALSE(reveal.reveal(QStringLiteral("/no/such/folder"), true));
    EXPECT_FALSE(reveal.reveal(QString(), false));
}

} // namespace

#include "file_manager_reveal_test.moc"
