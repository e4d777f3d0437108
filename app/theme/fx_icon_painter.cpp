/*
 * Draws icons from SVG path strings, parsing each distinct string once and keeping the result in a
 * cache shared by all threads that paint.
 */
#include "app/theme/fx_icon_painter.h"

#include "app/theme/svg_path_parser.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPen>

namespace app {

QPainterPath fxIconPath(const QString& data) {
    // Painted items may draw on the scene graph's render thread, hence the lock.
    static QMutex lock;
    static QHash<QString, QPainterPath> paths;
    QMutexLocker locked(&lock);
    auto found = paths.constFind(data);
    // Parsed under the lock, so two threads never fill the same entry; the caller gets a copy,
    // made before the lock is released.
    if (found == paths.constEnd()) found = paths.insert(data, parseSvgPath(data));
    return *found;
}

void paintFxIcon(QPainter& painter, const FxIconData& icon, const QColor& colour, double size, double strokeWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The scale applies to the pen too: at size 48 the factor is 2, and a 1.75 outline becomes 3.5
    // pixels wide.
    painter.scale(size / 24.0, size / 24.0);
    QPen outline(colour, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (qsizetype i = 0; i < icon.paths.size(); ++i) {
        const QPainterPath path = fxIconPath(icon.paths[i]);
        if (icon.filled.contains(static_cast<int>(i))) painter.fillPath(path, colour);
        painter.strokePath(path, outline);
    }
    painter.restore();
}

} // namespace app
