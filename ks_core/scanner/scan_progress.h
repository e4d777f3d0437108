#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace ks {

// The one message a folder scan sends its owner.
struct ScanProgress {
    qint64 seen = 0;    // audio files looked at so far in this scan
    qint64 changed = 0; // files read again or renamed so far
    bool done = false;  // the scan's last message
    bool rebuilding = false; // the index rebuild is about to start
    std::optional<QString> error; // the scan's failure or complaint

    friend bool operator==(const ScanProgress&, const ScanProgress&) = default;
};

} // namespace ks

Q_DECLARE_METATYPE(ks::ScanProgress)
