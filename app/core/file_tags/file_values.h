#pragma once

#include "ks_core/models/credit.h"
#include "ks_core/tags/file_tags.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// The values kept from the tags of one server file: what servers tend to lose. Kept as JSON in
// the `fields` column of file_tags.db.
struct FileValues {
    std::optional<QString> artist; // kept only together with `artists`
    QStringList artists;           // at least 2 names, else empty
    std::optional<QString> albumArtist;
    QStringList albumArtists;
    bool compilation = false;
    QStringList genres;
    QList<ks::Credit> credits;
    std::optional<QString> work;
    std::optional<QString> movementName;
    std::optional<qint64> movementNo;
    std::optional<qint64> movementCount;
    std::optional<QString> grouping;
    std::optional<QString> series;
    std::optional<double> seriesPart; // kept only with `series`
    std::optional<QString> discSubtitle;
    std::optional<qint64> originalYear;
    QStringList moods;
    std::optional<QString> comment;
    std::optional<qint64> bpm;
    std::optional<QString> releaseType;
    std::optional<QString> label;

    friend bool operator==(const FileValues&, const FileValues&) = default;

    // The values of a file's tags, or none when they hold nothing worth keeping.
    static std::optional<FileValues> of(const ks::FileTags& tags);

    bool isEmpty() const;

    nlohmann::ordered_json toJson() const;
    // Fails with ks::JsonFormatError when a value has another type than its key allows.
    static FileValues fromJson(const nlohmann::json& map);
};

} // namespace app
