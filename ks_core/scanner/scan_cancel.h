#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

namespace ks {

// The cell through which the owner of a scan asks it to stop. The scan's worker shares the cell
// and reads it before every file; the owner writes 1 into it once. The worker keeps its share
// alive, so the owner may dispose of its end at any time.
class ScanCancel {
public:
    ScanCancel();
    ~ScanCancel();
    ScanCancel(const ScanCancel&) = delete;
    ScanCancel& operator=(const ScanCancel&) = delete;

    // Asks the scan to stop; does nothing once disposed.
    void cancel();
    // Lets go of the owner's end, once; later calls do nothing.
    void dispose();
    bool isDisposed() const { return cell_ == nullptr; }

    // The cell, or none once disposed.
    std::shared_ptr<const std::atomic<qint32>> cell() const { return cell_; }

private:
    std::shared_ptr<std::atomic<qint32>> cell_;
};

} // namespace ks
