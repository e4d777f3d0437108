// The source probe against real sockets on 127.0.0.1 and the file system, and volume roots.

#include "app/playback/source_probe.h"

#include "tests/support/task_runner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The host is the literal IPv4 loopback address, the one the servers in these tests listen on, so
// no name lookup can affect the timing.
QUrl local(quint16 port, const char* scheme = "http") {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/stream?id=1").arg(QString::fromLatin1(scheme)).arg(port));
}

// A listening socket whose accept queue is full, so that a further connect waits unanswered.
class StallingServer {
public:
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back for
    // port() and for the fillers. Linux still lets a connection into a queue of backlog 0, so
    // several fillers are started to be sure that it is full.
    StallingServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Fill the queue: these are never accepted.
        for (int& filler : fillers_) {
            // Non-blocking, because a filler that finds the queue full would otherwise hang the
            // constructor in connect. The pause after the loop gives the handshakes time to take
            // their places.
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        ::usleep(50'000);
    }
    // The fillers must stay open as long as the server, since they are what keeps the queue full.
    ~StallingServer() {
        for (int filler : fillers_) ::close(filler);
        ::close(listener_);
    }
    quint16 port() const { return port_; }

private:
    int listener_ = -1;
    int fillers_[3] = {-1, -1, -1};
    quint16 port_ = 0;
};

TEST(SourceProbe, ServersAnswerWhenTheyAcceptAConnection) {
    QTcpServer open;
    ASSERT_TRUE(open.listen(QHostAddress::LocalHost));
    EXPECT_TRUE(kstest::runTask(app::sourceAnswers(local(open.serverPort()))));
    // This server never speaks TLS, so a true result for https shows that the accepted TCP
    // connection is enough and no handshake is awaited.
    EXPECT_TRUE(kstest::runTask(app::sourceAnswers(local(open.serverPort(), "https"))));

    // Listening first and closing again yields a port number that was free a moment ago, so a
    // connect to it is refused rather than left waiting.
    QTcpServer closing;
    ASSERT_TRUE(closing.listen(QHostAddress::LocalHost));
    const quint16 closed = closing.serverPort();
    closing.close();
    QElapsedTimer refused;
    refused.start();
    EXPECT_FALSE(kstest::runTask(app::sourceAnswers(local(closed))));
    EXPECT_LT(refused.elapsed(), 2000) << "a refusal answers at once";

    StallingServer stalling;
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(kstest::runTask(app::sourceAnswers(local(stalling.port()), 400ms)));
    // The probe was given 400 ms. The lower bound leaves 50 ms for timer inaccuracy and shows that
    // it did wait; the upper one shows that the given limit ended the wait.
    EXPECT_GE(waited.elapsed(), 350);
    EXPECT_LT(waited.elapsed(), 3000);
}

TEST(SourceProbe, FilesAnswerWhenTheyOrTheirVolumeExist) {
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("present.flac"));
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(kstest::runTask(app::sourceAnswers(QUrl::fromLocalFile(present))));
    // Gone from a drive that is there (the root volume): still answers.
    EXPECT_TRUE(kstest::runTask(app::sourceAnswers(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.flac"))))));
    // On a drive that is not there.
    EXPECT_FALSE(kstest::runTask(app::sourceAnswers(QUrl::fromLocalFile(QStringLiteral("/media/nobody/unplugged/a.flac")))));
    // Other schemes are not probed.
    EXPECT_TRUE(kstest::runTask(app::sourceAnswers(QUrl(QStringLiteral("rtsp://192.0.2.1/stream")))));
}

// The number of names a root needs depends on its parent: /Volumes and /mnt take one, /media and
// /run/media take two, a user and a volume. A path that stops short, such as /media/anna, belongs
// to the root volume.
TEST(SourceProbe, VolumeRoots) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"/Volumes/Music/a/b.flac", "/Volumes/Music"},
        {"/Volumes", "/"},
        {"/media/anna/usb/x.mp3", "/media/anna/usb"},
        {"/media/anna", "/"},
        {"/run/media/anna/usb/x.mp3", "/run/media/anna/usb"},
        {"/mnt/share/x.mp3", "/mnt/share"},
        {"/home/anna/x.mp3", "/"},
        {"C:\\Music\\a.flac", "C:\\"},
        {"\\\\nas\\music\\a.flac", "\\\\nas\\music"},
    };
    for (const auto& [path, root] : cases) EXPECT_EQ(app::volumeOf(path), root) << path.toStdString();
}

} // namespace
