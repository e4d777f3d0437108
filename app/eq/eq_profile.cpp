/*
 * Holds one equalizer setting: preset name, bands, optional correction and preamp. The with
 * functions and fromJson build new profiles through one constructor, which caps the bands, and
 * leave existing ones alone. curveKey, isFlat, autoDb and liftDb are worked out on first request
 * and kept in derived_, which rests on a profile's bands and correction not being altered
 * afterwards. A correction counts in these figures only while it is switched on.
 */
#include "app/eq/eq_profile.h"

#include "app/eq/eq_curves.h"
#include "ks_core/models/json_fields.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

namespace jf = ks::jsonfields;

constexpr const char* record = "equalizer profile";

template <class J>
EqProfile profileFrom(const J& value) {
    jf::requireObject(value, record);
    QString preset = jf::optionalText(value, "preset", record).value_or(QStringLiteral("Flat"));
    QList<EqBand> bands;
    if (const J* list = jf::optionalArray(value, "bands", record)) {
        for (const auto& item : *list) {
            if (!item.is_object()) jf::failKey(record, "bands", "a list of objects");
            bands.append(EqBand::fromJson(item));
        }
    }
    std::optional<EqCorrection> correction;
    if (const J* stored = jf::find(value, "correction")) correction = EqCorrection::fromJson(*stored);
    // An absent preamp means automatic; a stored one, even 0, means manual and is limited to 12
    // either way, so 20 becomes 12. toJson matches this by leaving the key out when automatic.
    const std::optional<double> preamp = jf::optionalReal(value, "preamp", record);
    return EqProfile(std::move(preset), std::move(bands), std::move(correction), !preamp,
                     preamp ? std::clamp(*preamp, -12.0, 12.0) : 0.0);
}

// The shapes listed here act through their gain, so a bell with a gain of 0.04 counts as flat and
// one with 0.05 does not. A band of another shape counts as flat only when it is off.
bool soundsFlat(const EqBand& band) {
    if (!band.on) return true;
    switch (band.shape) {
    case EqShape::bell:
    case EqShape::lowShelf:
    case EqShape::highShelf:
    case EqShape::tilt: return std::abs(band.gain) < 0.05;
    default: return false;
    }
}

} // namespace

EqProfile::EqProfile(QString preset, QList<EqBand> bands, std::optional<EqCorrection> correction, bool preampAuto,
                     double preampDb)
    : preset_(std::move(preset)), bands_(fitBands(std::move(bands))), correction_(std::move(correction)),
      preampAuto_(preampAuto), preampDb_(preampDb) {}

const EqProfile& EqProfile::flat() {
    static const EqProfile profile = [] {
        QList<EqBand> bands;
        for (double centre : eqGraphic10Centres) {
            EqBand band;
            band.freq = centre;
            band.q = eqGraphic10Q;
            bands.append(band);
        }
        return EqProfile(QStringLiteral("Flat"), bands, std::nullopt, true, 0);
    }();
    return profile;
}

// Keeps the first maxBands bands and drops the rest without an error.
QList<EqBand> EqProfile::fitBands(QList<EqBand> bands) {
    if (bands.size() <= maxBands) return bands;
    return bands.first(maxBands);
}

EqProfile EqProfile::withPreset(QString preset) const {
    return EqProfile(std::move(preset), bands_, correction_, preampAuto_, preampDb_);
}
EqProfile EqProfile::withBands(QList<EqBand> bands) const {
    return EqProfile(preset_, std::move(bands), correction_, preampAuto_, preampDb_);
}
EqProfile EqProfile::withCorrection(std::optional<EqCorrection> correction) const {
    return EqProfile(preset_, bands_, std::move(correction), preampAuto_, preampDb_);
}
EqProfile EqProfile::withPreampAuto(bool preampAuto) const {
    return EqProfile(preset_, bands_, correction_, preampAuto, preampDb_);
}
EqProfile EqProfile::withPreampDb(double preampDb) const {
    return EqProfile(preset_, bands_, correction_, preampAuto_, preampDb);
}

QList<EqBand> EqProfile::activeCorrectionBands() const {
    if (correction_ && correction_->on) return correction_->bands;
    return {};
}

const QString& EqProfile::curveKey() const {
    if (!derived_->curveKey) {
        auto list = nlohmann::ordered_json::array();
        for (const EqBand& band : bands_) list.push_back(band.toJson());
        // The null marks where the bands end and the correction begins, so [a, null, b] differs
        // from [a, b, null]. Preset and preamp are not in the key, so profiles that differ only
        // there share it.
        list.push_back(nullptr);
        for (const EqBand& band : activeCorrectionBands()) list.push_back(band.toJson());
        derived_->curveKey = QString::fromStdString(list.dump());
    }
    return *derived_->curveKey;
}

bool EqProfile::isFlat() const {
    if (!derived_->flat) {
        // all_of is true for an empty list, so a profile with no bands and no active correction is
        // flat.
        bool flat = std::all_of(bands_.begin(), bands_.end(), soundsFlat);
        if (flat) {
            const QList<EqBand> corrections = activeCorrectionBands();
            flat = std::all_of(corrections.begin(), corrections.end(), soundsFlat);
        }
        derived_->flat = flat;
    }
    return *derived_->flat;
}

double EqProfile::autoDb() const {
    if (!derived_->autoDb) derived_->autoDb = autoPreampDb(bands_, activeCorrectionBands());
    return *derived_->autoDb;
}

double EqProfile::liftDb() const {
    // Each part is floored at zero on its own, so one cannot offset the other: changes of -3 and 2
    // give 3 + 0 = 3, not 1.
    if (!derived_->liftDb)
        derived_->liftDb = std::max(0.0, -loudnessChangeDb(bands_)) +
                           std::max(0.0, -loudnessChangeDb({}, activeCorrectionBands()));
    return *derived_->liftDb;
}

EqProfile EqProfile::fromJson(const nlohmann::json& value) { return profileFrom(value); }
EqProfile EqProfile::fromJson(const nlohmann::ordered_json& value) { return profileFrom(value); }

nlohmann::ordered_json EqProfile::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["preset"] = jf::utf8(preset_);
    auto bands = nlohmann::ordered_json::array();
    for (const EqBand& band : bands_) bands.push_back(band.toJson());
    out["bands"] = std::move(bands);
    if (correction_) out["correction"] = correction_->toJson();
    if (!preampAuto_) out["preamp"] = preampDb_;
    return out;
}

// Leaves derived_ out: whether a figure has been worked out yet must not make equal profiles
// differ.
bool EqProfile::operator==(const EqProfile& other) const {
    return preset_ == other.preset_ && bands_ == other.bands_ && correction_ == other.correction_ &&
           preampAuto_ == other.preampAuto_ && preampDb_ == other.preampDb_;
}

} // namespace app
