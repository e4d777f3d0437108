/*
 * Computes the curves for one state of the equalizer and hands them out as a shared, read-only
 * model. EqCurveModel::of() keeps the last model and returns it while its inputs are the same,
 * which lets scenes compare models by pointer. Single band curves come from bandResponseOnGrid(),
 * so after an edit the untouched bands can be found in its memo.
 */
#include "app/eq/eq_curve_model.h"

#include "app/eq/eq_chain.h"
#include "app/eq/eq_curves.h"

#include <QHashFunctions>

namespace app {
namespace {

// Compares storage, not content, so it takes constant time. The kept model holds its own reference
// to each list, so a caller's edit detaches to new storage and is noticed here.
bool sameList(const QList<EqBand>& a, const QList<EqBand>& b) { return a.isSharedWith(b); }

// Only what changes a curve is compared; names and saved bands do not.
bool sameCorrection(const std::optional<EqCorrection>& a, const std::optional<EqCorrection>& b) {
    if (!a || !b) return !a && !b;
    return sameList(a->bands, b->bands) && a->on == b->on;
}

bool samePreset(const std::optional<QList<EqBand>>& a, const std::optional<QList<EqBand>>& b) {
    if (!a || !b) return !a && !b;
    return sameList(*a, *b);
}

// Layers follow one another, so their decibels add. Both curves must have the grid's length.
EqCurveModel::Curve sumOf(const EqCurveModel::Curve& a, const EqCurveModel::Curve& b) {
    EqCurveModel::Curve out = a;
    for (size_t i = 0; i < out.size(); ++i) out[i] += b[i];
    return out;
}

QList<EqBand> onBoth(const QList<EqBand>& bands) {
    QList<EqBand> out;
    for (const EqBand& band : bands)
        if (band.place == EqPlace::both) out.append(band);
    return out;
}

} // namespace

std::shared_ptr<const EqCurveModel> EqCurveModel::of(const QList<EqBand>& bands,
                                                     const std::optional<EqCorrection>& correction,
                                                     const std::optional<QList<EqBand>>& preset) {
    static std::shared_ptr<const EqCurveModel> last;
    if (last && sameList(last->bands_, bands) && sameCorrection(last->correction_, correction) &&
        samePreset(last->preset_, preset))
        return last;

    auto model = std::make_shared<EqCurveModel>();
    model->bands_ = bands;
    model->correction_ = correction;
    model->preset_ = preset;
    model->layer_ = Curve(curveGrid().size(), 0.0);
    for (const EqBand& band : bands) {
        auto curve = bandResponseOnGrid(band);
        // A band on one channel or on mid or side keeps its own curve but stays out of the layer's
        // sum.
        if (band.place == EqPlace::both) model->layer_ = sumOf(model->layer_, *curve);
        model->bandCurves_.push_back(std::move(curve));
    }
    // Without a preset, `bands` is the preset and the correction is the other layer, computed even
    // when off but then left out of the total. With a preset, `bands` is the correction being
    // edited, and its on flag decides whether it is added.
    const bool correctionOn = correction && correction->on;
    if (!preset) {
        if (correction) model->other_ = bandsResponse(correction->bands, curveGrid());
        model->total_ = correctionOn ? sumOf(model->layer_, *model->other_) : model->layer_;
    } else {
        model->other_ = bandsResponse(onBoth(*preset), curveGrid());
        model->total_ = correctionOn ? sumOf(*model->other_, model->layer_) : *model->other_;
    }
    last = model;
    return model;
}

std::shared_ptr<const EqCurveModel::Curve> EqCurveModel::soloResponse(const EqBand& band) {
    return bandResponseOnGrid(eqSoloBand(band));
}

size_t qHash(const EqCurveScene& scene, size_t seed) {
    // The model is hashed by address to agree with the scene's equality, and -1 stands for no
    // band.
    return qHashMulti(seed, scene.model.get(), scene.scale, scene.showsPoints, scene.showsLive, scene.selected.value_or(-1),
                      scene.soloed.value_or(-1), scene.bypassed, scene.on);
}

} // namespace app
