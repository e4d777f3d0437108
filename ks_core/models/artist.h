#pragma once

#include "ks_core/models/library.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace ks {

// One artist of a source. Its JSON form is also what a KS Server sends.
struct Artist {
    QString id;
    QString name;
    QString sortName = name; // the name when the source has no sort form
    Library library;
    std::optional<QString> thumb;
    std::optional<QString> background; // key of a wide background picture
    std::optional<double> rating;       // 0 to 10
    std::optional<QString> summary;     // biography

    nlohmann::ordered_json toJson() const;
    // Fails with a JsonFormatError on a missing required key or a value of the wrong type.
    static Artist fromJson(const nlohmann::json& map);
    static Artist fromJson(const nlohmann::ordered_json& map);
};

} // namespace ks
