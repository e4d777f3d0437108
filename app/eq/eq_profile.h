#pragma once

#include "app/eq/eq_band.h"
#include "app/eq/eq_correction.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace app {

// What one output device plays with: a preset's bands, an optional correction and the preamp.
// A profile never changes once made (the with… calls make new ones), so the values derived from
// it are worked out once and kept with it.
class EqProfile {
public:
    static constexpr qsizetype maxBands = 31;

    EqProfile(QString preset, QList<EqBand> bands, std::optional<EqCorrection> correction, bool preampAuto,
              double preampDb);

    // The shared flat profile: the 10-band graphic set at 0 dB, no correction, preamp Auto.
    static const EqProfile& flat();

    // At most the first 31 of the bands; every path that stores preset bands passes them through it.
    static QList<EqBand> fitBands(QList<EqBand> bands);

    const QString& preset() const { return preset_; }
    const QList<EqBand>& bands() const { return bands_; }
    const std::optional<EqCorrection>& correction() const { return correction_; }
    bool preampAuto() const { return preampAuto_; }
    double preampDb() const { return preampDb_; } // kept, but not used while preampAuto

    EqProfile withPreset(QString preset) const;
    EqProfile withBands(QList<EqBand> bands) const;
    // None clears the correction.
    EqProfile withCorrection(std::optional<EqCorrection> correction) const;
    EqProfile withPreampAuto(bool preampAuto) const;
    EqProfile withPreampDb(double preampDb) const;

    // The correction's bands while it is present and on, else none.
    QList<EqBand> activeCorrectionBands() const;
    // A text that identifies the sound of the profile: equal keys mean equal curves.
    const QString& curveKey() const;
    // Every preset band and active correction band is off, or a bell or shelf under 0.05 dB.
    bool isFlat() const;
    // The automatic preamp of the curve, in dB (zero or negative).
    double autoDb() const;
    // How much quieter the equalizer makes music, in dB (zero or more).
    double liftDb() const;

    // Fails with ks::JsonFormatError when a key holds a value of the wrong type.
    static EqProfile fromJson(const nlohmann::json& value);
    static EqProfile fromJson(const nlohmann::ordered_json& value);
    nlohmann::ordered_json toJson() const;

    bool operator==(const EqProfile& other) const;

private:
    struct Derived {
        std::optional<QString> curveKey;
        std::optional<bool> flat;
        std::optional<double> autoDb;
        std::optional<double> liftDb;
    };

    QString preset_;
    QList<EqBand> bands_;
    std::optional<EqCorrection> correction_;
    bool preampAuto_;
    double preampDb_;
    std::shared_ptr<Derived> derived_ = std::make_shared<Derived>();
};

// The ISO octave centres of the 10-band graphic set, and its Q.
inline constexpr double eqGraphic10Centres[] = {31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
inline constexpr double eqGraphic10Q = 1.41;

} // namespace app
