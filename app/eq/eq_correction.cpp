/*
 * Converts a correction layer to and from its JSON object. Both fromJson overloads run one
 * template, so ordered and unordered JSON are read by the same rules. toJson() leaves out "saved"
 * and "off" when they hold what the reader assumes without them.
 */
#include "app/eq/eq_correction.h"

#include "ks_core/models/json_fields.h"

namespace app {
namespace {

namespace jf = ks::jsonfields;

constexpr const char* correctionRecord = "equalizer correction";

template <class J>
QList<EqBand> bandsIn(const J& list) {
    QList<EqBand> bands;
    bands.reserve(static_cast<qsizetype>(list.size()));
    for (const auto& item : list) {
        // The reader gives up at the first item that is not an object, so a bad entry is never
        // dropped silently.
        if (!item.is_object()) jf::failKey(correctionRecord, "bands", "a list of objects");
        bands.append(EqBand::fromJson(item));
    }
    return bands;
}

template <class J>
std::optional<EqCorrection> correctionFrom(const J& value) {
    if (!value.is_object()) return std::nullopt;
    const J* model = jf::find(value, "model");
    if (!model || !model->is_string()) return std::nullopt;
    EqCorrection correction;
    correction.model = jf::textOf(*model);
    correction.source = jf::optionalText(value, "source", correctionRecord).value_or(QString());
    if (const J* bands = jf::optionalArray(value, "bands", correctionRecord)) correction.bands = bandsIn(*bands);
    // Only a boolean true turns the layer off.
    if (const J* off = jf::find(value, "off"); off && off->is_boolean() && off->template get<bool>())
        correction.on = false;
    const J* saved = jf::find(value, "saved");
    // Needs the bands read above: without a "saved" array the layer counts as unmodified, which is
    // why toJson() writes that key only when modified() is true.
    correction.saved = saved && saved->is_array() ? bandsIn(*saved) : correction.bands;
    return correction;
}

nlohmann::ordered_json correctionBands(const QList<EqBand>& bands) {
    auto array = nlohmann::ordered_json::array();
    for (const EqBand& band : bands) array.push_back(band.toJson());
    return array;
}

} // namespace

std::optional<EqCorrection> EqCorrection::fromJson(const nlohmann::json& value) { return correctionFrom(value); }
std::optional<EqCorrection> EqCorrection::fromJson(const nlohmann::ordered_json& value) { return correctionFrom(value); }

nlohmann::ordered_json EqCorrection::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["model"] = jf::utf8(model);
    out["source"] = jf::utf8(source);
    out["bands"] = correctionBands(bands);
    if (modified()) out["saved"] = correctionBands(saved);
    if (!on) out["off"] = true;
    return out;
}

} // namespace app
