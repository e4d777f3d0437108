#pragma once

#include "app/eq/eq_band.h"
#include "app/eq/eq_correction.h"

#include <QList>

#include <memory>
#include <optional>
#include <vector>

namespace app {

// The curves the plot draws for one layer, on the curve grid, in dB.
class EqCurveModel {
public:
    using Curve = std::vector<double>;

    // The curves of `bands`; while a correction is edited, `preset` holds the preset's bands.
    // The last model is given again while the same lists are asked for (the same shared lists,
    // not equal ones), so a repaint that changed nothing computes nothing. UI thread only.
    static std::shared_ptr<const EqCurveModel> of(const QList<EqBand>& bands,
                                                  const std::optional<EqCorrection>& correction = std::nullopt,
                                                  const std::optional<QList<EqBand>>& preset = std::nullopt);
    // The grid response of the band-pass heard while the band is listened to alone.
    static std::shared_ptr<const Curve> soloResponse(const EqBand& band);

    const QList<EqBand>& bands() const { return bands_; }
    // The correction and, while the correction is edited, the preset's bands it was made with.
    const std::optional<EqCorrection>& correction() const { return correction_; }
    const std::optional<QList<EqBand>>& preset() const { return preset_; }
    // One curve per band, in band order.
    const std::vector<std::shared_ptr<const Curve>>& bandCurves() const { return bandCurves_; }
    // The sum of the bands on both channels.
    const Curve& layer() const { return layer_; }
    // The other layer: the correction's curve (none without a correction), or the preset's.
    const std::optional<Curve>& other() const { return other_; }
    // What is heard.
    const Curve& total() const { return total_; }

private:
    QList<EqBand> bands_;
    std::optional<EqCorrection> correction_;
    std::optional<QList<EqBand>> preset_;
    std::vector<std::shared_ptr<const Curve>> bandCurves_;
    Curve layer_;
    std::optional<Curve> other_;
    Curve total_;
};

// What one paint of the plot shows; the plot repaints only when it differs from the last.
struct EqCurveScene {
    std::shared_ptr<const EqCurveModel> model;
    int scale = 12;
    bool showsPoints = true;
    bool showsLive = false;
    std::optional<int> selected;
    std::optional<int> soloed;
    bool bypassed = false;
    bool on = false;

    // The models compare by identity.
    bool operator==(const EqCurveScene&) const = default;
};

size_t qHash(const EqCurveScene& scene, size_t seed = 0);

} // namespace app
