#pragma once

#include "app/eq/eq_band.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// A correction layer (headphone or room correction) that sits in front of a profile's preset bands.
struct EqCorrection {
    QString model;  // a headphone model, a name the user gave, or one taken from an imported file
    QString source; // where it came from
    QList<EqBand> bands; // as now edited; not limited in number
    bool on = true;
    QList<EqBand> saved; // as last saved

    bool modified() const { return bands != saved; }

    // None unless the value is an object whose "model" is a text; fails with ks::JsonFormatError
    // when another key holds a value of the wrong type.
    static std::optional<EqCorrection> fromJson(const nlohmann::json& value);
    static std::optional<EqCorrection> fromJson(const nlohmann::ordered_json& value);
    nlohmann::ordered_json toJson() const;

    bool operator==(const EqCorrection&) const = default;
};

} // namespace app
