#pragma once

#include "ks_core/models/lyrics.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// One answer of the LRCLIB lyrics service. A text is kept only when it is a string with more than
// white space in it, and then as it came.
struct OnlineLyrics {
    std::optional<QString> syncedLyrics; // LRC text with time stamps
    std::optional<QString> plainLyrics;
    bool instrumental = false;

    friend bool operator==(const OnlineLyrics&, const OnlineLyrics&) = default;

    // The answer that the service has no lyrics for the track.
    static const OnlineLyrics& none();
    bool isEmpty() const { return !instrumental && !syncedLyrics && !plainLyrics; }

    static OnlineLyrics fromJson(const nlohmann::json& map);
    static OnlineLyrics fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;

    // The lyrics to show: no lines for an instrumental track, else the synced text when it holds
    // lyrics, else the plain text; nothing otherwise.
    std::optional<ks::Lyrics> lyrics() const;

    // The value of a text field: the string when it is not blank.
    static std::optional<QString> textOf(const QString& value);
};

} // namespace app
