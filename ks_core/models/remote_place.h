#pragma once

#include "ks_core/models/time_values.h"

#include <optional>

namespace ks {

// A listening position of an audiobook that a server keeps.
struct RemotePlace {
    qint64 index = 0;      // of the track within the book's tracks that were asked about
    Duration position{};   // how far into that track
    std::optional<TimePoint> at; // when the server recorded it

    friend bool operator==(const RemotePlace&, const RemotePlace&) = default;
};

} // namespace ks
