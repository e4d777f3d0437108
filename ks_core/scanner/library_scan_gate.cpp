#include "ks_core/scanner/library_scan_gate.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace ks {
namespace {

// Never destroyed: a worker may let go of its claim while the program ends.
QMutex& gateMutex() {
    static auto* mutex = new QMutex;
    return *mutex;
}

QSet<QString>& claimedKeys() {
    static auto* keys = new QSet<QString>;
    return *keys;
}

// One key per database file, however it is named: links and ".." resolved where the file exists.
QString keyOf(const QString& databasePath, qint64 libraryId) {
    const QFileInfo info(databasePath);
    QString file = info.canonicalFilePath();
    if (file.isEmpty()) file = QDir::cleanPath(info.absoluteFilePath());
    return file + QLatin1Char('\n') + QString::number(libraryId);
}

} // namespace

LibraryScanGate::Claim::~Claim() {
    const QMutexLocker lock(&gateMutex());
    claimedKeys().remove(key_);
}

std::unique_ptr<LibraryScanGate::Claim> LibraryScanGate::tryClaim(const QString& databasePath, qint64 libraryId) {
    QString key = keyOf(databasePath, libraryId);
    const QMutexLocker lock(&gateMutex());
    if (claimedKeys().contains(key)) return nullptr;
    claimedKeys().insert(key);
    return std::make_unique<Claim>(std::move(key));
}

} // namespace ks
