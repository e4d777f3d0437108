#pragma once

#include <QString>

#include <atomic>
#include <thread>

namespace kstest {

// A named pipe made with mkfifo, and a watcher on its other end: whenever something opens the
// pipe to read, the watcher opens it to write and closes it again, so that the reader sees the
// end of the file and goes on. Code that would block on the pipe for ever then fails its test
// instead of hanging it, and `wasOpened` tells that it opened the pipe at all.
class NamedPipe {
public:
    explicit NamedPipe(QString path);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    const QString& path() const { return path_; }
    bool wasOpened() const { return opened_; }

private:
    QString path_;
    std::atomic<bool> opened_{false};
    std::atomic<bool> stop_{false};
    std::thread watcher_;
};

} // namespace kstest
