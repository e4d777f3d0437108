/*
 * Sends each line to the installed sink, or to standard error when there is none, under one lock
 * shared by all threads.
 */
#include "ks_core/base/log.h"

#include <QMutex>

#include <cstdio>

namespace ks {
namespace {

QMutex& sinkLock() {
    static QMutex lock;
    return lock;
}

LogSink& installedSink() {
    static LogSink sink;
    return sink;
}

} // namespace

void debugLog(const QString& line) {
    QMutexLocker locker(&sinkLock());
    if (auto& sink = installedSink()) {
        // Runs with the lock held, which is not recursive: a sink must not call debugLog() or
        // setLogSink().
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

LogSink setLogSink(LogSink sink) {
    QMutexLocker locker(&sinkLock());
    std::swap(installedSink(), sink);
    return sink;
}

} // namespace ks
