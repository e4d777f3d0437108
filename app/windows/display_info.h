#pragma once

#include "app/state/settings_enums.h"

#include <QRectF>
#include <QString>

#include <optional>

namespace app {

// One display as the desktop reports it, in logical pixels (physical pixels divided by its scale).
struct DisplayInfo {
    QString name; // surrounding white space removed; empty when the desktop gives none
    QRectF rect;  // the whole display
    QRectF work;  // the display without taskbars and docked bars
    double scale = 1.0;
    bool primary = false;

    // What settings store to remember a display: name, "@", left and top rounded ("Studio@1920,0").
    QString key() const;
    QString debugText() const;

    friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

// A monitor in physical pixels, as the host program reports it with the tray icon.
struct PhysicalMonitor {
    QRectF rect;
    double scale = 1.0; // a value not greater than 0 counts as 1
    bool primary = false;

    double effectiveScale() const { return scale > 0 ? scale : 1.0; }
};

// `ScreenCorner` is the settings' own (settings_enums.h): one enum for the stored corner and
// the placement.

QString toString(ScreenCorner corner);
std::optional<ScreenCorner> screenCornerFromString(const QString& name);
inline bool isLeft(ScreenCorner c) { return c == ScreenCorner::topLeft || c == ScreenCorner::bottomLeft; }
inline bool isTop(ScreenCorner c) { return c == ScreenCorner::topLeft || c == ScreenCorner::topRight; }

// The side of the screen that the tray sits on.
enum class TrayEdge { bottom, top, left, right };

QString toString(TrayEdge edge);
std::optional<TrayEdge> trayEdgeFromString(const QString& name);

} // namespace app
