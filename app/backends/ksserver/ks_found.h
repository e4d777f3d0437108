#pragma once

#include <QString>

#include <optional>

namespace app {

// A KS Server found on the local network.
struct KsFound {
    QString name;              // its display name
    QString address;           // host, ":" and port; an IPv6 host in square brackets
    std::optional<QString> id; // the key it announces (64 lowercase hex digits), or none

    friend bool operator==(const KsFound&, const KsFound&) = default;
};

} // namespace app
