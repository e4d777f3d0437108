#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// The newest installer as the update feed ("latest.json") names it.
struct FeedRelease {
    QString version;
    QString file;   // the installer's file name: not empty, no "/", "\" or ".."
    QString sha512; // 128 lower-case hexadecimal digits
    qint64 size = 0;

    // The release of a decoded feed; none unless "version", "file" and "sha512" are texts that
    // keep to the rules above (the digest in either case) and "size" is a whole number.
    static std::optional<FeedRelease> parse(const nlohmann::ordered_json& feed);
    friend bool operator==(const FeedRelease&, const FeedRelease&) = default;
};

} // namespace app
