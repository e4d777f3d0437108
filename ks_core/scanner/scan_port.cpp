#include "ks_core/scanner/scan_port.h"

#include <utility>

namespace ks {

ScanPort::ScanPort() {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ScanPort::wake);
}

void ScanPort::deliver(const ScanProgress& progress) {
    messages_.append(progress);
    wake();
}

void ScanPort::exit() {
    exited_ = true;
    wake();
}

void ScanPort::wake() {
    if (!waiting_) return;
    timer_.stop();
    // Queued on the port: the resumed coroutine may end and take the port with it.
    QMetaObject::invokeMethod(this, [waiting = std::exchange(waiting_, {})] { waiting.resume(); }, Qt::QueuedConnection);
}

} // namespace ks
