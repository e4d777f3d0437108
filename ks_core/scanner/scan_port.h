#pragma once

#include "ks_core/scanner/scan_progress.h"

#include <QList>
#include <QObject>

namespace ks {

// The owner's end of a scan: keeps the messages in their order until the owner reads them.
class ScanPort : public QObject {
    Q_OBJECT

public:
    void deliver(const ks::ScanProgress& progress);
    void exit();

    bool hasMessage() const { return !messages_.isEmpty(); }
    ScanProgress take() { return messages_.takeFirst(); }
    bool exited() const { return exited_; }

signals:
    void changed();

private:
    QList<ScanProgress> messages_;
    bool exited_ = false;
};

} // namespace ks
