#include "ks_core/scanner/scan_port.h"

namespace ks {

void ScanPort::deliver(const ScanProgress& progress) {
    messages_.append(progress);
    emit changed();
}

void ScanPort::exit() {
    exited_ = true;
    emit changed();
}

} // namespace ks
