#pragma once

#include "ks_core/base/log.h"

#include <QMutex>
#include <QStringList>

namespace kstest {

// Collects the debug log's lines while it lives, instead of printing them.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& part) const;
    void clear();

private:
    mutable QMutex lock_;
    QStringList lines_;
    ks::LogSink previous_;
};

} // namespace kstest
