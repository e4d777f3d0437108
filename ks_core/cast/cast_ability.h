#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace ks {

// The formats and limits a speaker takes. Each MIME type is what the speaker must be told for a
// file of that format; none when it does not play it. WAV is what every other file becomes.
struct CastAbility {
    std::optional<QString> flac;
    std::optional<QString> mp3;
    std::optional<QString> wav;
    int maxRate = 48000;
    int maxBits = 24;

    bool operator==(const CastAbility&) const = default;

    nlohmann::ordered_json toJson() const;
    // A missing or null MIME key is none; a missing or null rate is 48000 Hz, bits 24.
    static CastAbility fromJson(const nlohmann::json& json);
};

} // namespace ks
