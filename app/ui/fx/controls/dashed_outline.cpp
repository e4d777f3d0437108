/*
 * Cuts a path into separate open dashes by measuring along its flattened contours. For each
 * contour a table of running lengths is built first; every dash is then a from–to range looked up
 * in that table, and corners inside the range are kept so that a dash bends with the outline.
 */
#include "app/ui/fx/controls/dashed_outline.h"

#include <QLineF>
#include <QPolygonF>

#include <algorithm>

namespace app {

namespace {

// The points of one contour from `from` to `to` along its length.
void addPiece(QPainterPath& out, const QPolygonF& contour, const std::vector<double>& lengths, double from, double to) {
    const auto pointAt = [&](double d) {
        const auto it = std::upper_bound(lengths.begin(), lengths.end(), d);
        // With lengths 0, 10, 20, distance 12 falls in segment 2 at t = 0.2. The clamp keeps the
        // contour's full length on the last segment.
        const qsizetype i = std::clamp<qsizetype>(it - lengths.begin(), 1, contour.size() - 1);
        const double segment = lengths[i] - lengths[i - 1];
        const double t = segment > 0 ? (d - lengths[i - 1]) / segment : 0;
        return contour[i - 1] + (contour[i] - contour[i - 1]) * t;
    };
    out.moveTo(pointAt(from));
    for (qsizetype i = 1; i < contour.size(); ++i) {
        if (lengths[i] > from && lengths[i] < to) out.lineTo(contour[i]);
    }
    out.lineTo(pointAt(to));
}

} // namespace

QPainterPath dashedPath(const QPainterPath& path, double dash, double gap) {
    QPainterPath out;
    for (const QPolygonF& contour : path.toSubpathPolygons()) {
        if (contour.size() < 2) continue;
        std::vector<double> lengths{0};
        for (qsizetype i = 1; i < contour.size(); ++i)
            lengths.push_back(lengths.back() + QLineF(contour[i - 1], contour[i]).length());
        const double total = lengths.back();
        // The last dash is cut at the contour's end: a length of 7 gives 0 to 3 and 5.5 to 7. The
        // sum dash + gap must be positive.
        for (double d = 0; d < total; d += dash + gap) addPiece(out, contour, lengths, d, std::min(d + dash, total));
    }
    return out;
}

} // namespace app
