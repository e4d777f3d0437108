/*
 * Raises a shared atomic flag to request a stop; destruction merely drops the owner's share,
 * without cancelling.
 */
#include "ks_core/scanner/scan_cancel.h"

namespace ks {

ScanCancel::ScanCancel() : cell_(std::make_shared<std::atomic<qint32>>(0)) {}

ScanCancel::~ScanCancel() { dispose(); }

void ScanCancel::cancel() {
    if (cell_) cell_->store(1, std::memory_order_relaxed);
}

void ScanCancel::dispose() { cell_.reset(); }

} // namespace ks
