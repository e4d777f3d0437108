#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

namespace app {

// The switcher's second line cut to what `fits` accepts, keeping its offline suffix whole: the
// longest head that fits before "…" and the suffix; "…" and the suffix when none does. Without
// a suffix, or when the whole line fits, the line is returned as it is (the view elides it).
QString cutLine2(const QString& line2, const QString& offlineSuffix, const std::function<bool(const QString&)>& fits);

// Where the hover card goes, in overlay coordinates: beside the rail when collapsed, else below
// the switcher (above it when there is no room below), always 8 px inside the overlay. The size
// is the card's, at most 16 px smaller than the overlay each way.
QRectF hoverCardPlace(const QRectF& switcher, QSizeF card, QSizeF overlay, bool collapsed);

// Where the source menu's panel goes under its anchor in a window: x, y, width 288 and the
// greatest height it may take.
QRectF sourceMenuPlace(const QRectF& anchor, QSizeF window);

} // namespace app
