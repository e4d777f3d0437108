#pragma once

#include "app/eq/eq_band.h"
#include "app/eq/eq_curve_model.h"

#include <QList>
#include <QPainterPath>
#include <QSizeF>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace app {

// An open polyline through the curve's gains at the grid frequencies, in a plot of that size
// with a half-range of `range` dB.
QPainterPath curvePath(const std::vector<double>& values, QSizeF size, double range);
// A dashed copy of a path: pieces `dash` long every `dash` + `gap` along each contour, each its
// own sub-path.
QPainterPath dashed(const QPainterPath& path, double dash, double gap);

// The plot's background grid: the frequency lines and the gain lines of the scale.
class EqGridPainter {
public:
    explicit EqGridPainter(int scale) : scale_(scale) {}
    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const EqGridPainter& old) const { return old.scale_ != scale_; }

private:
    int scale_;
};

// The response curves of a scene: the total and what is heard, the bands of the edited layer,
// the other layer, solo and bypass, and the gain labels. They are drawn in three layers, so that
// a drag of one band repaints only what it moves: below, the 0 dB line, the area of what is heard
// and the selected band's width; then the other bands' curves, which the selected band does not
// change; above, the selected band, the ranges, the layers, the total and the labels.
class EqCurvesPainter {
public:
    enum class Layer { below, still, above };

    explicit EqCurvesPainter(EqCurveScene scene) : scene_(std::move(scene)) {}
    // All three layers, bottom to top.
    void paint(QPainter& painter, QSizeF size) const;
    void paint(QPainter& painter, QSizeF size, Layer layer) const;
    bool shouldRepaint(const EqCurvesPainter& old) const { return !(old.scene_ == scene_); }
    // Whether the layer would look different from the old painter's.
    bool shouldRepaint(const EqCurvesPainter& old, Layer layer) const;
    const EqCurveScene& scene() const { return scene_; }

private:
    void paintBelow(QPainter& painter, QSizeF size) const;
    void paintStill(QPainter& painter, QSizeF size) const;
    void paintAbove(QPainter& painter, QSizeF size) const;
    // The selected band when there is one within the bands.
    std::optional<int> selected() const;
    bool soloValid() const;

    EqCurveScene scene_;
};

// How far the dynamic bands move now, and how far they can move.
class EqDynamicPainter {
public:
    // The movement of band i in dB now, or none.
    using Reading = std::function<std::optional<double>(int)>;

    EqDynamicPainter(QList<EqBand> bands, int scale, Reading reading, bool live)
        : bands_(std::move(bands)), scale_(scale), reading_(std::move(reading)), live_(live) {}
    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const EqDynamicPainter& old) const {
        return !old.bands_.isSharedWith(bands_) || old.scale_ != scale_ || old.live_ != live_;
    }

    // A band this painter draws: dynamic, on, and of a gain shape.
    static bool draws(const EqBand& band);

private:
    QList<EqBand> bands_;
    int scale_;
    Reading reading_;
    bool live_;
};

} // namespace app
