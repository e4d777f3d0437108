/*
 * Gives geometry values a readable form in failed expectations. GoogleTest finds PrintTo by
 * argument-dependent lookup, so the overloads for Qt types sit in the global namespace beside
 * those types and the DisplayInfo one sits in app.
 */
#pragma once

#include "app/windows/display_info.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <ostream>
#include <string>

// Rectangles as left, top, right, bottom, the way the placement rules read them.
inline std::string describe(const QRectF& r) {
    // Right and bottom are sums, not the stored size: 100 x 50 at (10, 20) ends in 110.000000,
    // 70.000000.
    return "(" + std::to_string(r.left()) + ", " + std::to_string(r.top()) + ", " + std::to_string(r.right()) + ", " +
           std::to_string(r.bottom()) + ")";
}
inline std::string describe(QPointF p) { return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")"; }

inline void PrintTo(const QRectF& r, std::ostream* out) { *out << describe(r); }
inline void PrintTo(QPointF p, std::ostream* out) { *out << describe(p); }
inline void PrintTo(QSizeF s, std::ostream* out) { *out << std::to_string(s.width()) << " x " << std::to_string(s.height()); }

namespace app {
inline void PrintTo(const DisplayInfo& d, std::ostream* out) { *out << d.debugText().toStdString(); }
} // namespace app
