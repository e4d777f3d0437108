#pragma once

#include "ks_core/base/clock.h"
#include "ks_core/scanner/folder_lister.h"
#include "ks_core/scanner/local_scanner.h"
#include "ks_core/scanner/scan_progress.h"

#include <QObject>

#include <memory>

namespace ks {

// The object that runs one scan on its worker thread (scanLibrary starts it): opens the
// database, runs the scanner and sends every report as a queued message.
class ScanWorker : public QObject {
    Q_OBJECT

public:
    ScanWorker(ScanArgs args, std::shared_ptr<const FolderLister> lister, Clock& clock);

    void run();

signals:
    void message(const ks::ScanProgress& progress);

private:
    ScanArgs args_;
    std::shared_ptr<const FolderLister> lister_;
    Clock& clock_;
};

} // namespace ks
