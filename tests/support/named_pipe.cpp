#include "tests/support/named_pipe.h"

#include <QFile>

#include <chrono>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kstest {

NamedPipe::NamedPipe(QString path) : path_(std::move(path)) {
    const QByteArray native = QFile::encodeName(path_);
    if (::mkfifo(native.constData(), 0600) != 0) throw std::runtime_error("could not make the named pipe " + native.toStdString());
    watcher_ = std::thread([this, native] {
        while (!stop_) {
            // Without a reader this open fails at once (ENXIO); with one it lets the reader go.
            const int end = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (end >= 0) {
                opened_ = true;
                ::close(end);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

NamedPipe::~NamedPipe() {
    stop_ = true;
    watcher_.join();
}

} // namespace kstest
