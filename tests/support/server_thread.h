#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <memory>
#include <utility>

namespace kstest {

// A fake server on a thread of its own, so that making and sending its answers costs the thread
// of its client nothing, and goes on while that thread is busy. The server is made, set up and
// destroyed on that thread.
template <typename Server>
class ServerThread {
public:
    // `setUp(server)` runs on the thread once the server is made, before the constructor returns.
    template <typename SetUp>
    explicit ServerThread(SetUp setUp) {
        thread_.start();
        anchor_.moveToThread(&thread_);
        onThread([this, &setUp] {
            server_ = std::make_unique<Server>();
            setUp(*server_);
        });
    }
    ~ServerThread() {
        onThread([this] { server_.reset(); });
        thread_.quit();
        thread_.wait();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    Server& server() { return *server_; }
    const Server& server() const { return *server_; }

    // Runs `work` on the server's thread and waits until it is done.
    template <typename Work>
    void onThread(Work work) {
        QMetaObject::invokeMethod(&anchor_, std::move(work), Qt::BlockingQueuedConnection);
    }

private:
    QThread thread_;
    QObject anchor_;
    std::unique_ptr<Server> server_;
};

} // namespace kstest
