/*
 * Turns LRCLIB JSON into answers and back, and picks which part of an answer becomes the lyrics to
 * show. Reading is lenient: a missing or wrongly typed field counts as absent instead of failing.
 */
#include "app/core/lyrics/online_lyrics.h"

#include "ks_core/lyrics/lrc.h"

namespace app {
namespace {

template <typename Json>
std::optional<QString> textAt(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || !found->is_string()) return std::nullopt;
    return OnlineLyrics::textOf(QString::fromStdString(found->template get<std::string>()));
}

template <typename Json>
OnlineLyrics fromMap(const Json& map) {
    OnlineLyrics answer;
    // An array, a number or null gives the empty answer, the same as an object without usable
    // fields.
    if (!map.is_object()) return answer;
    answer.syncedLyrics = textAt(map, "syncedLyrics");
    answer.plainLyrics = textAt(map, "plainLyrics");
    const auto instrumental = map.find("instrumental");
    answer.instrumental = instrumental != map.end() && instrumental->is_boolean() && instrumental->template get<bool>();
    return answer;
}

} // namespace

const OnlineLyrics& OnlineLyrics::none() {
    static const OnlineLyrics empty;
    return empty;
}

// Trimming only serves the test: " la " comes back with its spaces, while a string of blanks gives
// none.
std::optional<QString> OnlineLyrics::textOf(const QString& value) {
    if (value.trimmed().isEmpty()) return std::nullopt;
    return value;
}

OnlineLyrics OnlineLyrics::fromJson(const nlohmann::json& map) { return fromMap(map); }
OnlineLyrics OnlineLyrics::fromJson(const nlohmann::ordered_json& map) { return fromMap(map); }

// Absent texts and a false flag are left out, so the empty answer becomes {} and fromJson turns
// that back into an equal answer.
nlohmann::ordered_json OnlineLyrics::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (syncedLyrics) json["syncedLyrics"] = syncedLyrics->toStdString();
    if (plainLyrics) json["plainLyrics"] = plainLyrics->toStdString();
    if (instrumental) json["instrumental"] = true;
    return json;
}

std::optional<ks::Lyrics> OnlineLyrics::lyrics() const {
    if (instrumental) {
        ks::Lyrics lyrics;
        lyrics.source = ks::LyricsSource::online;
        lyrics.instrumental = true;
        return lyrics;
    }
    if (syncedLyrics) {
        // Synced text that parses to no lyrics falls through to the plain text.
        if (auto lyrics = ks::parseLyrics(*syncedLyrics, ks::LyricsSource::online)) return lyrics;
    }
    if (plainLyrics) return ks::parseLyrics(*plainLyrics, ks::LyricsSource::online);
    return std::nullopt;
}

} // namespace app
