#pragma once

#include "ks_core/models/time_values.h"

#include <QString>

#include <optional>

namespace ks {

// A playlist of a source.
struct Playlist {
    QString id;
    QString title; // empty when the server gives none
    std::optional<QString> thumb;
    std::optional<QString> summary;
    qint64 trackCount = 0;
    Duration duration{}; // total playing time
    bool smart = false;  // the server builds it from rules
};

} // namespace ks
