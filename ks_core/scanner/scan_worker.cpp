#include "ks_core/scanner/scan_worker.h"

#include "ks_core/base/error.h"
#include "ks_core/library_db/local_db.h"

#include <QThread>

namespace ks {
namespace {

ScanProgress failureOf(const QString& error) { return {0, 0, true, false, error}; }

} // namespace

ScanWorker::ScanWorker(ScanArgs args, std::shared_ptr<const FolderLister> lister, Clock& clock)
    : args_(std::move(args)), lister_(std::move(lister)), clock_(clock) {}

void ScanWorker::run() {
    const auto send = [this](const ScanProgress& progress) { emit message(progress); };
    try {
        // The owner opened (and migrated) the file before it started the scan: a second migration
        // here would race the owner's.
        LocalDb db = LocalDb::openWriter(args_.databasePath, clock_);
        try {
            LocalScanner(db, args_, send, *lister_, clock_).run();
        } catch (const std::exception& failure) {
            send(failureOf(messageOf(failure)));
        }
        db.close();
    } catch (const std::exception& failure) {
        // The open failed: what a worker's uncaught error would report.
        send(failureOf(messageOf(failure)));
    } catch (...) {
        send(failureOf(QStringLiteral("The scan failed.")));
    }
    thread()->quit();
}

} // namespace ks
