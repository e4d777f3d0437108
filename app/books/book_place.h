#pragma once

#include "ks_core/models/time_values.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// Where listening stopped in a book: a part, the offset into it, the speed it played at, and
// whether the book was heard to its end.
struct BookPlace {
    int file = 0;              // index of the part
    ks::Duration offset{0};    // into that part
    double speed = 1.0;
    bool finished = false;
    std::optional<ks::TimePoint> at; // when the place was taken

    // A copy with those replaced; the speed and the finished mark always stay.
    BookPlace copyWith(std::optional<ks::TimePoint> newAt, std::optional<int> newFile = std::nullopt,
                       std::optional<ks::Duration> newOffset = std::nullopt) const;

    // "file", "offsetMs", "speed", then "finished" only when true and "at" only when set.
    nlohmann::ordered_json toJson() const;
    // Missing values take the defaults; an "at" that is not a date reads as no time.
    static BookPlace fromJson(const nlohmann::json& map);

    friend bool operator==(const BookPlace&, const BookPlace&) = default;
};

// A bookmark in a book. Its creation time is its identity within the book.
struct BookMark {
    int file = 0;
    ks::Duration offset{0};
    ks::TimePoint made{};
    QString note;

    BookMark withNote(const QString& text) const;
    // The order of bookmarks in a book: by part, then by offset; negative, zero or positive.
    static int inBook(const BookMark& a, const BookMark& b);

    // "file", "offsetMs", "made", then "note" only when not empty.
    nlohmann::ordered_json toJson() const;
    // Missing values take the defaults; a "made" that is not a date reads as the epoch.
    static BookMark fromJson(const nlohmann::json& map);

    friend bool operator==(const BookMark&, const BookMark&) = default;
};

// The stored time text: ISO 8601 in UTC with milliseconds, and three more digits when the
// microseconds are not whole milliseconds ("2024-05-01T12:34:56.789Z", "...56.789012Z").
QString bookTimeText(ks::TimePoint time);
// Reads an ISO 8601 date-time leniently (a zone offset or "Z"; without one it is local time);
// none when the text is not one.
std::optional<ks::TimePoint> bookTimeFrom(const QString& text);

} // namespace app
