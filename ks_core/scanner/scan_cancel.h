#pragma once

#include <QtGlobal>

#include <atomic>

namespace ks {

// The cell through which the owner of a scan asks it to stop. The scan's worker gets only the
// cell's address and reads it before every file; the owner writes 1 into it once. The owner
// disposes it after the scan's operation has completed, never while the worker may still read it.
class ScanCancel {
public:
    ScanCancel();
    ~ScanCancel();
    ScanCancel(const ScanCancel&) = delete;
    ScanCancel& operator=(const ScanCancel&) = delete;

    // Asks the scan to stop; does nothing once disposed.
    void cancel();
    // Frees the cell, once; later calls do nothing.
    void dispose();
    bool isDisposed() const { return cell_ == nullptr; }

    // The cell's address, or null once disposed.
    const std::atomic<qint32>* address() const { return cell_; }

private:
    std::atomic<qint32>* cell_;
};

} // namespace ks
