/*
 * Writes a speaker's formats and limits as a JSON record and reads them back; both directions must
 * use the same five keys.
 */
#include "ks_core/cast/cast_ability.h"

#include "ks_core/models/json_fields.h"

namespace ks {

using namespace jsonfields;

nlohmann::ordered_json CastAbility::toJson() const {
    nlohmann::ordered_json json;
    json["flac"] = orNull(flac);
    json["mp3"] = orNull(mp3);
    json["wav"] = orNull(wav);
    json["maxRate"] = maxRate;
    json["maxBits"] = maxBits;
    return json;
}

CastAbility CastAbility::fromJson(const nlohmann::json& json) {
    constexpr const char* record = "CastAbility";
    requireObject(json, record);
    CastAbility ability;
    ability.flac = optionalText(json, "flac", record);
    ability.mp3 = optionalText(json, "mp3", record);
    ability.wav = optionalText(json, "wav", record);
    // The fallbacks here and below repeat the struct's defaults, so a record without limits equals
    // a default-made ability with the same formats.
    ability.maxRate = static_cast<int>(optionalInteger(json, "maxRate", record).value_or(48000));
    ability.maxBits = static_cast<int>(optionalInteger(json, "maxBits", record).value_or(24));
    return ability;
}

} // namespace ks
