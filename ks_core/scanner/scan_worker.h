#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/scanner/folder_lister.h"
#include "ks_core/scanner/library_scan_gate.h"
#include "ks_core/scanner/local_scanner.h"
#include "ks_core/scanner/scan_progress.h"

#include <QObject>

#include <memory>

namespace ks {

// The object that runs one scan on its worker thread (scanLibrary starts it): opens the
// database, runs the scanner and sends every report as a queued message. It owns everything it
// touches (its arguments, the cancel cell, the lister and the clock), and holds the library's
// claim until its connection is closed.
class ScanWorker : public QObject {
    Q_OBJECT

public:
    ScanWorker(ScanArgs args, std::shared_ptr<const FolderLister> lister, std::shared_ptr<Clock> clock,
               std::unique_ptr<LibraryScanGate::Claim> claim);

    void run();

signals:
    void message(const ks::ScanProgress& progress);

private:
    ScanArgs args_;
    std::shared_ptr<const FolderLister> lister_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<LibraryScanGate::Claim> claim_;
};

} // namespace ks
