/*
 * Swaps the log sink for one that appends to a list under a mutex, and puts the former sink back
 * at the end.
 */
#include "tests/support/log_capture.h"

namespace kstest {

LogCapture::LogCapture() {
    previous_ = ks::setLogSink([this](const QString& line) {
        QMutexLocker locker(&lock_);
        lines_.append(line);
    });
}

// Captures that overlap must end in reverse order, or an ended one's sink would be restored.
LogCapture::~LogCapture() { ks::setLogSink(std::move(previous_)); }

QStringList LogCapture::lines() const {
    QMutexLocker locker(&lock_);
    return lines_;
}

bool LogCapture::contains(const QString& part) const {
    QMutexLocker locker(&lock_);
    for (const auto& line : lines_)
        if (line.contains(part)) return true;
    return false;
}

void LogCapture::clear() {
    QMutexLocker locker(&lock_);
    lines_.clear();
}

} // namespace kstest
